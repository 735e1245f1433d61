//===- location_test.cpp - Uniquing of the locations the parser records ----===//

#include "parser_test_utils.h"

#include <thread>
#include <vector>

namespace vextal::testing {
namespace {

using LocationTest = ParserTest;

TEST_F(LocationTest, FileLocationsAreUniqued) {
  // Line shapes the location table treats differently: one column, many
  // columns on one line (more than a line keeps in its chain), and lines
  // too large for the table.
  struct Case {
    unsigned line, firstColumn, numColumns;
  } cases[] = {{1, 1, 1},        {7, 3, 40},         {1500, 1, 2}, {(1u << 24) - 1, 5, 3},
               {1u << 24, 1, 3}, {4000000000u, 9, 2}};
  for (const Case &c : cases) {
    std::vector<FileLineColLoc> first;
    for (unsigned col = c.firstColumn; col < c.firstColumn + c.numColumns; ++col)
      first.push_back(FileLineColLoc::get(&ctx, "a.vx", c.line, col));
    for (unsigned i = 0; i < c.numColumns; ++i) {
      FileLineColLoc again = FileLineColLoc::get(&ctx, "a.vx", c.line, c.firstColumn + i);
      EXPECT_EQ(again, first[i]) << c.line << ":" << c.firstColumn + i;
      EXPECT_EQ(again.getLine(), c.line);
      EXPECT_EQ(again.getColumn(), c.firstColumn + i);
      EXPECT_EQ(again.getFilename().getValue(), "a.vx");
      EXPECT_NE(FileLineColLoc::get(&ctx, "b.vx", c.line, c.firstColumn + i), again);
      if (i) {
        EXPECT_NE(again, first[i - 1]);
      }
    }
  }
}

TEST_F(LocationTest, ThreadsGetTheSameLocations) {
  constexpr unsigned kThreads = 4, kLines = 3000, kColumns = 20;
  std::vector<std::vector<FileLineColLoc>> seen(kThreads);
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      for (unsigned line = 1; line <= kLines; ++line)
        for (unsigned col = 1; col <= kColumns; ++col)
          seen[t].push_back(FileLineColLoc::get(&ctx, t % 2 ? "x.vx" : "y.vx", line, col));
    });
  for (std::thread &thread : threads)
    thread.join();
  for (unsigned t = 2; t < kThreads; ++t)
    EXPECT_EQ(seen[t], seen[t % 2]);
  EXPECT_NE(seen[0], seen[1]);
}

} // namespace
} // namespace vextal::testing

//===- location_test.cpp - Uniquing of the locations the parser records ----===//

#include "parser_test_utils.h"

#include "vextal/ir/context_impl.h"

#include <string>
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

TEST_F(LocationTest, ParsedOpsHoldTheirLocationsPacked) {
  // Generic and custom ops, two on one line, one given its own location, and
  // one past the columns a packed location holds.
  std::string text = "\"test.op\"() : () -> ()\n"
                     "  ptest.small 3 (1)  \"test.op\"() : () -> ()\n"
                     "\"test.op\"() : () -> () loc(\"elsewhere.vx\":4:2)\n" +
                     std::string(1u << 21, ' ') + "ptest.small 4 (1)\n";
  OwningOpRef<Operation *> module = parse(text);
  ASSERT_TRUE(module);
  struct Expected {
    const char *file;
    unsigned line, column;
    bool packed;
  } expected[] = {{"input.vx", 1, 1, true},
                  {"input.vx", 2, 3, true},
                  {"input.vx", 2, 22, true},
                  {"elsewhere.vx", 4, 2, true},
                  {"input.vx", 4, (1u << 21) + 1, false}};
  Block &body = module->getRegion(0).front();
  ASSERT_EQ(body.getOperations().size(), std::size(expected));
  auto it = body.begin();
  for (const Expected &e : expected) {
    Operation &op = *it++;
    SCOPED_TRACE(std::to_string(e.line) + ":" + std::to_string(e.column));
    EXPECT_EQ(op.getOpLocation().isPacked(), e.packed);
    EXPECT_EQ(op.getLoc(), FileLineColLoc::get(&ctx, e.file, e.line, e.column));
  }
}

TEST_F(LocationTest, ParsedOpsAddNoLocationStorage) {
  // Measured as the difference between two sizes of module, so that what a
  // parse makes once (the file's entry, the module) cancels out.
  auto locationBytes = [](unsigned numOps) {
    VextalContext context;
    context.getOrLoadDialect<ptest::PTestDialect>();
    context.allowUnregisteredDialects(true);
    std::string text;
    // Given locations too, as a module printed with its locations has.
    for (unsigned i = 0; i < numOps; ++i)
      text += i % 2 ? "ptest.small 1 (1) loc(\"given.vx\":" + std::to_string(i) + ":5)\n"
                    : "  ptest.small 2 (1)  \"test.op\"() : () -> ()\n";
    detail::ContextMemoryUse before = detail::getContextMemoryUse(&context);
    OwningOpRef<Operation *> module =
        parseSourceString(text, ParserConfig(&context, false), "input.vx");
    EXPECT_TRUE(module);
    detail::ContextMemoryUse after = detail::getContextMemoryUse(&context);
    return (after.attributes - before.attributes) +
           (after.fileLocationTable - before.fileLocationTable);
  };
  size_t small = locationBytes(1000), large = locationBytes(4000);
  EXPECT_LT(large - small, 3000u) << small << " bytes for 1000 lines, " << large << " for 4000";
}

} // namespace
} // namespace vextal::testing

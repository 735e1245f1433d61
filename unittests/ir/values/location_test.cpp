//===- location_test.cpp - The context's table of file locations ----------===//

#include "unittests/ir/values/run_together.h"
#include "vextal/ir/context.h"
#include "vextal/ir/location.h"

#include <gtest/gtest.h>

#include <atomic>
#include <map>
#include <thread>
#include <tuple>
#include <vector>

using namespace vextal;

namespace {

struct Key {
  const char *file;
  unsigned line, column;
};

/// Keys that take each path of the table: a line's first column, further
/// columns on one line (more than a line's chain keeps), neighbours across
/// the boundaries of line ranges, line 0, and lines too large to index.
std::vector<Key> tableKeys() {
  std::vector<Key> keys;
  for (unsigned line : {0u, 1u, 2u, 1023u, 1024u, 1025u, 4095u, 70000u, (1u << 24) - 1})
    keys.push_back({"a.vx", line, 1});
  for (unsigned column = 0; column < 40; ++column)
    keys.push_back({"a.vx", 7, column * 3});
  for (unsigned line : {1u << 24, 4000000000u})
    for (unsigned column : {0u, 5u})
      keys.push_back({"a.vx", line, column});
  for (unsigned line = 0; line < 3000; line += 7)
    keys.push_back({"b.vx", line, line % 5});
  return keys;
}

TEST(FileLocationTest, EachKeyHasOneLocation) {
  VextalContext ctx;
  std::vector<Key> keys = tableKeys();
  std::map<std::tuple<std::string, unsigned, unsigned>, FileLineColLoc> made;
  for (const Key &key : keys) {
    FileLineColLoc loc = FileLineColLoc::get(&ctx, key.file, key.line, key.column);
    EXPECT_EQ(loc.getFilename().getValue(), key.file);
    EXPECT_EQ(loc.getLine(), key.line);
    EXPECT_EQ(loc.getColumn(), key.column);
    auto [it, inserted] = made.try_emplace({key.file, key.line, key.column}, loc);
    EXPECT_TRUE(inserted) << "two keys gave one location: " << key.line << ":" << key.column;
  }
  // Asked again in reverse order, through the cursor or not: the same handles.
  FileLocationCursor cursor;
  for (auto it = keys.rbegin(); it != keys.rend(); ++it) {
    FileLineColLoc expected = made.at({it->file, it->line, it->column});
    EXPECT_EQ(FileLineColLoc::get(&ctx, it->file, it->line, it->column), expected);
    EXPECT_EQ(cursor.get(StringAttr::get(&ctx, it->file), it->line, it->column), expected);
  }
}

TEST(FileLocationTest, CursorCreatesWhatPlainGetsFind) {
  // The cursor first, in line order switching between files: it makes the
  // locations, and plain lookups then find the same ones.
  VextalContext ctx;
  StringAttr files[] = {StringAttr::get(&ctx, "x.vx"), StringAttr::get(&ctx, "y.vx")};
  FileLocationCursor cursor;
  std::vector<FileLineColLoc> made;
  for (unsigned line = 1000; line < 3100; ++line)
    made.push_back(cursor.get(files[line % 3 == 0], line, line % 4));
  for (unsigned line = 1000; line < 3100; ++line)
    EXPECT_EQ(FileLineColLoc::get(files[line % 3 == 0], line, line % 4), made[line - 1000]);
}

TEST(FileLocationTest, ConcurrentGetsOnOneLineAgree) {
  // Threads add columns to the same few lines at once, in their own orders,
  // some through cursors.
  VextalContext ctx;
  StringAttr file = StringAttr::get(&ctx, "c.vx");
  constexpr unsigned kThreads = 8, kLines = 4, kColumns = 60;
  std::vector<std::vector<const void *>> seen(kThreads,
                                              std::vector<const void *>(kLines * kColumns));
  test::runTogether(kThreads, [&](unsigned t) {
    FileLocationCursor cursor;
    for (unsigned n = 0; n < kLines * kColumns; ++n) {
      unsigned k = (n * 7 + t * 13) % (kLines * kColumns);
      unsigned line = 1023 + k % kLines, column = k / kLines;
      FileLineColLoc loc =
          t % 2 ? cursor.get(file, line, column) : FileLineColLoc::get(file, line, column);
      seen[t][k] = loc.getAsOpaquePointer();
    }
  });
  for (unsigned t = 1; t < kThreads; ++t)
    EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
  for (unsigned k = 0; k < kLines * kColumns; ++k) {
    auto loc = FileLineColLoc::get(file, 1023 + k % kLines, k / kLines);
    EXPECT_EQ(seen[0][k], loc.getAsOpaquePointer());
    EXPECT_EQ(loc.getColumn(), k / kLines);
  }
}

} // namespace

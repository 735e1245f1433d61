//===- op_location_test.cpp - Locations packed into an op's word ----------===//

#include "unittests/ir/values/run_together.h"
#include "vextal/ir/context.h"
#include "vextal/ir/location.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/operation_state.h"
#include "vextal/support/raw_ostream.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace vextal;

namespace {

// Checks the word in which an op keeps its location: a file index, line and column packed together
// when they fit, or else the location attribute itself. The tests compare both forms with what a
// plain FileLineColLoc::get returns, since unpacking must lead to the same uniqued attribute. They
// go through the limits of each field, many threads at once, and an op that is created, cloned and
// given new locations. The two limits here are the largest line and column that still pack, 26 and
// 21 bits.
constexpr unsigned kMaxLine = (1u << 26) - 1, kMaxColumn = (1u << 21) - 1;

std::string printed(Location loc) {
  std::string text;
  raw_string_ostream os(text);
  loc.print(os);
  return os.str();
}

// Needs the context because a packed word holds just a file index, and the name has to be looked
// up.
std::string printed(OpLocation loc, VextalContext *ctx) {
  std::string text;
  raw_string_ostream os(text);
  loc.print(os, ctx);
  return os.str();
}

TEST(OpLocationTest, PacksWhatFitsAndUnpacksToTheUniquedLocation) {
  VextalContext ctx;
  // The quotes and the slash in the name make the comparison of printed forms below cover escaping
  // as well.
  StringAttr file = StringAttr::get(&ctx, "dir/a \"b\".vx");
  uint32_t fileIndex = OpLocation::getFileIndex(file);
  ASSERT_NE(fileIndex, OpLocation::kNoFileIndex);
  struct Case {
    unsigned line, column;
    bool packs;
  } cases[] = {
      {0, 0, true},
      {1, 1, true},
      {1024, 7, true},
      // Past the lines the context's table indexes: uniqued by hashing.
      {1u << 24, 5, true},
      {kMaxLine, kMaxColumn, true},
      {kMaxLine + 1, 1, false},
      {1, kMaxColumn + 1, false},
      {4000000000u, 4000000000u, false},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(std::to_string(c.line) + ":" + std::to_string(c.column));
    FileLineColLoc expected = FileLineColLoc::get(file, c.line, c.column);
    // When a field is too large, packing gives an empty location that tests false, while the
    // canonical form falls back to holding the attribute.
    OpLocation packed = OpLocation::getPacked(fileIndex, c.line, c.column);
    OpLocation canonical = OpLocation::getCanonical(expected);
    EXPECT_EQ(static_cast<bool>(packed), c.packs);
    EXPECT_EQ(canonical.isPacked(), c.packs);
    if (!c.packs) {
      EXPECT_EQ(canonical.getLocation(&ctx), expected);
      continue;
    }
    // Both ways to a packed location must give the same integer, so that equal locations have
    // equal words.
    EXPECT_EQ(canonical.getAsInteger(), packed.getAsInteger());
    EXPECT_EQ(packed.getFileIndex(), fileIndex);
    EXPECT_EQ(packed.getLine(), c.line);
    EXPECT_EQ(packed.getColumn(), c.column);
    EXPECT_EQ(packed.getFilename(&ctx), file);
    Location made = packed.getLocation(&ctx);
    EXPECT_EQ(made, expected);
    // Asking a second time must give the attribute made the first time, not a new one.
    EXPECT_EQ(packed.getLocation(&ctx), made);
    auto fileLoc = dyn_cast<FileLineColLoc>(made);
    ASSERT_TRUE(fileLoc);
    EXPECT_EQ(fileLoc.getLine(), c.line);
    EXPECT_EQ(fileLoc.getColumn(), c.column);
    EXPECT_EQ(printed(packed, &ctx), printed(expected));
  }
  // A file without an index packs to an empty location too, so a caller can test the result of
  // packing alone.
  EXPECT_FALSE(OpLocation::getPacked(OpLocation::kNoFileIndex, 1, 1));
}

TEST(OpLocationTest, OtherLocationsAreHeldAsThey) {
  VextalContext ctx;
  Location unknown = UnknownLoc::get(&ctx);
  for (OpLocation loc : {OpLocation(unknown), OpLocation::getCanonical(unknown)}) {
    EXPECT_FALSE(loc.isPacked());
    EXPECT_EQ(loc.getLocation(&ctx), unknown);
    EXPECT_EQ(printed(loc, &ctx), "loc(unknown)");
  }
  EXPECT_FALSE(OpLocation());
  EXPECT_FALSE(OpLocation().getLocation(&ctx));
  EXPECT_FALSE(OpLocation::getCanonical(Location()));
}

TEST(OpLocationTest, FilesGetIndicesUntilPackingHasNoRoom) {
  VextalContext ctx;
  constexpr uint32_t kPackableFiles = 1u << 16;
  std::vector<StringAttr> files;
  // The bound is inclusive on purpose: 65537 files, one more than there are indices.
  for (uint32_t i = 0; i <= kPackableFiles; ++i)
    files.push_back(StringAttr::get(&ctx, "f" + std::to_string(i) + ".vx"));
  // Indices are handed out from 0 in the order of first request, which holds here because the
  // context is new and nothing has asked before.
  for (uint32_t i = 0; i < kPackableFiles; ++i)
    ASSERT_EQ(OpLocation::getFileIndex(files[i]), i);
  // Asked again: the same index.
  EXPECT_EQ(OpLocation::getFileIndex(files[300]), 300u);
  // The first and last index, and both sides of 256.
  for (uint32_t i : {0u, 255u, 256u, kPackableFiles - 1}) {
    OpLocation packed = OpLocation::getPacked(i, 9, 4);
    ASSERT_TRUE(packed) << i;
    EXPECT_EQ(packed.getFilename(&ctx), files[i]);
    EXPECT_EQ(packed.getLocation(&ctx), FileLineColLoc::get(files[i], 9, 4));
  }
  // One file more: its locations are storage of their own, still uniqued.
  StringAttr last = files.back();
  EXPECT_EQ(OpLocation::getFileIndex(last), OpLocation::kNoFileIndex);
  FileLineColLoc loc = FileLineColLoc::get(last, 9, 4);
  OpLocation held = OpLocation::getCanonical(loc);
  EXPECT_FALSE(held.isPacked());
  EXPECT_EQ(held.getLocation(&ctx), loc);
  EXPECT_EQ(FileLineColLoc::get(last, 9, 4), loc);
}

TEST(OpLocationTest, ThreadsMakeOneAttributePerPackedLocation) {
  // Threads register files and make attributes of packed locations at once,
  // in their own orders; every one agrees with a plain get afterwards.
  VextalContext ctx;
  constexpr unsigned kThreads = 8, kFiles = 3, kLines = 1500;
  std::vector<std::vector<const void *>> seen(kThreads, std::vector<const void *>(kFiles * kLines));
  test::runTogether(kThreads, [&](unsigned t) {
    for (unsigned n = 0; n < kFiles * kLines; ++n) {
      // 7 shares no factor with 3 * 1500 = 4500, so each thread visits each k once and fills its
      // whole row. The offset gives each a different start: thread 1 begins at 131, then 138.
      unsigned k = (n * 7 + t * 131) % (kFiles * kLines);
      StringAttr file = StringAttr::get(&ctx, "t" + std::to_string(k % kFiles) + ".vx");
      OpLocation packed = OpLocation::getPacked(OpLocation::getFileIndex(file), k / kFiles, t % 3);
      // Each thread writes to its own row, so the results need no lock.
      seen[t][k] = packed.getLocation(&ctx).getAsOpaquePointer();
    }
  });
  for (unsigned t = 0; t < kThreads; ++t)
    for (unsigned k = 0; k < kFiles * kLines; ++k) {
      FileLineColLoc loc =
          FileLineColLoc::get(&ctx, "t" + std::to_string(k % kFiles) + ".vx", k / kFiles, t % 3);
      ASSERT_EQ(seen[t][k], loc.getAsOpaquePointer()) << t << " " << k;
    }
}

TEST(OpLocationTest, OpsKeepThePackedWordAndGiveTheAttribute) {
  VextalContext ctx;
  ctx.allowUnregisteredDialects(true);
  StringAttr file = StringAttr::get(&ctx, "ops.vx");
  OpLocation packed = OpLocation::getPacked(OpLocation::getFileIndex(file), 12, 3);
  FileLineColLoc expected = FileLineColLoc::get(file, 12, 3);

  // Through a state: read as a Location, the deferred location is made.
  OperationState state(DeferredLocation(&ctx, packed), "test.op");
  EXPECT_EQ(state.getContext(), &ctx);
  Location read = state.location;
  EXPECT_EQ(read, expected);
  Operation *op = Operation::create(state);
  // Reading the state's location above made the attribute, yet the op still receives the packed
  // word.
  EXPECT_EQ(op->getOpLocation().getAsInteger(), packed.getAsInteger());
  EXPECT_EQ(op->getLoc(), expected);
  EXPECT_TRUE(isa<FileLineColLoc>(op->getLoc()));

  // A clone keeps the word; setLoc takes either form.
  Operation *clone = op->clone();
  EXPECT_EQ(clone->getOpLocation().getAsInteger(), packed.getAsInteger());
  clone->setLoc(expected);
  // An attribute passed to setLoc is held as it is, even though this one would fit. The words now
  // differ, but getLoc gives the same location for both ops.
  EXPECT_FALSE(clone->getOpLocation().isPacked());
  EXPECT_EQ(clone->getLoc(), op->getLoc());
  clone->setLoc(UnknownLoc::get(&ctx));
  EXPECT_EQ(clone->getLoc(), UnknownLoc::get(&ctx));
  // Neither op was put in a block, so the test erases both itself, before the context goes.
  clone->erase();
  op->erase();
}

} // namespace

//===- location_test.cpp - File locations through the bytecode ------------===//
//
// Ops read from text and bytecode hold their file locations packed; the
// writer numbers a location once whatever form its holders keep it in.
//
//===----------------------------------------------------------------------===//

#include "unittests/bytecode/bytecode_test_utils.h"
#include "vextal/bytecode/bytecode_reader.h"
#include "vextal/ir/context_impl.h"
#include "vextal/ir/operation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vextal::bctest {
namespace {

/// A chain of adds, one or two on a line, the first argument located where
/// the first op is.
std::string addChain(unsigned numLines) {
  std::string text = "func.func @f(%a: i64 loc(\"input.vx\":2:3), %b: i64) -> i64 {\n";
  unsigned n = 0;
  for (unsigned line = 0; line < numLines; ++line) {
    text += "  %v" + std::to_string(n) + " = arith.addi %a, %b : i64";
    ++n;
    if (line % 3 == 1) {
      text += "  %v" + std::to_string(n) + " = arith.muli %a, %b : i64";
      ++n;
    }
    text += "\n";
  }
  return text + "  func.return %a : i64\n}\n";
}

/// Every op of `root` (nested included), in order.
std::vector<Operation *> allOps(Operation *root) {
  std::vector<Operation *> ops;
  root->walk([&](Operation *op) { ops.push_back(op); });
  return ops;
}

TEST(BytecodeLocationTest, ReadOpsHoldTheirLocationsPacked) {
  auto ctx = makeContext();
  OwningOpRef<Operation *> parsed = parse(ctx.get(), addChain(50));
  ASSERT_TRUE(parsed);
  std::optional<std::string> bytes = toBytecode(parsed.get(), 6);
  ASSERT_TRUE(bytes);

  auto readCtx = makeContext();
  OwningOpRef<Operation *> read = readBytecode(*bytes, ParserConfig(readCtx.get(), false));
  ASSERT_TRUE(read);
  EXPECT_EQ(print(read.get(), false), print(parsed.get(), false));
  std::vector<Operation *> before = allOps(parsed.get()), after = allOps(read.get());
  ASSERT_EQ(before.size(), after.size());
  for (size_t i = 0; i < after.size(); ++i) {
    auto loc = dyn_cast<FileLineColLoc>(before[i]->getLoc());
    if (!loc)
      continue;
    EXPECT_TRUE(after[i]->getOpLocation().isPacked()) << i;
    EXPECT_EQ(after[i]->getLoc(), FileLineColLoc::get(readCtx.get(), loc.getFilename().getValue(),
                                                      loc.getLine(), loc.getColumn()));
  }
}

TEST(BytecodeLocationTest, ReadingAddsNoLocationStorage) {
  // The difference between two sizes of module, so that what every read
  // makes once cancels out.
  auto locationBytes = [](unsigned numLines) {
    auto ctx = makeContext();
    OwningOpRef<Operation *> parsed = parse(ctx.get(), addChain(numLines));
    EXPECT_TRUE(parsed);
    std::optional<std::string> bytes = toBytecode(parsed.get(), 6);
    auto readCtx = makeContext();
    detail::ContextMemoryUse before = detail::getContextMemoryUse(readCtx.get());
    OwningOpRef<Operation *> read = readBytecode(*bytes, ParserConfig(readCtx.get(), false));
    EXPECT_TRUE(read);
    detail::ContextMemoryUse after = detail::getContextMemoryUse(readCtx.get());
    return (after.attributes - before.attributes) +
           (after.fileLocationTable - before.fileLocationTable);
  };
  size_t small = locationBytes(1000), large = locationBytes(4000);
  EXPECT_LT(large - small, 3000u) << small << " bytes for 1000 lines, " << large << " for 4000";
}

TEST(BytecodeLocationTest, OneEntryPerLocationWhateverItsForm) {
  // Half the ops hold their location as an attribute, which the first
  // argument also has: the file is the same as when all are packed.
  auto ctx = makeContext();
  OwningOpRef<Operation *> module = parse(ctx.get(), addChain(300));
  ASSERT_TRUE(module);
  std::optional<std::string> packed = toBytecode(module.get(), 6);
  ASSERT_TRUE(packed);
  unsigned n = 0;
  for (Operation *op : allOps(module.get()))
    if (op->getOpLocation().isPacked() && n++ % 2) {
      op->setLoc(op->getLoc());
      ASSERT_FALSE(op->getOpLocation().isPacked());
    }
  ASSERT_GT(n, 300u);
  std::optional<std::string> mixed = toBytecode(module.get(), 6);
  ASSERT_TRUE(mixed);
  EXPECT_EQ(*mixed, *packed);
}

TEST(BytecodeLocationTest, LinesMetOutOfOrderKeepOneEntryPerLocation) {
  // The last op's location was numbered before: whichever way the writer
  // finds it, the file is as large as with the module's own location there
  // ("input.vx":1:1, the first one numbered).
  auto ctx = makeContext(/*allowUnregistered=*/true);
  std::vector<std::vector<const char *>> cases = {
      // Far beyond the lines seen, then its line is reached.
      {"100000:1", "50000:1", "100000:1"},
      // The same, after another column took the line.
      {"100000:1", "50000:1", "100000:7", "100000:1"},
      // Another column of a line, twice.
      {"3:1", "3:5", "3:5"},
  };
  auto fileSize = [&](const std::vector<const char *> &locations) {
    std::string text;
    for (const char *loc : locations)
      text += std::string("\"test.op\"() : () -> () loc(\"input.vx\":") + loc + ")\n";
    OwningOpRef<Operation *> module = parse(ctx.get(), text);
    EXPECT_TRUE(module);
    std::optional<std::string> bytes = toBytecode(module.get(), 6);
    EXPECT_TRUE(bytes);
    return bytes ? bytes->size() : 0;
  };
  for (std::vector<const char *> locations : cases) {
    size_t size = fileSize(locations);
    locations.back() = "1:1";
    EXPECT_EQ(size, fileSize(locations)) << locations.front();
  }
}

} // namespace
} // namespace vextal::bctest

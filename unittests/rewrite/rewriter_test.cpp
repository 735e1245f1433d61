//===- rewriter_test.cpp - RewriterBase and its notifications -------------===//

#include "unittests/rewrite/test_support.h"

#include "vextal/ir/builtin_types.h"

#include <iterator>

namespace vextal::rewrite_test {
namespace {

// Holds one parsed function per test and a listener that logs what the rewriter reports. Bodies
// passed to `build` may use the i32 arguments %x and %y, which are `entry` arguments 0 and 1.
class RewriterTest : public RewriteTest {
protected:
  // `ASSERT_TRUE` compiles only in a function returning void, so the results are handed over
  // through `module` and `entry`.
  void build(StringRef body) {
    module = parse("func.func @f(%x: i32, %y: i32) {\n" + body.str() + "\n  func.return\n}\n");
    ASSERT_TRUE(module);
    entry = &find(module.get(), "func.func")->getRegion(0).front();
  }

  OwningOpRef<Operation *> module;
  // Points into `module`, so it is valid only while that module is held and its function stays in
  // place.
  Block *entry = nullptr;
  RecordingListener listener;
};

TEST_F(RewriterTest, ReplaceOpNotifiesUsersAndErases) {
  build(R"(
  %a = "rwtest.add"(%x, %y) : (i32, i32) -> i32
  "rwtest.use"(%a, %a) : (i32, i32) -> ()
  )");
  IRRewriter rewriter(&context, &listener);
  Operation *add = find(module.get(), "rwtest.add");
  // The new op is created in front of the old one, so its result is defined before `rwtest.use`
  // reads it.
  rewriter.setInsertionPoint(add);
  auto mul = rewriter.replaceOpWithNewOp<rwtest::MulOp>(
      add, IntegerType::get(&context, 32), entry->getArgument(0), entry->getArgument(1));
  // The log shows the order: create, announce the replacement, rewrite the uses, erase.
  // Modification is reported per operand, so `rwtest.use` appears twice for its two reads of %a.
  EXPECT_EQ(listener.events, (std::vector<std::string>{"inserted rwtest.mul", "replaced rwtest.add",
                                                       "modified rwtest.use", "modified rwtest.use",
                                                       "erased rwtest.add"}));
  Operation *use = find(module.get(), "rwtest.use");
  EXPECT_EQ(use->getOperand(0), mul.getOutput());
  EXPECT_EQ(use->getOperand(1), mul.getOutput());
  EXPECT_EQ(count(module.get(), "rwtest.add"), 0u);
}

TEST_F(RewriterTest, EraseOpAnnouncesNestedOpsFirst) {
  build(R"(
  "rwtest.region"() ({
    %a = "rwtest.add"(%x, %y) : (i32, i32) -> i32
    "rwtest.region"() ({
      "rwtest.use"(%a) : (i32) -> ()
    }) : () -> ()
  }) : () -> ()
  )");
  IRRewriter rewriter(&context, &listener);
  // `find` walks pre-order, so this is the outer region op, not the nested one.
  rewriter.eraseOp(find(module.get(), "rwtest.region"));
  // Ops within a block go last to first, each after its own contents. The inner region, which
  // reads %a, is therefore gone before the `rwtest.add` that defines %a.
  EXPECT_EQ(listener.events,
            (std::vector<std::string>{"erased rwtest.use", "erased rwtest.region",
                                      "erased rwtest.add", "erased rwtest.region"}));
  // Just the `func.return` added by `build` is left.
  EXPECT_EQ(entry->getOperations().size(), 1u);
}

TEST_F(RewriterTest, UseReplacement) {
  build(R"(
  "rwtest.use"(%x) : (i32) -> ()
  "rwtest.store"(%x) : (i32) -> ()
  )");
  IRRewriter rewriter(&context, &listener);
  Value x = entry->getArgument(0), y = entry->getArgument(1);
  // Starts as true so that the false expected below must have been written by the call. The
  // store's use is refused by the predicate, so not all uses were replaced.
  bool all = true;
  rewriter.replaceUsesWithIf(
      x, y, [](OpOperand &use) { return isa<rwtest::UseOp>(use.getOwner()); }, &all);
  EXPECT_FALSE(all);
  EXPECT_EQ(listener.events, std::vector<std::string>{"modified rwtest.use"});
  EXPECT_EQ(find(module.get(), "rwtest.use")->getOperand(0), y);
  EXPECT_EQ(find(module.get(), "rwtest.store")->getOperand(0), x);

  // Only the store's operand still refers to x; this call takes that last use.
  rewriter.replaceAllUsesWith(x, y);
  EXPECT_TRUE(x.use_empty());

  // Drops the events of the replacement above so that the next check sees only the in-place
  // change.
  listener.events.clear();
  Operation *store = find(module.get(), "rwtest.store");
  rewriter.modifyOpInPlace(store, [&] { store->setAttr("tag", UnitAttr::get(&context)); });
  EXPECT_EQ(listener.events, std::vector<std::string>{"modified rwtest.store"});
}

TEST_F(RewriterTest, MovingBlocksAndOps) {
  build(R"(
  "rwtest.region"() ({
  ^bb0(%a: i32):
    "rwtest.use"(%a) : (i32) -> ()
  }) : () -> ()
  "rwtest.region"() ({
    "rwtest.store"(%x) : (i32) -> ()
  }) {dest} : () -> ()
  )");
  IRRewriter rewriter(&context, &listener);
  Operation *region = find(module.get(), "rwtest.region");
  // `find` would return the first region op again, so the second is reached as its next sibling.
  // The `dest` attribute confirms that the right op was picked.
  Operation *other = &*std::next(Block::iterator(region));
  ASSERT_TRUE(other->hasAttr("dest"));
  // Merge the first region's block into the second's, %a becoming %y.
  Block *source = &region->getRegion(0).front();
  Block *dest = &other->getRegion(0).front();
  // The source block is emptied into the end of `dest` and leaves its region, so `source` must not
  // be used after this.
  rewriter.mergeBlocks(source, dest, entry->getArgument(1));
  EXPECT_TRUE(region->getRegion(0).empty());
  ASSERT_EQ(dest->getOperations().size(), 2u);
  // The moved op is now last, after the store, and its block argument has become %y.
  EXPECT_EQ(dest->back().getOperand(0), entry->getArgument(1));
  // A move is reported through the same notification as a creation. Filtering by prefix keeps
  // other events out of the comparison.
  EXPECT_EQ(listener.with("inserted"), std::vector<std::string>{"inserted rwtest.use"});

  // And move the whole body back.
  rewriter.inlineRegionBefore(other->getRegion(0), region->getRegion(0),
                              region->getRegion(0).end());
  // The merge left the first region without blocks, so its `end()` was the one place to insert
  // before.
  EXPECT_TRUE(other->getRegion(0).empty());
  EXPECT_EQ(region->getRegion(0).front().getOperations().size(), 2u);
  // The block's parent link must follow the move, not only the region's block list.
  EXPECT_EQ(region->getRegion(0).front().getParent(), &region->getRegion(0));
}

TEST_F(RewriterTest, MatchFailureWithoutListenerIsSilent) {
  build("");
  IRRewriter rewriter(&context);
  Operation *ret = find(module.get(), "func.return");
  // The call returns failure either way, which lets a pattern return its result directly.
  EXPECT_TRUE(failed(rewriter.notifyMatchFailure(ret, "nothing to see")));
  EXPECT_TRUE(diagnostics.empty());
  IRRewriter withListener(&context, &listener);
  // The callback form builds the message in pieces. It ends up in the listener's `reasons`, while
  // the context's diagnostic handler sees nothing.
  EXPECT_TRUE(failed(
      withListener.notifyMatchFailure(ret, [](Diagnostic &diag) { diag << "value " << 42; })));
  EXPECT_EQ(listener.reasons, std::vector<std::string>{"value 42"});
  EXPECT_TRUE(diagnostics.empty());
}

} // namespace
} // namespace vextal::rewrite_test

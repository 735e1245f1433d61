//===- greedy_driver.cpp - Applying patterns to a fixed point -------------===//

#include "vextal/rewrite/greedy_driver.h"

#include "vextal/interfaces/side_effect_interfaces.h"
#include "vextal/ir/op_traits.h"
#include "vextal/rewrite/op_worklist.h"
#include "vextal/rewrite/operation_folder.h"
#include "vextal/rewrite/pattern_applicator.h"

namespace vextal {

namespace {

// Drives the ops of the given regions to a fixed point, in rounds that each seed the worklist and
// pop it until it is empty or the rewrite bound is hit. The driver passes itself as listener to
// both its rewriter and its folder, so their notifications come back to the hooks here, which
// forward them to the configured listener, count changes and queue affected ops. The worklist, the
// change counter and the scope are shared by these hooks and the main loop. An op outside the
// scope is never queued by a hook, even when a rewrite touches it.
class GreedyDriver final : public RewriterBase::ForwardingListener {
public:
  GreedyDriver(VextalContext *context, const FrozenRewritePatternSet &patterns,
               const GreedyRewriteConfig &config, Operation *scopeOp, Region *scopeRegion)
      : ForwardingListener(config.listener), config(config), scopeOp(scopeOp),
        scopeRegion(scopeRegion), rewriter(context, this), folder(context, this),
        applicator(patterns) {}

  GreedyRewriteResult run(ArrayRef<Region *> regions);

  // Listener hooks: keep the worklist and the folder in step with the IR.
  void notifyOperationInserted(Operation *op, OpBuilder::InsertPoint previous) override {
    ++numChanges;
    ForwardingListener::notifyOperationInserted(op, previous);
    addWithNested(op);
  }
  void notifyBlockInserted(Block *block, Region *previous, Region::iterator previousIt) override {
    ++numChanges;
    ForwardingListener::notifyBlockInserted(block, previous, previousIt);
    for (Operation &op : *block)
      addWithNested(&op);
  }
  void notifyOperationModified(Operation *op) override {
    ++numChanges;
    ForwardingListener::notifyOperationModified(op);
    add(op);
  }
  void notifyOperationReplaced(Operation *op, ValueRange replacement) override {
    ++numChanges;
    ForwardingListener::notifyOperationReplaced(op, replacement);
  }
  void notifyOperationReplaced(Operation *op, Operation *replacement) override {
    ++numChanges;
    ForwardingListener::notifyOperationReplaced(op, replacement);
  }
  // Has to run while `op` still exists, since its operands are read here.
  void notifyOperationErased(Operation *op) override {
    ++numChanges;
    ForwardingListener::notifyOperationErased(op);
    // Its producers may have lost their last use.
    for (Value operand : op->getOperands())
      if (Operation *producer = operand ? operand.getDefiningOp() : nullptr)
        add(producer);
    // Comes after the pushes above, so `op` cannot stay queued even if it is its own producer. A
    // pointer left behind would be popped after the op is gone.
    worklist.remove(op);
    folder.notifyRemoval(op);
  }

private:
  // One of `scopeOp` and `scopeRegion` is set, the other null. The proper-ancestor test keeps the
  // root op itself off the worklist; in region mode, an op without a parent region is out of
  // scope.
  bool inScope(Operation *op) const {
    if (scopeOp)
      return scopeOp->isProperAncestor(op);
    Region *parent = op->getParentRegion();
    return parent && scopeRegion->isAncestor(parent);
  }
  void add(Operation *op) {
    if (inScope(op))
      worklist.push(op);
  }
  // The worklist is a stack, so newly pushed nested ops pop before `op`, the last one first:
  // pushing op, a, b pops b, a, op.
  void addWithNested(Operation *op) {
    add(op);
    if (op->getNumRegions() == 0)
      return;
    op->walkImplOps(
        [&](Operation *nested) {
          if (nested != op)
            add(nested);
          return WalkResult::advance();
        },
        WalkOrder::PreOrder);
  }
  /// Seeds the worklist so that ops pop in traversal order.
  void seed(ArrayRef<Region *> regions);
  /// One step on `op`; true when the IR changed.
  bool processOp(Operation *op);

  // Refers to the by-value parameter of applyPatternsGreedily, which outlives the driver.
  const GreedyRewriteConfig &config;
  Operation *scopeOp;
  Region *scopeRegion;
  PatternRewriter rewriter;
  OperationFolder folder;
  PatternApplicator applicator;
  OpWorklist worklist;
  // Bumped by the hooks only; processOp compares it before and after a pattern attempt.
  uint64_t numChanges = 0;
};

void GreedyDriver::seed(ArrayRef<Region *> regions) {
  WalkOrder walkOrder = config.useTopDownTraversal ? WalkOrder::PreOrder : WalkOrder::PostOrder;
  worklist.assign([&](auto &&enter) {
    for (Region *region : regions)
      region->walkImplOps(
          [&](Operation *op) {
            enter(op);
            return WalkResult::advance();
          },
          walkOrder);
  });
}

// Tries the steps from cheapest outcome to most general and returns after the first that succeeds,
// because `op` may be gone by then.
bool GreedyDriver::processOp(Operation *op) {
  if (isOpTriviallyDead(op)) {
    rewriter.eraseOp(op);
    return true;
  }
  if (config.enableFolding) {
    if (op->hasTrait<OpTrait::ConstantLike>()) {
      // A constant folds to itself; what matters is that it is unique.
      if (config.enableConstantCSE && folder.insertKnownConstant(op))
        return true;
    } else {
      bool inPlace = false;
      if (succeeded(folder.tryToFold(op, &inPlace))) {
        // An in-place fold keeps the op, so its users are queued by hand: what they compute from
        // may now fold further.
        if (inPlace)
          for (Operation *user : op->getUsers())
            add(user);
        return true;
      }
    }
  }
  uint64_t changesBefore = numChanges;
  if (succeeded(applicator.matchAndRewrite(op, rewriter)))
    return true;
  // A pattern must leave the IR untouched when it fails; if one did not,
  // the IR still changed and the round cannot count as a fixed point.
  return numChanges != changesBefore;
}

GreedyRewriteResult GreedyDriver::run(ArrayRef<Region *> regions) {
  GreedyRewriteResult result;
  int64_t maxRewrites = config.maxNumRewrites;
  if (maxRewrites == GreedyRewriteConfig::kAutomatic) {
    int64_t numOps = 0;
    for (Region *region : regions)
      region->walkImplOps(
          [&](Operation *) {
            ++numOps;
            return WalkResult::advance();
          },
          WalkOrder::PreOrder);
    // Nested ops count too: 100 ops give 100 * 64 + 4096 = 10496 rewrites.
    maxRewrites = numOps * GreedyRewriteConfig::kRewritesPerOp + GreedyRewriteConfig::kMinRewrites;
  }
  int64_t maxIterations = config.maxIterations;
  // kNoLimit is negative as well, so it is exempted from the clamp; 0 becomes 1.
  if (maxIterations != GreedyRewriteConfig::kNoLimit && maxIterations < 1)
    maxIterations = 1;

  bool changedThisRound = false;
  do {
    ++result.numIterations;
    changedThisRound = false;
    seed(regions);
    while (Operation *op = worklist.pop()) {
      // A negative bound (kNoLimit) disables this test. With a bound of 3, the next op popped
      // after the third rewrite stops the driver unprocessed, whether or not it had anything to
      // do.
      if (maxRewrites >= 0 && result.numRewrites >= maxRewrites) {
        result.hitRewriteLimit = true;
        break;
      }
      if (processOp(op)) {
        changedThisRound = true;
        ++result.numRewrites;
      }
    }
    result.changed |= changedThisRound;
    if (result.hitRewriteLimit)
      break;
  } while (changedThisRound && (maxIterations == GreedyRewriteConfig::kNoLimit ||
                                result.numIterations < maxIterations));
  worklist.clear();
  // Convergence takes a full round without changes: with maxIterations 1, a single rewrite already
  // yields false, even if nothing is left to do.
  result.converged = !changedThisRound && !result.hitRewriteLimit;
  return result;
}

LogicalResult finish(const GreedyRewriteResult &driverResult, GreedyRewriteResult *result) {
  if (result)
    *result = driverResult;
  return success(driverResult.converged);
}

} // namespace

LogicalResult applyPatternsGreedily(Region &region, const FrozenRewritePatternSet &patterns,
                                    GreedyRewriteConfig config, GreedyRewriteResult *result) {
  GreedyDriver driver(region.getContext(), patterns, config, nullptr, &region);
  Region *regions[] = {&region};
  return finish(driver.run(regions), result);
}

LogicalResult applyPatternsGreedily(Operation *op, const FrozenRewritePatternSet &patterns,
                                    GreedyRewriteConfig config, GreedyRewriteResult *result) {
  // Scoping by `op` lets a change in one region queue ops in a sibling region. An op without
  // regions converges in one empty round.
  GreedyDriver driver(op->getContext(), patterns, config, op, nullptr);
  SmallVector<Region *, 2> regions;
  for (Region &region : op->getRegions())
    regions.push_back(&region);
  return finish(driver.run(regions), result);
}

} // namespace vextal

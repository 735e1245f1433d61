//===- slice_test.cpp - Test support of the slice ops ---------------------===//

#include "test/lib/slice_test/slice_test.h"

#include "tensor/slice_ops.h"
#include "test/lib/slice_test/slice_test_ops.h"
#include "test/lib/test_dialect.h"
#include "vextal/ir/block.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/dialect_registry.h"
#include "vextal/ir/op_builder.h"
#include "vextal/ir/region.h"
#include "vextal/ir/walk.h"
#include "vextal/rewrite/greedy_driver.h"
#include "vextal/rewrite/pattern_set.h"

#include <vector>

namespace vextal::test {

// Returns the ops of the first block in block order, without filtering by kind. A region without
// blocks gives an empty list, since front() needs a block.
SmallVector<Operation *> InParallelOp::getYieldingOps() {
  SmallVector<Operation *> ops;
  Region &body = getOperation()->getRegion(0);
  if (body.empty())
    return ops;
  for (Operation &op : body.front())
    ops.push_back(&op);
  return ops;
}

OpResult InParallelOp::getParentResult(int64_t idx) {
  Operation *loop = getOperation()->getParentOp();
  // The sign is tested before the cast to unsigned, which would turn -1 into a huge index. With a
  // two-result parent, idx 1 gives the second result, while -1 and 2 give a null result.
  if (!loop || idx < 0 || idx >= static_cast<int64_t>(loop->getNumResults()))
    return {};
  return loop->getResult(static_cast<unsigned>(idx));
}

namespace {

void addTestOps(VextalContext *, TestDialect *dialect) {
  addSliceTestOps(*dialect);
}

/// The value the helper named by `op` gives, or null when it fails.
Value rankReduce(RankReduceOp op) {
  Operation *operation = op.getOperation();
  // New ops are inserted before the query, so their values dominate its users.
  OpBuilder builder(operation);
  Location loc = operation->getLoc();
  // The form of the op picks the helper: two operands mean an insertion, one operand an
  // extraction, either to the "shape" attribute or to the op's own result type.
  if (operation->getNumOperands() == 2)
    return tensor::createCanonicalRankReducingInsertSliceOp(builder, loc, operation->getOperand(0),
                                                            operation->getOperand(1));
  if (operation->getNumOperands() != 1 ||
      !isa<RankedTensorType>(operation->getOperand(0).getType()))
    return {};
  if (auto shape = operation->getAttrOfType<DenseI64ArrayAttr>("shape")) {
    FailureOr<Value> reduced = tensor::ExtractSliceOp::rankReduceIfNeeded(
        builder, loc, operation->getOperand(0), shape.asArrayRef());
    // Failure becomes a null value, so the caller has a single condition to test.
    return succeeded(reduced) ? *reduced : Value();
  }
  auto targetType = dyn_cast<RankedTensorType>(operation->getResult(0).getType());
  if (!targetType)
    return {};
  return tensor::createCanonicalRankReducingExtractSliceOp(builder, loc, operation->getOperand(0),
                                                           targetType);
}

} // namespace

void registerSliceTestOps(DialectRegistry &registry) { registry.addExtension(addTestOps); }

LogicalResult runTestFoldConstantExtractSlice(Operation *root) {
  RewritePatternSet patterns(root->getContext());
  tensor::populateFoldConstantExtractSlicePatterns(patterns,
                                                   [](tensor::ExtractSliceOp) { return true; });
  (void)applyPatternsGreedily(root, FrozenRewritePatternSet(std::move(patterns)));
  // Whether the driver converged or changed anything does not affect the outcome.
  return success();
}

LogicalResult runTestRankReducingSlices(Operation *root) {
  // Answering a query creates ops and erases the query, so all are collected before the first
  // rewrite.
  std::vector<RankReduceOp> queries;
  root->walk([&](Operation *op) {
    if (auto query = dyn_cast<RankReduceOp>(op))
      queries.push_back(query);
  });
  bool allReplaced = true;
  for (RankReduceOp query : queries) {
    Operation *operation = query.getOperation();
    Value replacement = rankReduce(query);
    if (!replacement) {
      operation->emitError("could not rank-reduce");
      allReplaced = false;
      // The failed query keeps its uses and stays in the IR; the remaining ones are still
      // processed.
      continue;
    }
    operation->getResult(0).replaceAllUsesWith(replacement);
    operation->erase();
  }
  return success(allReplaced);
}

} // namespace vextal::test

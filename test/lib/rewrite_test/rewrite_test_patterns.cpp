//===- rewrite_test_patterns.cpp - Patterns of the rewrite tests ----------===//

#include "test/lib/rewrite_test/rewrite_test_patterns.h"

#include "vextal/ir/builtin_attributes.h"
#include "vextal/rewrite/pattern_set.h"

namespace vextal::rwtest {

// Matches without conditions and keeps the result type, so the uses stay valid. The new op is
// itself a match for FlopToFlip, so a set holding both patterns has no fixed point.
LogicalResult FlipToFlop::matchAndRewrite(FlipOp op, PatternRewriter &rewriter) const {
  rewriter.replaceOpWithNewOp<FlopOp>(op, op.getOutput().getType(), op.getInput());
  return success();
}

// The reverse step: the new op takes the same input and result type, which makes it a match for
// FlipToFlop again.
LogicalResult FlopToFlip::matchAndRewrite(FlopOp op, PatternRewriter &rewriter) const {
  rewriter.replaceOpWithNewOp<FlipOp>(op, op.getOutput().getType(), op.getInput());
  return success();
}

template <int N>
LogicalResult PickConstant<N>::matchAndRewrite(PickOp op, PatternRewriter &rewriter) const {
  Type type = op.getOutput().getType();
  // An IntegerAttr needs an integer or index type, so a pick of, say, f32 is left in place
  // whichever N is tried.
  if (!type.isIntOrIndex())
    return failure();
  rewriter.replaceOpWithNewOp<ConstantOp>(op, type, IntegerAttr::get(type, N));
  return success();
}

// The member template is defined in this file, so each N used elsewhere needs an explicit
// instantiation here; a PickConstant<4> without one would not link.
template struct PickConstant<1>;
template struct PickConstant<2>;
template struct PickConstant<3>;

LogicalResult ForwardMarked::matchAndRewrite(MarkedOp op, PatternRewriter &rewriter) const {
  if (!op->hasAttr("marker"))
    return rewriter.notifyMatchFailure(op, "no 'marker' attribute");
  // Forwarding hands the operand to the users of the result, so the two types must be identical.
  // The reason is passed as a callback that writes into the diagnostic it is given.
  if (op.getInput().getType() != op.getOutput().getType())
    return rewriter.notifyMatchFailure(op, [&](Diagnostic &diag) {
      diag << "operand type " << op.getInput().getType() << " differs from result type "
           << op.getOutput().getType();
    });
  rewriter.replaceOp(op, op.getInput());
  return success();
}

// The root is an interface, so ops of differing shapes arrive here and the pattern works on the
// generic Operation. Ops opt in through the "forward" attribute.
LogicalResult ForwardSpeculatable::matchAndRewrite(ConditionallySpeculatable op,
                                                   PatternRewriter &rewriter) const {
  Operation *operation = op.getOperation();
  // The order of the tests matters: the operand and result counts are checked before operand 0 and
  // result 0 are read for the type comparison.
  if (!operation->hasAttr("forward") || operation->getNumOperands() == 0 ||
      operation->getNumResults() != 1 ||
      operation->getOperand(0).getType() != operation->getResult(0).getType())
    return failure();
  rewriter.replaceOp(operation, operation->getOperand(0));
  return success();
}

//===----------------------------------------------------------------------===//
// Canonicalisation hooks
//===----------------------------------------------------------------------===//

void FlipOp::getCanonicalizationPatterns(RewritePatternSet &results, VextalContext *context) {
  results.add<FlipToFlop>(context);
}

void FlopOp::getCanonicalizationPatterns(RewritePatternSet &results, VextalContext *context) {
  results.add<FlopToFlip>(context);
}

void PickOp::getCanonicalizationPatterns(RewritePatternSet &results, VextalContext *context) {
  // PickTwo and PickThree tie at benefit 2, above PickOne at 1, so benefit alone ranks PickOne
  // last but does not decide between the other two.
  results.add<PickOne, PickTwo, PickThree>(context);
}

void MarkedOp::getCanonicalizationPatterns(RewritePatternSet &results, VextalContext *context) {
  results.add<ForwardMarked>(context);
}

} // namespace vextal::rwtest

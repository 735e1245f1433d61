//===- rewrite_test_patterns.h - Patterns of the rewrite tests --*- C++ -*-===//
//
// The patterns the rwtest ops register for canonicalisation, exposed so that
// tests can also build sets of their own from them:
//   FlipToFlop / FlopToFlip   undo each other (the driver must stop)
//   PickOne (1), PickTwo (2), PickThree (2)
//                              replace rwtest.pick by a constant 1, 2, 3
//   ForwardMarked             forwards rwtest.marked's operand when the op
//                              has a "marker" attribute; else reports why not
//   ForwardSpeculatable       rooted at ConditionallySpeculatable: forwards
//                              operand 0 of an op with a "forward" attribute
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_TEST_LIB_REWRITE_TEST_REWRITE_TEST_PATTERNS_H
#define VEXTAL_TEST_LIB_REWRITE_TEST_REWRITE_TEST_PATTERNS_H

#include "test/lib/rewrite_test/rewrite_test_ops.h"
#include "vextal/rewrite/pattern.h"
#include "vextal/rewrite/rewriter.h"

namespace vextal::rwtest {

struct FlipToFlop : public OpRewritePattern<FlipOp> {
  using OpRewritePattern::OpRewritePattern;
  LogicalResult matchAndRewrite(FlipOp op, PatternRewriter &rewriter) const override;
};

struct FlopToFlip : public OpRewritePattern<FlopOp> {
  using OpRewritePattern::OpRewritePattern;
  LogicalResult matchAndRewrite(FlopOp op, PatternRewriter &rewriter) const override;
};

/// Replaces rwtest.pick by `rwtest.constant N` of its type.
template <int N> struct PickConstant : public OpRewritePattern<PickOp> {
  PickConstant(VextalContext *context, PatternBenefit benefit)
      : OpRewritePattern(context, benefit) {}
  LogicalResult matchAndRewrite(PickOp op, PatternRewriter &rewriter) const override;
};
struct PickOne : public PickConstant<1> {
  explicit PickOne(VextalContext *context) : PickConstant(context, 1) {}
};
struct PickTwo : public PickConstant<2> {
  explicit PickTwo(VextalContext *context) : PickConstant(context, 2) {}
};
struct PickThree : public PickConstant<3> {
  explicit PickThree(VextalContext *context) : PickConstant(context, 2) {}
};

struct ForwardMarked : public OpRewritePattern<MarkedOp> {
  using OpRewritePattern::OpRewritePattern;
  LogicalResult matchAndRewrite(MarkedOp op, PatternRewriter &rewriter) const override;
};

struct ForwardSpeculatable : public OpInterfaceRewritePattern<ConditionallySpeculatable> {
  using OpInterfaceRewritePattern::OpInterfaceRewritePattern;
  LogicalResult matchAndRewrite(ConditionallySpeculatable op,
                                PatternRewriter &rewriter) const override;
};

} // namespace vextal::rwtest

#endif // VEXTAL_TEST_LIB_REWRITE_TEST_REWRITE_TEST_PATTERNS_H

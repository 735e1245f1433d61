//===- concat_patterns.cpp - Canonicalisation of tensor.concat ------------===//
//
// A single input becomes a cast; inputs and result get the static extents
// that the inference from all inputs gives them, behind casts that keep the
// types the neighbours see.
//
//===----------------------------------------------------------------------===//

#include "tensor/tensor_ops.h"
#include "tensor/tensor_utils.h"
#include "vextal/rewrite/pattern_set.h"
#include "vextal/rewrite/rewriter.h"

namespace vextal::tensor {

namespace {

/// The inferred result type of `op` (null when the inputs do not allow one).
RankedTensorType inferConcatType(ConcatOp op) {
  OperandRange inputs = op.getInputs();
  SmallVector<Type, 4> inputTypes(inputs.getTypes().begin(), inputs.getTypes().end());
  return ConcatOp::inferResultType(static_cast<int64_t>(op.getDim()), inputTypes);
}

/// concat(x) => cast(x)
class SingleInputConcatOp final : public OpRewritePattern<ConcatOp> {
public:
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(ConcatOp op, PatternRewriter &rewriter) const override {
    if (op.getInputs().size() != 1)
      return failure();
    rewriter.replaceOpWithNewOp<CastOp>(op, op.getResultType(), op.getInputs()[0]);
    return success();
  }
};

/// concat(x : ?x4, y : 3x?) => concat(x, cast(y) : 3x4)
class InferConcatOperandTypes final : public OpRewritePattern<ConcatOp> {
public:
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(ConcatOp op, PatternRewriter &rewriter) const override {
    RankedTensorType inferred = inferConcatType(op);
    if (!inferred)
      return failure();
    auto dim = static_cast<unsigned>(op.getDim());
    SmallVector<int64_t, 4> shape(inferred.getShape().begin(), inferred.getShape().end());
    bool changed = false;
    for (unsigned i = 0, e = static_cast<unsigned>(op.getInputs().size()); i < e; ++i) {
      Value input = op.getInputs()[i];
      auto inputType = cast<RankedTensorType>(input.getType());
      shape[dim] = inputType.getDimSize(dim);
      auto inferredInputType = RankedTensorType::get(shape, inferred.getElementType());
      if (preservesStaticInformation(inferredInputType, inputType))
        continue;
      Value cast = CastOp::create(rewriter, op.getLoc(), inferredInputType, input).getResult();
      rewriter.modifyOpInPlace(op, [&] { op->setOperand(i, cast); });
      changed = true;
    }
    return success(changed);
  }
};

/// concat(...) : ?x? => cast(concat(...) : ?x4)
class InferConcatResultType final : public OpRewritePattern<ConcatOp> {
public:
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(ConcatOp op, PatternRewriter &rewriter) const override {
    RankedTensorType inferred = inferConcatType(op);
    if (!inferred || preservesStaticInformation(inferred, op.getResultType()))
      return failure();
    auto newOp = ConcatOp::create(rewriter, op.getLoc(), Type(inferred),
                                  static_cast<uint64_t>(op.getDim()), ValueRange(op.getInputs()));
    rewriter.replaceOpWithNewOp<CastOp>(op, op.getResultType(), newOp.getResult());
    return success();
  }
};

} // namespace

void ConcatOp::getCanonicalizationPatterns(RewritePatternSet &results, VextalContext *context) {
  results.add<SingleInputConcatOp, InferConcatOperandTypes, InferConcatResultType>(context);
}

} // namespace vextal::tensor

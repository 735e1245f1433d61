//===- extract_slice_patterns.cpp - tensor.extract_slice canonicalisation -===//
//
// Moving constant dynamic entries into the static lists, slicing through a
// cast that only hides static extents, and the cast-of-slice pattern of
// "tensor.cast".
//
//===----------------------------------------------------------------------===//

#include "dialect/shape_utils.h"
#include "ops/slice/constant_argument_folder.h"
#include "ops/slice/slice_patterns.h"
#include "ops/slice/slice_type_utils.h"
#include "tensor/slice_ops.h"
#include "tensor/tensor_utils.h"
#include "vextal/dialects/arith/arith_matchers.h"
#include "vextal/rewrite/pattern_set.h"
#include "vextal/rewrite/rewriter.h"
#include "vextal/utils/slice_utils.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor {

namespace {

/// The result type of a slice whose sizes became more static: the inferred
/// type without the dimensions the old result left out.
struct SliceReturnTypeCanonicalizer {
  RankedTensorType operator()(ExtractSliceOp op, ArrayRef<OpFoldResult> /*mixedOffsets*/,
                              ArrayRef<OpFoldResult> mixedSizes,
                              ArrayRef<OpFoldResult> /*mixedStrides*/) const {
    RankedTensorType inferred = ExtractSliceOp::inferResultType(op.getSourceType(), mixedSizes);
    if (!inferred)
      return {};
    SmallBitVector droppedDims =
        detail::getDroppedDims(op.getType().getShape(), op.getMixedSizes());
    if (droppedDims.none())
      return inferred;
    return RankedTensorType::get(detail::withoutDroppedDims(inferred.getShape(), droppedDims),
                                 inferred.getElementType(), inferred.getEncoding());
  }
};

/// Builds the slice of the new type and replaces the old one with it,
/// through a cast back to the old type when the type changed.
struct SliceCanonicalizer {
  void operator()(PatternRewriter &rewriter, ExtractSliceOp op, RankedTensorType resultType,
                  ArrayRef<OpFoldResult> mixedOffsets, ArrayRef<OpFoldResult> mixedSizes,
                  ArrayRef<OpFoldResult> mixedStrides) const {
    auto newOp = ExtractSliceOp::create(rewriter, op.getLoc(), resultType, op.getSource(),
                                        mixedOffsets, mixedSizes, mixedStrides);
    rewriter.replaceOp(
        op, ValueRange{castBackIfNeeded(rewriter, op.getLoc(), newOp.getResult(), op.getType())});
  }
};

/// extract_slice(x[%c0] [%c4] [1]) => extract_slice(x[0] [4] [1]), one list
/// of offsets, sizes or strides per application (the shared folder, under
/// the name it has for this op).
template <typename OpT, typename ReturnTypeFunctor, typename ReplaceFunctor>
class OpWithOffsetSizesAndStridesConstantArgumentFolder final
    : public detail::SliceConstantArgumentFolder<OpT, ReturnTypeFunctor, ReplaceFunctor> {
public:
  using detail::SliceConstantArgumentFolder<OpT, ReturnTypeFunctor,
                                            ReplaceFunctor>::SliceConstantArgumentFolder;
};

/// extract_slice(cast(x)) => extract_slice(x), when the cast only hides
/// static extents of x; the slice keeps its type.
struct ExtractSliceOpCastFolder final : public OpRewritePattern<ExtractSliceOp> {
  using OpRewritePattern<ExtractSliceOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(ExtractSliceOp sliceOp, PatternRewriter &rewriter) const override {
    // Index constants are the constant-argument folder's work.
    for (Value operand : sliceOp->getOperands())
      if (matchConstantIndex().match(operand))
        return failure();
    auto castOp = sliceOp.getSource().getDefiningOp<CastOp>();
    if (!castOp || !preservesStaticInformation(castOp.getType(), castOp.getSource().getType()))
      return failure();
    auto castSourceType = cast<RankedTensorType>(castOp.getSource().getType());
    if (!verifyInBoundsSlice(castSourceType.getShape(), sliceOp.getStaticOffsets(),
                             sliceOp.getStaticSizes(), sliceOp.getStaticStrides())
             .isValid)
      return failure();
    auto newSlice = ExtractSliceOp::create(
        rewriter, sliceOp.getLoc(), Type(sliceOp.getType()), castOp.getSource(),
        sliceOp.getOffsets(), sliceOp.getSizes(), sliceOp.getStrides(), sliceOp.getStaticOffsets(),
        sliceOp.getStaticSizes(), sliceOp.getStaticStrides());
    rewriter.replaceOp(sliceOp, newSlice.getOperation());
    return success();
  }
};

/// cast(extract_slice(x)) => extract_slice(x) of the cast's type, when the
/// cast only adds static extents and the slice stays inside x.
struct TensorCastExtractSlice final : public OpRewritePattern<CastOp> {
  using OpRewritePattern<CastOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(CastOp tensorCast, PatternRewriter &rewriter) const override {
    auto resultType = dyn_cast<RankedTensorType>(tensorCast.getType());
    auto sliceOp = tensorCast.getSource().getDefiningOp<ExtractSliceOp>();
    if (!resultType || !sliceOp ||
        !preservesStaticInformation(tensorCast.getSource().getType(), resultType))
      return failure();
    if (resultType.getShape() == sliceOp.getType().getShape())
      return failure();
    SmallVector<OpFoldResult> sizes = sliceOp.getMixedSizes();
    std::optional<SmallDenseSet<unsigned>> dropped =
        computeRankReductionMask(sliceOp.getStaticSizes(), sliceOp.getType().getShape());
    if (!dropped || failed(detail::setStaticExtentsOfReducedType(resultType, *dropped, sizes)))
      return failure();
    // The static extents of the cast must not take the slice out of its source.
    SmallVector<OpFoldResult> offsets = sliceOp.getMixedOffsets();
    SmallVector<OpFoldResult> strides = sliceOp.getMixedStrides();
    if (!verifyInBoundsSlice(sliceOp.getSourceType().getShape(), offsets, sizes, strides).isValid)
      return failure();
    auto newSlice = ExtractSliceOp::create(rewriter, tensorCast.getLoc(), resultType,
                                           sliceOp.getSource(), offsets, sizes, strides);
    rewriter.replaceOp(tensorCast, newSlice.getOperation());
    return success();
  }
};

} // namespace

void ExtractSliceOp::getCanonicalizationPatterns(RewritePatternSet &results,
                                                 VextalContext *context) {
  results.add<OpWithOffsetSizesAndStridesConstantArgumentFolder<
                  ExtractSliceOp, SliceReturnTypeCanonicalizer, SliceCanonicalizer>,
              ExtractSliceOpCastFolder>(context);
}

namespace detail {
void populateTensorCastExtractSlicePattern(RewritePatternSet &results, VextalContext *context) {
  results.add<TensorCastExtractSlice>(context);
}
} // namespace detail

} // namespace vextal::tensor

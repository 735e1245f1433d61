//===- extract_slice_patterns.cpp - tensor.extract_slice canonicalisation -===//
//
// Moving constant dynamic entries into the static lists, slicing through a
// cast that only hides static extents, and the cast-of-slice pattern of
// "tensor.cast".
//
//===----------------------------------------------------------------------===//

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
  RankedTensorType operator()(ExtractSliceOp op, ArrayRef<OpFoldResult> mixedOffsets,
                              ArrayRef<OpFoldResult> mixedSizes,
                              ArrayRef<OpFoldResult> mixedStrides) const {
    (void)mixedOffsets;
    (void)mixedStrides;
    RankedTensorType inferred = ExtractSliceOp::inferResultType(op.getSourceType(), mixedSizes);
    if (!inferred)
      return {};
    SmallBitVector droppedDims =
        detail::getDroppedDims(op.getType().getShape(), op.getMixedSizes());
    if (droppedDims.none())
      return inferred;
    SmallVector<int64_t> shape;
    for (unsigned i = 0, e = static_cast<unsigned>(inferred.getRank()); i < e; ++i)
      if (i >= droppedDims.size() || !droppedDims.test(i))
        shape.push_back(inferred.getDimSize(i));
    return RankedTensorType::get(shape, inferred.getElementType(), inferred.getEncoding());
  }
};

/// Replaces the old slice by the new one, through a cast back to the old
/// type when the type changed.
struct SliceCanonicalizer {
  void operator()(PatternRewriter &rewriter, ExtractSliceOp op, ExtractSliceOp newOp) const {
    Value replacement = newOp.getResult();
    if (replacement.getType() != op.getType())
      replacement = CastOp::create(rewriter, op.getLoc(), op.getType(), replacement).getResult();
    rewriter.replaceOp(op, ValueRange{replacement});
  }
};

/// Folds constant dynamic offsets, then sizes, then strides (one list per
/// application) into the static lists.
template <typename OpT, typename ReturnTypeFunctor, typename ReplaceFunctor>
class OpWithOffsetSizesAndStridesConstantArgumentFolder final : public OpRewritePattern<OpT> {
public:
  explicit OpWithOffsetSizesAndStridesConstantArgumentFolder(VextalContext *context)
      : OpRewritePattern<OpT>(context) {}

  LogicalResult matchAndRewrite(OpT op, PatternRewriter &rewriter) const override {
    SmallVector<OpFoldResult> mixedOffsets(op.getMixedOffsets());
    SmallVector<OpFoldResult> mixedSizes(op.getMixedSizes());
    SmallVector<OpFoldResult> mixedStrides(op.getMixedStrides());

    LogicalResult changed = foldDynamicIndexList(mixedOffsets, /*onlyNonNegative=*/true);
    if (failed(changed))
      changed = foldDynamicIndexList(mixedSizes, /*onlyNonNegative=*/true);
    if (failed(changed))
      changed = foldDynamicIndexList(mixedStrides);
    if (failed(changed))
      return failure();

    if (!verifyInBoundsSlice(op.getSourceType().getShape(), mixedOffsets, mixedSizes, mixedStrides)
             .isValid)
      return failure();

    RankedTensorType resultType = ReturnTypeFunctor()(op, mixedOffsets, mixedSizes, mixedStrides);
    if (!resultType)
      return failure();

    auto newOp = OpT::create(rewriter, op.getLoc(), resultType, op.getSource(), mixedOffsets,
                             mixedSizes, mixedStrides);
    ReplaceFunctor()(rewriter, op, newOp);
    return success();
  }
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
    if (!dropped)
      return failure();
    unsigned dim = 0;
    for (unsigned i = 0, e = static_cast<unsigned>(sizes.size()); i < e; ++i) {
      if (dropped->contains(i))
        continue;
      if (dim >= resultType.getRank())
        return failure();
      int64_t extent = resultType.getDimSize(dim++);
      if (!ShapedType::isDynamic(extent))
        sizes[i] = rewriter.getIndexAttr(extent);
    }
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

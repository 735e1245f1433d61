//===- insert_slice_patterns.cpp - Canonicalisation of the insert ops -----===//
//
// Three patterns, each a template instantiated for "tensor.insert_slice" and
// "tensor.parallel_insert_slice": constant dynamic entries become static,
// casts that only hide static extents are looked through, and constant sizes
// give the source a more static type. Casts that a pattern inserts for the
// parallel op stand just before its in-parallel parent, outside the body
// that holds only combining ops.
//
//===----------------------------------------------------------------------===//

#include "dialect/shape_utils.h"
#include "ops/slice/constant_argument_folder.h"
#include "ops/slice/slice_type_utils.h"
#include "tensor/slice_ops.h"
#include "tensor/tensor_utils.h"
#include "vextal/dialects/arith/arith_matchers.h"
#include "vextal/interfaces/parallel_combining_interface.h"
#include "vextal/rewrite/pattern_set.h"
#include "vextal/rewrite/rewriter.h"
#include "vextal/utils/slice_utils.h"
#include "vextal/utils/static_value_utils.h"

#include <type_traits>

namespace vextal::tensor {

namespace {

/// A cast of `source` to `type`, before the in-parallel parent of `op` when
/// it has one, else at the rewriter's point (which is kept).
Value createSourceCast(PatternRewriter &rewriter, Operation *op, Type type, Value source) {
  OpBuilder::InsertionGuard guard(rewriter);
  if (Operation *parent = op->getParentOp(); parent && isa<InParallelOpInterface>(parent))
    rewriter.setInsertionPoint(parent);
  return CastOp::create(rewriter, op->getLoc(), type, source).getResult();
}

/// Replaces `op` by `newOp`; a result of another type is cast back first.
template <typename InsertOpTy>
void replaceInsertOp(PatternRewriter &rewriter, InsertOpTy op, InsertOpTy newOp) {
  if constexpr (std::is_same_v<InsertOpTy, InsertSliceOp>) {
    rewriter.replaceOp(
        op, ValueRange{castBackIfNeeded(rewriter, op.getLoc(), newOp.getResult(), op.getType())});
  } else {
    rewriter.replaceOp(op, newOp.getOperation());
  }
}

/// The source type of an insertion whose sizes became more static: it
/// drops the dimensions the old one dropped (a canonical choice of unit
/// dimensions could differ from it, and no cast joins two different rank
/// reductions), so its extents only become more static. Null when no cast
/// leads there from the old source type.
struct InsertSliceSourceTypeCanonicalizer {
  template <typename InsertOpTy>
  RankedTensorType operator()(InsertOpTy op, ArrayRef<OpFoldResult> /*mixedOffsets*/,
                              ArrayRef<OpFoldResult> mixedSizes,
                              ArrayRef<OpFoldResult> /*mixedStrides*/) const {
    RankedTensorType sourceType = op.getSourceType();
    RankedTensorType destType = op.getDestType();
    SmallBitVector droppedDims = detail::getDroppedDims(sourceType.getShape(), op.getMixedSizes());
    SmallVector<int64_t> staticSizes;
    SmallVector<Value> dynamicSizes;
    dispatchIndexOpFoldResults(mixedSizes, dynamicSizes, staticSizes);
    RankedTensorType newSourceType = detail::getSliceType(
        detail::withoutDroppedDims<int64_t>(staticSizes, droppedDims), destType.getElementType(),
        droppedDims.any() ? Attribute() : destType.getEncoding());
    if (!newSourceType || newSourceType.getRank() != sourceType.getRank())
      return {};
    if (newSourceType != sourceType &&
        !CastOp::areCastCompatible(TypeRange{sourceType}, TypeRange{newSourceType}))
      return {};
    return newSourceType;
  }
};

/// Builds the insertion of the source, cast to the new source type when
/// that differs, and replaces the old insertion with it.
struct InsertSliceCanonicalizer {
  template <typename InsertOpTy>
  void operator()(PatternRewriter &rewriter, InsertOpTy op, RankedTensorType sourceType,
                  ArrayRef<OpFoldResult> mixedOffsets, ArrayRef<OpFoldResult> mixedSizes,
                  ArrayRef<OpFoldResult> mixedStrides) const {
    Value source = op.getSource();
    if (sourceType != op.getSourceType())
      source = createSourceCast(rewriter, op.getOperation(), sourceType, source);
    auto newOp = InsertOpTy::create(rewriter, op.getLoc(), source, op.getDest(), mixedOffsets,
                                    mixedSizes, mixedStrides);
    rewriter.replaceOp(op, newOp.getOperation());
  }
};

/// insert_slice(x into y[%c0] [%c4] [1]) => insert_slice(x into y[0] [4] [1]),
/// one list of offsets, sizes or strides per application.
template <typename InsertOpTy>
class InsertSliceOpConstantArgumentFolder final
    : public detail::SliceConstantArgumentFolder<InsertOpTy, InsertSliceSourceTypeCanonicalizer,
                                                 InsertSliceCanonicalizer> {
public:
  using detail::SliceConstantArgumentFolder<InsertOpTy, InsertSliceSourceTypeCanonicalizer,
                                            InsertSliceCanonicalizer>::SliceConstantArgumentFolder;
};

/// The source of a cast that a user may look through, if `value` is one.
std::optional<Value> getFoldableCastSource(Value value) {
  auto castOp = value.getDefiningOp<CastOp>();
  if (!castOp || !canFoldIntoConsumerOp(castOp))
    return std::nullopt;
  return castOp.getSource();
}

/// insert_slice(cast(x) into cast(y)) => insert_slice(x into y), when the
/// casts only hide static extents; static source extents become static
/// sizes.
template <typename InsertOpTy>
class InsertSliceOpCastFolder final : public OpRewritePattern<InsertOpTy> {
public:
  using OpRewritePattern<InsertOpTy>::OpRewritePattern;

  LogicalResult matchAndRewrite(InsertOpTy op, PatternRewriter &rewriter) const override {
    for (Value operand : op->getOperands())
      if (matchConstantIndex().match(operand))
        return failure();
    std::optional<Value> sourceCastSource = getFoldableCastSource(op.getSource());
    std::optional<Value> destCastSource = getFoldableCastSource(op.getDest());
    if (!sourceCastSource && !destCastSource)
      return failure();
    Value src = sourceCastSource.value_or(op.getSource());
    Value dst = destCastSource.value_or(op.getDest());
    auto srcType = dyn_cast<RankedTensorType>(src.getType());
    auto dstType = dyn_cast<RankedTensorType>(dst.getType());
    if (!srcType || !dstType)
      return failure();

    SmallVector<int64_t> staticSizes(op.getStaticSizes());
    SmallVector<OpFoldResult> mixedSizes(op.getMixedSizes());
    std::optional<SmallDenseSet<unsigned>> rankReductionMask =
        computeRankReductionMask(staticSizes, srcType.getShape(), /*matchDynamic=*/true);
    if (!rankReductionMask || failed(detail::setStaticExtentsOfReducedType(
                                  srcType, *rankReductionMask, mixedSizes, staticSizes)))
      return failure();
    if (detail::verifyInsertSliceOp(srcType, dstType, staticSizes) !=
        SliceVerificationResult::Success)
      return failure();
    SmallVector<OpFoldResult> mixedOffsets(op.getMixedOffsets());
    SmallVector<OpFoldResult> mixedStrides(op.getMixedStrides());
    if (!verifyInBoundsSlice(dstType.getShape(), mixedOffsets, mixedSizes, mixedStrides).isValid)
      return failure();

    auto newOp =
        InsertOpTy::create(rewriter, op.getLoc(), src, dst, mixedOffsets, mixedSizes, mixedStrides);
    replaceInsertOp(rewriter, op, newOp);
    return success();
  }
};

/// Casts the source to the more static type that constant sizes give, when
/// the insertion still verifies with it.
template <typename InsertOpTy>
class InsertSliceOpSourceCastInserter final : public OpRewritePattern<InsertOpTy> {
public:
  using OpRewritePattern<InsertOpTy>::OpRewritePattern;

  LogicalResult matchAndRewrite(InsertOpTy op, PatternRewriter &rewriter) const override {
    RankedTensorType srcType = op.getSourceType();
    if (srcType.getRank() != op.getDestType().getRank())
      return failure();
    SmallVector<int64_t> newSrcShape(srcType.getShape());
    SmallVector<OpFoldResult> mixedSizes(op.getMixedSizes());
    for (size_t i = 0, e = newSrcShape.size(); i < e && i < mixedSizes.size(); ++i) {
      if (std::optional<int64_t> constInt = getConstantIntValue(mixedSizes[i])) {
        if (*constInt < 0)
          return failure();
        newSrcShape[i] = *constInt;
      }
    }
    if (!hasValidSizesOffsets(newSrcShape))
      return failure();
    auto newSrcType =
        RankedTensorType::get(newSrcShape, srcType.getElementType(), srcType.getEncoding());
    if (srcType == newSrcType || !preservesStaticInformation(srcType, newSrcType) ||
        !CastOp::areCastCompatible(TypeRange{srcType}, TypeRange{newSrcType}))
      return failure();
    // A constant size that stays a value would leave the new source more
    // static than the insertion expects.
    if (detail::verifyInsertSliceOp(newSrcType, op.getDestType(), op.getStaticSizes()) !=
        SliceVerificationResult::Success)
      return failure();
    Value cast = createSourceCast(rewriter, op.getOperation(), newSrcType, op.getSource());
    rewriter.replaceOpWithNewOp<InsertOpTy>(op, cast, op.getDest(), op.getMixedOffsets(),
                                            op.getMixedSizes(), op.getMixedStrides());
    return success();
  }
};

} // namespace

void InsertSliceOp::getCanonicalizationPatterns(RewritePatternSet &results,
                                                VextalContext *context) {
  results
      .add<InsertSliceOpConstantArgumentFolder<InsertSliceOp>,
           InsertSliceOpCastFolder<InsertSliceOp>, InsertSliceOpSourceCastInserter<InsertSliceOp>>(
          context);
}

void ParallelInsertSliceOp::getCanonicalizationPatterns(RewritePatternSet &results,
                                                        VextalContext *context) {
  results.add<InsertSliceOpConstantArgumentFolder<ParallelInsertSliceOp>,
              InsertSliceOpCastFolder<ParallelInsertSliceOp>,
              InsertSliceOpSourceCastInserter<ParallelInsertSliceOp>>(context);
}

} // namespace vextal::tensor

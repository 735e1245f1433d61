//===- pad_patterns.cpp - Canonicalisation of tensor.pad ------------------===//
//
// Pads by nothing become casts, casts around a pad are absorbed, constant
// amounts become static, and chains of two pads (directly, or through
// slices) become one. A rewrite never changes what the IR computes and never
// builds IR that fails verification: where the result would, the pattern
// declines.
//
//===----------------------------------------------------------------------===//

#include "dialect/shape_utils.h"
#include "ops/concat_pad/extent_arithmetic.h"
#include "tensor/slice_ops.h"
#include "tensor/tensor_ops.h"
#include "tensor/tensor_utils.h"
#include "vextal/dialects/affine/affine_expr.h"
#include "vextal/dialects/affine/affine_utils.h"
#include "vextal/ir/ir_mapping.h"
#include "vextal/rewrite/matchers.h"
#include "vextal/rewrite/pattern_set.h"
#include "vextal/rewrite/rewriter.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor {

namespace {

/// The attributes a rebuilt pad carries over: all but the inherent ones.
SmallVector<NamedAttribute> getPrunedAttributes(PadOp pad) {
  ArrayRef<StringRef> inherent = PadOp::getAttributeNames();
  SmallVector<NamedAttribute> attrs;
  for (NamedAttribute attr : pad->getAttrs())
    if (std::find(inherent.begin(), inherent.end(), attr.getName().getValue()) == inherent.end())
      attrs.push_back(attr);
  return attrs;
}

/// A pad like `pad` (its amounts, nofold and other attributes) of `source`
/// with the result type `resultType` and a copy of `pad`'s body.
PadOp clonePadWithType(PatternRewriter &rewriter, PadOp pad, Type resultType, Value source,
                       ArrayRef<int64_t> staticLow, ArrayRef<int64_t> staticHigh, ValueRange low,
                       ValueRange high) {
  auto newPad = PadOp::create(rewriter, pad.getLoc(), resultType, source, staticLow, staticHigh,
                              low, high, pad.getNofold(), getPrunedAttributes(pad));
  IRMapping mapping;
  rewriter.cloneRegionBefore(pad.getRegion(), newPad.getRegion(), newPad.getRegion().end(),
                             mapping);
  return newPad;
}

/// The result type of a pad of `sourceType` by the amounts `staticLow` and
/// `staticHigh` that stands in for `pad`: `pad`'s type with the extents that
/// the new static data fixes (a merge can make amounts static that were
/// operands). Null when those contradict a static extent of `pad`'s type.
RankedTensorType getReplacementPadType(PadOp pad, RankedTensorType sourceType,
                                       ArrayRef<int64_t> staticLow, ArrayRef<int64_t> staticHigh) {
  RankedTensorType type = pad.getType();
  RankedTensorType inferred =
      PadOp::inferResultType(sourceType, staticLow, staticHigh, type.getShape());
  if (!inferred || !CastOp::areCastCompatible(TypeRange{inferred}, TypeRange{type}))
    return {};
  return RankedTensorType::get(inferred.getShape(), type.getElementType(), type.getEncoding());
}

/// Moves the body of `pad` into the empty region of `newPad` and replaces
/// `pad` by it, through a cast when `newPad`'s type is more static.
void replacePadMovingBody(PatternRewriter &rewriter, PadOp pad, PadOp newPad) {
  rewriter.inlineRegionBefore(pad.getRegion(), newPad.getRegion(), newPad.getRegion().begin());
  rewriter.replaceOp(
      pad, ValueRange{castBackIfNeeded(rewriter, pad.getLoc(), newPad.getResult(), pad.getType())});
}

/// pad(x) low[0] high[0] => cast(x)
class FoldStaticZeroPadding final : public OpRewritePattern<PadOp> {
public:
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(PadOp pad, PatternRewriter &rewriter) const override {
    if (!pad.hasZeroLowPad() || !pad.hasZeroHighPad() || pad.getNofold())
      return failure();
    // A static result extent that the dynamic source does not have would
    // make an invalid cast.
    if (!CastOp::areCastCompatible(TypeRange{pad.getSourceType()}, TypeRange{pad.getType()}))
      return failure();
    rewriter.replaceOpWithNewOp<CastOp>(pad, pad.getType(), pad.getSource());
    return success();
  }
};

/// pad(cast(x : 4 -> ?)) : ? => cast(pad(cast(x)) : 7), then pad(x) : 7
class FoldSourceTensorCast final : public OpRewritePattern<PadOp> {
public:
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(PadOp pad, PatternRewriter &rewriter) const override {
    auto castOp = pad.getSource().getDefiningOp<CastOp>();
    if (!castOp || !preservesStaticInformation(castOp.getType(), castOp.getSource().getType()))
      return failure();
    RankedTensorType resultType = pad.getType();
    RankedTensorType newType =
        PadOp::inferResultType(cast<RankedTensorType>(castOp.getSource().getType()),
                               pad.getStaticLow(), pad.getStaticHigh(), resultType.getShape());
    if (!newType)
      return failure();
    if (newType == resultType) {
      rewriter.modifyOpInPlace(pad, [&] { pad.getSourceMutable().set(castOp.getSource()); });
      return success();
    }
    // The extents the cast's source fixes may contradict static result ones.
    if (!CastOp::areCastCompatible(TypeRange{newType}, TypeRange{resultType}))
      return failure();
    PadOp newPad = clonePadWithType(rewriter, pad, newType, pad.getSource(), pad.getStaticLow(),
                                    pad.getStaticHigh(), pad.getLow(), pad.getHigh());
    rewriter.replaceOpWithNewOp<CastOp>(pad, resultType, newPad.getResult());
    return success();
  }
};

/// cast(pad(x) : ?) : 7 => pad(x) : 7
class FoldTargetTensorCast final : public OpRewritePattern<PadOp> {
public:
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(PadOp pad, PatternRewriter &rewriter) const override {
    Value result = pad.getResult();
    if (!result.hasOneUse())
      return failure();
    auto castOp = dyn_cast<CastOp>(*result.getUsers().begin());
    if (!castOp || !preservesStaticInformation(pad.getType(), castOp.getType()))
      return failure();
    auto newPad = PadOp::create(rewriter, pad.getLoc(), castOp.getType(), pad.getSource(),
                                pad.getStaticLow(), pad.getStaticHigh(), pad.getLow(),
                                pad.getHigh(), pad.getNofold(), getPrunedAttributes(pad));
    rewriter.inlineRegionBefore(pad.getRegion(), newPad.getRegion(), newPad.getRegion().begin());
    rewriter.replaceOp(pad, newPad.getOperation());
    rewriter.replaceOp(castOp, newPad.getOperation());
    return success();
  }
};

/// pad(pad(slice(x)) sliced) with the two pads in different dimensions, both
/// at the high end with the same constant => pad(slice(x))
class FoldOrthogonalPaddings final : public OpRewritePattern<PadOp> {
public:
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(PadOp pad, PatternRewriter &rewriter) const override {
    auto outerSlice = pad.getSource().getDefiningOp<ExtractSliceOp>();
    if (!outerSlice)
      return failure();
    auto innerPad = outerSlice.getSource().getDefiningOp<PadOp>();
    if (!innerPad || innerPad.getNofold())
      return failure();
    auto innerSlice = innerPad.getSource().getDefiningOp<ExtractSliceOp>();
    if (!innerSlice)
      return failure();

    int64_t rank = pad.getSourceType().getRank();
    if (rank != innerSlice.getSourceType().getRank())
      return rewriter.notifyMatchFailure(pad, "cannot fold rank-reducing chain");
    if (!outerSlice.hasUnitStride() || !innerSlice.hasUnitStride())
      return rewriter.notifyMatchFailure(pad, "cannot fold non-unit stride ExtractSliceOps");
    if (!pad.hasZeroLowPad() || !innerPad.hasZeroLowPad())
      return rewriter.notifyMatchFailure(pad, "cannot fold PadOps with low padding");

    Attribute padConstant, innerPadConstant;
    Value padValue = pad.getConstantPaddingValue();
    Value innerPadValue = innerPad.getConstantPaddingValue();
    if (!padValue || !innerPadValue || !matchPattern(padValue, m_Constant(&padConstant)) ||
        !matchPattern(innerPadValue, m_Constant(&innerPadConstant)) ||
        padConstant != innerPadConstant)
      return rewriter.notifyMatchFailure(pad, "cannot fold PadOps with different padding values");

    SmallBitVector paddedDims = pad.getPaddedDims();
    SmallBitVector innerPaddedDims = innerPad.getPaddedDims();
    if (paddedDims.anyCommon(innerPaddedDims))
      return rewriter.notifyMatchFailure(pad, "cannot fold PadOps with common padding dimensions");

    auto size = static_cast<size_t>(rank);
    SmallVector<OpFoldResult> outerOffsets = outerSlice.getMixedOffsets();
    SmallVector<OpFoldResult> innerOffsets = innerSlice.getMixedOffsets();
    SmallVector<OpFoldResult> newSizes = outerSlice.getMixedSizes();
    SmallVector<OpFoldResult> innerSizes = innerSlice.getMixedSizes();
    SmallVector<OpFoldResult> high = pad.getMixedHighPad();
    SmallVector<OpFoldResult> innerHigh = innerPad.getMixedHighPad();
    // Equal ranks along the chain give every list one entry per dimension.
    if (outerOffsets.size() != size || innerOffsets.size() != size || newSizes.size() != size ||
        innerSizes.size() != size || high.size() != size || innerHigh.size() != size)
      return failure();

    SmallVector<OpFoldResult> newOffsets(size, rewriter.getIndexAttr(0));
    for (size_t i = 0; i < size; ++i) {
      auto dim = static_cast<unsigned>(i);
      if (!paddedDims.test(dim) && isConstantIntValue(outerOffsets[i], 0)) {
        newOffsets[i] = innerOffsets[i];
        continue;
      }
      if (innerPaddedDims.test(dim) || !isConstantIntValue(innerOffsets[i], 0))
        return rewriter.notifyMatchFailure(pad, "cannot find zero-offset and zero-padding pair");
      newOffsets[i] = outerOffsets[i];
    }

    RankedTensorType innerPadType = innerPad.getType();
    for (size_t i = 0; i < size; ++i) {
      auto dim = static_cast<unsigned>(i);
      if (!innerPaddedDims.test(dim))
        continue;
      std::optional<int64_t> outerSize = getConstantIntValue(newSizes[i]);
      if (!outerSize || innerPadType.isDynamicDim(dim) ||
          *outerSize != innerPadType.getDimSize(dim))
        return rewriter.notifyMatchFailure(
            pad, "cannot fold since the inner ExtractSliceOp size does not match the size of the "
                 "outer padding");
      newSizes[i] = innerSizes[i];
    }

    SmallVector<OpFoldResult> newHigh(size, rewriter.getIndexAttr(0));
    for (size_t i = 0; i < size; ++i) {
      auto dim = static_cast<unsigned>(i);
      if (paddedDims.test(dim))
        newHigh[i] = high[i];
      if (innerPaddedDims.test(dim))
        newHigh[i] = innerHigh[i];
    }

    SmallVector<OpFoldResult> low = pad.getMixedLowPad();
    auto [staticLow, dynamicLow] = decomposeMixedValues(low);
    auto [staticHigh, dynamicHigh] = decomposeMixedValues(newHigh);
    RankedTensorType newType = getReplacementPadType(
        pad, ExtractSliceOp::inferResultType(innerSlice.getSourceType(), newSizes), staticLow,
        staticHigh);
    if (!newType)
      return rewriter.notifyMatchFailure(pad, "merged pad would contradict the result type");
    Location loc = pad.getLoc();
    auto newSlice = ExtractSliceOp::create(rewriter, loc, innerSlice.getSource(), newOffsets,
                                           newSizes, outerSlice.getMixedStrides());
    auto newPad = PadOp::create(rewriter, loc, newType, newSlice.getResult(), low, newHigh,
                                pad.getNofold(), getPrunedAttributes(pad));
    replacePadMovingBody(rewriter, pad, newPad);
    return success();
  }
};

/// pad(x) low[%c2] high[0] : ? => cast(pad(x) low[2] high[0] : 6)
class FoldStaticPadding final : public OpRewritePattern<PadOp> {
public:
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(PadOp pad, PatternRewriter &rewriter) const override {
    auto sourceType = dyn_cast<RankedTensorType>(pad.getSource().getType());
    auto resultType = dyn_cast<RankedTensorType>(pad.getResult().getType());
    if (!sourceType || !resultType)
      return failure();

    SmallVector<int64_t> constantLow, constantHigh;
    SmallVector<Value> newLow, newHigh;
    splitConstantAmounts(pad.getLow(), constantLow, newLow);
    splitConstantAmounts(pad.getHigh(), constantHigh, newHigh);

    SmallVector<int64_t> staticLow(pad.getStaticLow()), staticHigh(pad.getStaticHigh());
    auto rank = static_cast<size_t>(sourceType.getRank());
    if (static_cast<size_t>(resultType.getRank()) != rank || staticLow.size() != rank ||
        staticHigh.size() != rank)
      return failure();
    fillMarkers(staticLow, constantLow);
    fillMarkers(staticHigh, constantHigh);

    SmallVector<int64_t> newShape(resultType.getShape());
    for (size_t i = 0; i < rank; ++i) {
      auto dim = static_cast<unsigned>(i);
      std::optional<int64_t> extent =
          detail::getPaddedExtent(staticLow[i], sourceType.getDimSize(dim), staticHigh[i]);
      // Constants that leave the range, or make a negative extent.
      if (!extent)
        return failure();
      if (ShapedType::isDynamic(*extent))
        continue;
      if (!resultType.isDynamicDim(dim)) {
        // The rebuilt pad would not verify against this result extent.
        if (*extent != resultType.getDimSize(dim))
          return failure();
        continue;
      }
      newShape[i] = *extent;
    }
    if (ArrayRef<int64_t>(newShape) == resultType.getShape() ||
        !std::any_of(newShape.begin(), newShape.end(),
                     [](int64_t extent) { return !ShapedType::isDynamic(extent); }))
      return failure();

    auto newType = RankedTensorType::get(newShape, resultType.getElementType());
    PadOp newPad = clonePadWithType(rewriter, pad, newType, pad.getSource(), staticLow, staticHigh,
                                    newLow, newHigh);
    rewriter.replaceOpWithNewOp<CastOp>(pad, resultType, newPad.getResult());
    return success();
  }

private:
  /// Each operand defined by an integer constant gives its value (read
  /// signed); the others stay operands, in order, with a marker in `constants`.
  /// A constant equal to the marker stays an operand: it could not be told
  /// from one.
  static void splitConstantAmounts(OperandRange operands, SmallVectorImpl<int64_t> &constants,
                                   SmallVectorImpl<Value> &kept) {
    for (Value operand : operands) {
      APInt value;
      if (matchPattern(operand, m_ConstantInt(&value)) && value.isSignedIntN(64) &&
          !ShapedType::isDynamic(value.getSExtValue())) {
        constants.push_back(value.getSExtValue());
        continue;
      }
      constants.push_back(ShapedType::kDynamic);
      kept.push_back(operand);
    }
  }

  /// Replaces the markers of `staticList`, in order, by the entries of
  /// `amounts` (one per marker, as the verifier ensures).
  static void fillMarkers(SmallVectorImpl<int64_t> &staticList, ArrayRef<int64_t> amounts) {
    size_t next = 0;
    for (int64_t &entry : staticList)
      if (ShapedType::isDynamic(entry) && next < amounts.size())
        entry = amounts[next++];
  }
};

/// pad(pad(x) low[1] high[0]) low[0] high[2], one constant => pad(x) low[1] high[2]
class FoldConsecutiveConstantPadding final : public OpRewritePattern<PadOp> {
public:
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(PadOp pad, PatternRewriter &rewriter) const override {
    if (pad.getNofold())
      return rewriter.notifyMatchFailure(pad, "skipping unfoldable pad");
    auto producer = pad.getSource().getDefiningOp<PadOp>();
    if (!producer || producer.getNofold())
      return rewriter.notifyMatchFailure(pad, "producer is not a foldable tensor.pad op");
    Value padValue = pad.getConstantPaddingValue();
    Value producerPadValue = producer.getConstantPaddingValue();
    if (!padValue || !producerPadValue || padValue != producerPadValue)
      return rewriter.notifyMatchFailure(
          pad, "cannot fold PadOps with different or non-constant padding values");

    // A negative inner amount drops source elements that the outer pad
    // could put padding in place of: the sum would bring them back.
    SmallVector<OpFoldResult> producerLow = producer.getMixedLowPad();
    SmallVector<OpFoldResult> producerHigh = producer.getMixedHighPad();
    for (ArrayRef<OpFoldResult> amounts : {ArrayRef(producerLow), ArrayRef(producerHigh)})
      for (OpFoldResult amount : amounts)
        if (std::optional<int64_t> constant = getConstantIntValue(amount);
            !constant || *constant < 0)
          return rewriter.notifyMatchFailure(
              pad, "cannot fold PadOps whose producer amounts are not known non-negative");

    SmallVector<OpFoldResult> low = pad.getMixedLowPad(), high = pad.getMixedHighPad();
    if (low.size() != producerLow.size() || high.size() != producerHigh.size())
      return failure();
    // Two constants give a static amount; every other sum stays an operand,
    // so the new pad's type is known before any IR is built.
    SmallVector<int64_t> staticLow, staticHigh;
    if (!addConstants(low, producerLow, staticLow) || !addConstants(high, producerHigh, staticHigh))
      return rewriter.notifyMatchFailure(pad, "summed padding amounts overflow 64 bits");
    RankedTensorType newType =
        getReplacementPadType(pad, producer.getSourceType(), staticLow, staticHigh);
    if (!newType)
      return rewriter.notifyMatchFailure(pad, "merged pad would contradict the result type");

    Location loc = pad.getLoc();
    SmallVector<OpFoldResult> newHigh = addAmounts(rewriter, loc, high, producerHigh, staticHigh);
    SmallVector<OpFoldResult> newLow = addAmounts(rewriter, loc, low, producerLow, staticLow);
    auto newPad = PadOp::create(rewriter, loc, newType, producer.getSource(), newLow, newHigh,
                                pad.getNofold(), getPrunedAttributes(pad));
    replacePadMovingBody(rewriter, pad, newPad);
    return success();
  }

private:
  /// The sum of each pair of constants, the marker for any other pair; false
  /// when a sum leaves the 64-bit range.
  static bool addConstants(ArrayRef<OpFoldResult> outer, ArrayRef<OpFoldResult> inner,
                           SmallVectorImpl<int64_t> &sums) {
    for (auto [a, b] : zip(outer, inner)) {
      std::optional<int64_t> lhs = getConstantIntValue(a), rhs = getConstantIntValue(b);
      int64_t sum = ShapedType::kDynamic;
      if (lhs && rhs && (__builtin_add_overflow(*lhs, *rhs, &sum) || ShapedType::isDynamic(sum)))
        return false;
      sums.push_back(sum);
    }
    return true;
  }

  /// The amounts of the merged pad: the static sums, else the folded affine
  /// sum as a value.
  static SmallVector<OpFoldResult> addAmounts(PatternRewriter &rewriter, Location loc,
                                              ArrayRef<OpFoldResult> outer,
                                              ArrayRef<OpFoldResult> inner,
                                              ArrayRef<int64_t> staticSums) {
    AffineExpr sum =
        getAffineDimExpr(0, rewriter.getContext()) + getAffineDimExpr(1, rewriter.getContext());
    SmallVector<OpFoldResult> amounts;
    for (size_t i = 0; i < staticSums.size(); ++i) {
      if (!ShapedType::isDynamic(staticSums[i])) {
        amounts.push_back(rewriter.getIndexAttr(staticSums[i]));
        continue;
      }
      OpFoldResult folded =
          affine::makeComposedFoldedAffineApply(rewriter, loc, sum, {outer[i], inner[i]});
      amounts.push_back(getValueOrCreateConstantIndexOp(rewriter, loc, folded));
    }
    return amounts;
  }
};

} // namespace

void PadOp::getCanonicalizationPatterns(RewritePatternSet &results, VextalContext *context) {
  results.add<FoldStaticZeroPadding, FoldSourceTensorCast, FoldTargetTensorCast,
              FoldOrthogonalPaddings, FoldStaticPadding, FoldConsecutiveConstantPadding>(context);
}

} // namespace vextal::tensor

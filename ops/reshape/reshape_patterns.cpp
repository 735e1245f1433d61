//===- reshape_patterns.cpp - expand_shape and collapse_shape canonicalisation ===//
//
// Consecutive reshapes compose into one (or into a cast), constant output
// shapes become static extents, reshapes of splat constants, splats and
// element lists become new ones of the reshaped type, and a collapse reads
// through a cast that only hides extents.
//
// Every pattern reads shapes through the groups only after
// getCheckedReassociation: canonicalisation may run on unverified IR.
//
//===----------------------------------------------------------------------===//

#include "ops/reshape/reassociation.h"
#include "tensor/tensor_ops.h"
#include "tensor/tensor_utils.h"
#include "vextal/dialects/arith/arith_ops.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/rewrite/matchers.h"
#include "vextal/rewrite/pattern_set.h"
#include "vextal/rewrite/rewriter.h"
#include "vextal/utils/static_value_utils.h"

using namespace vextal;
using namespace vextal::tensor;

using Reassociation = SmallVector<ReassociationIndices, 4>;
using tensor::detail::getCheckedReassociation;

namespace {

/// The product of `extents`, or the dynamic marker when one is dynamic;
/// no value when the product overflows.
std::optional<int64_t> multiplyExtents(ArrayRef<int64_t> extents) {
  int64_t product = 1;
  for (int64_t extent : extents) {
    if (ShapedType::isDynamic(extent))
      return ShapedType::kDynamic;
    if (__builtin_mul_overflow(product, extent, &product))
      return std::nullopt;
  }
  return product;
}

bool hasEmptyGroup(ArrayRef<ReassociationIndices> groups) {
  return any_of(groups, [](const ReassociationIndices &group) { return group.empty(); });
}

/// A reshape of the result of a reshape `producer`, with the groups of both,
/// the producer's source and the reshape's result type.
template <typename ProducerOpTy> struct ReshapeChain {
  ProducerOpTy producer;
  Reassociation producerGroups;
  Reassociation groups;
  Value src;
  RankedTensorType srcType;
  RankedTensorType resultType;
};

template <typename ProducerOpTy, typename OpTy>
std::optional<ReshapeChain<ProducerOpTy>> matchReshapeChain(OpTy op) {
  auto producer = op.getSrc().template getDefiningOp<ProducerOpTy>();
  if (!producer)
    return std::nullopt;
  std::optional<Reassociation> producerGroups = getCheckedReassociation(producer);
  std::optional<Reassociation> groups = getCheckedReassociation(op);
  if (!producerGroups || !groups)
    return std::nullopt;
  return ReshapeChain<ProducerOpTy>{
      producer,          std::move(*producerGroups), std::move(*groups),
      producer.getSrc(), producer.getSrcType(),      op.getResultType()};
}

//===----------------------------------------------------------------------===//
// Composition of two reshapes
//===----------------------------------------------------------------------===//

/// reshape(reshape(x)) of one kind => reshape(x) with the composed groups.
template <typename ReshapeOpTy, ReshapeOpKind opKind>
struct ComposeReassociativeReshapeOps : public OpRewritePattern<ReshapeOpTy> {
  using OpRewritePattern<ReshapeOpTy>::OpRewritePattern;

  LogicalResult matchAndRewrite(ReshapeOpTy reshapeOp, PatternRewriter &rewriter) const override {
    std::optional<ReshapeChain<ReshapeOpTy>> chain = matchReshapeChain<ReshapeOpTy>(reshapeOp);
    if (!chain)
      return failure();
    std::optional<Reassociation> composed =
        composeReassociationIndices(chain->producerGroups, chain->groups, rewriter.getContext());
    if (!composed)
      return failure();
    ReshapeOpTy srcReshapeOp = chain->producer;
    if constexpr (opKind == ReshapeOpKind::kExpand) {
      rewriter.replaceOpWithNewOp<ExpandShapeOp>(reshapeOp, reshapeOp.getResultType(),
                                                 srcReshapeOp.getSrc(), *composed,
                                                 reshapeOp.getMixedOutputShape());
    } else {
      rewriter.replaceOpWithNewOp<CollapseShapeOp>(reshapeOp, reshapeOp.getResultType(),
                                                   srcReshapeOp.getSrc(), *composed);
    }
    return success();
  }
};

/// expand(collapse(x)) => collapse(x) or expand(x), when the groups of both
/// pair up so that x reshapes into the result directly.
struct ComposeExpandOfCollapseOp : public OpRewritePattern<ExpandShapeOp> {
  using OpRewritePattern::OpRewritePattern;

  /// The groups that collapse `firstShape` into `secondShape`, where group
  /// i of `firstGroups` and group i of `secondGroups` split the same
  /// dimension between them; no value when a pair has no certain grouping.
  std::optional<SmallVector<ReassociationIndices, 1>>
  findCollapsingReassociation(ArrayRef<ReassociationIndices> firstGroups,
                              ArrayRef<ReassociationIndices> secondGroups,
                              ArrayRef<int64_t> firstShape, ArrayRef<int64_t> secondShape) const {
    // A pair with an empty group has no first index to start from.
    if (hasEmptyGroup(firstGroups) || hasEmptyGroup(secondGroups))
      return std::nullopt;
    SmallVector<ReassociationIndices, 1> result;
    if (firstGroups.empty()) {
      std::optional<SmallVector<ReassociationIndices>> groups =
          getReassociationIndicesForCollapse(firstShape, secondShape);
      if (!groups)
        return std::nullopt;
      result.append(groups->begin(), groups->end());
      return result;
    }
    if (secondGroups.empty())
      return result;

    for (size_t i = 0, e = std::min(firstGroups.size(), secondGroups.size()); i != e; ++i) {
      const ReassociationIndices &a = firstGroups[i];
      const ReassociationIndices &b = secondGroups[i];
      auto start = static_cast<size_t>(a.front());
      auto secondStart = static_cast<size_t>(b.front());
      if (start + a.size() > firstShape.size() || secondStart + b.size() > secondShape.size())
        return std::nullopt;
      ArrayRef<int64_t> firstExtents = firstShape.slice(start, a.size());
      ArrayRef<int64_t> secondExtents = secondShape.slice(secondStart, b.size());
      if (count_if(firstExtents, ShapedType::isDynamic) > 1 &&
          count_if(secondExtents, ShapedType::isDynamic) > 1)
        return std::nullopt;
      if (firstExtents.size() == secondExtents.size()) {
        if (firstExtents != secondExtents)
          return std::nullopt;
        for (size_t k = 0; k != a.size(); ++k)
          result.push_back({static_cast<int64_t>(start + k)});
        continue;
      }
      std::optional<SmallVector<ReassociationIndices>> groups =
          getReassociationIndicesForCollapse(firstExtents, secondExtents);
      if (!groups)
        return std::nullopt;
      for (ReassociationIndices &group : *groups) {
        for (int64_t &index : group)
          index += static_cast<int64_t>(start);
        result.push_back(std::move(group));
      }
    }
    return result;
  }

  LogicalResult matchAndRewrite(ExpandShapeOp expandOp, PatternRewriter &rewriter) const override {
    std::optional<ReshapeChain<CollapseShapeOp>> chain =
        matchReshapeChain<CollapseShapeOp>(expandOp);
    if (!chain)
      return failure();
    auto [collapseOp, collapseGroups, expandGroups, src, srcType, resultType] = *chain;
    if (srcType.getRank() == resultType.getRank())
      return failure();

    if (srcType.getRank() > resultType.getRank()) {
      std::optional<SmallVector<ReassociationIndices, 1>> groups = findCollapsingReassociation(
          collapseGroups, expandGroups, srcType.getShape(), resultType.getShape());
      if (!groups)
        return failure();
      rewriter.replaceOpWithNewOp<CollapseShapeOp>(expandOp, resultType, src, *groups);
      return success();
    }
    std::optional<SmallVector<ReassociationIndices, 1>> groups = findCollapsingReassociation(
        expandGroups, collapseGroups, resultType.getShape(), srcType.getShape());
    if (!groups)
      return failure();
    rewriter.replaceOpWithNewOp<ExpandShapeOp>(expandOp, resultType, src, *groups,
                                               expandOp.getMixedOutputShape());
    return success();
  }
};

/// One entry of a new output shape: the product of some extents of an old
/// one, split into its static factor and its values.
struct ExtentProduct {
  int64_t staticProduct = 1;
  SmallVector<Value, 2> values;
};

/// collapse(expand(x)) => collapse(x), expand(x) or cast(x), when every
/// group of the lower-rank side is a union of groups of the other.
struct ComposeCollapseOfExpandOp : public OpRewritePattern<CollapseShapeOp> {
  using OpRewritePattern::OpRewritePattern;

  /// For each group of `lower`, the positions of the groups of `higher`
  /// that make it up; no value when a group of `higher` straddles two.
  static std::optional<Reassociation> composeGroups(ArrayRef<ReassociationIndices> higher,
                                                    ArrayRef<ReassociationIndices> lower) {
    if (hasEmptyGroup(higher) || hasEmptyGroup(lower))
      return std::nullopt;
    Reassociation composed;
    size_t h = 0;
    for (const ReassociationIndices &group : lower) {
      ReassociationIndices &positions = composed.emplace_back();
      while (h < higher.size()) {
        int64_t last = higher[h].back();
        if (last > group.back())
          return std::nullopt;
        positions.push_back(static_cast<int64_t>(h++));
        if (last == group.back())
          break;
      }
      if (positions.empty())
        return std::nullopt;
    }
    if (h != higher.size())
      return std::nullopt;
    return composed;
  }

  /// The extents of `expandOp`'s result multiplied over each group of
  /// `groups`; no value when a static product overflows or an entry would
  /// not match its extent in `resultType`.
  static std::optional<SmallVector<ExtentProduct>>
  multiplyOutputShape(ExpandShapeOp expandOp, ArrayRef<ReassociationIndices> groups,
                      RankedTensorType resultType) {
    SmallVector<OpFoldResult> outputShape = expandOp.getMixedOutputShape();
    SmallVector<ExtentProduct> products(groups.size());
    for (size_t i = 0, e = groups.size(); i != e; ++i) {
      ExtentProduct &product = products[i];
      for (int64_t index : groups[i]) {
        OpFoldResult extent = outputShape[static_cast<size_t>(index)];
        if (std::optional<int64_t> constant = getConstantIntValue(extent)) {
          if (__builtin_mul_overflow(product.staticProduct, *constant, &product.staticProduct))
            return std::nullopt;
        } else if (extent.isValue()) {
          product.values.push_back(extent.getValue());
        } else {
          return std::nullopt;
        }
      }
      // A static extent takes the product as an attribute.
      if (!resultType.isDynamicDim(static_cast<unsigned>(i)) && !product.values.empty())
        return std::nullopt;
    }
    return products;
  }

  /// The entry of `product` for an extent that is dynamic when `dynamic`:
  /// always a value then, even when every factor was a constant.
  static OpFoldResult materialize(PatternRewriter &rewriter, Location loc,
                                  const ExtentProduct &product, bool dynamic) {
    if (product.values.empty()) {
      if (!dynamic)
        return rewriter.getIndexAttr(product.staticProduct);
      return arith::ConstantIndexOp::create(rewriter, loc, product.staticProduct).getResult();
    }
    auto nsw = arith::IntegerOverflowFlags::nsw;
    Value result = product.values.front();
    for (Value value : ArrayRef<Value>(product.values).drop_front())
      result = arith::MulIOp::create(rewriter, loc, result, value, nsw).getResult();
    if (product.staticProduct != 1) {
      Value factor =
          arith::ConstantIndexOp::create(rewriter, loc, product.staticProduct).getResult();
      result = arith::MulIOp::create(rewriter, loc, result, factor, nsw).getResult();
    }
    return result;
  }

  LogicalResult matchAndRewrite(CollapseShapeOp collapseOp,
                                PatternRewriter &rewriter) const override {
    std::optional<ReshapeChain<ExpandShapeOp>> chain = matchReshapeChain<ExpandShapeOp>(collapseOp);
    if (!chain)
      return failure();
    auto [expandOp, expandGroups, collapseGroups, src, srcType, resultType] = *chain;
    if (srcType == resultType)
      return failure();

    bool collapses = resultType.getRank() < srcType.getRank();
    std::optional<Reassociation> composed = collapses ? composeGroups(expandGroups, collapseGroups)
                                                      : composeGroups(collapseGroups, expandGroups);
    if (!composed)
      return failure();
    Location loc = collapseOp.getLoc();

    if (collapses) {
      rewriter.replaceOpWithNewOp<CollapseShapeOp>(collapseOp, resultType, src, *composed);
      return success();
    }
    if (resultType.getRank() == srcType.getRank()) {
      if (!CastOp::areCastCompatible(srcType, resultType))
        return failure();
      rewriter.replaceOpWithNewOp<CastOp>(collapseOp, resultType, src);
      return success();
    }

    std::optional<SmallVector<ExtentProduct>> products =
        multiplyOutputShape(expandOp, collapseGroups, resultType);
    if (!products)
      return failure();
    SmallVector<OpFoldResult> outputShape;
    for (size_t i = 0, e = products->size(); i != e; ++i)
      outputShape.push_back(materialize(rewriter, loc, (*products)[i],
                                        resultType.isDynamicDim(static_cast<unsigned>(i))));
    rewriter.replaceOpWithNewOp<ExpandShapeOp>(collapseOp, resultType, src, *composed, outputShape);
    return success();
  }
};

//===----------------------------------------------------------------------===//
// Static output shapes and casts
//===----------------------------------------------------------------------===//

/// The value of an index constant of at least 0.
std::optional<int64_t> getNonNegativeConstant(Value value) {
  APInt constant;
  if (!matchPattern(value, m_ConstantInt(&constant)) || constant.getBitWidth() > 64)
    return std::nullopt;
  int64_t extent = constant.getSExtValue();
  if (extent < 0)
    return std::nullopt;
  return extent;
}

/// expand(cast(x)) with constant output-shape values => cast(expand(cast(x)))
/// with those values as static extents, where the cast only hid x's extents.
struct ConvertToStaticExpandShape : public OpRewritePattern<ExpandShapeOp> {
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(ExpandShapeOp expandOp, PatternRewriter &rewriter) const override {
    auto castOp = expandOp.getSrc().getDefiningOp<CastOp>();
    if (!castOp || !preservesStaticInformation(castOp.getType(), castOp.getSource().getType()))
      return failure();
    std::optional<Reassociation> groups = getCheckedReassociation(expandOp);
    if (!groups)
      return failure();
    ArrayRef<int64_t> castSrcShape =
        cast<RankedTensorType>(castOp.getSource().getType()).getShape();

    SmallVector<int64_t> outputShape(expandOp.getResultType().getShape());
    SmallVector<Value> dynamicOutputShape;
    OperandRange values = expandOp.getOutputShape();
    size_t nextValue = 0;
    for (size_t i = 0, e = groups->size(); i != e; ++i) {
      for (int64_t dim : (*groups)[i]) {
        int64_t &extent = outputShape[static_cast<size_t>(dim)];
        if (!ShapedType::isDynamic(extent))
          continue;
        if (nextValue == values.size())
          return failure();
        Value value = values[static_cast<unsigned>(nextValue++)];
        std::optional<int64_t> constant = getNonNegativeConstant(value);
        if (ShapedType::isDynamic(castSrcShape[i]) || !constant)
          dynamicOutputShape.push_back(value);
        else
          extent = *constant;
      }
    }
    if (dynamicOutputShape.size() == values.size())
      return failure();

    SmallVector<int64_t> newSrcShape;
    for (const ReassociationIndices &group : *groups) {
      SmallVector<int64_t, 4> extents;
      for (int64_t dim : group)
        extents.push_back(outputShape[static_cast<size_t>(dim)]);
      std::optional<int64_t> product = multiplyExtents(extents);
      if (!product)
        return failure();
      newSrcShape.push_back(*product);
    }

    Location loc = expandOp.getLoc();
    Type elementType = expandOp.getSrcType().getElementType();
    auto newSrcType = RankedTensorType::get(newSrcShape, elementType);
    auto newResultType = RankedTensorType::get(outputShape, elementType);
    Value newSrc = CastOp::create(rewriter, loc, newSrcType, expandOp.getSrc()).getResult();
    SmallVector<OpFoldResult> mixedOutputShape =
        getMixedValues(outputShape, dynamicOutputShape, rewriter);
    auto newExpand =
        ExpandShapeOp::create(rewriter, loc, newResultType, newSrc, *groups, mixedOutputShape);
    rewriter.replaceOpWithNewOp<CastOp>(expandOp, expandOp.getResultType(), newExpand.getResult());
    return success();
  }
};

/// collapse(cast(x)) => collapse(x), or cast(collapse(x)) when the collapsed
/// type of x is more static, where the cast only hid x's extents.
struct FoldCollapseOfCastOp : public OpRewritePattern<CollapseShapeOp> {
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(CollapseShapeOp collapseOp,
                                PatternRewriter &rewriter) const override {
    auto castOp = collapseOp.getSrc().getDefiningOp<CastOp>();
    if (!castOp || !preservesStaticInformation(castOp.getType(), castOp.getSource().getType()))
      return failure();
    if (!getCheckedReassociation(collapseOp))
      return failure();
    auto castSrcType = cast<RankedTensorType>(castOp.getSource().getType());
    RankedTensorType newResultType =
        CollapseShapeOp::inferCollapsedType(castSrcType, collapseOp.getReassociationMaps());
    if (newResultType == collapseOp.getResultType()) {
      rewriter.modifyOpInPlace(collapseOp,
                               [&]() { collapseOp.getSrcMutable().set(castOp.getSource()); });
      return success();
    }
    auto newCollapse = CollapseShapeOp::create(rewriter, collapseOp.getLoc(), newResultType,
                                               castOp.getSource(), collapseOp.getReassociation());
    rewriter.replaceOpWithNewOp<CastOp>(collapseOp, collapseOp.getResultType(),
                                        newCollapse.getResult());
    return success();
  }
};

//===----------------------------------------------------------------------===//
// Reshapes of constants
//===----------------------------------------------------------------------===//

/// reshape(splat constant) => splat constant of the reshaped type.
template <typename ReshapeOpTy>
struct FoldReshapeWithConstant : public OpRewritePattern<ReshapeOpTy> {
  using OpRewritePattern<ReshapeOpTy>::OpRewritePattern;

  LogicalResult matchAndRewrite(ReshapeOpTy reshapeOp, PatternRewriter &rewriter) const override {
    DenseElementsAttr attr;
    if (!matchPattern(reshapeOp.getSrc(), m_Constant(&attr)) || !attr.isSplat())
      return failure();
    auto resultType = dyn_cast<RankedTensorType>(reshapeOp.getResult().getType());
    if (!resultType || !resultType.hasStaticShape() ||
        resultType.getElementType() != attr.getElementType())
      return failure();
    DenseElementsAttr splat = DenseElementsAttr::getFromRawBuffer(resultType, attr.getRawData());
    if (!splat)
      return failure();
    rewriter.replaceOpWithNewOp<arith::ConstantOp>(reshapeOp, splat);
    return success();
  }
};

/// reshape(splat(x)) => splat(x) of the reshaped type.
template <typename ReshapeOpTy> struct FoldReshapeWithSplat : public OpRewritePattern<ReshapeOpTy> {
  using OpRewritePattern<ReshapeOpTy>::OpRewritePattern;

  LogicalResult matchAndRewrite(ReshapeOpTy reshapeOp, PatternRewriter &rewriter) const override {
    auto splatOp = reshapeOp.getSrc().template getDefiningOp<SplatOp>();
    if (!splatOp || !splatOp.getType().hasStaticShape())
      return failure();
    // A static source has a static result; a reshape nobody verified may not.
    auto resultType = dyn_cast<RankedTensorType>(reshapeOp.getResult().getType());
    if (!resultType || !resultType.hasStaticShape())
      return failure();
    rewriter.replaceOpWithNewOp<SplatOp>(reshapeOp, TypeRange(resultType),
                                         ValueRange(splatOp.getInput()),
                                         ArrayRef<NamedAttribute>());
    return success();
  }
};

/// reshape(from_elements(x...)) => from_elements(x...) of the reshaped type.
template <typename ReshapeOpTy>
struct FoldReshapeWithFromElements : public OpRewritePattern<ReshapeOpTy> {
  using OpRewritePattern<ReshapeOpTy>::OpRewritePattern;

  LogicalResult matchAndRewrite(ReshapeOpTy reshapeOp, PatternRewriter &rewriter) const override {
    auto fromElementsOp = reshapeOp.getSrc().template getDefiningOp<FromElementsOp>();
    if (!fromElementsOp)
      return failure();
    auto resultType = dyn_cast<RankedTensorType>(reshapeOp.getResult().getType());
    if (!resultType || !resultType.hasStaticShape() ||
        resultType.tryGetNumElements() !=
            std::optional<int64_t>(fromElementsOp.getElements().size()))
      return failure();
    rewriter.replaceOpWithNewOp<FromElementsOp>(reshapeOp, Type(resultType),
                                                fromElementsOp.getElements());
    return success();
  }
};

} // namespace

void ExpandShapeOp::getCanonicalizationPatterns(RewritePatternSet &results,
                                                VextalContext *context) {
  results.add<ComposeReassociativeReshapeOps<ExpandShapeOp, ReshapeOpKind::kExpand>,
              ComposeExpandOfCollapseOp, ConvertToStaticExpandShape,
              FoldReshapeWithConstant<ExpandShapeOp>, FoldReshapeWithSplat<ExpandShapeOp>,
              FoldReshapeWithFromElements<ExpandShapeOp>>(context);
}

void CollapseShapeOp::getCanonicalizationPatterns(RewritePatternSet &results,
                                                  VextalContext *context) {
  results.add<ComposeReassociativeReshapeOps<CollapseShapeOp, ReshapeOpKind::kCollapse>,
              ComposeCollapseOfExpandOp, FoldReshapeWithConstant<CollapseShapeOp>,
              FoldReshapeWithSplat<CollapseShapeOp>, FoldReshapeWithFromElements<CollapseShapeOp>,
              FoldCollapseOfCastOp>(context);
}

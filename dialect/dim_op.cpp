//===- dim_op.cpp - tensor.dim --------------------------------------------===//

#include "tensor/slice_ops.h"
#include "tensor/tensor_ops.h"
#include "tensor/tensor_utils.h"
#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/dialects/arith/arith_ops.h"
#include "vextal/interfaces/destination_style_op_interface.h"
#include "vextal/rewrite/pattern_set.h"
#include "vextal/rewrite/rewriter.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor {

// Builds, parses, prints and simplifies the op that reads one extent of a tensor. Simplification
// has two layers: fold needs a constant index and a ranked source, and answers with an attribute
// or an existing value where it can, while the patterns at the end redirect the source or create
// new ops, and also work with an index known only at run time. A constant index outside the rank
// is left alone by fold and rules out speculation. Building from an integer first creates the
// constant that becomes the index operand.
void DimOp::build(OpBuilder &builder, OperationState &state, Value source, int64_t index) {
  Value indexValue = arith::ConstantIndexOp::create(builder, state.location, index).getResult();
  build(builder, state, source, indexValue);
}

LogicalResult DimOp::inferReturnTypes(VextalContext *context, std::optional<Location>, ValueRange,
                                      DictionaryAttr, OpaqueProperties, RegionRange,
                                      SmallVectorImpl<Type> &inferredReturnTypes) {
  inferredReturnTypes.assign(1, IndexType::get(context));
  return success();
}

std::optional<int64_t> DimOp::getConstantIndex() { return getConstantIntValue(getIndex()); }

// The op may be moved to where it would not otherwise run only if its index is provably in range.
// For tensor<?x4xf32>, constant 1 qualifies, while constant 2, an unknown index or an unranked
// source does not.
Speculation::Speculatability DimOp::getSpeculatability() {
  std::optional<int64_t> index = getConstantIndex();
  if (!index)
    return Speculation::NotSpeculatable;
  auto rankedType = dyn_cast<RankedTensorType>(getSource().getType());
  if (!rankedType)
    return Speculation::NotSpeculatable;
  if (*index < 0 || *index >= rankedType.getRank())
    return Speculation::NotSpeculatable;
  return Speculation::Speculatable;
}

void DimOp::inferResultRangesFromOptional(ArrayRef<IntegerValueRange> argRanges,
                                          SetIntLatticeFn setResultRange) {
  // Operand 1 is the index. If its range was not supplied, a default-constructed range stands in
  // for it.
  IntegerValueRange indexRange = argRanges.size() > 1 ? argRanges[1] : IntegerValueRange();
  setResultRange(getResult(), IntegerValueRange(intrange::inferShapedDimOpInterface(
                                  cast<ShapedDimOpInterface>(getOperation()), indexRange)));
}

void DimOp::getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn) {
  setNameFn(getResult(), "dim");
}

/// `{attrs} %source, %index : tensor<...>`.
ParseResult DimOp::parse(OpAsmParser &parser, OperationState &result) {
  OpAsmParser::UnresolvedOperand source, index;
  TensorType sourceType;
  if (parser.parseOptionalAttrDict(result.attributes) || parser.parseOperand(source) ||
      parser.parseComma() || parser.parseOperand(index) || parser.parseColon() ||
      parser.parseType(sourceType))
    return failure();
  Type indexType = parser.getBuilder().getIndexType();
  result.addTypes(indexType);
  // The source must be resolved before the index, because resolving appends to result.operands and
  // the op expects the source as operand 0.
  return failure(parser.resolveOperand(source, sourceType, result.operands) ||
                 parser.resolveOperand(index, indexType, result.operands));
}

void DimOp::print(OpAsmPrinter &p) {
  p.printOptionalAttrDict((*this)->getAttrs());
  p << ' ' << getSource() << ", " << getIndex() << " : " << getSource().getType();
}

// Tries the static extent first, then the producer's own size values, and last an in-place change
// of the source. An empty result means nothing was folded.
OpFoldResult DimOp::fold(FoldAdaptor adaptor) {
  auto index = dyn_cast_or_null<IntegerAttr>(adaptor.getIndex());
  auto sourceType = dyn_cast<RankedTensorType>(getSource().getType());
  if (!index || !sourceType)
    return {};
  int64_t dim = index.getValue().getSExtValue();
  // The range check has to come before the casts to unsigned below, which would turn a negative
  // index into a large positive one.
  if (dim < 0 || dim >= sourceType.getRank())
    return {};
  if (!sourceType.isDynamicDim(static_cast<unsigned>(dim)))
    return Builder(getContext()).getIndexAttr(sourceType.getDimSize(static_cast<unsigned>(dim)));

  // Producers that know their dynamic extents. A slice that drops
  // dimensions has sizes that no longer line up with the result's.
  if (auto generate = getSource().getDefiningOp<GenerateOp>()) {
    // The generate op lists extents for dynamic dimensions only, so the dimension is translated to
    // its position among those: in tensor<?x4x?xf32>, dimension 2 maps to extent 1.
    unsigned operand = sourceType.getDynamicDimIndex(static_cast<unsigned>(dim));
    if (operand < generate.getDynamicExtents().size())
      return generate.getDynamicExtents()[operand];
  }
  if (auto slice = getSource().getDefiningOp<ExtractSliceOp>()) {
    unsigned idx = static_cast<unsigned>(dim);
    if (slice.getType().getRank() == slice.getSourceType().getRank() && slice.isDynamicSize(idx))
      return slice.getDynamicSize(idx);
  }

  // Returning the op's own result reports an in-place update, not a replacement. With the more
  // static source in place, a later fold may find a static extent.
  if (foldTensorCast(getOperation()))
    return getResult();
  return {};
}

namespace {

/// dim(cast(x), i) => dim(x, i), unless x is of rank 0 (a dim of it would
/// not verify).
struct DimOfCastOp : public OpRewritePattern<DimOp> {
  using OpRewritePattern<DimOp>::OpRewritePattern;

  // Covers casts that fold does not bypass, such as one from an unranked tensor or one that adds
  // static extents, and needs no constant index.
  LogicalResult matchAndRewrite(DimOp dimOp, PatternRewriter &rewriter) const override {
    auto castOp = dimOp.getSource().getDefiningOp<CastOp>();
    if (!castOp)
      return failure();
    Value newSource = castOp.getSource();
    if (auto ranked = dyn_cast<RankedTensorType>(newSource.getType());
        ranked && ranked.getRank() == 0)
      return failure();
    rewriter.replaceOp(
        dimOp, DimOp::create(rewriter, dimOp.getLoc(), newSource, dimOp.getIndex()).getOperation());
    return success();
  }
};

/// dim(dps_op(..., init), i) => dim(init, i), with the init tied to the
/// result read (memref inits have no result, so they are skipped).
struct DimOfDestStyleOp : public OpRewritePattern<DimOp> {
  using OpRewritePattern<DimOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(DimOp dimOp, PatternRewriter &rewriter) const override {
    auto source = dyn_cast<OpResult>(dimOp.getSource());
    if (!source)
      return failure();
    auto dpsOp = dyn_cast<DestinationStyleOpInterface>(source.getOwner());
    if (!dpsOp)
      return failure();
    OpOperand *init = dpsOp.getTiedOpOperand(source);
    if (!init)
      return failure();
    Value initValue = init->get();
    // The dim op is kept and only its source operand changes. Going through modifyOpInPlace lets
    // the rewriter know about the change, which a bare set would not.
    rewriter.modifyOpInPlace(dimOp, [&]() { dimOp.getSourceMutable().set(initValue); });
    return success();
  }
};

/// dim(reshape(x, shape), i) => index_cast(extract(shape[i])), without the
/// cast for a shape of indices.
struct DimOfReshapeOp : public OpRewritePattern<DimOp> {
  using OpRewritePattern::OpRewritePattern;

  LogicalResult matchAndRewrite(DimOp dimOp, PatternRewriter &rewriter) const override {
    auto reshape = dimOp.getSource().getDefiningOp<ReshapeOp>();
    if (!reshape)
      return failure();
    // A reshape nobody verified may have a shape that is no list of integers.
    auto shapeType = dyn_cast<RankedTensorType>(reshape.getShape().getType());
    if (!shapeType || shapeType.getRank() != 1 ||
        !(shapeType.getElementType().isSignlessInteger() ||
          isa<IndexType>(shapeType.getElementType())))
      return failure();
    // The new ops use both the shape and the index. The index is only sure to be defined by the
    // time the dim runs, possibly after the reshape, so the insertion point follows the dim.
    rewriter.setInsertionPointAfter(dimOp);
    Location loc = dimOp.getLoc();
    Value extent =
        ExtractOp::create(rewriter, loc, reshape.getShape(), ValueRange(dimOp.getIndex()))
            .getResult();
    // A shape of type tensor<3xi32> yields an i32 that must be cast to index, while
    // tensor<3xindex> already yields the right type. The replacement value has to match the type
    // of the dim's result.
    if (extent.getType() != dimOp.getType())
      extent = arith::IndexCastOp::create(rewriter, loc, dimOp.getType(), extent).getOut();
    rewriter.replaceOp(dimOp, ValueRange(extent));
    return success();
  }
};

} // namespace

void DimOp::getCanonicalizationPatterns(RewritePatternSet &results, VextalContext *context) {
  // These patterns match different producers of the source: a cast, a destination-style op and a
  // reshape.
  results.add<DimOfCastOp, DimOfDestStyleOp, DimOfReshapeOp>(context);
}

} // namespace vextal::tensor

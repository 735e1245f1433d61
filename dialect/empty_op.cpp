//===- empty_op.cpp - tensor.empty ----------------------------------------===//

#include "dialect/shape_utils.h"
#include "tensor/tensor_ops.h"
#include "tensor/tensor_utils.h"
#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/rewrite/pattern_set.h"
#include "vextal/rewrite/rewriter.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor {

// Handles an op that makes a tensor from a shape alone: building, verifying, parsing, printing and
// simplifying it. Static extents live in the result type and dynamic ones are operands, paired by
// order, and the methods here depend on that pairing. The build overloads all end in the one that
// takes a result type. The rewrite patterns at the end read sizes through getMixedSizes,
// getDynamicSize or the raw operands, and are registered by getCanonicalizationPatterns.
void EmptyOp::build(OpBuilder &builder, OperationState &state, ArrayRef<int64_t> staticShape,
                    Type elementType, Attribute encoding) {
  build(builder, state, RankedTensorType::get(staticShape, elementType, encoding), ValueRange());
}

void EmptyOp::build(OpBuilder &builder, OperationState &state, ArrayRef<int64_t> staticShape,
                    Type elementType, ValueRange dynamicSizes, Attribute encoding) {
  build(builder, state, RankedTensorType::get(staticShape, elementType, encoding), dynamicSizes);
}

void EmptyOp::build(OpBuilder & /*builder*/, OperationState &state, Type resultType,
                    ValueRange dynamicSizes) {
  // The operand count is not compared with the dynamic extents of resultType here; that is left to
  // verify.
  state.addOperands(dynamicSizes);
  state.addTypes(resultType);
}

void EmptyOp::build(OpBuilder &builder, OperationState &state, ArrayRef<OpFoldResult> sizes,
                    Type elementType, Attribute encoding) {
  SmallVector<int64_t> staticShape;
  SmallVector<Value> dynamicSizes;
  // Sizes of [%n, 4] become the shape ?x4 and the operand list [%n].
  dispatchIndexOpFoldResults(sizes, dynamicSizes, staticShape);
  build(builder, state, staticShape, elementType, dynamicSizes, encoding);
}

// The operand number is the count of dynamic dimensions before idx. For tensor<?x4x?xf32>, idx 2
// passes one dynamic dimension and gives operand 1. But idx 1, a static dimension, gives operand 1
// too, so callers must check isDynamicDim first.
Value EmptyOp::getDynamicSize(unsigned idx) {
  RankedTensorType type = getType();
  unsigned operand = 0;
  for (unsigned i = 0; i < idx && i < type.getRank(); ++i)
    if (type.isDynamicDim(i))
      ++operand;
  // An op that holds too few operands yields a null Value, which the caller has to test.
  return operand < getOperation()->getNumOperands() ? getOperation()->getOperand(operand) : Value();
}

SmallVector<OpFoldResult> EmptyOp::getMixedSizes() {
  return getMixedValues(getType().getShape(), getDynamicSizes(), getContext());
}

LogicalResult EmptyOp::verify() {
  return verifyDynamicDimensionCount(getOperation(), getType(), getDynamicSizes());
}

LogicalResult EmptyOp::reifyResultShapes(OpBuilder &builder,
                                         ReifiedRankedShapedTypeDims &reifiedReturnShapes) {
  return reifyExtents(builder, getType(), getDynamicSizes(), reifiedReturnShapes);
}

/// `(%a, %b) {attrs} : tensor<?x4x?xf32>`.
ParseResult EmptyOp::parse(OpAsmParser &parser, OperationState &result) {
  SmallVector<OpAsmParser::UnresolvedOperand, 4> sizes;
  RankedTensorType type;
  // Each parser call converts to true on failure, so the chain stops at the first error.
  if (parser.parseLParen() || parser.parseOperandList(sizes) || parser.parseRParen() ||
      parser.parseOptionalAttrDict(result.attributes) || parser.parseColon() ||
      parser.parseType(type))
    return failure();
  result.addTypes(type);
  // Sizes carry no type in the text, so each is resolved as an index. Their number is not checked
  // against the type here.
  return parser.resolveOperands(sizes, parser.getBuilder().getIndexType(), result.operands);
}

// Writes the pieces in the order parse reads them; a change to one needs the same change in the
// other.
void EmptyOp::print(OpAsmPrinter &p) {
  p << '(';
  p.printOperands(getDynamicSizes());
  p << ')';
  p.printOptionalAttrDict((*this)->getAttrs());
  p << " : " << getResult().getType();
}

namespace {

/// cast(empty(%a) : tensor<?x4xf32>) : tensor<8x4xf32> => empty() : tensor<8x4xf32>,
/// when the cast only adds static extents.
struct FoldEmptyTensorWithCastOp : public OpRewritePattern<CastOp> {
  using OpRewritePattern<CastOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(CastOp castOp, PatternRewriter &rewriter) const override {
    if (!canFoldIntoProducerOp(castOp))
      return failure();
    auto producer = castOp.getSource().getDefiningOp<EmptyOp>();
    if (!producer)
      return failure();
    auto resultType = cast<RankedTensorType>(castOp.getDest().getType());
    ArrayRef<int64_t> resultShape = resultType.getShape();
    SmallVector<OpFoldResult> currentSizes = producer.getMixedSizes();
    SmallVector<OpFoldResult> newSizes;
    // With empty(%a) of type ?x4 cast to 8x4, the first pair is (8, %a) and gives the attribute 8,
    // and the second is (4, 4) and is kept.
    for (auto [extent, size] : zip(resultShape, currentSizes)) {
      if (Value value = size.getValue()) {
        newSizes.push_back(ShapedType::isDynamic(extent) ? OpFoldResult(value)
                                                         : rewriter.getIndexAttr(extent));
        continue;
      }
      std::optional<int64_t> current = getConstantIntValue(size);
      // A static producer size has to reappear unchanged in the cast's type. Folding a dynamic
      // extent here would drop a known size.
      if (ShapedType::isDynamic(extent) || !current || *current != extent)
        return rewriter.notifyMatchFailure(
            producer, "mismatch in static value of shape of empty tensor result and cast result");
      newSizes.push_back(size);
    }
    // newSizes is static exactly where resultType is, and the element type and encoding are
    // copied, so the new op has the cast's type and needs no further cast.
    rewriter.replaceOp(castOp,
                       EmptyOp::create(rewriter, castOp.getLoc(), newSizes,
                                       resultType.getElementType(), resultType.getEncoding())
                           .getOperation());
    return success();
  }
};

/// dim(empty(%a) : tensor<4x?xf32>, 1) => %a.
struct FoldEmptyTensorWithDimOp : public OpRewritePattern<DimOp> {
  using OpRewritePattern<DimOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(DimOp dimOp, PatternRewriter &rewriter) const override {
    std::optional<int64_t> index = dimOp.getConstantIndex();
    auto emptyOp = dimOp.getSource().getDefiningOp<EmptyOp>();
    if (!index || !emptyOp)
      return failure();
    RankedTensorType type = emptyOp.getType();
    // Runs before the conversions to unsigned below, where a negative index would turn into a huge
    // one.
    if (*index < 0 || *index >= type.getRank())
      return failure();
    // A static extent has no operand, and getDynamicSize would return that of a later dynamic
    // dimension instead.
    if (!type.isDynamicDim(static_cast<unsigned>(*index)))
      return failure();
    Value size = emptyOp.getDynamicSize(static_cast<unsigned>(*index));
    if (!size)
      return failure();
    rewriter.replaceOp(dimOp, ValueRange(size));
    return success();
  }
};

/// empty(%c5) : tensor<?x7xf32> => cast(empty() : tensor<5x7xf32>) : tensor<?x7xf32>.
struct ReplaceEmptyTensorStaticShapeDims : public OpRewritePattern<EmptyOp> {
  using OpRewritePattern<EmptyOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(EmptyOp op, PatternRewriter &rewriter) const override {
    SmallVector<Value> dynamicSizes;
    RankedTensorType oldType = op.getType();
    // For empty(%c5) of type ?x7 this gives 5x7 and leaves dynamicSizes empty; a non-constant
    // operand would stay in the list.
    RankedTensorType newType =
        foldDynamicToStaticDimSizes(oldType, op.getDynamicSizes(), dynamicSizes);
    // An equal type means no operand was folded. Going on would replace the op with an identical
    // one, again and again.
    if (newType == oldType)
      return failure();
    auto newOp = EmptyOp::create(rewriter, op.getLoc(), newType, dynamicSizes);
    // Users still expect oldType, hence the cast. FoldEmptyTensorWithCastOp does not undo this,
    // since it rejects a dynamic extent over a constant size.
    rewriter.replaceOp(
        op, CastOp::create(rewriter, op.getLoc(), oldType, newOp.getResult()).getOperation());
    return success();
  }
};

} // namespace

// Two of these patterns are rooted at CastOp and DimOp, but they fire only when the source is
// produced by an EmptyOp.
void EmptyOp::getCanonicalizationPatterns(RewritePatternSet &results, VextalContext *context) {
  results
      .add<FoldEmptyTensorWithCastOp, FoldEmptyTensorWithDimOp, ReplaceEmptyTensorStaticShapeDims>(
          context);
}

} // namespace vextal::tensor

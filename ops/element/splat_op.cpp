//===- splat_op.cpp - tensor.splat ----------------------------------------===//

#include "dialect/shape_utils.h"
#include "tensor/tensor_ops.h"
#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor {

void SplatOp::build(OpBuilder &builder, OperationState &state, Value input, Type aggregate,
                    ValueRange dynamicSizes) {
  build(builder, state, aggregate, input, dynamicSizes);
}

void SplatOp::build(OpBuilder &builder, OperationState &state, Value input,
                    ArrayRef<int64_t> staticShape, ValueRange dynamicSizes) {
  build(builder, state, RankedTensorType::get(staticShape, input.getType()), input, dynamicSizes);
}

void SplatOp::build(OpBuilder &builder, OperationState &state, Value input,
                    ArrayRef<OpFoldResult> sizes) {
  SmallVector<int64_t> staticShape;
  SmallVector<Value> dynamicSizes;
  dispatchIndexOpFoldResults(sizes, dynamicSizes, staticShape);
  build(builder, state, input, staticShape, dynamicSizes);
}

LogicalResult SplatOp::verify() {
  return verifyDynamicDimensionCount(getOperation(), getType(), getDynamicSizes());
}

void SplatOp::getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn) {
  setNameFn(getResult(), "splat");
}

LogicalResult SplatOp::reifyResultShapes(OpBuilder &builder,
                                         ReifiedRankedShapedTypeDims &reifiedReturnShapes) {
  return reifyExtents(builder, getType(), getDynamicSizes(), reifiedReturnShapes);
}

/// `%f[%m, %n] {attrs} : tensor<?x8x?xf32>`; no brackets without sizes.
ParseResult SplatOp::parse(OpAsmParser &parser, OperationState &result) {
  OpAsmParser::UnresolvedOperand input;
  SmallVector<OpAsmParser::UnresolvedOperand, 4> sizes;
  RankedTensorType type;
  if (parser.parseOperand(input) ||
      parser.parseOperandList(sizes, OpAsmParser::Delimiter::OptionalSquare) ||
      parser.parseOptionalAttrDict(result.attributes) || parser.parseColonType(type))
    return failure();
  if (isa<TokenType>(type.getElementType()))
    return parser.emitError(parser.getNameLoc())
           << "'aggregate' must be ranked tensor of any non-token type values, but got " << type;
  result.addTypes(type);
  return failure(
      parser.resolveOperand(input, type.getElementType(), result.operands) ||
      parser.resolveOperands(sizes, parser.getBuilder().getIndexType(), result.operands));
}

void SplatOp::print(OpAsmPrinter &p) {
  p << ' ' << getInput();
  if (getOperation()->getNumOperands() > 1) {
    p << '[';
    p.printOperands(getDynamicSizes());
    p << ']';
  }
  p.printOptionalAttrDict((*this)->getAttrs());
  p << " : " << getType();
}

/// One stored value, whatever the shape: the splat is never expanded.
OpFoldResult SplatOp::fold(FoldAdaptor adaptor) {
  Attribute input = adaptor.getInput();
  if (!isa_and_nonnull<IntegerAttr, FloatAttr>(input) || !getType().hasStaticShape())
    return {};
  return DenseElementsAttr::getChecked(EmitErrorFn(), getType(), ArrayRef<Attribute>(input));
}

} // namespace vextal::tensor

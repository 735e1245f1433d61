//===- arith_ops.cpp - arith.index_cast and the generated op members ------===//

#include "vextal/dialects/arith/arith_ops.h"

#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"

#include "vextal/dialects/arith/arith_ops.cpp.inc"

namespace vextal::arith {

//===----------------------------------------------------------------------===//
// IndexCastOp
//===----------------------------------------------------------------------===//

/// Whether a cast from `from` to `to` converts between index and an integer:
/// two scalars, or two tensors of the same shape.
static bool areIndexCastCompatible(Type from, Type to) {
  auto fromTensor = dyn_cast<TensorType>(from);
  auto toTensor = dyn_cast<TensorType>(to);
  if (static_cast<bool>(fromTensor) != static_cast<bool>(toTensor))
    return false;
  if (fromTensor) {
    // Shapes are compared for ranked tensors alone. Two unranked tensors pass, a ranked and an
    // unranked one do not.
    if (fromTensor.hasRank() != toTensor.hasRank())
      return false;
    if (fromTensor.hasRank() && fromTensor.getShape() != toTensor.getShape())
      return false;
  }
  Type fromElement = getElementTypeOrSelf(from);
  Type toElement = getElementTypeOrSelf(to);
  // One side must be index and the other a signless integer, so i32 to i64 and index to index are
  // both refused.
  return (fromElement.isIndex() && toElement.isSignlessInteger()) ||
         (fromElement.isSignlessInteger() && toElement.isIndex());
}

LogicalResult IndexCastOp::verify() {
  Type from = getIn().getType();
  Type to = getOut().getType();
  if (!areIndexCastCompatible(from, to))
    return emitOpError("operand type ")
           << from << " and result type " << to << " are cast incompatible";
  return success();
}

/// An integer converted to `elementType`: index values are truncated to an
/// integer width, integers are sign-extended to index.
static APInt castIndexValue(const APInt &value, Type elementType) {
  unsigned width = elementType.isIndex() ? IndexType::kInternalStorageBitWidth
                                         : elementType.getIntOrFloatBitWidth();
  // Index 300 cast to i8 keeps the low eight bits and becomes 44, while i8 -1 cast to index stays
  // -1 rather than becoming 255.
  return value.sextOrTrunc(width);
}

OpFoldResult IndexCastOp::fold(FoldAdaptor adaptor) {
  Attribute input = adaptor.getIn();
  Type resultType = getOut().getType();
  // A null input means the operand is not a known constant. The compatibility test is repeated
  // here because castIndexValue needs an index or integer element type.
  if (!input || !areIndexCastCompatible(getIn().getType(), resultType))
    return {};
  if (auto intAttr = dyn_cast<IntegerAttr>(input)) {
    // The attribute must have the operand's type, or the extension would start from the wrong
    // width.
    if (intAttr.getType() != getIn().getType())
      return {};
    return IntegerAttr::get(resultType, castIndexValue(intAttr.getValue(), resultType));
  }
  auto dense = dyn_cast<DenseElementsAttr>(input);
  auto resultTensor = dyn_cast<RankedTensorType>(resultType);
  if (!dense || !resultTensor || dense.getType() != getIn().getType())
    return {};
  Type elementType = resultTensor.getElementType();
  // A splat is converted once and passed as a single value, which keeps the result a splat and
  // avoids expanding the tensor.
  if (dense.isSplat()) {
    APInt value = castIndexValue(dense.getSplatValue<APInt>(), elementType);
    return DenseElementsAttr::get(resultTensor, ArrayRef<APInt>(&value, 1));
  }
  SmallVector<APInt> values;
  values.reserve(dense.size());
  // The values keep their order, which matches the result because both tensors have the same
  // shape.
  for (APInt value : dense.getValues<APInt>())
    values.push_back(castIndexValue(value, elementType));
  return DenseElementsAttr::get(resultTensor, ArrayRef<APInt>(values));
}

/// `%x {attrs} : i32 to index`.
ParseResult IndexCastOp::parse(OpAsmParser &parser, OperationState &result) {
  OpAsmParser::UnresolvedOperand input;
  Type from, to;
  // A failed step converts to true, so the chain stops at the first error. The operand is resolved
  // last because its type is written after it.
  if (parser.parseOperand(input) || parser.parseOptionalAttrDict(result.attributes) ||
      parser.parseColonType(from) || parser.parseKeyword("to") || parser.parseType(to) ||
      parser.resolveOperand(input, from, result.operands))
    return failure();
  // The result type is taken from the text as written; whether it pairs with the operand type is
  // left to verify.
  result.addTypes(to);
  return success();
}

void IndexCastOp::print(OpAsmPrinter &p) {
  // Attributes go between the operand and the colon, where parse expects them.
  p << ' ' << getIn();
  p.printOptionalAttrDict((*this)->getAttrs());
  p << " : " << getIn().getType() << " to " << getOut().getType();
}

} // namespace vextal::arith

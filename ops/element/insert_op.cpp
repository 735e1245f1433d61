//===- insert_op.cpp - tensor.insert --------------------------------------===//

#include "ops/element/element_syntax.h"
#include "tensor/tensor_ops.h"
#include "vextal/ir/dense_elements.h"

#include <algorithm>

namespace vextal::tensor {

LogicalResult InsertOp::inferReturnTypes(VextalContext *, std::optional<Location>,
                                         ValueRange operands, DictionaryAttr, OpaqueProperties,
                                         RegionRange, SmallVectorImpl<Type> &inferredReturnTypes) {
  inferredReturnTypes.resize(1);
  if (operands.size() < 2)
    return failure();
  inferredReturnTypes[0] = operands[1].getType();
  return success();
}

LogicalResult InsertOp::verify() {
  auto destType = cast<RankedTensorType>(getDest().getType());
  if (static_cast<int64_t>(getOperation()->getNumOperands()) != destType.getRank() + 2)
    return emitOpError("incorrect number of indices");
  return success();
}

MutableOperandRange InsertOp::getDpsInitsMutable() {
  unsigned numOperands = getOperation()->getNumOperands();
  return MutableOperandRange(getOperation(), std::min(1u, numOperands), numOperands > 1 ? 1 : 0);
}

void InsertOp::getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn) {
  setNameFn(getResult(), "inserted");
}

/// `%f into %t[%i, %j] {attrs} : tensor<4x4xf32>`.
ParseResult InsertOp::parse(OpAsmParser &parser, OperationState &result) {
  OpAsmParser::UnresolvedOperand scalar, dest;
  SmallVector<OpAsmParser::UnresolvedOperand, 4> indices;
  RankedTensorType type;
  if (parser.parseOperand(scalar) || parser.parseKeyword("into") || parser.parseOperand(dest) ||
      detail::parseIndicesAndTensorType(parser, result, indices, type, "dest"))
    return failure();
  result.addTypes(type);
  return failure(
      parser.resolveOperand(scalar, type.getElementType(), result.operands) ||
      parser.resolveOperand(dest, type, result.operands) ||
      parser.resolveOperands(indices, parser.getBuilder().getIndexType(), result.operands));
}

void InsertOp::print(OpAsmPrinter &p) {
  p << ' ' << getScalar() << " into ";
  detail::printIndexedTensor(p, getOperation(), getDest(), getIndices());
}

/// Writing a splat's own value leaves the splat unchanged.
OpFoldResult InsertOp::fold(FoldAdaptor adaptor) {
  Attribute scalar = adaptor.getScalar();
  auto dest = dyn_cast_or_null<DenseElementsAttr>(adaptor.getDest());
  if (scalar && dest && dest.isSplat() && dest.getSplatValue<Attribute>() == scalar)
    return dest;
  return {};
}

} // namespace vextal::tensor

//===- reshape_op.cpp - tensor.reshape ------------------------------------===//

#include "tensor/tensor_ops.h"
#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/rewrite/matchers.h"

namespace vextal::tensor {

void ReshapeOp::build(OpBuilder &builder, OperationState &state, TensorType resultType,
                      Value source, Value shape) {
  build(builder, state, Type(resultType), source, shape);
}

void ReshapeOp::getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn) {
  setNameFn(getResult(), "reshape");
}

/// `%source(%shape) {attrs} : (tensor<...>, tensor<Nxi32>) -> tensor<...>`.
ParseResult ReshapeOp::parse(OpAsmParser &parser, OperationState &result) {
  OpAsmParser::UnresolvedOperand operands[2];
  if (parser.parseOperand(operands[0]) || parser.parseLParen() ||
      parser.parseOperand(operands[1]) || parser.parseRParen() ||
      parser.parseOptionalAttrDict(result.attributes) || parser.parseColon())
    return failure();
  SMLoc typeLoc = parser.getCurrentLocation();
  FunctionType functionType;
  if (parser.parseType(functionType))
    return failure();
  result.addTypes(functionType.getResults());
  return parser.resolveOperands(operands, functionType.getInputs(), typeLoc, result.operands);
}

void ReshapeOp::print(OpAsmPrinter &p) {
  p << ' ' << getSource() << '(' << getShape() << ')';
  p.printOptionalAttrDict((*this)->getAttrs());
  p << " : ";
  p.printFunctionalType(getOperation());
}

LogicalResult ReshapeOp::verify() {
  auto sourceType = cast<TensorType>(getSource().getType());
  TensorType resultType = getResultType();
  if (sourceType.getElementType() != resultType.getElementType())
    return emitOpError("element types of source and destination tensor types should be the same");
  auto rankedResultType = dyn_cast<RankedTensorType>(resultType);
  if (!rankedResultType)
    return success();

  if (sourceType.hasRank() && sourceType.hasStaticShape() && rankedResultType.hasStaticShape()) {
    auto emitError = [this]() { return emitOpError(); };
    FailureOr<int64_t> sourceCount = sourceType.getNumElementsChecked(emitError);
    if (failed(sourceCount))
      return failure();
    FailureOr<int64_t> resultCount = rankedResultType.getNumElementsChecked(emitError);
    if (failed(resultCount))
      return failure();
    if (*sourceCount != *resultCount)
      return emitOpError("source and destination tensor should have the same number of elements");
  }

  int64_t shapeLength = cast<RankedTensorType>(getShape().getType()).getDimSize(0);
  if (ShapedType::isDynamic(shapeLength))
    return emitOpError("cannot use shape operand with dynamic length to reshape to "
                       "statically-ranked tensor type");
  if (shapeLength != rankedResultType.getRank())
    return emitOpError("length of shape operand differs from the result's tensor rank");
  return success();
}

/// Whether `shape` is an element list that gives each extent of `type`, the
/// type of `source`: a constant equal to a static extent, or the "tensor.dim"
/// of `source` at that dimension.
static bool shapeRepeatsExtents(Value shape, Value source, RankedTensorType type) {
  auto fromElements = shape.getDefiningOp<FromElementsOp>();
  if (!fromElements || static_cast<int64_t>(fromElements.getElements().size()) != type.getRank())
    return false;
  for (auto [dim, element] : enumerate(fromElements.getElements())) {
    int64_t extent = type.getDimSize(static_cast<unsigned>(dim));
    APInt constant;
    if (matchPattern(element, m_ConstantInt(&constant))) {
      if (ShapedType::isDynamic(extent) || constant.getBitWidth() > 64 ||
          constant.getSExtValue() != extent)
        return false;
      continue;
    }
    auto dimOp = element.getDefiningOp<DimOp>();
    if (!dimOp || dimOp.getSource() != source ||
        dimOp.getConstantIndex() != std::optional<int64_t>(static_cast<int64_t>(dim)))
      return false;
  }
  return true;
}

OpFoldResult ReshapeOp::fold(FoldAdaptor adaptor) {
  if (auto constant = dyn_cast_or_null<DenseElementsAttr>(adaptor.getSource()))
    if (DenseElementsAttr reshaped = reshapeConstantSource(constant, getResultType()))
      return reshaped;

  // reshape(reshape(x, s1), s2) => reshape(x, s2); the inner one stays for
  // its other users.
  if (auto inner = getSource().getDefiningOp<ReshapeOp>()) {
    getSourceMutable().set(inner.getSource());
    return getResult();
  }

  auto sourceType = dyn_cast<RankedTensorType>(getSource().getType());
  if (!sourceType || sourceType != getResultType())
    return {};
  if (sourceType.getRank() <= 1)
    return getSource();
  if (shapeRepeatsExtents(getShape(), getSource(), sourceType))
    return getSource();
  return {};
}

} // namespace vextal::tensor

//===- reshape_syntax.cpp - Custom syntax of expand_shape and collapse_shape ===//
//
//   tensor.expand_shape %t [[0, 1], [2]] output_shape [%n, 4, 5] {attrs}
//       : tensor<?x5xf32> into tensor<?x4x5xf32>
//   tensor.collapse_shape %t [[0, 1], [2]] {attrs} : tensor<2x3x4xf32> into tensor<6x4xf32>
//
// The two differ only in the output shape that an expansion carries.
//
//===----------------------------------------------------------------------===//

#include "tensor/tensor_ops.h"
#include "vextal/asm/dynamic_index_list.h"
#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/ir/builtin_attributes.h"

#include <string>

namespace vextal::tensor {

using UnresolvedOperand = OpAsmParser::UnresolvedOperand;

namespace {

template <typename OpT>
ParseResult parseReassociativeReshape(OpAsmParser &parser, OperationState &result) {
  constexpr bool kHasOutputShape = std::is_same_v<OpT, ExpandShapeOp>;
  auto &props = result.getOrAddProperties<typename OpT::Properties>();
  UnresolvedOperand src;
  SmallVector<UnresolvedOperand> outputShape;
  if (parser.parseOperand(src) || parser.parseAttribute(props.reassociation))
    return failure();
  if constexpr (kHasOutputShape) {
    if (parser.parseKeyword("output_shape") ||
        parseDynamicIndexList(parser, outputShape, props.static_output_shape))
      return failure();
  }

  // Inherent attributes in the dictionary are checked at once.
  SMLoc dictLoc = parser.getCurrentLocation();
  if (parser.parseOptionalAttrDict(result.attributes))
    return failure();
  std::string prefix = "'" + OpT::getOperationName().str() + "' op ";
  auto emitError = [&]() { return parser.emitError(dictLoc) << prefix; };
  if (failed(OpT::verifyInherentAttrs(result.name, result.attributes, emitError)))
    return failure();

  RankedTensorType srcType, resultType;
  if (parser.parseColon() || parser.parseType(srcType) || parser.parseKeyword("into") ||
      parser.parseType(resultType))
    return failure();
  result.addTypes(resultType);
  if (parser.resolveOperand(src, srcType, result.operands))
    return failure();
  return parser.resolveOperands(outputShape, parser.getBuilder().getIndexType(), result.operands);
}

template <typename OpT> void printReassociativeReshape(OpAsmPrinter &p, OpT op) {
  p << ' ' << op.getSrc() << ' ' << Attribute(op.getReassociationAttr());
  if constexpr (std::is_same_v<OpT, ExpandShapeOp>) {
    p << " output_shape ";
    printDynamicIndexList(p, op.getOperation(), op.getOutputShape(), op.getStaticOutputShape());
  }
  p.printOptionalAttrDict(op->getAttrs(), OpT::getAttributeNames());
  p << " : " << op.getSrc().getType() << " into " << op.getResult().getType();
}

} // namespace

ParseResult ExpandShapeOp::parse(OpAsmParser &parser, OperationState &result) {
  return parseReassociativeReshape<ExpandShapeOp>(parser, result);
}

void ExpandShapeOp::print(OpAsmPrinter &p) { printReassociativeReshape(p, *this); }

ParseResult CollapseShapeOp::parse(OpAsmParser &parser, OperationState &result) {
  return parseReassociativeReshape<CollapseShapeOp>(parser, result);
}

void CollapseShapeOp::print(OpAsmPrinter &p) { printReassociativeReshape(p, *this); }

} // namespace vextal::tensor

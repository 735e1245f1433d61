//===- yield_op.cpp - tensor.yield ----------------------------------------===//

#include "tensor/tensor_ops.h"
#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"

namespace vextal::tensor {

void YieldOp::build(OpBuilder &, OperationState &) {}

void YieldOp::build(OpBuilder &, OperationState &state, TypeRange resultTypes, Value value) {
  state.addOperands(value);
  state.addTypes(resultTypes);
}

/// `%v {attrs} : f32`.
ParseResult YieldOp::parse(OpAsmParser &parser, OperationState &result) {
  OpAsmParser::UnresolvedOperand value;
  Type type;
  if (parser.parseOperand(value) || parser.parseOptionalAttrDict(result.attributes) ||
      parser.parseColonType(type))
    return failure();
  return parser.resolveOperand(value, type, result.operands);
}

void YieldOp::print(OpAsmPrinter &p) {
  p << ' ' << getValue();
  p.printOptionalAttrDict((*this)->getAttrs());
  p << " : " << getValue().getType();
}

} // namespace vextal::tensor

//===- element_syntax.cpp - Syntax pieces shared by element ops -----------===//

#include "ops/element/element_syntax.h"

#include "vextal/ir/operation.h"
#include "vextal/ir/operation_state.h"

#include <string>

namespace vextal::tensor::detail {

// Holds the text forms that several element ops share, so their parsers and printers stay in step.
// The parsers fill the attributes of the OperationState but add no operands or result types; the
// calling op does that once it knows the types.
ParseResult parseIndicesAndTensorType(OpAsmParser &parser, OperationState &result,
                                      SmallVectorImpl<OpAsmParser::UnresolvedOperand> &indices,
                                      RankedTensorType &type, StringRef operandName) {
  if (parser.parseOperandList(indices, OpAsmParser::Delimiter::Square) ||
      parser.parseOptionalAttrDict(result.attributes) || parser.parseColonType(type))
    return failure();
  // The parse above only ensures a ranked tensor, so the element type is tested separately, with
  // the type already in hand for the message.
  if (isa<TokenType>(type.getElementType()))
    return parser.emitError(parser.getNameLoc())
           << "'" << operandName << "' must be ranked tensor of any non-token type values, but got "
           << type;
  return success();
}

void printIndexedTensor(OpAsmPrinter &p, Operation *op, Value tensor, ValueRange indices) {
  p << tensor << '[';
  p.printOperands(indices);
  p << ']';
  p.printOptionalAttrDict(op->getAttrs());
  p << " : " << tensor.getType();
}

ParseResult parseAttrDictCheckingInherent(
    OpAsmParser &parser, OperationState &result,
    function_ref<LogicalResult(OperationName, NamedAttrList &, EmitErrorFn)> verifyInherent) {
  // Taken before the dictionary is consumed, so that an error from verifyInherent points at its
  // start rather than past its end.
  SMLoc loc = parser.getCurrentLocation();
  if (parser.parseOptionalAttrDict(result.attributes))
    return failure();
  std::string prefix = "'" + result.name.getStringRef().str() + "' op ";
  auto emitError = [&]() { return parser.emitError(loc) << prefix; };
  return verifyInherent(result.name, result.attributes, emitError);
}

} // namespace vextal::tensor::detail

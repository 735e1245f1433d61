//===- element_syntax.h - Syntax pieces shared by element ops ---*- C++ -*-===//

#ifndef TENSOR_OPS_ELEMENT_ELEMENT_SYNTAX_H
#define TENSOR_OPS_ELEMENT_ELEMENT_SYNTAX_H

#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/ir/operation_name.h"
#include "vextal/ir/operation_state.h"

namespace vextal::tensor::detail {

/// `[%i, %j] {attrs} : tensor<...>`, the tail of "tensor.extract" and
/// "tensor.insert": the indices, the attributes and a ranked tensor type
/// whose element type is no token (else "'<operandName>' must be ranked
/// tensor of any non-token type values, but got " and the type).
ParseResult parseIndicesAndTensorType(OpAsmParser &parser, OperationState &result,
                                      SmallVectorImpl<OpAsmParser::UnresolvedOperand> &indices,
                                      RankedTensorType &type, StringRef operandName);

/// Writes `tensor[indices] {attrs} : tensorType`.
void printIndexedTensor(OpAsmPrinter &p, Operation *op, Value tensor, ValueRange indices);

/// The optional attribute dictionary of the custom forms of gather and
/// scatter, its inherent attributes checked at once with `verifyInherent`
/// (errors at the dictionary, with the op's prefix).
ParseResult parseAttrDictCheckingInherent(
    OpAsmParser &parser, OperationState &result,
    function_ref<LogicalResult(OperationName, NamedAttrList &, EmitErrorFn)> verifyInherent);

} // namespace vextal::tensor::detail

#endif // TENSOR_OPS_ELEMENT_ELEMENT_SYNTAX_H

//===- cast_syntax.h - The custom form of tensor.cast and bitcast -*- C++ -*-===//
//
//   %source {attrs} : tensor<...> to tensor<...>
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_DIALECT_CAST_SYNTAX_H
#define TENSOR_DIALECT_CAST_SYNTAX_H

#include "vextal/ir/operation_state.h"
#include "vextal/support/imports.h"

namespace vextal {
class OpAsmParser;
class OpAsmPrinter;
class Operation;
} // namespace vextal

namespace vextal::tensor {

/// Both types must be tensor types ("invalid kind of type specified").
ParseResult parseTensorCastLike(OpAsmParser &parser, OperationState &result);
void printTensorCastLike(OpAsmPrinter &p, Operation *op);

} // namespace vextal::tensor

#endif // TENSOR_DIALECT_CAST_SYNTAX_H

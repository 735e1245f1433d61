//===- attr_dict_syntax.h - Attribute dictionaries of custom forms -*- C++ -*-===//
//
// Not installed: used by the ops of this library only.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_DIALECT_ATTR_DICT_SYNTAX_H
#define TENSOR_DIALECT_ATTR_DICT_SYNTAX_H

#include "vextal/asm/op_asm_parser.h"
#include "vextal/ir/operation_state.h"

namespace vextal::tensor {

/// Reads the optional attribute dictionary into `result` and checks the
/// inherent attributes it holds at once, reporting at the dictionary with
/// the prefix "'<op name>' op ".
ParseResult parseAttrDictWithInherentCheck(OpAsmParser &parser, OperationState &result);

} // namespace vextal::tensor

#endif // TENSOR_DIALECT_ATTR_DICT_SYNTAX_H

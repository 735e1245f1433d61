//===- dynamic_index_list.h - Mixed static/dynamic index lists --*- C++ -*-===//
//
// The textual form of a list whose entries are each an integer or an SSA
// value, as offsets, sizes and strides are written: `[0, %a, 4]`. The
// integers live in a DenseI64ArrayAttr where a value's place holds
// ShapedType::kDynamic; the values are the op's operands, in order.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_ASM_DYNAMIC_INDEX_LIST_H
#define VEXTAL_ASM_DYNAMIC_INDEX_LIST_H

#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/value_range.h"
#include "vextal/support/imports.h"

namespace vextal {
class Operation;

/// Reads the delimited, comma separated entries: a signed integer literal
/// (kept in `integers`) or an operand (appended to `values`, marked in
/// `integers`). With `scalable`, an entry in square brackets (`[4]`, `[%x]`)
/// is scalable; with `valueTypes`, each operand is followed by `: type`. A
/// literal equal to the marker is refused.
ParseResult parseDynamicIndexList(OpAsmParser &parser,
                                  SmallVectorImpl<OpAsmParser::UnresolvedOperand> &values,
                                  DenseI64ArrayAttr &integers,
                                  DenseBoolArrayAttr *scalable = nullptr,
                                  SmallVectorImpl<Type> *valueTypes = nullptr,
                                  AsmParser::Delimiter delimiter = AsmParser::Delimiter::Square);

/// Writes the list back: entries joined by ", ", a marker as the next value
/// of `values`; `[]` when empty.
void printDynamicIndexList(OpAsmPrinter &printer, Operation *op, ValueRange values,
                           ArrayRef<int64_t> integers, ArrayRef<bool> scalables = {},
                           TypeRange valueTypes = {},
                           AsmParser::Delimiter delimiter = AsmParser::Delimiter::Square);

} // namespace vextal

#endif // VEXTAL_ASM_DYNAMIC_INDEX_LIST_H

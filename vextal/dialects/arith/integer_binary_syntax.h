//===- integer_binary_syntax.h - Syntax of arith.addi/subi/muli -*- C++ -*-===//
//
// The three integer binary ops share their syntax and builder: the
// IntegerBinaryOp bundle of arith_ops.toml forwards each op's `parse`,
// `print` and `build` here, handing over its own `nsw` and `nuw` fields.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_DIALECTS_ARITH_INTEGER_BINARY_SYNTAX_H
#define VEXTAL_DIALECTS_ARITH_INTEGER_BINARY_SYNTAX_H

#include "vextal/dialects/arith/arith_types.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/support/logical_result.h"

namespace vextal {
class OpAsmParser;
class OpAsmPrinter;
class OpBuilder;
class OperationState;
class Value;
} // namespace vextal

namespace vextal::arith {

/// `%a, %b [overflow<nsw, nuw>] {attrs} : type`, the flags into `nsw` and
/// `nuw`.
ParseResult parseIntegerBinaryOp(OpAsmParser &parser, OperationState &result, UnitAttr &nsw,
                                 UnitAttr &nuw);
void printIntegerBinaryOp(Operation *op, IntegerOverflowFlags flags, OpAsmPrinter &p);
/// The flags that the `nsw` and `nuw` fields of an op's properties set.
inline IntegerOverflowFlags getIntegerOverflowFlags(UnitAttr nsw, UnitAttr nuw) {
  IntegerOverflowFlags flags = IntegerOverflowFlags::none;
  if (nsw)
    flags = flags | IntegerOverflowFlags::nsw;
  if (nuw)
    flags = flags | IntegerOverflowFlags::nuw;
  return flags;
}
/// Both operands of one type, which is the result's.
void buildIntegerBinaryOp(OpBuilder &builder, OperationState &state, Value lhs, Value rhs,
                          IntegerOverflowFlags flags, UnitAttr &nsw, UnitAttr &nuw);

} // namespace vextal::arith

#endif // VEXTAL_DIALECTS_ARITH_INTEGER_BINARY_SYNTAX_H

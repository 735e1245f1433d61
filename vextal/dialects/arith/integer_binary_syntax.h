//===- integer_binary_syntax.h - Syntax of arith.addi/subi/muli -*- C++ -*-===//
//
// The three integer binary ops share their syntax and builder: the
// IntegerBinaryOp bundle of arith_ops.toml forwards each op's `parse`,
// `print` and `build` here; the flags go to and from its `nsw` and `nuw`
// bits.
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

/// `%a, %b [overflow<nsw, nuw>] {attrs} : type`, the flags added to `flags`.
ParseResult parseIntegerBinaryOp(OpAsmParser &parser, OperationState &result,
                                 IntegerOverflowFlags &flags);
void printIntegerBinaryOp(Operation *op, IntegerOverflowFlags flags, OpAsmPrinter &p);
/// The flags that the `nsw` and `nuw` bits of an op's properties set.
template <typename PropertiesT>
IntegerOverflowFlags getIntegerOverflowFlags(const PropertiesT &props) {
  IntegerOverflowFlags flags = IntegerOverflowFlags::none;
  if (props.nsw)
    flags = flags | IntegerOverflowFlags::nsw;
  if (props.nuw)
    flags = flags | IntegerOverflowFlags::nuw;
  return flags;
}
template <typename PropertiesT>
void setIntegerOverflowFlags(PropertiesT &props, IntegerOverflowFlags flags) {
  props.nsw = bitEnumContains(flags, IntegerOverflowFlags::nsw);
  props.nuw = bitEnumContains(flags, IntegerOverflowFlags::nuw);
}
/// Both operands of one type, which is the result's.
void buildIntegerBinaryOp(OpBuilder &builder, OperationState &state, Value lhs, Value rhs);

} // namespace vextal::arith

#endif // VEXTAL_DIALECTS_ARITH_INTEGER_BINARY_SYNTAX_H

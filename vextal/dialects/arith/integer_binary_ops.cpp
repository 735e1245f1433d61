//===- integer_binary_ops.cpp - arith.addi, arith.subi, arith.muli --------===//
//
// The three ops share their syntax, builders and the shape of their folds;
// only the arithmetic and the identities differ. Constants fold with
// wrap-around at the operand width, whatever the overflow flags say.
//
//===----------------------------------------------------------------------===//

#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/dialects/arith/arith_ops.h"

#include <functional>

namespace vextal::arith {

namespace {

//===----------------------------------------------------------------------===//
// Syntax and builders
//===----------------------------------------------------------------------===//

/// `%a, %b [overflow<nsw, nuw>] {attrs} : type`.
template <typename OpT> ParseResult parseBinaryOp(OpAsmParser &parser, OperationState &result) {
  OpAsmParser::UnresolvedOperand lhs, rhs;
  if (parser.parseOperand(lhs) || parser.parseComma() || parser.parseOperand(rhs))
    return failure();
  // Created even when no flags follow; a flag that is not written stays null, meaning unset.
  typename OpT::Properties &props = result.getOrAddProperties<typename OpT::Properties>();
  if (succeeded(parser.parseOptionalKeyword("overflow"))) {
    if (parser.parseLess())
      return failure();
    // Runs once per list entry. Order does not matter and a repeated flag just sets the same unit
    // again, so `overflow<nuw, nsw>` is accepted and later printed with nsw first.
    auto parseFlag = [&]() -> ParseResult {
      // Taken before the keyword is tried, so the error points at the unexpected token.
      SMLoc loc = parser.getCurrentLocation();
      StringRef flag;
      if (failed(parser.parseOptionalKeyword(&flag, {"nsw", "nuw"})))
        return parser.emitError(loc, "expected overflow flag 'nsw' or 'nuw'");
      UnitAttr unit = parser.getBuilder().getUnitAttr();
      (flag == "nsw" ? props.nsw : props.nuw) = unit;
      return success();
    };
    if (parser.parseCommaSeparatedList(parseFlag) || parser.parseGreater())
      return failure();
  }
  Type type;
  if (parser.parseOptionalAttrDict(result.attributes) || parser.parseColonType(type))
    return failure();
  // One written type serves both operands and the result. The operands are resolved only now
  // because the type comes last in the text.
  if (parser.resolveOperand(lhs, type, result.operands) ||
      parser.resolveOperand(rhs, type, result.operands))
    return failure();
  result.addTypes(type);
  return success();
}

// Writes the form parseBinaryOp reads, so the order of operands, flags, attributes and type has to
// stay in step with it.
template <typename OpT> void printBinaryOp(OpT op, OpAsmPrinter &p) {
  p << ' ' << op->getOperand(0) << ", " << op->getOperand(1);
  bool nsw = static_cast<bool>(op.getNswAttr());
  bool nuw = static_cast<bool>(op.getNuwAttr());
  // Without flags the whole `overflow<...>` clause is left out, which parses back to two unset
  // flags.
  if (nsw || nuw) {
    p << " overflow<";
    if (nsw)
      p << "nsw";
    if (nsw && nuw)
      p << ", ";
    if (nuw)
      p << "nuw";
    p << '>';
  }
  p.printOptionalAttrDict(op->getAttrs());
  p << " : " << op.getResult().getType();
}

template <typename OpT>
void buildBinaryOp(OpBuilder &builder, OperationState &state, Value lhs, Value rhs,
                   IntegerOverflowFlags flags) {
  // Operand order matters for subtraction: lhs is the minuend.
  state.addOperands({lhs, rhs});
  typename OpT::Properties &props = state.getOrAddProperties<typename OpT::Properties>();
  if (bitEnumContains(flags, IntegerOverflowFlags::nsw))
    props.nsw = builder.getUnitAttr();
  if (bitEnumContains(flags, IntegerOverflowFlags::nuw))
    props.nuw = builder.getUnitAttr();
  // The result type is copied from lhs and rhs is not compared with it here, so callers must pass
  // two values of one type.
  state.addTypes(lhs.getType());
}

//===----------------------------------------------------------------------===//
// Folding
//===----------------------------------------------------------------------===//

/// Applies `fn` to two integer constants of one type, element by element for
/// dense elements (a splat pair stays a splat). Null when the operands are
/// not such constants.
template <typename Fn> Attribute foldBinaryConstants(Attribute lhs, Attribute rhs, Fn fn) {
  // A null attribute stands for an operand whose value is not known.
  if (!lhs || !rhs)
    return {};
  if (auto l = dyn_cast<IntegerAttr>(lhs)) {
    auto r = dyn_cast<IntegerAttr>(rhs);
    // APInt arithmetic requires equal widths, so these are compared as well as the types. This
    // also rejects an integer paired with dense elements.
    if (!r || l.getType() != r.getType() ||
        l.getValue().getBitWidth() != r.getValue().getBitWidth())
      return {};
    // APInt results wrap at their width: in i8, 127 + 1 gives -128.
    return IntegerAttr::get(l.getType(), fn(l.getValue(), r.getValue()));
  }
  auto l = dyn_cast<DenseElementsAttr>(lhs);
  auto r = dyn_cast<DenseElementsAttr>(rhs);
  if (!l || !r || l.getType() != r.getType() || !l.getElementType().isIntOrIndex())
    return {};
  // One application covers the whole tensor, and passing a single value keeps the result a splat.
  if (l.isSplat() && r.isSplat()) {
    APInt value = fn(l.getSplatValue<APInt>(), r.getSplatValue<APInt>());
    return DenseElementsAttr::get(l.getType(), ArrayRef<APInt>(&value, 1));
  }
  SmallVector<APInt> values;
  values.reserve(l.size());
  // When just one side is a splat, its single element at index 0 is reused for each position: a
  // splat of 5 plus [1, 2] gives [6, 7].
  for (uint64_t i = 0, e = static_cast<uint64_t>(l.getNumElements()); i < e; ++i)
    values.push_back(fn(l.getAPIntAt(l.isSplat() ? 0 : i), r.getAPIntAt(r.isSplat() ? 0 : i)));
  return DenseElementsAttr::get(l.getType(), ArrayRef<APInt>(values));
}

/// Whether `attr` is an integer constant whose every element equals `value`
/// (0 or 1, so the width does not matter).
bool isIntegerSplat(Attribute attr, uint64_t value) {
  if (auto intAttr = dyn_cast_or_null<IntegerAttr>(attr))
    return intAttr.getValue() == value;
  // The splat test must precede getSplatValue, and the element type test keeps float elements from
  // being read as integers.
  if (auto dense = dyn_cast_or_null<DenseElementsAttr>(attr))
    return dense.isSplat() && dense.getElementType().isIntOrIndex() &&
           dense.getSplatValue<APInt>() == value;
  return false;
}

/// The zero of an integer or index type, or of a static tensor of one.
Attribute getZero(Type type) {
  if (type.isIntOrIndex())
    return IntegerAttr::get(type, int64_t(0));
  auto tensor = dyn_cast<RankedTensorType>(type);
  // A tensor with dynamic dimensions has no known element count, so no constant can be built and
  // null is returned.
  if (!tensor || !tensor.hasStaticShape() || !tensor.getElementType().isIntOrIndex())
    return {};
  return DenseElementsAttr::get(tensor, IntegerAttr::get(tensor.getElementType(), int64_t(0)));
}

} // namespace

//===----------------------------------------------------------------------===//
// AddIOp
//===----------------------------------------------------------------------===//

void AddIOp::build(OpBuilder &builder, OperationState &state, Value lhs, Value rhs,
                   IntegerOverflowFlags flags) {
  buildBinaryOp<AddIOp>(builder, state, lhs, rhs, flags);
}
ParseResult AddIOp::parse(OpAsmParser &parser, OperationState &result) {
  return parseBinaryOp<AddIOp>(parser, result);
}
void AddIOp::print(OpAsmPrinter &p) { printBinaryOp(*this, p); }

OpFoldResult AddIOp::fold(FoldAdaptor adaptor) {
  // The identities come before constant folding because they need just one known operand: x + 0
  // gives x even when x is unknown. They return an existing value and create no new constant.
  if (isIntegerSplat(adaptor.getRhs(), 0))
    return getLhs();
  if (isIntegerSplat(adaptor.getLhs(), 0))
    return getRhs();
  return foldBinaryConstants(adaptor.getLhs(), adaptor.getRhs(), std::plus<>());
}

//===----------------------------------------------------------------------===//
// SubIOp
//===----------------------------------------------------------------------===//

void SubIOp::build(OpBuilder &builder, OperationState &state, Value lhs, Value rhs,
                   IntegerOverflowFlags flags) {
  buildBinaryOp<SubIOp>(builder, state, lhs, rhs, flags);
}
ParseResult SubIOp::parse(OpAsmParser &parser, OperationState &result) {
  return parseBinaryOp<SubIOp>(parser, result);
}
void SubIOp::print(OpAsmPrinter &p) { printBinaryOp(*this, p); }

OpFoldResult SubIOp::fold(FoldAdaptor adaptor) {
  // Holds for an unknown x as well, since both operands are the same value. When getZero returns
  // null, as for a dynamically shaped tensor, the folds below are still tried.
  if (getLhs() == getRhs())
    if (Attribute zero = getZero(getResult().getType()))
      return zero;
  // Zero is an identity on the right alone, because 0 - x is not x; a zero lhs goes on to the
  // constant fold.
  if (isIntegerSplat(adaptor.getRhs(), 0))
    return getLhs();
  // Wraps like the others: in i8, -128 - 1 gives 127.
  return foldBinaryConstants(adaptor.getLhs(), adaptor.getRhs(), std::minus<>());
}

//===----------------------------------------------------------------------===//
// MulIOp
//===----------------------------------------------------------------------===//

void MulIOp::build(OpBuilder &builder, OperationState &state, Value lhs, Value rhs,
                   IntegerOverflowFlags flags) {
  buildBinaryOp<MulIOp>(builder, state, lhs, rhs, flags);
}
ParseResult MulIOp::parse(OpAsmParser &parser, OperationState &result) {
  return parseBinaryOp<MulIOp>(parser, result);
}
void MulIOp::print(OpAsmPrinter &p) { printBinaryOp(*this, p); }

OpFoldResult MulIOp::fold(FoldAdaptor adaptor) {
  // Zero absorbs the other operand, known or not. The operand's own attribute is returned, as it
  // already is a zero of the right type.
  if (isIntegerSplat(adaptor.getRhs(), 0))
    return adaptor.getRhs();
  if (isIntegerSplat(adaptor.getLhs(), 0))
    return adaptor.getLhs();
  // One is the identity on either side, so the other operand is returned as a value.
  if (isIntegerSplat(adaptor.getRhs(), 1))
    return getLhs();
  if (isIntegerSplat(adaptor.getLhs(), 1))
    return getRhs();
  // Reached when no identity applies; both operands must then be constants. In i8, 100 * 3 = 300
  // wraps to 44.
  return foldBinaryConstants(adaptor.getLhs(), adaptor.getRhs(), std::multiplies<>());
}

} // namespace vextal::arith

//===- integer_binary_ops.cpp - arith.addi, arith.subi, arith.muli --------===//
//
// The three ops share their syntax and builder (integer_binary_syntax.h)
// and the shape of their folds; only the arithmetic and the identities
// differ. Constants fold with wrap-around at the operand width, whatever the
// overflow flags say.
//
//===----------------------------------------------------------------------===//

#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/dialects/arith/arith_ops.h"

#include <functional>

namespace vextal::arith {

//===----------------------------------------------------------------------===//
// Syntax and builder
//===----------------------------------------------------------------------===//

ParseResult parseIntegerBinaryOp(OpAsmParser &parser, OperationState &result,
                                 IntegerOverflowFlags &flags) {
  OpAsmParser::UnresolvedOperand lhs, rhs;
  // A ParseResult tests true on failure, so each || chain stops at the first part that does not
  // parse.
  if (parser.parseOperand(lhs) || parser.parseComma() || parser.parseOperand(rhs))
    return failure();
  if (succeeded(parser.parseOptionalKeyword("overflow"))) {
    if (parser.parseLess())
      return failure();
    auto parseFlag = [&]() -> ParseResult {
      SMLoc loc = parser.getCurrentLocation();
      StringRef flag;
      if (failed(parser.parseOptionalKeyword(&flag, {"nsw", "nuw"})))
        return parser.emitError(loc, "expected overflow flag 'nsw' or 'nuw'");
      // Flags accumulate by OR, so their order does not matter and a repeated flag changes
      // nothing.
      flags = flags | (flag == "nsw" ? IntegerOverflowFlags::nsw : IntegerOverflowFlags::nuw);
      return success();
    };
    if (parser.parseCommaSeparatedList(parseFlag) || parser.parseGreater())
      return failure();
  }
  Type type;
  if (parser.parseOptionalAttrDict(result.attributes) || parser.parseColonType(type))
    return failure();
  // The type comes last in the text, so the operands stay unresolved until now. The single type
  // serves both operands and the result.
  if (parser.resolveOperand(lhs, type, result.operands) ||
      parser.resolveOperand(rhs, type, result.operands))
    return failure();
  result.addTypes(type);
  return success();
}

void printIntegerBinaryOp(Operation *op, IntegerOverflowFlags flags, OpAsmPrinter &p) {
  p << ' ' << op->getOperand(0) << ", " << op->getOperand(1);
  bool nsw = bitEnumContains(flags, IntegerOverflowFlags::nsw);
  bool nuw = bitEnumContains(flags, IntegerOverflowFlags::nuw);
  // Without flags the whole clause is left out, which the parser accepts because the keyword is
  // optional. With both, nsw is printed first whatever order was read.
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
  // One type stands for all three, since the parser gives the operands and the result the same
  // one.
  p << " : " << op->getResult(0).getType();
}

void buildIntegerBinaryOp(OpBuilder & /*builder*/, OperationState &state, Value lhs, Value rhs) {
  state.addOperands({lhs, rhs});
  // Only lhs supplies the result type; the type of rhs is not compared here.
  state.addTypes(lhs.getType());
}

namespace {

//===----------------------------------------------------------------------===//
// Folding
//===----------------------------------------------------------------------===//

/// Applies `fn` to two integer constants of one type, element by element for
/// dense elements (a splat pair stays a splat). Null when the operands are
/// not such constants.
template <typename Fn> Attribute foldBinaryConstants(Attribute lhs, Attribute rhs, Fn fn) {
  // An operand without a known constant value arrives as a null attribute.
  if (!lhs || !rhs)
    return {};
  if (auto l = dyn_cast<IntegerAttr>(lhs)) {
    auto r = dyn_cast<IntegerAttr>(rhs);
    // APInt arithmetic requires equal widths, so a mismatch gives up before fn runs.
    if (!r || l.getType() != r.getType() ||
        l.getValue().getBitWidth() != r.getValue().getBitWidth())
      return {};
    // APInt wraps at its width: for i8, 200 + 100 = 300 is stored as 44.
    return IntegerAttr::get(l.getType(), fn(l.getValue(), r.getValue()));
  }
  auto l = dyn_cast<DenseElementsAttr>(lhs);
  auto r = dyn_cast<DenseElementsAttr>(rhs);
  if (!l || !r || l.getType() != r.getType() || !l.getElementType().isIntOrIndex())
    return {};
  // Two splats need a single evaluation, however many elements the tensor has; the one-element
  // array passed below makes the result a splat again.
  if (l.isSplat() && r.isSplat()) {
    APInt value = fn(l.getSplatValue<APInt>(), r.getSplatValue<APInt>());
    return DenseElementsAttr::get(l.getType(), ArrayRef<APInt>(&value, 1));
  }
  SmallVector<APInt> values;
  values.reserve(l.size());
  // With at most one splat left, that side is read at index 0 for every element: splat 2 plus [1,
  // 2, 3] gives [3, 4, 5].
  for (uint64_t i = 0, e = static_cast<uint64_t>(l.getNumElements()); i < e; ++i)
    values.push_back(fn(l.getAPIntAt(l.isSplat() ? 0 : i), r.getAPIntAt(r.isSplat() ? 0 : i)));
  return DenseElementsAttr::get(l.getType(), ArrayRef<APInt>(values));
}

/// Whether `attr` is an integer constant whose every element equals `value`
/// (0 or 1, so the width does not matter).
bool isIntegerSplat(Attribute attr, uint64_t value) {
  if (auto intAttr = dyn_cast_or_null<IntegerAttr>(attr))
    return intAttr.getValue() == value;
  // Dense constants match only in splat form, so one element decides for the whole tensor.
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
  // A dense constant needs a known element count, so a dynamic shape gives null and the caller
  // must go on without a zero.
  if (!tensor || !tensor.hasStaticShape() || !tensor.getElementType().isIntOrIndex())
    return {};
  return DenseElementsAttr::get(tensor, IntegerAttr::get(tensor.getElementType(), int64_t(0)));
}

} // namespace

//===----------------------------------------------------------------------===//
// AddIOp
//===----------------------------------------------------------------------===//

OpFoldResult AddIOp::fold(FoldAdaptor adaptor) {
  // The adaptor holds the operands' constant attributes, while getLhs() and getRhs() are the SSA
  // values. The identities therefore come first: they need one constant only, and x + 0 returns x
  // even when x is unknown.
  if (isIntegerSplat(adaptor.getRhs(), 0))
    return getLhs();
  if (isIntegerSplat(adaptor.getLhs(), 0))
    return getRhs();
  return foldBinaryConstants(adaptor.getLhs(), adaptor.getRhs(), std::plus<>());
}

//===----------------------------------------------------------------------===//
// SubIOp
//===----------------------------------------------------------------------===//

OpFoldResult SubIOp::fold(FoldAdaptor adaptor) {
  // Comparing values rather than constants folds x - x for an unknown x. If no zero can be built
  // for the type, the other folds are still tried.
  if (getLhs() == getRhs())
    if (Attribute zero = getZero(getResult().getType()))
      return zero;
  // Only the right side is tested, because 0 - x is not x.
  if (isIntegerSplat(adaptor.getRhs(), 0))
    return getLhs();
  // Wraps like addition: for i8, 3 - 5 gives the bits of 254, which read as signed are -2.
  return foldBinaryConstants(adaptor.getLhs(), adaptor.getRhs(), std::minus<>());
}

//===----------------------------------------------------------------------===//
// MulIOp
//===----------------------------------------------------------------------===//

OpFoldResult MulIOp::fold(FoldAdaptor adaptor) {
  // The zero operand's own attribute is returned; it already has the result's type, so no new
  // constant is built and the tensor's shape need not be examined.
  if (isIntegerSplat(adaptor.getRhs(), 0))
    return adaptor.getRhs();
  if (isIntegerSplat(adaptor.getLhs(), 0))
    return adaptor.getLhs();
  // Multiplying by one returns the other operand's value, which need not be constant.
  if (isIntegerSplat(adaptor.getRhs(), 1))
    return getLhs();
  if (isIntegerSplat(adaptor.getLhs(), 1))
    return getRhs();
  // The product keeps only the low bits: for i8, 16 * 16 = 256 folds to 0.
  return foldBinaryConstants(adaptor.getLhs(), adaptor.getRhs(), std::multiplies<>());
}

} // namespace vextal::arith

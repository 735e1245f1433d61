//===- infer_int_range_interface.cpp - Integer range lattice --------------===//

#include "vextal/interfaces/infer_int_range_interface.h"

#include "vextal/interfaces/shaped_dim_op_interface.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"

#include <limits>

namespace vextal {

// Works with integer bounds held as two views of the same bits, unsigned and signed, and derives
// one view from the other where the order of the bits allows it. The lattice functions add an
// uninitialized state: join passes over it, while meet gives it back. The two default inference
// functions are adapters between the optional and the plain form, and each calls the op method
// that the other one stands in for. An op must therefore supply at least one of the two itself, or
// the calls would go round without end.
static const APInt &umin2(const APInt &a, const APInt &b) { return a.ult(b) ? a : b; }
static const APInt &umax2(const APInt &a, const APInt &b) { return a.ugt(b) ? a : b; }
static const APInt &smin2(const APInt &a, const APInt &b) { return a.slt(b) ? a : b; }
static const APInt &smax2(const APInt &a, const APInt &b) { return a.sgt(b) ? a : b; }

unsigned ConstantIntRanges::getStorageBitwidth(Type type) {
  if (isa<IndexType>(type))
    return 64;
  if (auto integer = dyn_cast<IntegerType>(type))
    return integer.getWidth();
  // getMaxRange reads this 0 as "no integer range" and leaves such a value uninitialized.
  return 0;
}

ConstantIntRanges ConstantIntRanges::maxRange(unsigned bitwidth) {
  return ConstantIntRanges(APInt::getZero(bitwidth), APInt::getMaxValue(bitwidth),
                           APInt::getSignedMinValue(bitwidth), APInt::getSignedMaxValue(bitwidth));
}

ConstantIntRanges ConstantIntRanges::constant(const APInt &value) {
  return ConstantIntRanges(value, value, value, value);
}

ConstantIntRanges ConstantIntRanges::range(const APInt &min, const APInt &max, bool isSigned) {
  return isSigned ? fromSigned(min, max) : fromUnsigned(min, max);
}

ConstantIntRanges ConstantIntRanges::fromSigned(const APInt &smin, const APInt &smax) {
  unsigned width = smin.getBitWidth();
  // When the signed range does not cross zero, the same bits are ordered the
  // same way unsigned; otherwise the unsigned view is everything.
  if (smin.isNegative() == smax.isNegative())
    return ConstantIntRanges(smin, smax, smin, smax);
  // In 8 bits, signed [-1, 1] holds the patterns 255, 0 and 1 when read unsigned, so no single
  // interval smaller than [0, 255] covers it.
  return ConstantIntRanges(APInt::getZero(width), APInt::getMaxValue(width), smin, smax);
}

ConstantIntRanges ConstantIntRanges::fromUnsigned(const APInt &umin, const APInt &umax) {
  unsigned width = umin.getBitWidth();
  // Equal top bits keep the order in both views: 8-bit [200, 250] is signed [-56, -6]. A range
  // such as [100, 200] runs past 127, where the signed reading jumps to -128, so its signed view
  // becomes the full range.
  if (umin.isNegative() == umax.isNegative())
    return ConstantIntRanges(umin, umax, umin, umax);
  return ConstantIntRanges(umin, umax, APInt::getSignedMinValue(width),
                           APInt::getSignedMaxValue(width));
}

ConstantIntRanges ConstantIntRanges::rangeUnion(const ConstantIntRanges &other) const {
  // Each bound is chosen on its own, so a gap between the inputs is filled: [0, 1] and [8, 9] give
  // [0, 9].
  return ConstantIntRanges(umin2(uminVal, other.uminVal), umax2(umaxVal, other.umaxVal),
                           smin2(sminVal, other.sminVal), smax2(smaxVal, other.smaxVal));
}

ConstantIntRanges ConstantIntRanges::intersection(const ConstantIntRanges &other) const {
  // The two views are narrowed separately; a tighter unsigned bound is not carried over to the
  // signed pair.
  return ConstantIntRanges(umax2(uminVal, other.uminVal), umin2(umaxVal, other.umaxVal),
                           smax2(sminVal, other.sminVal), smin2(smaxVal, other.smaxVal));
}

std::optional<APInt> ConstantIntRanges::getConstantValue() const {
  // One view is enough. After an intersection, one pair may have closed on a single value while
  // the other is still wide.
  if (uminVal == umaxVal)
    return uminVal;
  if (sminVal == smaxVal)
    return sminVal;
  return std::nullopt;
}

bool ConstantIntRanges::operator==(const ConstantIntRanges &other) const {
  // The widths are compared first, so ranges of different widths are unequal before any bounds are
  // looked at.
  return uminVal.getBitWidth() == other.uminVal.getBitWidth() && uminVal == other.uminVal &&
         umaxVal == other.umaxVal && sminVal == other.sminVal && smaxVal == other.smaxVal;
}

void ConstantIntRanges::print(raw_ostream &os) const {
  os << "unsigned : [" << uminVal.toStringUnsigned() << ", " << umaxVal.toStringUnsigned()
     << "] signed : [" << sminVal.toStringSigned() << ", " << smaxVal.toStringSigned() << "]";
}

IntegerValueRange IntegerValueRange::getMaxRange(Value value) {
  // A null value takes the same path as a non-integer one and ends up uninitialized.
  unsigned width = value ? ConstantIntRanges::getStorageBitwidth(value.getType()) : 0;
  if (width == 0)
    return IntegerValueRange();
  return ConstantIntRanges::maxRange(width);
}

IntegerValueRange IntegerValueRange::join(const IntegerValueRange &lhs,
                                          const IntegerValueRange &rhs) {
  // An uninitialized side adds nothing, so the first known range comes through unchanged; two
  // uninitialized sides stay uninitialized.
  if (lhs.isUninitialized())
    return rhs;
  if (rhs.isUninitialized())
    return lhs;
  return lhs.getValue().rangeUnion(rhs.getValue());
}

IntegerValueRange IntegerValueRange::meet(const IntegerValueRange &lhs,
                                          const IntegerValueRange &rhs) {
  if (lhs.isUninitialized() || rhs.isUninitialized())
    return IntegerValueRange();
  return lhs.getValue().intersection(rhs.getValue());
}

void IntegerValueRange::print(raw_ostream &os) const {
  if (isUninitialized())
    os << "<uninitialized>";
  else
    value->print(os);
}

void intrange::detail::defaultInferResultRanges(InferIntRangeInterface op,
                                                ArrayRef<ConstantIntRanges> argRanges,
                                                SetIntRangeFn setResultRanges) {
  SmallVector<IntegerValueRange, 4> wrapped(argRanges.begin(), argRanges.end());
  op.inferResultRangesFromOptional(wrapped, [&](Value value, const IntegerValueRange &range) {
    // The caller's callback can only take known ranges, so it is not called for a result that is
    // still uninitialized.
    if (!range.isUninitialized())
      setResultRanges(value, range.getValue());
  });
}

void intrange::detail::defaultInferResultRangesFromOptional(InferIntRangeInterface op,
                                                            ArrayRef<IntegerValueRange> argRanges,
                                                            SetIntLatticeFn setResultRanges) {
  bool allKnown = true;
  for (const IntegerValueRange &range : argRanges)
    allKnown &= !range.isUninitialized();
  // One unknown operand is enough to skip the op's own inference, since its argument list has no
  // way to express "unknown". An op without operands counts as fully known and is asked with an
  // empty list.
  if (!allKnown) {
    for (Value result : op->getResults())
      setResultRanges(result, IntegerValueRange::getMaxRange(result));
    return;
  }
  SmallVector<ConstantIntRanges, 4> unwrapped;
  for (const IntegerValueRange &range : argRanges)
    unwrapped.push_back(range.getValue());
  op.inferResultRanges(unwrapped, [&](Value value, const ConstantIntRanges &range) {
    setResultRanges(value, range);
  });
}

ConstantIntRanges intrange::inferShapedDimOpInterface(ShapedDimOpInterface op,
                                                      const IntegerValueRange &maybeDim) {
  const unsigned width = 64;
  // Extents are never negative, which makes this the fallback for whatever cannot be read from the
  // type.
  ConstantIntRanges nonNegative =
      ConstantIntRanges::fromSigned(APInt::getZero(width), APInt::getSignedMaxValue(width));
  auto shapedType = dyn_cast_or_null<ShapedType>(op.getShapedValue().getType());
  if (!shapedType || !shapedType.hasRank() || maybeDim.isUninitialized())
    return nonNegative;
  int64_t rank = shapedType.getRank();
  const ConstantIntRanges &dims = maybeDim.getValue();
  // Only dimensions in [0, rank) name an extent; others give no value.
  APInt low = dims.smin().sextOrTrunc(width), high = dims.smax().sextOrTrunc(width);
  int64_t first = low.isNegative() ? 0 : (low.sgt(rank) ? rank : low.getSExtValue());
  // Clamping keeps the loop within the shape. With rank 3, a dimension in [-1, 1] visits 0 and 1,
  // and one in [2, 7] visits only 2. A range wholly outside, such as [5, 7], gives first 3 and
  // last 2, so nothing is visited.
  int64_t last = high.slt(rank) ? high.getSExtValue() : rank - 1;
  std::optional<ConstantIntRanges> result;
  for (int64_t d = first; d <= last; ++d) {
    int64_t extent = shapedType.getDimSize(static_cast<unsigned>(d));
    ConstantIntRanges range = ShapedType::isDynamic(extent)
                                  ? nonNegative
                                  : ConstantIntRanges::constant(APInt(width, extent, true));
    // For a 4x7x16 shape and a dimension in [0, 1], this joins 4 and 7 into [4, 7].
    result = result ? result->rangeUnion(range) : range;
  }
  // No result means that no valid dimension was in range, as is always so for rank 0.
  return result ? *result : nonNegative;
}

} // namespace vextal

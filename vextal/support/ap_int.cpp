/*
 * Implements integers of a fixed bit width in two's complement, held in one inline word or in a
 * heap array of 64-bit words, least significant first. Signedness belongs to the operation, not to
 * the value, so signed and unsigned variants work on the same bits. Bits above the width in the
 * top word are kept zero: comparing, counting, hashing and shifting right read whole words and
 * depend on it, so steps that can dirty those bits are followed by clearUnusedBits. Arithmetic
 * wraps at the width, and the _ov methods also report when the exact result did not fit. Signed
 * division and the checked products are built on the unsigned division, multiplication and width
 * changes defined here.
 */
#include "vextal/support/ap_int.h"

#include "vextal/support/raw_ostream.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>
#include <string_view>
#include <vector>

using namespace rimbor;

namespace {
constexpr unsigned kWordBits = APInt::BitsPerWord;

/// Low and high words of the full 128-bit product.
void mulWide(uint64_t a, uint64_t b, uint64_t &lo, uint64_t &hi) {
  // Schoolbook multiplication on 32-bit halves. `mid` adds three values below 2^32, so it cannot
  // overflow, and its upper half is the carry into `hi`. With both inputs all ones, `mid` is
  // 0x100000000, `lo` is 1 and `hi` is 2^64 - 2.
  uint64_t aLo = a & 0xFFFFFFFFu, aHi = a >> 32;
  uint64_t bLo = b & 0xFFFFFFFFu, bHi = b >> 32;
  uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
  uint64_t mid = (ll >> 32) + (lh & 0xFFFFFFFFu) + (hl & 0xFFFFFFFFu);
  lo = (ll & 0xFFFFFFFFu) | (mid << 32);
  hi = hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
}

} // namespace

//===----------------------------------------------------------------------===//
// Construction and storage
//===----------------------------------------------------------------------===//

APInt::APInt(unsigned numBits, UninitTag) : bitWidth(numBits) {
  assert(numBits > 0 && "APInt width must be at least 1");
  // The heap words are left unwritten, so a constructor that delegates here must fill the whole
  // array before the value is read.
  if (isSingleWord())
    u.val = 0;
  else
    u.pVal = new uint64_t[getNumWords()];
}

APInt::APInt(unsigned numBits, uint64_t val, bool isSigned) : APInt(numBits, UninitTag{}) {
  if (isSingleWord()) {
    // `isSigned` makes no difference in one word: the bits above the width are cut off below, so
    // -1 at width 8 becomes 0xFF either way. A value too large for the width is truncated
    // silently.
    u.val = val;
  } else {
    // At width 128 a signed -1 gets a high word of ones, while the same bits taken as unsigned get
    // a high word of zero.
    uint64_t fill = isSigned && static_cast<int64_t>(val) < 0 ? ~uint64_t(0) : 0;
    u.pVal[0] = val;
    std::fill(u.pVal + 1, u.pVal + getNumWords(), fill);
  }
  clearUnusedBits();
}

APInt::APInt(unsigned numBits, ArrayRef<uint64_t> words) : APInt(numBits, UninitTag{}) {
  uint64_t *dst = getWords();
  unsigned n = getNumWords();
  // Surplus words are ignored and absent ones become zero. trunc and zext rely on this and on the
  // masking at the end.
  size_t copied = std::min<size_t>(n, words.size());
  for (size_t i = 0; i < copied; ++i)
    dst[i] = words[i];
  std::fill(dst + copied, dst + n, uint64_t(0));
  clearUnusedBits();
}

APInt::APInt(const APInt &other) : APInt(other.bitWidth, UninitTag{}) {
  if (isSingleWord())
    u.val = other.u.val;
  else
    std::memcpy(u.pVal, other.u.pVal, getNumWords() * sizeof(uint64_t));
}

APInt &APInt::operator=(const APInt &other) {
  if (this == &other)
    return *this;
  if (isSingleWord() && other.isSingleWord()) {
    u.val = other.u.val;
    bitWidth = other.bitWidth;
    return *this;
  }
  // An array with the right word count is reused, so assigning a 100-bit value to a 128-bit one
  // allocates nothing. Otherwise the old array is released while bitWidth still describes it, and
  // bitWidth changes before the new storage is sized from it.
  if (getNumWords() != other.getNumWords()) {
    if (!isSingleWord())
      delete[] u.pVal;
    bitWidth = other.bitWidth;
    if (!isSingleWord())
      u.pVal = new uint64_t[getNumWords()];
  }
  bitWidth = other.bitWidth;
  if (isSingleWord())
    u.val = other.u.val;
  else
    std::memcpy(u.pVal, other.u.pVal, getNumWords() * sizeof(uint64_t));
  return *this;
}

APInt &APInt::operator=(APInt &&other) noexcept {
  if (this == &other)
    return *this;
  if (!isSingleWord())
    delete[] u.pVal;
  u = other.u;
  bitWidth = other.bitWidth;
  // Both objects hold the same pointer at this point. Setting a width that the constructors here
  // reject marks `other` as no longer owning the array.
  other.bitWidth = 0;
  return *this;
}

APInt &APInt::clearUnusedBits() {
  // At width 70 the top word uses 6 bits and is masked with ~0 >> 58 = 0x3F. A multiple of 64 has
  // no spare bits and is skipped, as the mask would need an undefined shift by 64.
  unsigned used = bitWidth % kWordBits;
  if (used != 0)
    getWords()[getNumWords() - 1] &= ~uint64_t(0) >> (kWordBits - used);
  return *this;
}

APInt APInt::getSignedMaxValue(unsigned numBits) {
  APInt r = getAllOnes(numBits);
  // Leaves ones in all but the sign bit: 127 at width 8, and 0 at width 1.
  r.clearBit(numBits - 1);
  return r;
}

APInt APInt::getSignedMinValue(unsigned numBits) { return getOneBitSet(numBits, numBits - 1); }

APInt APInt::getOneBitSet(unsigned numBits, unsigned bit) {
  APInt r(numBits, 0);
  r.setBit(bit);
  return r;
}

APInt APInt::getLowBitsSet(unsigned numBits, unsigned loBits) {
  assert(loBits <= numBits && "too many bits");
  if (loBits == 0)
    return getZero(numBits);
  // For width 8 and loBits 3 this is 0xFF >> 5 = 0x07.
  return getAllOnes(numBits).lshr(numBits - loBits);
}

APInt APInt::getHighBitsSet(unsigned numBits, unsigned hiBits) {
  assert(hiBits <= numBits && "too many bits");
  if (hiBits == 0)
    return getZero(numBits);
  // shl discards ones pushed past the width, so width 8 and hiBits 3 give 0xE0.
  return getAllOnes(numBits).shl(numBits - hiBits);
}

//===----------------------------------------------------------------------===//
// Predicates and bit access
//===----------------------------------------------------------------------===//

bool APInt::isZero() const {
  const uint64_t *w = getRawData();
  return std::all_of(w, w + getNumWords(), [](uint64_t x) { return x == 0; });
}

bool APInt::isOne() const {
  const uint64_t *w = getRawData();
  return w[0] == 1 && std::all_of(w + 1, w + getNumWords(), [](uint64_t x) { return x == 0; });
}

// Counting whole words is correct because the bits above the width are zero.
bool APInt::isAllOnes() const { return popcount() == bitWidth; }

bool APInt::isSignedMaxValue() const {
  return !isNegative() && countTrailingOnes() == bitWidth - 1;
}

bool APInt::isSignedMinValue() const {
  // The pattern is a one followed by zeros, -128 at width 8. At width 1 the set bit is itself the
  // minimum, -1.
  return isNegative() && countTrailingZeros() == bitWidth - 1;
}

void APInt::setBit(unsigned bit) {
  assert(bit < bitWidth && "bit index out of range");
  getWords()[bit / kWordBits] |= uint64_t(1) << (bit % kWordBits);
}

void APInt::clearBit(unsigned bit) {
  assert(bit < bitWidth && "bit index out of range");
  getWords()[bit / kWordBits] &= ~(uint64_t(1) << (bit % kWordBits));
}

void APInt::flipBit(unsigned bit) {
  assert(bit < bitWidth && "bit index out of range");
  getWords()[bit / kWordBits] ^= uint64_t(1) << (bit % kWordBits);
}

void APInt::setAllBits() {
  uint64_t *w = getWords();
  std::fill(w, w + getNumWords(), ~uint64_t(0));
  clearUnusedBits();
}

void APInt::clearAllBits() {
  uint64_t *w = getWords();
  std::fill(w, w + getNumWords(), uint64_t(0));
}

void APInt::flipAllBits() {
  uint64_t *w = getWords();
  for (unsigned i = 0, e = getNumWords(); i != e; ++i)
    w[i] = ~w[i];
  // Complementing turned the zeros above the width into ones, so they have to be cleared again.
  clearUnusedBits();
}

//===----------------------------------------------------------------------===//
// Arithmetic
//===----------------------------------------------------------------------===//

APInt &APInt::operator+=(const APInt &rhs) {
  assert(bitWidth == rhs.bitWidth && "width mismatch");
  uint64_t *w = getWords();
  const uint64_t *r = rhs.getRawData();
  uint64_t carry = 0;
  for (unsigned i = 0, e = getNumWords(); i != e; ++i) {
    // An unsigned sum smaller than an operand has wrapped. c1 and c2 are not set together: when
    // the first addition wraps, `sum` is at most 2^64 - 2 and can still take a carry of 1. w[i] is
    // stored after both additions because `rhs` may be this same object.
    uint64_t sum = w[i] + r[i];
    uint64_t c1 = sum < w[i];
    uint64_t sum2 = sum + carry;
    uint64_t c2 = sum2 < sum;
    w[i] = sum2;
    carry = c1 | c2;
  }
  // The carry out of the top is dropped, so 200 + 100 at width 8 gives 44.
  return clearUnusedBits();
}

APInt &APInt::operator-=(const APInt &rhs) {
  assert(bitWidth == rhs.bitWidth && "width mismatch");
  uint64_t *w = getWords();
  const uint64_t *r = rhs.getRawData();
  uint64_t borrow = 0;
  for (unsigned i = 0, e = getNumWords(); i != e; ++i) {
    // Mirrors the addition. If w[i] < r[i], `diff` wraps to at least 1, so subtracting the borrow
    // cannot wrap a second time. For 0 - 1 at width 128 the low word becomes all ones and its
    // borrow does the same to the high word.
    uint64_t diff = w[i] - r[i];
    uint64_t b1 = w[i] < r[i];
    uint64_t diff2 = diff - borrow;
    uint64_t b2 = diff < borrow;
    w[i] = diff2;
    borrow = b1 | b2;
  }
  return clearUnusedBits();
}

APInt &APInt::operator*=(const APInt &rhs) {
  assert(bitWidth == rhs.bitWidth && "width mismatch");
  if (isSingleWord()) {
    u.val *= rhs.u.val;
    return clearUnusedBits();
  }
  unsigned n = getNumWords();
  const uint64_t *a = getRawData();
  const uint64_t *b = rhs.getRawData();
  // Only the significant words of rhs contribute, which keeps multiplying
  // by a small factor linear in the width.
  unsigned bWords = n;
  while (bWords > 0 && b[bWords - 1] == 0)
    --bWords;
  // The product is built in separate storage because both operands are still being read, and `rhs`
  // may be this object.
  std::vector<uint64_t> out(n, 0);
  for (unsigned i = 0; i != n; ++i) {
    if (a[i] == 0)
      continue;
    uint64_t carry = 0;
    // Columns from n upwards are not computed, which is where the product wraps.
    for (unsigned j = 0; i + j < n; ++j) {
      // Beyond the significant words b[j] is zero, so the loop goes on just long enough to place
      // the remaining carry.
      if (j >= bWords && carry == 0)
        break;
      uint64_t lo, hi;
      mulWide(a[i], b[j], lo, hi);
      uint64_t s = out[i + j] + lo;
      // `hi` cannot overflow here: a product plus two more words is at most (2^64 - 1)^2 + 2(2^64
      // - 1) = 2^128 - 1.
      hi += s < lo;
      uint64_t s2 = s + carry;
      hi += s2 < s;
      out[i + j] = s2;
      carry = hi;
    }
  }
  std::copy(out.begin(), out.end(), u.pVal);
  return clearUnusedBits();
}

void APInt::udivrem(const APInt &lhs, const APInt &rhs, APInt &quotient, APInt &remainder) {
  assert(lhs.bitWidth == rhs.bitWidth && "width mismatch");
  assert(!rhs.isZero() && "division by zero");
  unsigned width = lhs.bitWidth;
  // The test is on the values, not the width, so a 256-bit 100 / 7 also takes this short path.
  if (lhs.isIntN(64) && rhs.isIntN(64)) {
    uint64_t a = lhs.getRawData()[0], b = rhs.getRawData()[0];
    quotient = APInt(width, a / b);
    remainder = APInt(width, a % b);
    return;
  }
  // Restoring long division, one bit at a time from the dividend's top set
  // bit. Wide divisions are rare enough that simplicity wins here.
  // The partial remainder gets one spare bit so the shift cannot drop its top.
  APInt divisor = rhs.zext(width + 1);
  APInt q(width, 0), r(width + 1, 0);
  // `r` is below `divisor` at the start of a step, hence below twice `divisor` after the shift,
  // and one subtraction is enough. In small numbers, 7 / 2 brings the remainder through 1, then 3
  // - 2 = 1, then 3 - 2 = 1, with quotient bits 0, 1, 1: quotient 3, remainder 1.
  for (unsigned i = lhs.getActiveBits(); i-- > 0;) {
    r = r.shl(1);
    if (lhs[i])
      r.setBit(0);
    if (r.uge(divisor)) {
      r -= divisor;
      q.setBit(i);
    }
  }
  quotient = std::move(q);
  // `r` is below `divisor`, which fits in `width` bits, so the spare bit is zero and can go.
  remainder = r.trunc(width);
}

void APInt::sdivrem(const APInt &lhs, const APInt &rhs, APInt &quotient, APInt &remainder) {
  // Divide magnitudes as unsigned: the magnitude of the signed minimum is
  // representable as unsigned, which also makes min / -1 wrap to min.
  APInt a = lhs.isNegative() ? -lhs : lhs;
  APInt b = rhs.isNegative() ? -rhs : rhs;
  udivrem(a, b, quotient, remainder);
  // The quotient rounds toward zero and the remainder takes the dividend's sign. For -7 / 2 the
  // magnitudes 3 and 1 become -3 and -1, and -3 * 2 - 1 is -7 again.
  if (lhs.isNegative() != rhs.isNegative())
    quotient.negate();
  if (lhs.isNegative())
    remainder.negate();
}

APInt APInt::udiv(const APInt &rhs) const {
  APInt q, r;
  udivrem(*this, rhs, q, r);
  return q;
}

APInt APInt::urem(const APInt &rhs) const {
  APInt q, r;
  udivrem(*this, rhs, q, r);
  return r;
}

APInt APInt::sdiv(const APInt &rhs) const {
  APInt q, r;
  sdivrem(*this, rhs, q, r);
  return q;
}

APInt APInt::srem(const APInt &rhs) const {
  APInt q, r;
  sdivrem(*this, rhs, q, r);
  return r;
}

APInt APInt::sadd_ov(const APInt &rhs, bool &overflow) const {
  APInt res = *this + rhs;
  // Operands of opposite sign cannot overflow. With equal signs, a result of the other sign has:
  // at width 8, 100 + 100 wraps to -56.
  overflow = isNegative() == rhs.isNegative() && res.isNegative() != isNegative();
  return res;
}

APInt APInt::uadd_ov(const APInt &rhs, bool &overflow) const {
  APInt res = *this + rhs;
  // A wrapped sum is smaller than either operand: at width 8, 200 + 100 gives 44, which is below
  // 100.
  overflow = res.ult(rhs);
  return res;
}

APInt APInt::ssub_ov(const APInt &rhs, bool &overflow) const {
  APInt res = *this - rhs;
  // Subtraction can overflow just when the signs differ, and the result then loses the sign of the
  // left side: at width 8, -100 - 100 wraps to 56.
  overflow = isNegative() != rhs.isNegative() && res.isNegative() != isNegative();
  return res;
}

APInt APInt::usub_ov(const APInt &rhs, bool &overflow) const {
  APInt res = *this - rhs;
  overflow = ult(rhs);
  return res;
}

APInt APInt::smul_ov(const APInt &rhs, bool &overflow) const {
  assert(bitWidth == rhs.bitWidth && "width mismatch");
  assert(bitWidth <= UINT_MAX / 2 && "width too large for an exact product");
  // Twice the width holds any signed product exactly, so the check is whether that product fits
  // back. At width 8, -128 * -1 is 128 in 16 bits, which does not fit; the truncated result is
  // -128.
  APInt wide = sext(2 * bitWidth) * rhs.sext(2 * bitWidth);
  overflow = !wide.isSignedIntN(bitWidth);
  return wide.trunc(bitWidth);
}

APInt APInt::umul_ov(const APInt &rhs, bool &overflow) const {
  assert(bitWidth == rhs.bitWidth && "width mismatch");
  assert(bitWidth <= UINT_MAX / 2 && "width too large for an exact product");
  // The same scheme with zero extension: at width 8, 16 * 16 is 256, so overflow is set and the
  // result is 0.
  APInt wide = zext(2 * bitWidth) * rhs.zext(2 * bitWidth);
  overflow = !wide.isIntN(bitWidth);
  return wide.trunc(bitWidth);
}

APInt APInt::sdiv_ov(const APInt &rhs, bool &overflow) const {
  // The one signed quotient that does not fit is the minimum divided by -1, whose magnitude is one
  // above the maximum. sdiv still returns the wrapped minimum.
  overflow = isSignedMinValue() && rhs.isAllOnes();
  return sdiv(rhs);
}

APInt APInt::sshl_ov(unsigned amount, bool &overflow) const {
  if (amount >= bitWidth) {
    overflow = !isZero();
    return getZero(bitWidth);
  }
  unsigned signBits = isNegative() ? countLeadingOnes() : countLeadingZeros();
  // One copy of the sign bit has to survive, so at most signBits - 1 places are free. At width 8,
  // 32 has two leading zeros: shifting by 1 gives 64, while shifting by 2 would reach the sign
  // bit.
  overflow = amount >= signBits;
  return shl(amount);
}

APInt APInt::ushl_ov(unsigned amount, bool &overflow) const {
  if (amount >= bitWidth) {
    overflow = !isZero();
    return getZero(bitWidth);
  }
  // Unsigned values may use the top bit, so a shift by exactly the number of leading zeros still
  // fits.
  overflow = amount > countLeadingZeros();
  return shl(amount);
}

//===----------------------------------------------------------------------===//
// Bitwise operations and shifts
//===----------------------------------------------------------------------===//

APInt &APInt::operator&=(const APInt &rhs) {
  assert(bitWidth == rhs.bitWidth && "width mismatch");
  uint64_t *w = getWords();
  const uint64_t *r = rhs.getRawData();
  // Zeros above the width stay zero under `and`, `or` and `xor`, so none of the three operators
  // masks afterwards.
  for (unsigned i = 0, e = getNumWords(); i != e; ++i)
    w[i] &= r[i];
  return *this;
}

APInt &APInt::operator|=(const APInt &rhs) {
  assert(bitWidth == rhs.bitWidth && "width mismatch");
  uint64_t *w = getWords();
  const uint64_t *r = rhs.getRawData();
  for (unsigned i = 0, e = getNumWords(); i != e; ++i)
    w[i] |= r[i];
  return *this;
}

APInt &APInt::operator^=(const APInt &rhs) {
  assert(bitWidth == rhs.bitWidth && "width mismatch");
  uint64_t *w = getWords();
  const uint64_t *r = rhs.getRawData();
  for (unsigned i = 0, e = getNumWords(); i != e; ++i)
    w[i] ^= r[i];
  return *this;
}

APInt APInt::shl(unsigned amount) const {
  // A shift by the full width or more yields zero. The early return also keeps the one-word shift
  // below 64, where C++ leaves it undefined.
  if (amount >= bitWidth)
    return getZero(bitWidth);
  APInt r(bitWidth, 0);
  if (isSingleWord()) {
    r.u.val = u.val << amount;
    return r.clearUnusedBits();
  }
  unsigned n = getNumWords(), wordShift = amount / kWordBits, bitShift = amount % kWordBits;
  const uint64_t *src = getRawData();
  uint64_t *dst = r.getWords();
  for (unsigned i = n; i-- > wordShift;) {
    uint64_t v = src[i - wordShift] << bitShift;
    // The low end of the word is filled from its lower neighbour. When bitShift is 0 there is
    // nothing to fetch, and the shift by kWordBits would be undefined. Shifting 128 bits by 70
    // gives wordShift 1 and bitShift 6, so the high word is src[0] << 6 and the low word stays
    // zero.
    if (bitShift != 0 && i - wordShift > 0)
      v |= src[i - wordShift - 1] >> (kWordBits - bitShift);
    dst[i] = v;
  }
  return r.clearUnusedBits();
}

APInt APInt::lshr(unsigned amount) const {
  if (amount >= bitWidth)
    return getZero(bitWidth);
  APInt r(bitWidth, 0);
  if (isSingleWord()) {
    r.u.val = u.val >> amount;
    // Shifting right brings in zeros at the top, so no masking is needed, here or in the loop
    // below.
    return r;
  }
  unsigned n = getNumWords(), wordShift = amount / kWordBits, bitShift = amount % kWordBits;
  const uint64_t *src = getRawData();
  uint64_t *dst = r.getWords();
  for (unsigned i = 0; i + wordShift < n; ++i) {
    uint64_t v = src[i + wordShift] >> bitShift;
    if (bitShift != 0 && i + wordShift + 1 < n)
      v |= src[i + wordShift + 1] << (kWordBits - bitShift);
    dst[i] = v;
  }
  return r;
}

APInt APInt::ashr(unsigned amount) const {
  // For an amount of the width or more, a non-negative value gives zero and a negative one gives
  // all ones, because the complement is taken of lshr's zero.
  if (!isNegative())
    return lshr(amount);
  // For a negative value, shifting in ones is the complement of shifting the
  // (non-negative) complement.
  return ~(~*this).lshr(amount);
}

//===----------------------------------------------------------------------===//
// Comparison
//===----------------------------------------------------------------------===//

bool APInt::eq(const APInt &rhs) const {
  assert(bitWidth == rhs.bitWidth && "width mismatch");
  return std::equal(getRawData(), getRawData() + getNumWords(), rhs.getRawData());
}

int APInt::compare(const APInt &rhs) const {
  assert(bitWidth == rhs.bitWidth && "width mismatch");
  const uint64_t *a = getRawData(), *b = rhs.getRawData();
  // The highest word that differs decides the order, so the scan starts at the top.
  for (unsigned i = getNumWords(); i-- > 0;)
    if (a[i] != b[i])
      return a[i] < b[i] ? -1 : 1;
  return 0;
}

int APInt::compareSigned(const APInt &rhs) const {
  assert(bitWidth == rhs.bitWidth && "width mismatch");
  if (isNegative() != rhs.isNegative())
    return isNegative() ? -1 : 1;
  // Equal signs: two's complement order matches unsigned order.
  return compare(rhs);
}

bool APInt::isSameValue(const APInt &a, const APInt &b) {
  // The narrower value is widened with zeros, so the comparison is unsigned: an 8-bit 0xFF matches
  // a 16-bit 0x00FF but not a 16-bit -1.
  unsigned width = std::max(a.bitWidth, b.bitWidth);
  return a.zext(width) == b.zext(width);
}

//===----------------------------------------------------------------------===//
// Width changes
//===----------------------------------------------------------------------===//

APInt APInt::trunc(unsigned width) const {
  assert(width > 0 && width <= bitWidth && "invalid truncation");
  // Passes just the words that the new width needs; the constructor masks the last one.
  return APInt(width, ArrayRef<uint64_t>(getRawData(), getNumWords(width)));
}

APInt APInt::zext(unsigned width) const {
  assert(width >= bitWidth && "invalid extension");
  return APInt(width, ArrayRef<uint64_t>(getRawData(), getNumWords()));
}

APInt APInt::sext(unsigned width) const {
  assert(width >= bitWidth && "invalid extension");
  // Sign extension is zero extension plus ones in the added bits: 0x80 from width 8 to 16 becomes
  // 0x0080 | 0xFF00 = 0xFF80.
  APInt r = zext(width);
  if (isNegative())
    r |= getHighBitsSet(width, width - bitWidth);
  return r;
}

APInt APInt::zextOrTrunc(unsigned width) const {
  return width >= bitWidth ? zext(width) : trunc(width);
}

APInt APInt::sextOrTrunc(unsigned width) const {
  return width >= bitWidth ? sext(width) : trunc(width);
}

APInt APInt::extractBits(unsigned numBits, unsigned bitPosition) const {
  assert(numBits > 0 && bitPosition <= bitWidth && numBits <= bitWidth - bitPosition &&
         "bit range out of bounds");
  // Taking 8 bits at position 4 from the 16-bit 0xABCD shifts it to 0x0ABC and truncates that to
  // 0xBC.
  return lshr(bitPosition).trunc(numBits);
}

void APInt::insertBits(const APInt &subBits, unsigned bitPosition) {
  unsigned n = subBits.bitWidth;
  assert(bitPosition <= bitWidth && n <= bitWidth - bitPosition && "bit range out of bounds");
  // The target range is cleared before the new bits are merged in, as `or` alone would leave old
  // ones standing. Putting a 4-bit 5 at position 8 of 0xABCD uses mask 0x0F00, clears to 0xA0CD
  // and ends as 0xA5CD.
  APInt mask = getLowBitsSet(bitWidth, n).shl(bitPosition);
  *this &= ~mask;
  *this |= subBits.zext(bitWidth).shl(bitPosition);
}

//===----------------------------------------------------------------------===//
// Counting
//===----------------------------------------------------------------------===//

unsigned APInt::countLeadingZeros() const {
  const uint64_t *w = getRawData();
  unsigned n = getNumWords();
  // countl_zero also counts the zeros above the width, so they are subtracted. For the value 1 at
  // width 70, `unused` is 58 and the result is 64 + 63 - 58 = 69. Zero has no set word and returns
  // the full width.
  unsigned unused = n * kWordBits - bitWidth;
  unsigned count = 0;
  for (unsigned i = n; i-- > 0;) {
    if (w[i] != 0)
      return count + static_cast<unsigned>(std::countl_zero(w[i])) - unused;
    count += kWordBits;
  }
  return bitWidth;
}

// The complement is masked to the width, so a value of all ones becomes zero and counts as
// bitWidth.
unsigned APInt::countLeadingOnes() const { return (~*this).countLeadingZeros(); }

unsigned APInt::countTrailingZeros() const {
  const uint64_t *w = getRawData();
  unsigned count = 0;
  for (unsigned i = 0, e = getNumWords(); i != e; ++i) {
    if (w[i] != 0)
      return std::min(bitWidth, count + static_cast<unsigned>(std::countr_zero(w[i])));
    count += kWordBits;
  }
  // Reached for zero, where every bit counts as trailing.
  return bitWidth;
}

unsigned APInt::countTrailingOnes() const { return (~*this).countTrailingZeros(); }

unsigned APInt::popcount() const {
  const uint64_t *w = getRawData();
  unsigned count = 0;
  for (unsigned i = 0, e = getNumWords(); i != e; ++i)
    count += static_cast<unsigned>(std::popcount(w[i]));
  return count;
}

unsigned APInt::getSignificantBits() const {
  // Counts the bits needed to hold the value as signed, which include one sign bit. At width 8, 5
  // has five leading zeros and needs 8 - 5 + 1 = 4 bits; 0 and -1 need 1.
  unsigned signBits = isNegative() ? countLeadingOnes() : countLeadingZeros();
  return bitWidth - signBits + 1;
}

int64_t APInt::getSExtValue() const {
  assert(isSignedIntN(64) && "value does not fit in 64 signed bits");
  uint64_t low = getRawData()[0];
  // Moves the sign bit up to bit 63 and back so that it is copied downwards: 0xFF at width 8 is
  // shifted by 56 both ways and becomes -1. Wider values fit in 64 signed bits by the assertion,
  // so their low word already carries the sign.
  if (bitWidth < kWordBits) {
    unsigned shift = kWordBits - bitWidth;
    // C++20 defines both the conversion and the arithmetic right shift.
    return static_cast<int64_t>(low << shift) >> shift;
  }
  return static_cast<int64_t>(low);
}

//===----------------------------------------------------------------------===//
// Text
//===----------------------------------------------------------------------===//

void APInt::print(raw_ostream &os, bool isSigned) const { os << toString(10, isSigned); }

raw_ostream &rimbor::operator<<(raw_ostream &os, const APInt &value) {
  value.print(os, /*isSigned=*/true);
  return os;
}

hash_code rimbor::hash_value(const APInt &value) {
  const uint64_t *w = value.getRawData();
  // The width is hashed along with the words, so 1 at width 8 and 1 at width 16 feed different
  // input to the hash.
  return hash_combine(value.bitWidth,
                      static_cast<size_t>(hash_combine_range(w, w + value.getNumWords())));
}

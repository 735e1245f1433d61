#ifndef VEXTAL_SUPPORT_AP_INT_H
#define VEXTAL_SUPPORT_AP_INT_H

#include "vextal/support/array_ref.h"
#include "vextal/support/hashing.h"
#include "vextal/support/small_vector.h"
#include "vextal/support/string_ref.h"

#include <cassert>
#include <cstdint>
#include <optional>
#include <string>

namespace rimbor {

class raw_ostream;

/// A fixed-width two's complement integer of any width >= 1. Values up to 64
/// bits live in one inline word; wider values own a heap array of words. The
/// bits above the width in the top word are kept zero at all times, so words
/// can be compared and hashed directly. Binary operations require operands of
/// equal width; signedness is a property of the operation, not of the value.
class [[nodiscard]] APInt {
public:
  using WordType = uint64_t;
  static constexpr unsigned BitsPerWord = 64;

  /// A 1-bit zero, so that containers of APInt can be default-constructed.
  APInt() : bitWidth(1) { u.val = 0; }
  /// `val` truncated to `numBits`; when `isSigned`, widths above 64 bits are
  /// filled with the sign of `val` instead of zeros.
  APInt(unsigned numBits, uint64_t val, bool isSigned = false);
  /// Little-endian words, truncated or zero-extended to `numBits`.
  APInt(unsigned numBits, ArrayRef<uint64_t> words);

  APInt(const APInt &other);
  APInt(APInt &&other) noexcept : bitWidth(other.bitWidth) {
    u = other.u;
    other.bitWidth = 0;
  }
  APInt &operator=(const APInt &other);
  APInt &operator=(APInt &&other) noexcept;
  ~APInt() {
    if (!isSingleWord())
      delete[] u.pVal;
  }

  static APInt getZero(unsigned numBits) { return APInt(numBits, 0); }
  static APInt getAllOnes(unsigned numBits) { return APInt(numBits, ~uint64_t(0), true); }
  static APInt getMaxValue(unsigned numBits) { return getAllOnes(numBits); }
  static APInt getMinValue(unsigned numBits) { return getZero(numBits); }
  static APInt getSignedMaxValue(unsigned numBits);
  static APInt getSignedMinValue(unsigned numBits);
  static APInt getOneBitSet(unsigned numBits, unsigned bit);
  /// The low `loBits` bits set.
  static APInt getLowBitsSet(unsigned numBits, unsigned loBits);
  /// The high `hiBits` bits set.
  static APInt getHighBitsSet(unsigned numBits, unsigned hiBits);

  /// Parses an optionally signed (`-` or `+`) run of digits in `radix`
  /// (2..36, letters in either case). Without a minus sign the value must fit
  /// in `numBits` unsigned bits; with one, its negation must fit signed.
  /// Returns nullopt on malformed text or when the value does not fit (told
  /// from the digit count, before any arithmetic, when the text is far too
  /// long). Linear in the digits for radixes 2, 4, 8, 16 and 32; about
  /// n^1.6 for the others.
  static std::optional<APInt> fromString(unsigned numBits, StringRef text, unsigned radix);

  unsigned getBitWidth() const { return bitWidth; }
  unsigned getNumWords() const { return getNumWords(bitWidth); }
  static unsigned getNumWords(unsigned numBits) {
    return numBits / BitsPerWord + (numBits % BitsPerWord != 0);
  }
  bool isSingleWord() const { return bitWidth <= BitsPerWord; }
  /// Little-endian words; getNumWords() of them.
  const uint64_t *getRawData() const { return isSingleWord() ? &u.val : u.pVal; }

  bool isNegative() const { return (*this)[bitWidth - 1]; }
  bool isNonNegative() const { return !isNegative(); }
  bool isSignBitSet() const { return isNegative(); }
  bool isStrictlyPositive() const { return isNonNegative() && !isZero(); }
  bool isZero() const;
  bool isOne() const;
  bool isAllOnes() const;
  bool isMaxValue() const { return isAllOnes(); }
  bool isMinValue() const { return isZero(); }
  bool isSignedMaxValue() const;
  bool isSignedMinValue() const;
  bool isPowerOf2() const { return popcount() == 1; }
  /// True for any nonzero value.
  bool getBoolValue() const { return !isZero(); }

  bool operator[](unsigned bit) const {
    assert(bit < bitWidth && "bit index out of range");
    return (getRawData()[bit / BitsPerWord] >> (bit % BitsPerWord)) & 1;
  }
  void setBit(unsigned bit);
  void clearBit(unsigned bit);
  void flipBit(unsigned bit);
  void setBitVal(unsigned bit, bool value) { value ? setBit(bit) : clearBit(bit); }
  void setSignBit() { setBit(bitWidth - 1); }
  void clearSignBit() { clearBit(bitWidth - 1); }
  void setAllBits();
  void clearAllBits();
  void flipAllBits();

  // Arithmetic wraps modulo 2^width.
  APInt &operator+=(const APInt &rhs);
  APInt &operator+=(uint64_t rhs) { return *this += APInt(bitWidth, rhs); }
  APInt &operator-=(const APInt &rhs);
  APInt &operator-=(uint64_t rhs) { return *this -= APInt(bitWidth, rhs); }
  APInt &operator*=(const APInt &rhs);
  APInt &operator*=(uint64_t rhs) { return *this *= APInt(bitWidth, rhs); }
  APInt &operator++() { return *this += 1; }
  APInt &operator--() { return *this -= 1; }
  APInt operator-() const {
    APInt r(*this);
    r.negate();
    return r;
  }
  void negate() {
    flipAllBits();
    ++*this;
  }

  /// Division by zero is a precondition violation.
  APInt udiv(const APInt &rhs) const;
  APInt urem(const APInt &rhs) const;
  /// Truncates toward zero; the signed minimum divided by -1 wraps to itself.
  APInt sdiv(const APInt &rhs) const;
  /// The remainder takes the sign of the dividend.
  APInt srem(const APInt &rhs) const;
  static void udivrem(const APInt &lhs, const APInt &rhs, APInt &quotient, APInt &remainder);
  static void sdivrem(const APInt &lhs, const APInt &rhs, APInt &quotient, APInt &remainder);

  // Overflow-reporting forms: the result wraps, `overflow` says whether the
  // mathematical result was out of range.
  APInt sadd_ov(const APInt &rhs, bool &overflow) const;
  APInt uadd_ov(const APInt &rhs, bool &overflow) const;
  APInt ssub_ov(const APInt &rhs, bool &overflow) const;
  APInt usub_ov(const APInt &rhs, bool &overflow) const;
  APInt smul_ov(const APInt &rhs, bool &overflow) const;
  APInt umul_ov(const APInt &rhs, bool &overflow) const;
  APInt sdiv_ov(const APInt &rhs, bool &overflow) const;
  APInt sshl_ov(unsigned amount, bool &overflow) const;
  APInt ushl_ov(unsigned amount, bool &overflow) const;

  APInt &operator&=(const APInt &rhs);
  APInt &operator|=(const APInt &rhs);
  APInt &operator^=(const APInt &rhs);
  APInt operator~() const {
    APInt r(*this);
    r.flipAllBits();
    return r;
  }

  // Shift amounts >= the width give zero (or all sign bits for ashr).
  APInt shl(unsigned amount) const;
  APInt lshr(unsigned amount) const;
  APInt ashr(unsigned amount) const;
  /// The shift amount is read as unsigned; huge amounts saturate.
  APInt shl(const APInt &amount) const { return shl(clampShift(amount)); }
  APInt lshr(const APInt &amount) const { return lshr(clampShift(amount)); }
  APInt ashr(const APInt &amount) const { return ashr(clampShift(amount)); }
  APInt operator<<(unsigned amount) const { return shl(amount); }
  APInt &operator<<=(unsigned amount) { return *this = shl(amount); }
  void lshrInPlace(unsigned amount) { *this = lshr(amount); }
  void ashrInPlace(unsigned amount) { *this = ashr(amount); }

  bool operator==(const APInt &rhs) const { return eq(rhs); }
  /// True when the value, read as unsigned, equals `val`.
  bool operator==(uint64_t val) const { return getActiveBits() <= 64 && getRawData()[0] == val; }
  bool eq(const APInt &rhs) const;
  bool ne(const APInt &rhs) const { return !eq(rhs); }
  /// -1, 0 or 1 comparing as unsigned / as signed.
  int compare(const APInt &rhs) const;
  int compareSigned(const APInt &rhs) const;
  bool ult(const APInt &rhs) const { return compare(rhs) < 0; }
  bool ule(const APInt &rhs) const { return compare(rhs) <= 0; }
  bool ugt(const APInt &rhs) const { return compare(rhs) > 0; }
  bool uge(const APInt &rhs) const { return compare(rhs) >= 0; }
  bool slt(const APInt &rhs) const { return compareSigned(rhs) < 0; }
  bool sle(const APInt &rhs) const { return compareSigned(rhs) <= 0; }
  bool sgt(const APInt &rhs) const { return compareSigned(rhs) > 0; }
  bool sge(const APInt &rhs) const { return compareSigned(rhs) >= 0; }
  bool ult(uint64_t rhs) const { return getActiveBits() <= 64 && getRawData()[0] < rhs; }
  bool ugt(uint64_t rhs) const { return !ult(rhs) && !(*this == rhs); }
  bool ule(uint64_t rhs) const { return !ugt(rhs); }
  bool uge(uint64_t rhs) const { return !ult(rhs); }
  bool slt(int64_t rhs) const { return isSignedIntN(64) ? getSExtValue() < rhs : isNegative(); }
  bool sgt(int64_t rhs) const { return isSignedIntN(64) ? getSExtValue() > rhs : !isNegative(); }
  bool sle(int64_t rhs) const { return !sgt(rhs); }
  bool sge(int64_t rhs) const { return !slt(rhs); }
  /// Equality of the mathematical (unsigned) values of two APInts of any
  /// widths.
  static bool isSameValue(const APInt &a, const APInt &b);

  APInt trunc(unsigned width) const;
  APInt zext(unsigned width) const;
  APInt sext(unsigned width) const;
  APInt zextOrTrunc(unsigned width) const;
  APInt sextOrTrunc(unsigned width) const;
  /// `numBits` bits starting at `bitPosition`, as a value of width `numBits`.
  APInt extractBits(unsigned numBits, unsigned bitPosition) const;
  /// Overwrites bits [bitPosition, bitPosition + subBits.width).
  void insertBits(const APInt &subBits, unsigned bitPosition);

  unsigned countLeadingZeros() const;
  unsigned countLeadingOnes() const;
  unsigned countTrailingZeros() const;
  unsigned countTrailingOnes() const;
  unsigned popcount() const;
  /// Bits needed to hold the value as unsigned (0 for zero).
  unsigned getActiveBits() const { return bitWidth - countLeadingZeros(); }
  /// Bits needed to hold the value as signed (at least 1).
  unsigned getSignificantBits() const;
  unsigned getMinSignedBits() const { return getSignificantBits(); }
  /// floor(log2) of the unsigned value; -1 for zero.
  int logBase2() const { return static_cast<int>(getActiveBits()) - 1; }
  /// log2 when the value is a power of two, else -1.
  int exactLogBase2() const { return isPowerOf2() ? logBase2() : -1; }

  bool isIntN(unsigned n) const { return getActiveBits() <= n; }
  bool isSignedIntN(unsigned n) const { return getSignificantBits() <= n; }
  /// The value must fit in 64 unsigned / signed bits.
  uint64_t getZExtValue() const {
    assert(isIntN(64) && "value does not fit in 64 bits");
    return getRawData()[0];
  }
  int64_t getSExtValue() const;
  std::optional<uint64_t> tryZExtValue() const {
    if (!isIntN(64))
      return std::nullopt;
    return getRawData()[0];
  }
  std::optional<int64_t> trySExtValue() const {
    if (!isSignedIntN(64))
      return std::nullopt;
    return getSExtValue();
  }
  /// The unsigned value, or `limit` when larger.
  uint64_t getLimitedValue(uint64_t limit = UINT64_MAX) const {
    return ugt(limit) ? limit : getZExtValue();
  }

  /// Digits in upper case for radixes above 10, no prefix; a leading minus
  /// when `isSigned` and negative. Radix 2..36.
  std::string toString(unsigned radix, bool isSigned) const;
  /// Appends the digits to `out`.
  void toString(SmallVectorImpl<char> &out, unsigned radix, bool isSigned) const {
    std::string text = toString(radix, isSigned);
    out.append(text.begin(), text.end());
  }
  std::string toStringUnsigned(unsigned radix = 10) const { return toString(radix, false); }
  std::string toStringSigned(unsigned radix = 10) const { return toString(radix, true); }
  /// Decimal.
  void print(raw_ostream &os, bool isSigned) const;

  friend hash_code hash_value(const APInt &value);

private:
  struct UninitTag {};
  APInt(unsigned numBits, UninitTag);

  uint64_t *getWords() { return isSingleWord() ? &u.val : u.pVal; }
  APInt &clearUnusedBits();
  unsigned clampShift(const APInt &amount) const {
    return static_cast<unsigned>(amount.getLimitedValue(bitWidth));
  }

  union {
    uint64_t val;
    uint64_t *pVal;
  } u;
  unsigned bitWidth;
};

inline bool operator!=(const APInt &a, const APInt &b) { return !(a == b); }
inline bool operator!=(const APInt &a, uint64_t b) { return !(a == b); }
inline APInt operator+(APInt a, const APInt &b) { return a += b; }
inline APInt operator+(APInt a, uint64_t b) { return a += b; }
inline APInt operator-(APInt a, const APInt &b) { return a -= b; }
inline APInt operator-(APInt a, uint64_t b) { return a -= b; }
inline APInt operator*(APInt a, const APInt &b) { return a *= b; }
inline APInt operator*(APInt a, uint64_t b) { return a *= b; }
inline APInt operator&(APInt a, const APInt &b) { return a &= b; }
inline APInt operator|(APInt a, const APInt &b) { return a |= b; }
inline APInt operator^(APInt a, const APInt &b) { return a ^= b; }

hash_code hash_value(const APInt &value);

/// Prints the signed decimal value.
raw_ostream &operator<<(raw_ostream &os, const APInt &value);

inline std::string toString(const APInt &value, unsigned radix, bool isSigned) {
  return value.toString(radix, isSigned);
}

namespace APIntOps {
inline const APInt &smin(const APInt &a, const APInt &b) { return a.slt(b) ? a : b; }
inline const APInt &smax(const APInt &a, const APInt &b) { return a.sgt(b) ? a : b; }
inline const APInt &umin(const APInt &a, const APInt &b) { return a.ult(b) ? a : b; }
inline const APInt &umax(const APInt &a, const APInt &b) { return a.ugt(b) ? a : b; }
} // namespace APIntOps

} // namespace rimbor

#endif // VEXTAL_SUPPORT_AP_INT_H

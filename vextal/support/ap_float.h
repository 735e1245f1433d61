#ifndef VEXTAL_SUPPORT_AP_FLOAT_H
#define VEXTAL_SUPPORT_AP_FLOAT_H

#include "vextal/support/ap_int.h"
#include "vextal/support/hashing.h"
#include "vextal/support/string_ref.h"

#include <cstdint>
#include <optional>
#include <string>

namespace rimbor {

class raw_ostream;

/// Describes a binary interchange format. Semantics are compared by address:
/// the four instances below are the only ones.
struct fltSemantics {
  const char *name;
  unsigned sizeInBits;
  /// Significand bits including the implicit leading one.
  unsigned precision;
  unsigned exponentBits;
  int bias;

  int maxExponent() const { return bias; }
  int minExponent() const { return 1 - bias; }
  unsigned fractionBits() const { return precision - 1; }
};

/// An IEEE binary floating point value of one of the formats f16, bf16, f32
/// and f64, stored as its bit pattern. Results are rounded to nearest, ties to
/// even.
class [[nodiscard]] APFloat {
public:
  /// Bit flags, combined with |.
  enum opStatus : unsigned {
    opOK = 0,
    opInvalidOp = 1,
    opDivByZero = 2,
    opOverflow = 4,
    opUnderflow = 8,
    opInexact = 16,
  };
  enum roundingMode {
    rmNearestTiesToEven,
    rmTowardZero,
    rmTowardPositive,
    rmTowardNegative,
  };
  enum cmpResult { cmpLessThan, cmpEqual, cmpGreaterThan, cmpUnordered };

  static const fltSemantics &IEEEhalf();
  static const fltSemantics &BFloat();
  static const fltSemantics &IEEEsingle();
  static const fltSemantics &IEEEdouble();
  static unsigned getSizeInBits(const fltSemantics &sem) { return sem.sizeInBits; }
  static unsigned semanticsPrecision(const fltSemantics &sem) { return sem.precision; }

  /// +0.0 in `sem`.
  explicit APFloat(const fltSemantics &sem) : sem(&sem), bits(0) {}
  explicit APFloat(double value);
  explicit APFloat(float value);
  /// Reinterprets `bits`, whose width must match the semantics.
  APFloat(const fltSemantics &sem, const APInt &bits);

  /// `value` rounded into `sem`; `status` (if given) reports opInexact,
  /// opOverflow and opUnderflow.
  static APFloat fromDouble(const fltSemantics &sem, double value, opStatus *status = nullptr);
  /// Reads decimal text (`[+-]digits[.digits][e[+-]digits]`, `inf`, `nan`)
  /// with correct rounding, or a hex bit pattern `0x7FC00000` of at most the
  /// format's width. Returns nullopt for malformed text. Out-of-range decimals
  /// give infinity or zero and report it through `status`.
  static std::optional<APFloat> fromString(const fltSemantics &sem, StringRef text,
                                           opStatus *status = nullptr);

  static APFloat getZero(const fltSemantics &sem, bool negative = false);
  static APFloat getInf(const fltSemantics &sem, bool negative = false);
  /// A quiet NaN; `payload` goes into the fraction below the quiet bit.
  static APFloat getNaN(const fltSemantics &sem, bool negative = false, uint64_t payload = 0);
  static APFloat getQNaN(const fltSemantics &sem, bool negative = false) {
    return getNaN(sem, negative);
  }
  /// A signaling NaN (a nonzero payload is forced).
  static APFloat getSNaN(const fltSemantics &sem, bool negative = false, uint64_t payload = 1);
  /// Largest finite magnitude.
  static APFloat getLargest(const fltSemantics &sem, bool negative = false);
  /// Smallest positive subnormal.
  static APFloat getSmallest(const fltSemantics &sem, bool negative = false);
  static APFloat getSmallestNormal(const fltSemantics &sem, bool negative = false);

  const fltSemantics &getSemantics() const { return *sem; }
  APInt bitcastToAPInt() const { return APInt(sem->sizeInBits, bits); }

  /// Exact for every format here.
  double convertToDouble() const;
  /// Requires a format that float holds exactly (not f64).
  float convertToFloat() const;
  /// Rounds into `to`. NaNs keep their sign and the top of their payload and
  /// become quiet (opInvalidOp for a signaling one). `losesInfo` is set when
  /// the value changed.
  opStatus convert(const fltSemantics &to, roundingMode rm, bool *losesInfo);

  bool isNaN() const { return exponentField() == maxExponentField() && fractionField() != 0; }
  bool isInfinity() const { return exponentField() == maxExponentField() && fractionField() == 0; }
  bool isInf() const { return isInfinity(); }
  bool isZero() const { return (bits & ~signMask()) == 0; }
  bool isPosZero() const { return bits == 0; }
  bool isNegZero() const { return bits == signMask(); }
  bool isNegative() const { return (bits & signMask()) != 0; }
  bool isFinite() const { return exponentField() != maxExponentField(); }
  bool isNormal() const { return isFinite() && exponentField() != 0; }
  bool isDenormal() const { return exponentField() == 0 && fractionField() != 0; }
  bool isSignaling() const;
  bool isNonZero() const { return !isZero(); }
  bool isLargest() const { return isFinite() && (bits & ~signMask()) == getLargest(*sem).bits; }
  bool isSmallest() const { return (bits & ~signMask()) == 1; }

  /// IEEE comparison: NaN is unordered, -0 equals +0. Same semantics only.
  cmpResult compare(const APFloat &rhs) const;
  /// Same semantics and same bits: tells apart -0/+0 and NaN payloads.
  bool bitwiseIsEqual(const APFloat &rhs) const { return sem == rhs.sem && bits == rhs.bits; }
  /// Same value (IEEE) as `value` converted exactly; false when not exact.
  bool isExactlyValue(double value) const;

  bool operator==(const APFloat &rhs) const { return compare(rhs) == cmpEqual; }
  bool operator!=(const APFloat &rhs) const { return compare(rhs) != cmpEqual; }
  bool operator<(const APFloat &rhs) const { return compare(rhs) == cmpLessThan; }
  bool operator>(const APFloat &rhs) const { return compare(rhs) == cmpGreaterThan; }
  bool operator<=(const APFloat &rhs) const {
    cmpResult r = compare(rhs);
    return r == cmpLessThan || r == cmpEqual;
  }
  bool operator>=(const APFloat &rhs) const {
    cmpResult r = compare(rhs);
    return r == cmpGreaterThan || r == cmpEqual;
  }

  // Arithmetic in place, only rounding to nearest even. A NaN operand gives
  // that NaN (the left one first), quieted; invalid operations give the
  // default quiet NaN.
  opStatus add(const APFloat &rhs, roundingMode rm = rmNearestTiesToEven);
  opStatus subtract(const APFloat &rhs, roundingMode rm = rmNearestTiesToEven);
  opStatus multiply(const APFloat &rhs, roundingMode rm = rmNearestTiesToEven);
  opStatus divide(const APFloat &rhs, roundingMode rm = rmNearestTiesToEven);

  APFloat operator+(const APFloat &rhs) const;
  APFloat operator-(const APFloat &rhs) const;
  APFloat operator*(const APFloat &rhs) const;
  APFloat operator/(const APFloat &rhs) const;
  APFloat operator-() const {
    APFloat r(*this);
    r.changeSign();
    return r;
  }
  void changeSign() { bits ^= signMask(); }
  void clearSign() { bits &= ~signMask(); }

  /// The shortest decimal that reads back to this value, always with a
  /// decimal point or an exponent (`1.0`, `-0.0`, `2.5`, `1.0e+20`,
  /// `1.5e-07`). Infinities and NaNs print as their bit pattern in upper-case
  /// hex with the format's full digit count (`0x7F800000`).
  std::string toString() const;
  void print(raw_ostream &os) const;

  friend hash_code hash_value(const APFloat &value);

private:
  APFloat(const fltSemantics &sem, uint64_t bits, int) : sem(&sem), bits(bits) {}

  uint64_t signMask() const { return uint64_t(1) << (sem->sizeInBits - 1); }
  uint64_t exponentField() const {
    return (bits >> sem->fractionBits()) & ((uint64_t(1) << sem->exponentBits) - 1);
  }
  uint64_t maxExponentField() const { return (uint64_t(1) << sem->exponentBits) - 1; }
  uint64_t fractionField() const { return bits & ((uint64_t(1) << sem->fractionBits()) - 1); }
  opStatus arith(const APFloat &rhs, char op, roundingMode rm);

  const fltSemantics *sem;
  uint64_t bits;
};

hash_code hash_value(const APFloat &value);

constexpr APFloat::opStatus operator|(APFloat::opStatus a, APFloat::opStatus b) {
  return static_cast<APFloat::opStatus>(static_cast<unsigned>(a) | static_cast<unsigned>(b));
}
constexpr APFloat::opStatus &operator|=(APFloat::opStatus &a, APFloat::opStatus b) {
  return a = a | b;
}

inline APFloat neg(APFloat x) {
  x.changeSign();
  return x;
}
inline APFloat abs(APFloat x) {
  x.clearSign();
  return x;
}

raw_ostream &operator<<(raw_ostream &os, const APFloat &value);

} // namespace rimbor

#endif // VEXTAL_SUPPORT_AP_FLOAT_H

/*
 * Represents a float as a format pointer plus raw bits, and converts, computes, parses and prints
 * on that pair. unpack takes the bits apart and roundFinite rounds and packs them for a target
 * format; convertBits adds the handling of zeros, infinities and NaNs. Arithmetic and comparison
 * go through the host's double, and the result is converted back to the operands' format. Text is
 * checked by parseDecimal and rounded by roundDecimal, where compareDecimal settles close cases
 * with big integers. Formats are told apart by address, so each must remain a single object.
 */
#include "vextal/support/ap_float.h"

#include "vextal/support/raw_ostream.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <string_view>
#include <system_error>

using namespace rimbor;

namespace {
// After the name come the total bits, the precision including the implicit leading bit, the
// exponent bits and the bias. For f16, a precision of 11 means 10 stored fraction bits.
const fltSemantics semIEEEhalf{"f16", 16, 11, 5, 15};
const fltSemantics semBFloat{"bf16", 16, 8, 8, 127};
const fltSemantics semIEEEsingle{"f32", 32, 24, 8, 127};
const fltSemantics semIEEEdouble{"f64", 64, 53, 11, 1023};

using opStatus = APFloat::opStatus;
using roundingMode = APFloat::roundingMode;

// Shifting a 64-bit value by 64 is undefined, hence the separate case for n >= 64.
uint64_t lowMask(unsigned n) { return n >= 64 ? ~uint64_t(0) : (uint64_t(1) << n) - 1; }
uint64_t signBit(const fltSemantics &sem) { return uint64_t(1) << (sem.sizeInBits - 1); }
uint64_t quietBit(const fltSemantics &sem) { return uint64_t(1) << (sem.fractionBits() - 1); }
uint64_t maxExpField(const fltSemantics &sem) { return lowMask(sem.exponentBits); }
// An exponent field of all ones with a zero fraction: for f16, 31 << 10 gives 0x7C00. Any nonzero
// fraction added to it makes a NaN.
uint64_t infBits(const fltSemantics &sem, bool negative) {
  return (negative ? signBit(sem) : 0) | (maxExpField(sem) << sem.fractionBits());
}
// Uses the exponent field just below the one reserved for infinity and NaN, with a full fraction:
// for f16, 0x7BFF, which is 65504.
uint64_t largestBits(const fltSemantics &sem, bool negative) {
  return (negative ? signBit(sem) : 0) | ((maxExpField(sem) - 1) << sem.fractionBits()) |
         lowMask(sem.fractionBits());
}
uint64_t defaultNaNBits(const fltSemantics &sem) { return infBits(sem, false) | quietBit(sem); }

enum class Category { Zero, Finite, Infinity, NaN };

/// A value split into sign, class and, when finite, mant * 2^exp.
struct Unpacked {
  bool negative;
  Category category;
  uint64_t mant = 0;
  int exp = 0;
  uint64_t fraction = 0;
};

// The mantissa is returned as an integer, so exp is lowered by the number of fraction bits. For
// f16 1.0 (0x3C00), the field is 15, mant is 1024 and exp is 15 - 15 - 10 = -10. The raw fraction
// is kept for the NaN payload.
Unpacked unpack(const fltSemantics &sem, uint64_t bits) {
  Unpacked u{(bits & signBit(sem)) != 0, Category::Zero};
  uint64_t expField = (bits >> sem.fractionBits()) & maxExpField(sem);
  u.fraction = bits & lowMask(sem.fractionBits());
  int precisionShift = static_cast<int>(sem.precision) - 1;
  if (expField == maxExpField(sem)) {
    u.category = u.fraction == 0 ? Category::Infinity : Category::NaN;
  } else if (expField == 0) {
    if (u.fraction != 0) {
      u.category = Category::Finite;
      u.mant = u.fraction;
      // Subnormals have no implicit bit and share the exponent of the smallest normal value. The
      // f16 pattern 1 is therefore 1 * 2^(-14 - 10) = 2^-24.
      u.exp = sem.minExponent() - precisionShift;
    }
  } else {
    u.category = Category::Finite;
    u.mant = u.fraction | (uint64_t(1) << sem.fractionBits());
    u.exp = static_cast<int>(expField) - sem.bias - precisionShift;
  }
  return u;
}

/// Rounds the nonzero value mant * 2^exp into `sem`. `tie` reports that the
/// value lay exactly halfway between two neighbours.
uint64_t roundFinite(const fltSemantics &sem, bool negative, uint64_t mant, int exp,
                     roundingMode rm, opStatus &status, bool *tie = nullptr) {
  const int p = static_cast<int>(sem.precision);
  int msb = 63 - std::countl_zero(mant);
  int topExp = msb + exp;
  // Exponent of the last kept bit; fixed at the bottom of the normal range
  // for subnormal results.
  int quantumExp = std::max(topExp, sem.minExponent()) - (p - 1);
  // The number of low bits of mant that do not fit. For 2049 in f16, topExp is 11 and quantumExp
  // is 11 - 10 = 1, so one bit is dropped.
  int shift = quantumExp - exp;
  uint64_t kept;
  bool inexact = false, increment = false;
  if (tie)
    *tie = false;
  if (shift <= 0) {
    // The whole mantissa fits, so this is exact and needs no rounding mode.
    kept = mant << -shift;
  } else {
    // For shifts of 64 or more, which the language leaves undefined, nothing is kept and all of
    // mant is lost.
    kept = shift >= 64 ? 0 : mant >> shift;
    uint64_t lost = shift >= 64 ? mant : mant & lowMask(static_cast<unsigned>(shift));
    inexact = lost != 0;
    // Compare the dropped bits against one half of the last kept bit.
    int halfCmp;
    if (shift > 64) {
      // Half of the last kept bit is then at least 2^64, more than mant can hold, so the lost part
      // is always below it.
      halfCmp = -1;
    } else {
      uint64_t half = uint64_t(1) << (shift - 1);
      halfCmp = lost < half ? -1 : (lost == half ? 0 : 1);
    }
    if (tie)
      *tie = halfCmp == 0;
    switch (rm) {
    case APFloat::rmNearestTiesToEven:
      // A tie goes to the even neighbour: in f16, 2049 keeps 1024 and becomes 2048, while 2051
      // keeps 1025, is raised to 1026 and becomes 2052.
      increment = halfCmp > 0 || (halfCmp == 0 && (kept & 1));
      break;
    case APFloat::rmTowardZero:
      break;
    case APFloat::rmTowardPositive:
      increment = inexact && !negative;
      break;
    case APFloat::rmTowardNegative:
      increment = inexact && negative;
      break;
    }
  }
  // Rounding up can carry into one bit too many. In f16, 4095 keeps 2047, rises to 2048 and is
  // halved to 1024 with the exponent one higher, giving 4096.
  if (increment && ++kept == (uint64_t(1) << p)) {
    kept >>= 1;
    ++quantumExp;
  }
  uint64_t sign = negative ? signBit(sem) : 0;
  if (inexact)
    status |= APFloat::opInexact;
  uint64_t implicitBit = uint64_t(1) << (p - 1);
  // Tested after rounding, so a value that rounds up to implicitBit is packed as the smallest
  // normal number. An exact subnormal result does not count as underflow.
  if (kept < implicitBit) {
    // Subnormal or zero.
    if (inexact)
      status |= APFloat::opUnderflow;
    return sign | kept;
  }
  int resultExp = quantumExp + p - 1;
  if (resultExp > sem.maxExponent()) {
    status |= static_cast<opStatus>(APFloat::opOverflow | APFloat::opInexact);
    // Overflow gives infinity when the mode rounds to nearest or away from zero for this sign;
    // otherwise the result stops at the largest finite value.
    bool toInf = rm == APFloat::rmNearestTiesToEven ||
                 (rm == APFloat::rmTowardPositive && !negative) ||
                 (rm == APFloat::rmTowardNegative && negative);
    return toInf ? infBits(sem, negative) : largestBits(sem, negative);
  }
  uint64_t expField = static_cast<uint64_t>(resultExp + sem.bias);
  // The leading one is subtracted because the format implies it and does not store it.
  return sign | (expField << sem.fractionBits()) | (kept - implicitBit);
}

/// Converts between formats; NaNs keep their sign and leading payload bits.
uint64_t convertBits(const fltSemantics &from, uint64_t bits, const fltSemantics &to,
                     roundingMode rm, opStatus &status, bool &losesInfo) {
  losesInfo = false;
  // Bits pass through untouched when the format stays the same, so a signaling NaN is not quieted
  // and raises no status.
  if (&from == &to)
    return bits;
  Unpacked u = unpack(from, bits);
  uint64_t sign = u.negative ? signBit(to) : 0;
  switch (u.category) {
  case Category::Zero:
    return sign;
  case Category::Infinity:
    return infBits(to, u.negative);
  case Category::NaN: {
    bool signaling = (u.fraction & quietBit(from)) == 0;
    // The payload is aligned at its top end: f64 to f32 drops the low 29 of its bits, and f32 to
    // f64 appends 29 zeros. Information counts as lost only if a dropped bit was set or the NaN
    // was signaling.
    uint64_t payload = u.fraction & (quietBit(from) - 1);
    unsigned fromBits = from.fractionBits(), toBits = to.fractionBits();
    uint64_t moved;
    if (toBits >= fromBits) {
      moved = payload << (toBits - fromBits);
    } else {
      moved = payload >> (fromBits - toBits);
      losesInfo = (payload & lowMask(fromBits - toBits)) != 0;
    }
    if (signaling) {
      status |= APFloat::opInvalidOp;
      losesInfo = true;
    }
    // The quiet bit is set in every case; without it, a payload shifted away to zero would read as
    // infinity.
    return infBits(to, u.negative) | quietBit(to) | moved;
  }
  case Category::Finite:
    break;
  }
  opStatus local = APFloat::opOK;
  uint64_t result = roundFinite(to, u.negative, u.mant, u.exp, rm, local);
  losesInfo = local != APFloat::opOK;
  status |= local;
  return result;
}

double bitsToDouble(const fltSemantics &sem, uint64_t bits) {
  opStatus status = APFloat::opOK;
  bool losesInfo;
  // Each format here fits into f64, so finite values come out exactly, and status and losesInfo
  // can be ignored.
  return std::bit_cast<double>(
      convertBits(sem, bits, semIEEEdouble, APFloat::rmNearestTiesToEven, status, losesInfo));
}

//===----------------------------------------------------------------------===//
// Decimal text
//===----------------------------------------------------------------------===//

/// A validated decimal literal: significant digits (no leading or trailing
/// zeros) times 10^exp10. Empty digits mean zero.
struct Decimal {
  bool negative = false;
  std::string digits;
  int64_t exp10 = 0;
  /// Digits were dropped beyond what can change the comparison: the true
  /// value is slightly larger in magnitude than digits * 10^exp10.
  bool truncated = false;
};

constexpr size_t kMaxSignificantDigits = 800;
constexpr int64_t kExponentLimit = 1000000;

/// Parses `[digits][.digits][e[+-]digits]` (at least one mantissa digit).
std::optional<Decimal> parseDecimal(std::string_view s, bool negative) {
  // Collects the digits as one integer and keeps the position of the point in pointShift. "12.50"
  // gives digits 1250 with shift -2; dropping the trailing zero leaves 125 and -1, that is 12.5.
  Decimal d;
  d.negative = negative;
  size_t i = 0;
  int64_t pointShift = 0;
  bool sawDigit = false, sawPoint = false, sawNonZero = false;
  for (; i < s.size(); ++i) {
    char c = s[i];
    if (c == '.') {
      if (sawPoint)
        return std::nullopt;
      sawPoint = true;
      continue;
    }
    if (c < '0' || c > '9')
      break;
    sawDigit = true;
    if (c != '0')
      sawNonZero = true;
    // Leading zeros after the point are not stored but still count here: "0.05" becomes the digit
    // 5 with shift -2.
    if (sawPoint)
      --pointShift;
    if (!sawNonZero)
      continue;
    if (d.digits.size() < kMaxSignificantDigits) {
      d.digits.push_back(c);
    } else {
      // Keep the scale of the dropped digit; remember it was nonzero.
      ++pointShift;
      d.truncated |= c != '0';
    }
  }
  // Rejects input without a mantissa digit, such as an empty string, "." or "e5".
  if (!sawDigit)
    return std::nullopt;
  int64_t exponent = 0;
  if (i < s.size()) {
    if (s[i] != 'e' && s[i] != 'E')
      return std::nullopt;
    ++i;
    bool expNegative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      expNegative = s[i] == '-';
      ++i;
    }
    if (i == s.size())
      return std::nullopt;
    for (; i < s.size(); ++i) {
      if (s[i] < '0' || s[i] > '9')
        return std::nullopt;
      // Saturate: far beyond any format's range either way.
      if (exponent < kExponentLimit)
        exponent = exponent * 10 + (s[i] - '0');
    }
    if (expNegative)
      exponent = -exponent;
  }
  // Trailing zeros of the significant digits only scale the value.
  while (!d.digits.empty() && d.digits.back() == '0') {
    d.digits.pop_back();
    ++pointShift;
  }
  // Zero gets exponent 0 whatever the text says, so "0e99" and "0" give the same result.
  d.exp10 = d.digits.empty() ? 0 : exponent + pointShift;
  return d;
}

/// 5^k at the given width.
APInt powerOfFive(unsigned width, unsigned k) {
  // 5^27 is the largest power of five that fits into 64 bits, so the loop needs one big
  // multiplication per 27 steps.
  constexpr uint64_t kFivePow27 = 7450580596923828125ULL;
  APInt result(width, 1);
  for (; k >= 27; k -= 27)
    result *= kFivePow27;
  uint64_t rest = 1;
  for (; k > 0; --k)
    rest *= 5;
  return result * rest;
}

/// Sign of |decimal| - |value| for a finite nonzero double `value`.
int compareDecimal(const Decimal &dec, double value) {
  if (dec.digits.empty())
    return -1;
  Unpacked u = unpack(semIEEEdouble, std::bit_cast<uint64_t>(value));
  // dec = D * 5^e10 * 2^e10 and value = M * 2^e2: put the powers of five on
  // the side where they are positive, then align the powers of two.
  int64_t e10 = dec.exp10, e2 = u.exp;
  // For decimal 2.5 (25 * 10^-1) and the double 2.5 (M * 2^-51), the right side gets one factor of
  // five and the left side a shift of 50. Both sides become 25 * 2^50, so the result is 0.
  int64_t lhsFive = std::max<int64_t>(e10, 0), rhsFive = std::max<int64_t>(-e10, 0);
  int64_t lhsShift = std::max<int64_t>(e10 - e2, 0), rhsShift = std::max<int64_t>(e2 - e10, 0);
  // Upper bounds on the bits needed, since log2(10) is below 10/3 and log2(5) is below 7/3. They
  // keep the products and shifts below from overflowing the chosen width.
  int64_t digitBits = static_cast<int64_t>(dec.digits.size()) * 10 / 3 + 4;
  int64_t fiveBits = std::max(lhsFive, rhsFive) * 7 / 3 + 4;
  int64_t width = digitBits + fiveBits + std::max(lhsShift, rhsShift) + 64 + 2;
  // Only reached for values close to a double, which bounds every term.
  if (width > (int64_t(1) << 20))
    return e10 > 0 ? 1 : -1;
  unsigned w = static_cast<unsigned>(width);
  APInt lhs(w, 0);
  std::string_view digits = dec.digits;
  while (!digits.empty()) {
    // 10^19 is the largest power of ten that fits into 64 bits, so chunk and scale cannot overflow
    // with up to 19 digits.
    size_t n = std::min<size_t>(digits.size(), 19);
    uint64_t chunk = 0, scale = 1;
    for (size_t i = 0; i < n; ++i) {
      chunk = chunk * 10 + static_cast<uint64_t>(digits[i] - '0');
      scale *= 10;
    }
    lhs *= scale;
    lhs += chunk;
    digits.remove_prefix(n);
  }
  APInt rhs(w, u.mant);
  if (lhsFive)
    lhs *= powerOfFive(w, static_cast<unsigned>(lhsFive));
  if (rhsFive)
    rhs *= powerOfFive(w, static_cast<unsigned>(rhsFive));
  lhs = lhs.shl(static_cast<unsigned>(lhsShift));
  rhs = rhs.shl(static_cast<unsigned>(rhsShift));
  int cmp = lhs.compare(rhs);
  // The exact decimal form of a double has at most 767 significant digits, fewer than the 800
  // kept. Dropped digits can therefore change the answer only when the kept ones are equal to
  // value.
  if (cmp == 0 && dec.truncated)
    return 1;
  return cmp;
}

/// Rounds a validated decimal into `sem`.
uint64_t roundDecimal(const fltSemantics &sem, const Decimal &dec, std::string_view text,
                      bool wantExactness, opStatus &status) {
  uint64_t sign = dec.negative ? signBit(sem) : 0;
  if (dec.digits.empty())
    return sign;
  // Decimal exponent of the leading digit, to tell overflow from underflow.
  int64_t leadExp = dec.exp10 + static_cast<int64_t>(dec.digits.size()) - 1;
  double magnitude = 0;
  float magnitudeF = 0;
  std::from_chars_result r;
  // f32 is read directly as a float, so it is rounded once and not by way of double. The text has
  // no sign here, which is why sign is added separately.
  if (&sem == &semIEEEsingle)
    r = std::from_chars(text.data(), text.data() + text.size(), magnitudeF);
  else
    r = std::from_chars(text.data(), text.data() + text.size(), magnitude);
  // The error does not tell too large from too small, so the leading digit decides: "1e400" has
  // leadExp 400 and overflows, "1e-400" has -400 and underflows to zero.
  if (r.ec == std::errc::result_out_of_range) {
    if (leadExp > 0) {
      status |= static_cast<opStatus>(APFloat::opOverflow | APFloat::opInexact);
      return infBits(sem, dec.negative);
    }
    status |= static_cast<opStatus>(APFloat::opUnderflow | APFloat::opInexact);
    return sign;
  }
  assert(r.ec == std::errc() && r.ptr == text.data() + text.size() && "validated literal");
  uint64_t result;
  if (&sem == &semIEEEsingle) {
    result = sign | std::bit_cast<uint32_t>(magnitudeF);
  } else if (&sem == &semIEEEdouble) {
    result = sign | std::bit_cast<uint64_t>(magnitude);
  } else {
    // Narrow formats round the correctly rounded double once more. That is
    // exact except when the double sits on a halfway point of the narrow
    // format; then the side of the true value decides.
    Unpacked u = unpack(semIEEEdouble, std::bit_cast<uint64_t>(magnitude));
    opStatus local = APFloat::opOK;
    bool tie = false;
    result =
        roundFinite(sem, dec.negative, u.mant, u.exp, APFloat::rmNearestTiesToEven, local, &tie);
    // For bf16, "1.00390625000000000001" reads as the double 1.00390625, halfway between 1.0 and
    // 1.0078125, and the tie alone would give 1.0. The decimal is larger, so one step to the next
    // double before rounding again gives 1.0078125.
    if (tie) {
      int side = compareDecimal(dec, magnitude);
      if (side != 0) {
        double nudged = std::nextafter(magnitude, side > 0 ? INFINITY : 0.0);
        u = unpack(semIEEEdouble, std::bit_cast<uint64_t>(nudged));
        result = roundFinite(sem, dec.negative, u.mant, u.exp, APFloat::rmNearestTiesToEven, local,
                             nullptr);
      }
    }
    if (local & APFloat::opOverflow) {
      status |= local;
      return result;
    }
  }
  Unpacked out = unpack(sem, result);
  if (out.category == Category::Infinity) {
    status |= static_cast<opStatus>(APFloat::opOverflow | APFloat::opInexact);
    return result;
  }
  // The digits are not empty, so the decimal was nonzero and a zero result means that it was too
  // small for the format.
  if (out.category == Category::Zero) {
    status |= static_cast<opStatus>(APFloat::opUnderflow | APFloat::opInexact);
    return result;
  }
  // Telling exact from inexact needs big-integer work; skip it unless asked.
  if (wantExactness && compareDecimal(dec, std::abs(bitsToDouble(sem, result))) != 0) {
    status |= APFloat::opInexact;
    // With the sign removed, a pattern below 2^fractionBits has exponent field 0, so the inexact
    // result is subnormal.
    if ((result & ~signBit(sem)) < (uint64_t(1) << sem.fractionBits()))
      status |= APFloat::opUnderflow;
  }
  return result;
}

// Setting bit 0x20 folds ASCII upper case into lower case. It also merges some other characters,
// but against the letter-only words used here it accepts just their two cases.
bool equalsIgnoreCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return (x | 0x20) == (y | 0x20);
         });
}

/// Leading digit, remaining digits and decimal exponent, from the output of
/// to_chars in scientific form (`d[.ddd]e[+-]xx`).
struct DigitForm {
  std::string digits;
  int exp10;
};

DigitForm splitScientific(std::string_view s) {
  DigitForm f;
  size_t e = s.find('e');
  for (char c : s.substr(0, e))
    if (c != '.')
      f.digits.push_back(c);
  // Stops at one digit so that layout has a first digit to print.
  while (f.digits.size() > 1 && f.digits.back() == '0')
    f.digits.pop_back();
  int exponent = 0;
  std::string_view expText = s.substr(e + 1);
  // to_chars writes a plus sign that from_chars does not accept.
  if (!expText.empty() && expText.front() == '+')
    expText.remove_prefix(1);
  std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
  f.exp10 = exponent;
  return f;
}

/// Fixed notation for moderate exponents, else one digit before the point and
/// an exponent of at least two digits.
std::string layout(bool negative, const DigitForm &f) {
  std::string out = negative ? "-" : "";
  const std::string &d = f.digits;
  int x = f.exp10;
  // Digits 15 give "0.015" for x = -2, "150.0" for x = 2 and "1.5e+20" for x = 20. Each branch
  // writes a point, so whole numbers still read as floats.
  if (x >= -4 && x < 16) {
    if (x < 0) {
      out += "0.";
      out.append(static_cast<size_t>(-x - 1), '0');
      out += d;
      return out;
    }
    // x counts from the first digit, so x + 1 digits stand before the point. Missing ones are
    // filled with zeros, as in 15 with x = 2 becoming 150.
    size_t intDigits = static_cast<size_t>(x) + 1;
    if (d.size() <= intDigits) {
      out += d;
      out.append(intDigits - d.size(), '0');
      out += ".0";
    } else {
      out.append(d, 0, intDigits);
      out += '.';
      out.append(d, intDigits);
    }
    return out;
  }
  out += d[0];
  out += '.';
  out += d.size() > 1 ? d.substr(1) : "0";
  out += x < 0 ? "e-" : "e+";
  unsigned magnitude = static_cast<unsigned>(x < 0 ? -x : x);
  if (magnitude < 10)
    out += '0';
  out += std::to_string(magnitude);
  return out;
}

/// The fewest significant digits that read back to `value` in its (narrow)
/// format, which has no shortest formatter in the standard library. The
/// correctly rounded p-digit decimal can miss at a power of two, where the
/// gap below is half the gap above, so its neighbours are tried too.
DigitForm shortestNarrow(const APFloat &value, double magnitude) {
  // The sign is left out of the search; layout adds it at the end.
  APFloat target = abs(value);
  for (int precision = 0; precision < 17; ++precision) {
    char buf[64];
    std::to_chars_result r =
        std::to_chars(buf, buf + sizeof(buf), magnitude, std::chars_format::scientific, precision);
    DigitForm rounded = splitScientific(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
    // As an integer: rounded.digits padded to precision + 1 digits.
    std::string padded = rounded.digits;
    // splitScientific removed trailing zeros, but the candidates must step in units of the last
    // printed digit, so they are put back.
    padded.append(static_cast<size_t>(precision + 1) - padded.size(), '0');
    uint64_t mantissa = std::stoull(padded);
    int exp10 = rounded.exp10 - precision;
    for (uint64_t candidate : {mantissa, mantissa - 1, mantissa + 1}) {
      if (candidate == 0)
        continue;
      std::string text = std::to_string(candidate) + "e" + std::to_string(exp10);
      std::optional<APFloat> back = APFloat::fromString(value.getSemantics(), text);
      if (!back || !back->bitwiseIsEqual(target))
        continue;
      // The exponent follows from the candidate's own length, because adding one can lengthen it:
      // 9 becomes 10, whose zero is then dropped while the leading digit moves up one place.
      DigitForm f{std::to_string(candidate),
                  exp10 + static_cast<int>(std::to_string(candidate).size()) - 1};
      while (f.digits.size() > 1 && f.digits.back() == '0')
        f.digits.pop_back();
      return f;
    }
  }
  // Seventeen digits identify any double, hence any narrower value.
  char buf[64];
  std::to_chars_result r =
      std::to_chars(buf, buf + sizeof(buf), magnitude, std::chars_format::scientific, 16);
  return splitScientific(std::string_view(buf, static_cast<size_t>(r.ptr - buf)));
}
} // namespace

//===----------------------------------------------------------------------===//
// APFloat
//===----------------------------------------------------------------------===//

const fltSemantics &APFloat::IEEEhalf() { return semIEEEhalf; }
const fltSemantics &APFloat::BFloat() { return semBFloat; }
const fltSemantics &APFloat::IEEEsingle() { return semIEEEsingle; }
const fltSemantics &APFloat::IEEEdouble() { return semIEEEdouble; }

APFloat::APFloat(double value) : sem(&semIEEEdouble), bits(std::bit_cast<uint64_t>(value)) {}
APFloat::APFloat(float value) : sem(&semIEEEsingle), bits(std::bit_cast<uint32_t>(value)) {}

APFloat::APFloat(const fltSemantics &sem, const APInt &bits) : sem(&sem) {
  // The pattern is taken as it is, so a signaling NaN keeps its bits.
  assert(bits.getBitWidth() == sem.sizeInBits && "bit pattern width differs from the format");
  this->bits = bits.getZExtValue();
}

APFloat APFloat::fromDouble(const fltSemantics &sem, double value, opStatus *status) {
  opStatus local = opOK;
  bool losesInfo;
  uint64_t bits = convertBits(semIEEEdouble, std::bit_cast<uint64_t>(value), sem,
                              rmNearestTiesToEven, local, losesInfo);
  // The caller's status is overwritten, not combined with what it held before.
  if (status)
    *status = local;
  return APFloat(sem, bits, 0);
}

std::optional<APFloat> APFloat::fromString(const fltSemantics &sem, StringRef text,
                                           opStatus *status) {
  std::string_view s(text.data(), text.size());
  opStatus local = opOK;
  // A hexadecimal literal is the raw bit pattern, not a number: "0x3C00" is 1.0 in f16. It is
  // tested before the sign is removed, so "-0x3C00" later fails as a decimal.
  if (s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    std::optional<APInt> pattern = APInt::fromString(64, StringRef(s.substr(2)), 16);
    // A pattern with bits above the format's width is refused and not cut down.
    if (!pattern || !pattern->isIntN(sem.sizeInBits))
      return std::nullopt;
    if (status)
      *status = opOK;
    return APFloat(sem, pattern->getZExtValue(), 0);
  }
  bool negative = false;
  if (!s.empty() && (s.front() == '-' || s.front() == '+')) {
    negative = s.front() == '-';
    s.remove_prefix(1);
  }
  if (equalsIgnoreCase(s, "inf") || equalsIgnoreCase(s, "infinity")) {
    if (status)
      *status = opOK;
    return getInf(sem, negative);
  }
  if (equalsIgnoreCase(s, "nan")) {
    if (status)
      *status = opOK;
    return getNaN(sem, negative);
  }
  std::optional<Decimal> dec = parseDecimal(s, negative);
  if (!dec)
    return std::nullopt;
  // Exactness is worked out only when the caller asks for a status, since it takes a big-integer
  // comparison. Reading back candidates in shortestNarrow avoids that cost.
  uint64_t bits = roundDecimal(sem, *dec, s, status != nullptr, local);
  if (status)
    *status = local;
  return APFloat(sem, bits, 0);
}

APFloat APFloat::getZero(const fltSemantics &sem, bool negative) {
  return APFloat(sem, negative ? signBit(sem) : 0, 0);
}

APFloat APFloat::getInf(const fltSemantics &sem, bool negative) {
  return APFloat(sem, infBits(sem, negative), 0);
}

APFloat APFloat::getNaN(const fltSemantics &sem, bool negative, uint64_t payload) {
  return APFloat(sem, infBits(sem, negative) | quietBit(sem) | (payload & (quietBit(sem) - 1)), 0);
}

APFloat APFloat::getSNaN(const fltSemantics &sem, bool negative, uint64_t payload) {
  uint64_t fraction = payload & (quietBit(sem) - 1);
  // The fraction must not be zero, or the pattern would be infinity, so an empty payload is
  // replaced by 1. The mask keeps the quiet bit clear.
  return APFloat(sem, infBits(sem, negative) | (fraction ? fraction : 1), 0);
}

APFloat APFloat::getLargest(const fltSemantics &sem, bool negative) {
  return APFloat(sem, largestBits(sem, negative), 0);
}

APFloat APFloat::getSmallest(const fltSemantics &sem, bool negative) {
  // Pattern 1 is the smallest subnormal, for f16 2^-24. The smallest normal value has exponent
  // field 1 and an empty fraction instead.
  return APFloat(sem, (negative ? signBit(sem) : 0) | 1, 0);
}

APFloat APFloat::getSmallestNormal(const fltSemantics &sem, bool negative) {
  return APFloat(sem, (negative ? signBit(sem) : 0) | (uint64_t(1) << sem.fractionBits()), 0);
}

double APFloat::convertToDouble() const { return bitsToDouble(*sem, bits); }

float APFloat::convertToFloat() const {
  // The other formats fit into f32 without rounding, so the status below can be ignored.
  assert(sem != &semIEEEdouble && "f64 does not convert to float exactly");
  opStatus status = opOK;
  bool losesInfo;
  return std::bit_cast<float>(static_cast<uint32_t>(
      convertBits(*sem, bits, semIEEEsingle, rmNearestTiesToEven, status, losesInfo)));
}

APFloat::opStatus APFloat::convert(const fltSemantics &to, roundingMode rm, bool *losesInfo) {
  opStatus status = opOK;
  bool lost;
  // The old format is still needed to read the old bits, so sem changes only after this call.
  bits = convertBits(*sem, bits, to, rm, status, lost);
  sem = &to;
  if (losesInfo)
    *losesInfo = lost;
  return status;
}

bool APFloat::isSignaling() const { return isNaN() && (bits & quietBit(*sem)) == 0; }

APFloat::cmpResult APFloat::compare(const APFloat &rhs) const {
  assert(sem == rhs.sem && "comparing values of different formats");
  if (isNaN() || rhs.isNaN())
    return cmpUnordered;
  // The conversion to double is exact, so its order is the order of the values. Positive and
  // negative zero compare equal.
  double a = convertToDouble(), b = rhs.convertToDouble();
  if (a < b)
    return cmpLessThan;
  if (a > b)
    return cmpGreaterThan;
  return cmpEqual;
}

bool APFloat::isExactlyValue(double value) const {
  opStatus status = opOK;
  APFloat converted = fromDouble(*sem, value, &status);
  // The conversion must raise no status and give the same bits. An f32 value is therefore never
  // exactly the double 0.1, and 0.0 does not match -0.0.
  return status == opOK && bitwiseIsEqual(converted);
}

APFloat::opStatus APFloat::arith(const APFloat &rhs, char op, roundingMode rm) {
  assert(sem == rhs.sem && "arithmetic on values of different formats");
  assert(rm == rmNearestTiesToEven && "only rounding to nearest is supported");
  (void)rm;
  if (isNaN() || rhs.isNaN()) {
    opStatus status = isSignaling() || rhs.isSignaling() ? opInvalidOp : opOK;
    // The first NaN operand wins and keeps its sign and payload, made quiet. Opcode and rounding
    // play no part.
    bits = (isNaN() ? bits : rhs.bits) | quietBit(*sem);
    return status;
  }
  // Every format here has at most 24 significand bits besides f64, and
  // 53 >= 2 * 24 + 2 makes rounding the correctly rounded double once more
  // equal to rounding the exact result directly.
  double a = convertToDouble(), b = rhs.convertToDouble();
  double r = 0;
  bool inexact = false;
  opStatus status = opOK;
  switch (op) {
  case '+':
  case '-': {
    // Subtraction becomes addition of the negated operand, so the error term below serves both.
    if (op == '-')
      b = -b;
    r = a + b;
    if (std::isfinite(r)) {
      // Two-sum: the exact rounding error of the addition.
      double bPart = r - a;
      double err = (a - (r - bPart)) + (b - bPart);
      inexact = err != 0;
    }
    break;
  }
  case '*':
    r = a * b;
    if (std::isfinite(r))
      inexact = std::fma(a, b, -r) != 0 || (r == 0 && a != 0 && b != 0);
    break;
  case '/':
    // Only a finite nonzero dividend counts: 0 / 0 turns into NaN below, and infinity divided by
    // zero is an exact infinity.
    if (b == 0 && !std::isnan(a) && a != 0 && std::isfinite(a))
      status |= opDivByZero;
    r = a / b;
    if (std::isfinite(r) && b != 0)
      inexact = std::fma(-r, b, a) != 0;
    break;
  }
  // No operand was a NaN, so the operation itself has no defined value, such as infinity minus
  // infinity or 0 / 0. The host's NaN is replaced by a fixed positive quiet one.
  if (std::isnan(r)) {
    bits = defaultNaNBits(*sem);
    return opInvalidOp;
  }
  // Infinity from finite operands is an overflow unless a division by zero explains it. This
  // concerns f64, for which convertBits returns the bits unchanged; narrower results stay finite
  // as doubles and overflow in convertBits.
  if (std::isinf(r) && std::isfinite(a) && std::isfinite(b) && !(status & opDivByZero)) {
    status |= static_cast<opStatus>(opOverflow | opInexact);
    inexact = false;
  }
  bool losesInfo;
  bits = convertBits(semIEEEdouble, std::bit_cast<uint64_t>(r), *sem, rmNearestTiesToEven, status,
                     losesInfo);
  // convertBits sees just the rounded double, so a loss in the operation itself is added here.
  // Underflow is judged on the final bits, after they have reached the format.
  if (inexact) {
    status |= opInexact;
    if (isZero() || isDenormal())
      status |= opUnderflow;
  }
  return status;
}

APFloat::opStatus APFloat::add(const APFloat &rhs, roundingMode rm) { return arith(rhs, '+', rm); }
APFloat::opStatus APFloat::subtract(const APFloat &rhs, roundingMode rm) {
  return arith(rhs, '-', rm);
}
APFloat::opStatus APFloat::multiply(const APFloat &rhs, roundingMode rm) {
  return arith(rhs, '*', rm);
}
APFloat::opStatus APFloat::divide(const APFloat &rhs, roundingMode rm) {
  return arith(rhs, '/', rm);
}

// The operators work on a copy, round with add's default mode and discard the status. Callers that
// need to know of overflow or inexactness use the named methods.
APFloat APFloat::operator+(const APFloat &rhs) const {
  APFloat r(*this);
  (void)r.add(rhs);
  return r;
}
APFloat APFloat::operator-(const APFloat &rhs) const {
  APFloat r(*this);
  (void)r.subtract(rhs);
  return r;
}
APFloat APFloat::operator*(const APFloat &rhs) const {
  APFloat r(*this);
  (void)r.multiply(rhs);
  return r;
}
APFloat APFloat::operator/(const APFloat &rhs) const {
  APFloat r(*this);
  (void)r.divide(rhs);
  return r;
}

std::string APFloat::toString() const {
  // Infinities and NaNs are printed as their full bit pattern, such as 0x7C00 for f16 infinity.
  // fromString reads that form back, so sign and payload survive.
  if (!isFinite()) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string out = "0x";
    for (int shift = static_cast<int>(sem->sizeInBits) - 4; shift >= 0; shift -= 4)
      out += hexDigits[(bits >> shift) & 0xF];
    return out;
  }
  if (isZero())
    return isNegative() ? "-0.0" : "0.0";
  char buf[64];
  double magnitude = std::abs(convertToDouble());
  std::to_chars_result r;
  // Without a precision, to_chars gives the shortest digits that read back in the argument's type.
  // An f32 must therefore be passed as a float: 0.1f prints as 0.1, but as a double it would need
  // 0.10000000149011612.
  if (sem == &semIEEEdouble)
    r = std::to_chars(buf, buf + sizeof(buf), magnitude, std::chars_format::scientific);
  else if (sem == &semIEEEsingle)
    r = std::to_chars(buf, buf + sizeof(buf), static_cast<float>(magnitude),
                      std::chars_format::scientific);
  else
    return layout(isNegative(), shortestNarrow(*this, magnitude));
  return layout(isNegative(),
                splitScientific(std::string_view(buf, static_cast<size_t>(r.ptr - buf))));
}

void APFloat::print(raw_ostream &os) const { os << toString(); }

raw_ostream &rimbor::operator<<(raw_ostream &os, const APFloat &value) {
  value.print(os);
  return os;
}

hash_code rimbor::hash_value(const APFloat &value) {
  // Hashes the format's address and the bits, so equal numbers in two formats, or 0.0 and -0.0,
  // feed in different data. The address makes the hash unfit for storing beyond one run.
  return hash_combine(static_cast<const void *>(value.sem), value.bits);
}

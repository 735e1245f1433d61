/*
 * Checks `APFloat` in four binary formats, mostly by comparing raw bit patterns rather than
 * values, so that signed zeros and NaN payloads count. Table rows name a format and its bits;
 * small helpers turn them into an `APFloat` and back. The tables cover printing, parsing,
 * conversion and arithmetic together with the status flags each step reports. Exhaustive loops
 * over the 16-bit formats and seeded random samples of the wider ones back them up, and
 * single-precision arithmetic is also compared with native `float`.
 */
#include "vextal/support/ap_float.h"

#include "vextal/support/raw_ostream.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <random>
#include <string>

using namespace rimbor;

namespace {

enum Format { F16, BF16, F32, F64 };

// Maps the enum to the library's semantics object and returns it by reference. `ConvertTable`
// compares addresses, so this must not return a copy.
const fltSemantics &sem(Format f) {
  switch (f) {
  case F16:
    return APFloat::IEEEhalf();
  case BF16:
    return APFloat::BFloat();
  case F32:
    return APFloat::IEEEsingle();
  case F64:
    return APFloat::IEEEdouble();
  }
  // Reached only for a value outside the enumerators; it gives every path a return value.
  return APFloat::IEEEdouble();
}

const char *name(Format f) { return sem(f).name; }

// The pattern sits in the low bits of `bits` and must fit the format's width, for example 16 bits
// for F16.
APFloat fromBits(Format f, uint64_t bits) {
  return APFloat(sem(f), APInt(sem(f).sizeInBits, bits));
}

// The widest format here has 64 bits, so the zero-extended value fits.
uint64_t bitsOf(const APFloat &v) { return v.bitcastToAPInt().getZExtValue(); }

constexpr APFloat::opStatus kInexact = APFloat::opInexact;
// Status values are bit flags, and joining two with `|` yields an integer, hence the cast. In
// these tables overflow and underflow are expected together with inexact, so a result that is tiny
// but exact reports `opOK`.
constexpr APFloat::opStatus kOverflow =
    static_cast<APFloat::opStatus>(APFloat::opOverflow | APFloat::opInexact);
constexpr APFloat::opStatus kUnderflow =
    static_cast<APFloat::opStatus>(APFloat::opUnderflow | APFloat::opInexact);

//===----------------------------------------------------------------------===//
// Text round trips: bits -> text -> bits, with the exact text.
//===----------------------------------------------------------------------===//

struct TextCase {
  Format format;
  uint64_t bits;
  // Serves both as the expected output and as the input for reading back.
  const char *text;
};

// The text is a short decimal that still reads back to the same bits, with at least one digit
// after the point; infinities and NaNs are printed as their bits in hex. For F16 0x2400, which is
// 2^-6 = 0.015625, the neighbour below is 2^-17 away and the one above 2^-16. 0.01562 is off by
// 0.000005, more than half the lower gap (about 0.0000038), and would read back as the neighbour.
// 0.01563 is off by as much but within half the upper gap (about 0.0000076).
const TextCase kTextCases[] = {
    {F16, 0x3C00, "1.0"},
    {F16, 0x8000, "-0.0"},
    {F16, 0x0000, "0.0"},
    {F16, 0x7BFF, "65500.0"},   // max finite (65504): 65500 is nearest to it
    {F16, 0x0400, "6.104e-05"}, // min normal
    {F16, 0x0001, "6.0e-08"},   // min subnormal
    {F16, 0x03FF, "6.1e-05"},   // max subnormal
    {F16, 0x2400, "0.01563"},   // a power of two: the digit above it is needed
    {F16, 0x3555, "0.3333"},
    {F16, 0xC248, "-3.14"},
    {F16, 0x7C00, "0x7C00"},
    {F16, 0xFC00, "0xFC00"},
    {F16, 0x7E00, "0x7E00"},
    {F16, 0x7D01, "0x7D01"}, // signaling NaN payload
    {BF16, 0x3F80, "1.0"},
    {BF16, 0x7F7F, "3.39e+38"},
    {BF16, 0x0080, "1.18e-38"},
    {BF16, 0x0001, "9.0e-41"},
    {BF16, 0x3DCD, "0.1"},
    {BF16, 0x8000, "-0.0"},
    {BF16, 0xFF80, "0xFF80"},
    {BF16, 0x7FC1, "0x7FC1"},
    {F32, 0x3F800000, "1.0"},
    {F32, 0x40200000, "2.5"},
    {F32, 0x80000000, "-0.0"},
    {F32, 0x3DCCCCCD, "0.1"},
    {F32, 0x34210FB0, "1.5e-07"},
    {F32, 0x60AD78EC, "1.0e+20"},
    {F32, 0x4B800000, "16777216.0"},
    {F32, 0x7F7FFFFF, "3.4028235e+38"},
    {F32, 0x00800000, "1.1754944e-38"},
    {F32, 0x00000001, "1.0e-45"},
    {F32, 0x007FFFFF, "1.1754942e-38"},
    {F32, 0x7F800000, "0x7F800000"},
    {F32, 0xFF800000, "0xFF800000"},
    {F32, 0x7FC00000, "0x7FC00000"},
    {F32, 0xFFC00001, "0xFFC00001"},
    {F32, 0x7F800001, "0x7F800001"},
    {F64, 0x3FF0000000000000, "1.0"},
    {F64, 0xBFF8000000000000, "-1.5"},
    {F64, 0x3FB999999999999A, "0.1"},
    {F64, 0x3FD3333333333334, "0.30000000000000004"},
    {F64, 0x3F1A36E2EB1C432D, "0.0001"},
    {F64, 0x3EE4F8B588E368F1, "1.0e-05"},
    {F64, 0x430C6BF526340000, "1000000000000000.0"},
    {F64, 0x4341C37937E08000, "1.0e+16"},
    {F64, 0x7FEFFFFFFFFFFFFF, "1.7976931348623157e+308"},
    {F64, 0x0010000000000000, "2.2250738585072014e-308"},
    {F64, 0x0000000000000001, "5.0e-324"},
    {F64, 0x8000000000000000, "-0.0"},
    {F64, 0x7FF0000000000000, "0x7FF0000000000000"},
    {F64, 0xFFF0000000000000, "0xFFF0000000000000"},
    {F64, 0x7FF8000000000000, "0x7FF8000000000000"},
    {F64, 0x7FF0000000000001, "0x7FF0000000000001"},
};

TEST(APFloatTest, TextRoundTripTable) {
  for (const TextCase &c : kTextCases) {
    // Names the row in any failure message, since all rows share the same check lines.
    SCOPED_TRACE(testing::Message() << name(c.format) << " 0x" << std::hex << c.bits);
    APFloat v = fromBits(c.format, c.bits);
    EXPECT_EQ(v.toString(), c.text);
    std::optional<APFloat> back = APFloat::fromString(sem(c.format), c.text);
    ASSERT_TRUE(back.has_value());
    // Compared bitwise because `==` would reject equal NaNs and accept zeros of opposite sign.
    EXPECT_TRUE(back->bitwiseIsEqual(v)) << "read back as 0x" << std::hex << bitsOf(*back);
  }
}

// Every 16-bit pattern reads back bit-exactly, NaN payloads included.
TEST(APFloatTest, ExhaustiveNarrowRoundTrip) {
  // The failure count restarts for each format, and the loop stops at 10 so that a broken printer
  // does not flood the log.
  for (Format f : {F16, BF16}) {
    unsigned failures = 0;
    for (uint64_t bits = 0; bits <= 0xFFFF && failures < 10; ++bits) {
      APFloat v = fromBits(f, bits);
      std::string text = v.toString();
      std::optional<APFloat> back = APFloat::fromString(sem(f), text);
      if (!back || !back->bitwiseIsEqual(v)) {
        ++failures;
        ADD_FAILURE() << name(f) << " 0x" << std::hex << bits << " printed as " << text;
      }
      // Text without any of these characters would look like an integer. "1.0" passes by its point
      // and "0x7C00" by its x.
      bool hasPointOrExponent = text.find_first_of(".ex") != std::string::npos;
      if (!hasPointOrExponent) {
        ++failures;
        ADD_FAILURE() << name(f) << " printed without point or exponent: " << text;
      }
    }
  }
}

TEST(APFloatTest, WideRoundTripSample) {
  // The fixed seed gives the same sequence on each run, so a failure can be reproduced.
  std::mt19937_64 rng(12345);
  for (int i = 0; i < 20000; ++i) {
    uint64_t bits64 = rng();
    for (Format f : {F32, F64}) {
      // F32 uses the upper half of the same draw. Drawing bits rather than values spreads the
      // samples over all exponents; about one F32 pattern in 256 is an infinity or a NaN, some 78
      // of the 20000.
      uint64_t bits = f == F32 ? bits64 >> 32 : bits64;
      APFloat v = fromBits(f, bits);
      std::optional<APFloat> back = APFloat::fromString(sem(f), v.toString());
      ASSERT_TRUE(back && back->bitwiseIsEqual(v))
          << name(f) << " 0x" << std::hex << bits << " printed as " << v.toString();
    }
  }
}

//===----------------------------------------------------------------------===//
// Parsing
//===----------------------------------------------------------------------===//

TEST(APFloatTest, ParseTable) {
  // Decimal rows are rounded to nearest, ties to even. For F16, 65520 lies halfway between 65504
  // and 65536 and becomes infinity, while 65519.99 stays at 65504. Hex rows give the bits, not a
  // number: "0x1234" yields the pattern 0x1234. Leading zeros may exceed the width, but a value
  // needing more bits, such as 0x100000000 for F32, is refused, and so is a sign in front of hex.
  struct Case {
    Format format;
    const char *text;
    std::optional<uint64_t> bits; // nullopt: refused
    // Compared only for accepted text; for refused rows the loop moves on before reaching it.
    APFloat::opStatus status;
  } cases[] = {
      {F32, "0.5", 0x3F000000, APFloat::opOK},
      {F32, "+2.5", 0x40200000, APFloat::opOK},
      {F32, "-0", 0x80000000, APFloat::opOK},
      {F32, ".5", 0x3F000000, APFloat::opOK},
      {F32, "5.", 0x40A00000, APFloat::opOK},
      {F32, "25E-1", 0x40200000, APFloat::opOK},
      {F32, "0.1", 0x3DCCCCCD, kInexact},
      {F32, "1e-50", 0x00000000, kUnderflow},
      {F32, "1e-45", 0x00000001, kUnderflow},
      {F32, "1e39", 0x7F800000, kOverflow},
      {F32, "0e999999999999", 0x00000000, APFloat::opOK},
      {F32, "inf", 0x7F800000, APFloat::opOK},
      {F32, "-Infinity", 0xFF800000, APFloat::opOK},
      {F32, "nan", 0x7FC00000, APFloat::opOK},
      {F32, "0x7FC00000", 0x7FC00000, APFloat::opOK},
      {F32, "0x1234", 0x00001234, APFloat::opOK},
      {F32, "0x0000000000000001", 0x00000001, APFloat::opOK},
      {F64, "-1e400", 0xFFF0000000000000, kOverflow},
      {F64, "4.9e-324", 0x0000000000000001, kUnderflow},
      {F64, "0.30000000000000004", 0x3FD3333333333334, kInexact},
      {F64, "0x7FF0000000000001", 0x7FF0000000000001, APFloat::opOK},
      {F16, "65504", 0x7BFF, APFloat::opOK},
      {F16, "65519.99", 0x7BFF, kInexact},
      {F16, "65520", 0x7C00, kOverflow},
      {F16, "1e5", 0x7C00, kOverflow},
      {F16, "5.960464477539063e-08", 0x0001, kUnderflow},
      {F16, "2.98023223876953125e-08", 0x0000, kUnderflow}, // half the smallest: ties to zero
      // 1 + 2^-11 is halfway between 1 and its successor: ties to even. The
      // longer texts are on either side of that halfway point by far less than
      // a double can tell apart.
      {F16, "1.00048828125", 0x3C00, kInexact},
      {F16, "1.000488281250000000000000000001", 0x3C01, kInexact},
      {F16, "1.000488281249999999999999999999", 0x3C00, kInexact},
      {F16, "1.00146484375", 0x3C02, kInexact}, // 1 + 3 * 2^-11: even is up
      {BF16, "1.00390625", 0x3F80, kInexact},
      {BF16, "1.00390625000000000000000000001", 0x3F81, kInexact},
      {BF16, "-1.01171875", 0xBF82, kInexact},
      {BF16, "3.4e38", 0x7F80, kOverflow},
      {BF16, "0x3F80", 0x3F80, APFloat::opOK},
      {F32, "", std::nullopt, APFloat::opOK},
      {F32, "-", std::nullopt, APFloat::opOK},
      {F32, ".", std::nullopt, APFloat::opOK},
      {F32, "1e", std::nullopt, APFloat::opOK},
      {F32, "1e+", std::nullopt, APFloat::opOK},
      {F32, "1.2.3", std::nullopt, APFloat::opOK},
      {F32, " 1", std::nullopt, APFloat::opOK},
      {F32, "1 ", std::nullopt, APFloat::opOK},
      {F32, "1f", std::nullopt, APFloat::opOK},
      {F32, "abc", std::nullopt, APFloat::opOK},
      {F32, "0x", std::nullopt, APFloat::opOK},
      {F32, "0x1G", std::nullopt, APFloat::opOK},
      {F32, "-0x3F800000", std::nullopt, APFloat::opOK},
      {F32, "0x100000000", std::nullopt, APFloat::opOK},
      {F16, "0x10000", std::nullopt, APFloat::opOK},
      {F64, "0x1p3", std::nullopt, APFloat::opOK},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << name(c.format) << " '" << c.text << "'");
    APFloat::opStatus status = APFloat::opOK;
    std::optional<APFloat> v = APFloat::fromString(sem(c.format), c.text, &status);
    // Fatal, because the lines below dereference both optionals once `v` is known to hold a value.
    ASSERT_EQ(v.has_value(), c.bits.has_value());
    if (!v)
      continue;
    EXPECT_EQ(bitsOf(*v), *c.bits) << std::hex << bitsOf(*v);
    EXPECT_EQ(status, c.status);
  }
}

TEST(APFloatTest, ParseVeryLongDecimal) {
  // More digits than are kept: the dropped tail still decides the halfway
  // case.
  std::string text = "1.00048828125" + std::string(2000, '0') + "1";
  // 1.00048828125 is 1 + 2^-11, a tie that alone would go to the even 0x3C00. The final 1, after
  // 2000 zeros, lifts the value just above the tie, so the result must be 0x3C01.
  std::optional<APFloat> v = APFloat::fromString(APFloat::IEEEhalf(), text);
  ASSERT_TRUE(v.has_value());
  EXPECT_EQ(bitsOf(*v), 0x3C01u);
  // This is 10^-5001, far below half of the smallest F64 subnormal (about 4.9e-324). It has to
  // become positive zero with underflow instead of being refused.
  std::string zeros = "0." + std::string(5000, '0') + "1";
  APFloat::opStatus status;
  v = APFloat::fromString(APFloat::IEEEdouble(), zeros, &status);
  ASSERT_TRUE(v.has_value());
  EXPECT_TRUE(v->isPosZero());
  EXPECT_EQ(status, kUnderflow);
}

//===----------------------------------------------------------------------===//
// Conversion between formats
//===----------------------------------------------------------------------===//

TEST(APFloatTest, ConvertTable) {
  // Ties and range limits are the heart of this table. F32 0x387FE000 is 2^-14 - 2^-25, halfway
  // between F16's largest subnormal 0x03FF and smallest normal 0x0400. The tie goes to the even
  // 0x0400, and as the result is normal the status is inexact without underflow. For NaNs, F32
  // 0x7FA00000 has its payload bit 21 moved to bit 50 of F64 and the quiet bit 51 set, giving
  // 0x7FFC000000000000.
  struct Case {
    Format from;
    uint64_t bits;
    Format to;
    uint64_t expected;
    APFloat::opStatus status;
  } cases[] = {
      {F32, 0x3F800000, F16, 0x3C00, APFloat::opOK},
      {F32, 0x477FE000, F16, 0x7BFF, APFloat::opOK}, // 65504
      {F32, 0x477FEFFF, F16, 0x7BFF, kInexact},      // just below the halfway point
      {F32, 0x477FF000, F16, 0x7C00, kOverflow},     // 65520 rounds to infinity
      {F32, 0xC77FF000, F16, 0xFC00, kOverflow},
      {F32, 0x322BCC77, F16, 0x0000, kUnderflow}, // 1e-8
      {F32, 0x33C00000, F16, 0x0002, kUnderflow}, // 1.5 * 2^-24: ties to even
      {F32, 0x33A00000, F16, 0x0001, kUnderflow}, // 1.25 * 2^-24
      {F32, 0x387FE000, F16, 0x0400, kInexact},   // subnormal rounds up to normal
      {F32, 0xFF800000, F16, 0xFC00, APFloat::opOK},
      {F32, 0x3F808000, BF16, 0x3F80, kInexact}, // halfway: down to even
      {F32, 0x3F818000, BF16, 0x3F82, kInexact}, // halfway: up to even
      {F32, 0x3F808001, BF16, 0x3F81, kInexact},
      {F32, 0x7F7FFFFF, BF16, 0x7F80, kOverflow},
      {F32, 0x00000001, BF16, 0x0000, kUnderflow},
      {F64, 0x3FB999999999999A, F32, 0x3DCCCCCD, kInexact},
      {F64, 0x47EFFFFFF0000000, F32, 0x7F800000, kOverflow}, // halfway past f32 max
      {F64, 0x47EFFFFFE0000000, F32, 0x7F7FFFFF, APFloat::opOK},
      {F64, 0x0000000000000001, F32, 0x00000000, kUnderflow},
      {F64, 0x8000000000000000, F16, 0x8000, APFloat::opOK},
      {F16, 0x0001, F64, 0x3E70000000000000, APFloat::opOK},
      {F16, 0x3C01, BF16, 0x3F80, kInexact},
      {BF16, 0x4780, F16, 0x7C00, kOverflow}, // 65536
      {BF16, 0x0080, F32, 0x00800000, APFloat::opOK},
      // NaNs keep sign and leading payload bits and become quiet.
      {F16, 0x7E01, F64, 0x7FF8040000000000, APFloat::opOK},
      {F64, 0x7FF8040000000000, F16, 0x7E01, APFloat::opOK},
      {F32, 0xFFC00001, F16, 0xFE00, APFloat::opOK},
      {F32, 0x7F800001, F16, 0x7E00, APFloat::opInvalidOp},
      {F32, 0x7FA00000, F64, 0x7FFC000000000000, APFloat::opInvalidOp},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << name(c.from) << " 0x" << std::hex << c.bits << " to " << name(c.to));
    APFloat v = fromBits(c.from, c.bits);
    bool losesInfo = false;
    APFloat::opStatus status = v.convert(sem(c.to), APFloat::rmNearestTiesToEven, &losesInfo);
    // `convert` works in place, so the value must now carry the target's semantics. This is a
    // check of identity, not of equal contents.
    EXPECT_EQ(&v.getSemantics(), &sem(c.to));
    EXPECT_EQ(bitsOf(v), c.expected) << std::hex << bitsOf(v);
    EXPECT_EQ(status, c.status);
    // The source is rebuilt because `v` has been overwritten. NaNs are left out since their status
    // does not track lost bits: F32 0xFFC00001 drops a payload bit on the way to F16 and still
    // reports `opOK`.
    if (!fromBits(c.from, c.bits).isNaN()) {
      EXPECT_EQ(losesInfo, status != APFloat::opOK);
    }
  }
}

TEST(APFloatTest, OtherRoundingModes) {
  // 65520 is where nearest rounding gives infinity, so it shows that a directed mode pointing
  // towards zero stops at the largest finite value instead: 0x7BFF, or 0xFBFF for -65520 rounded
  // upwards. 0x3F801000 is 1 + 2^-11 and goes to 0x3C00 or 0x3C01 purely by mode.
  struct Case {
    APFloat::roundingMode rm;
    uint64_t f32Bits;
    uint64_t f16Bits;
  } cases[] = {
      {APFloat::rmTowardZero, 0x477FF000, 0x7BFF}, // 65520: largest, not infinity
      {APFloat::rmTowardZero, 0x3F801000, 0x3C00}, // just above 1
      {APFloat::rmTowardPositive, 0x3F801000, 0x3C01},
      {APFloat::rmTowardNegative, 0x3F801000, 0x3C00},
      {APFloat::rmTowardNegative, 0xBF801000, 0xBC01},
      {APFloat::rmTowardPositive, 0xC77FF000, 0xFBFF}, // -65520
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << c.rm << " 0x" << std::hex << c.f32Bits);
    APFloat v = fromBits(F32, c.f32Bits);
    bool losesInfo;
    (void)v.convert(APFloat::IEEEhalf(), c.rm, &losesInfo);
    EXPECT_EQ(bitsOf(v), c.f16Bits) << std::hex << bitsOf(v);
    // No row is representable in F16, so each conversion must report a loss.
    EXPECT_TRUE(losesInfo);
  }
}

TEST(APFloatTest, FromDoubleTable) {
  // The `ldexp` rows are ties among F16 subnormals, whose unit is 2^-24. 2^-25 is half a unit and
  // goes to the even 0; 3 * 2^-25 is one and a half units and goes to the even 2. F64 takes 0.1 as
  // `opOK` because the argument is already a double, so nothing is left to round.
  struct Case {
    Format format;
    double value;
    uint64_t bits;
    APFloat::opStatus status;
  } cases[] = {
      {F16, 0.1, 0x2E66, kInexact},
      {F16, 1e5, 0x7C00, kOverflow},
      {F16, -0.0, 0x8000, APFloat::opOK},
      {F16, std::ldexp(1.0, -25), 0x0000, kUnderflow},
      {F16, 3 * std::ldexp(1.0, -25), 0x0002, kUnderflow},
      {BF16, 1.0, 0x3F80, APFloat::opOK},
      {F32, 0.1, 0x3DCCCCCD, kInexact},
      {F32, INFINITY, 0x7F800000, APFloat::opOK},
      {F64, 0.1, 0x3FB999999999999A, APFloat::opOK},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << name(c.format) << " " << c.value);
    APFloat::opStatus status;
    APFloat v = APFloat::fromDouble(sem(c.format), c.value, &status);
    EXPECT_EQ(bitsOf(v), c.bits) << std::hex << bitsOf(v);
    EXPECT_EQ(status, c.status);
  }
}

TEST(APFloatTest, ExactWidening) {
  // Every finite narrow value survives the trip through double.
  for (Format f : {F16, BF16}) {
    for (uint64_t bits = 0; bits <= 0xFFFF; ++bits) {
      APFloat v = fromBits(f, bits);
      // Infinities are not skipped and must survive the trip as well.
      if (v.isNaN())
        continue;
      APFloat::opStatus status;
      APFloat back = APFloat::fromDouble(sem(f), v.convertToDouble(), &status);
      ASSERT_TRUE(back.bitwiseIsEqual(v)) << name(f) << " 0x" << std::hex << bits;
      ASSERT_EQ(status, APFloat::opOK);
      // Float is wide enough for both 16-bit formats, so going through it must lose nothing
      // either.
      ASSERT_EQ(static_cast<double>(v.convertToFloat()), v.convertToDouble());
    }
  }
  // The native constructors choose the format from the argument type: `float` gives single and
  // `double` gives double precision.
  EXPECT_EQ(APFloat(2.5f).convertToDouble(), 2.5);
  EXPECT_EQ(APFloat(0.1).convertToDouble(), 0.1);
}

//===----------------------------------------------------------------------===//
// Classification and comparison
//===----------------------------------------------------------------------===//

TEST(APFloatTest, SpecialValues) {
  for (Format f : {F16, BF16, F32, F64}) {
    SCOPED_TRACE(name(f));
    const fltSemantics &s = sem(f);
    EXPECT_TRUE(APFloat::getZero(s).isPosZero());
    // The second argument asks for the negative value.
    EXPECT_TRUE(APFloat::getZero(s, true).isNegZero());
    EXPECT_TRUE(APFloat::getInf(s).isInfinity());
    EXPECT_TRUE(APFloat::getInf(s, true).isNegative());
    EXPECT_TRUE(APFloat::getNaN(s).isNaN());
    EXPECT_FALSE(APFloat::getNaN(s).isSignaling());
    EXPECT_TRUE(APFloat::getSNaN(s).isSignaling());
    EXPECT_TRUE(APFloat::getLargest(s).isLargest());
    EXPECT_TRUE(APFloat::getLargest(s).isFinite());
    EXPECT_TRUE(APFloat::getSmallest(s).isDenormal());
    EXPECT_TRUE(APFloat::getSmallest(s).isSmallest());
    EXPECT_TRUE(APFloat::getSmallestNormal(s).isNormal());
    EXPECT_FALSE(APFloat::getInf(s).isFinite());
    // A value built from the semantics alone must already have the format's width.
    EXPECT_EQ(APFloat(s).bitcastToAPInt().getBitWidth(), APFloat::getSizeInBits(s));
    // The largest value plus one unit in its last place is infinity.
    APFloat next = APFloat(s, APFloat::getLargest(s).bitcastToAPInt() + 1);
    // The increment carries out of the all-ones fraction into the exponent field: for F16, 0x7BFF
    // + 1 = 0x7C00.
    EXPECT_TRUE(next.isInfinity());
  }
  EXPECT_EQ(APFloat::getLargest(APFloat::IEEEhalf()).convertToDouble(), 65504.0);
  EXPECT_EQ(APFloat::getSmallestNormal(APFloat::BFloat()).convertToDouble(), std::ldexp(1.0, -126));
  // The third argument is the payload, placed in the low bits beside the quiet bit: 0x7FC00000
  // with 5 gives 0x7FC00005.
  EXPECT_EQ(bitsOf(APFloat::getNaN(APFloat::IEEEsingle(), false, 5)), 0x7FC00005u);
}

TEST(APFloatTest, Comparison) {
  APFloat one = APFloat::fromDouble(APFloat::IEEEhalf(), 1.0);
  APFloat two = APFloat::fromDouble(APFloat::IEEEhalf(), 2.0);
  APFloat negTwo = -two;
  APFloat nan = APFloat::getNaN(APFloat::IEEEhalf());
  APFloat posZero = APFloat::getZero(APFloat::IEEEhalf());
  APFloat negZero = APFloat::getZero(APFloat::IEEEhalf(), true);
  EXPECT_EQ(one.compare(two), APFloat::cmpLessThan);
  EXPECT_EQ(negTwo.compare(one), APFloat::cmpLessThan);
  EXPECT_EQ(two.compare(one), APFloat::cmpGreaterThan);
  // A NaN is unordered even against itself, so `==` is false while the bitwise comparison below is
  // true.
  EXPECT_EQ(nan.compare(nan), APFloat::cmpUnordered);
  EXPECT_EQ(one.compare(nan), APFloat::cmpUnordered);
  EXPECT_FALSE(nan == nan);
  EXPECT_TRUE(nan.bitwiseIsEqual(nan));
  // The opposite case to NaN: numerically equal, but different bits.
  EXPECT_TRUE(posZero == negZero);
  EXPECT_FALSE(posZero.bitwiseIsEqual(negZero));
  EXPECT_TRUE(one < two && two > one && one <= one && one >= one && one != two);
  // Same bits in different formats are different values.
  EXPECT_FALSE(
      APFloat::getZero(APFloat::IEEEhalf()).bitwiseIsEqual(APFloat::getZero(APFloat::BFloat())));
  EXPECT_TRUE(one.isExactlyValue(1.0));
  // 1.0001 would round to 1.0 in half precision, where the next value after 1 is about 1.00098.
  // The answer must be false, so the argument may not be rounded to the format before comparing.
  EXPECT_FALSE(one.isExactlyValue(1.0001));
  // Unlike `==`, this check tells the two zeros apart.
  EXPECT_FALSE(posZero.isExactlyValue(-0.0));
}

// Hashes are expected to follow bitwise identity rather than `==`. The zeros compare equal yet
// hash differently, and both the format and the NaN payload take part. Code that keys a table on
// these values needs a bitwise equality to match.
TEST(APFloatTest, Hashing) {
  auto h = [](const APFloat &v) { return static_cast<size_t>(hash_value(v)); };
  APFloat a = APFloat::fromDouble(APFloat::IEEEsingle(), 1.5);
  EXPECT_EQ(h(a), h(APFloat(1.5f)));
  EXPECT_NE(h(APFloat::getZero(APFloat::IEEEsingle())),
            h(APFloat::getZero(APFloat::IEEEsingle(), true)));
  EXPECT_NE(h(APFloat::getZero(APFloat::IEEEhalf())), h(APFloat::getZero(APFloat::BFloat())));
  EXPECT_NE(h(APFloat::getNaN(APFloat::IEEEsingle(), false, 1)),
            h(APFloat::getNaN(APFloat::IEEEsingle(), false, 2)));
}

//===----------------------------------------------------------------------===//
// Arithmetic
//===----------------------------------------------------------------------===//

TEST(APFloatTest, ArithmeticTable) {
  // Each row is checked through the named method and through the operator. A NaN operand is passed
  // on with its payload, and a signaling one is quieted and reports `opInvalidOp`. Halving F32
  // 0x00800000 gives an exact subnormal, so the status is `opOK`; halving 0x00000001 is a tie that
  // goes to zero and reports underflow. In F16, 65504 + 32 = 65536 lies beyond the 65520 limit and
  // becomes infinity.
  struct Case {
    Format format;
    char op;
    uint64_t a, b, result;
    APFloat::opStatus status;
  } cases[] = {
      {F32, '+', 0x3FC00000, 0x40100000, 0x40700000, APFloat::opOK}, // 1.5 + 2.25
      {F32, '-', 0x3F800000, 0x3F800000, 0x00000000, APFloat::opOK},
      {F32, '*', 0x7E967699, 0x41200000, 0x7F800000, kOverflow}, // 1e38 * 10
      {F32, '/', 0x3F800000, 0x00000000, 0x7F800000, APFloat::opDivByZero},
      {F32, '/', 0xBF800000, 0x00000000, 0xFF800000, APFloat::opDivByZero},
      {F32, '/', 0x00000000, 0x00000000, 0x7FC00000, APFloat::opInvalidOp},
      {F32, '-', 0x7F800000, 0x7F800000, 0x7FC00000, APFloat::opInvalidOp},
      {F32, '*', 0x00000000, 0xFF800000, 0x7FC00000, APFloat::opInvalidOp},
      {F32, '+', 0x7FC00123, 0x3F800000, 0x7FC00123, APFloat::opOK}, // NaN operand passes
      {F32, '+', 0x3F800000, 0xFFC00007, 0xFFC00007, APFloat::opOK},
      {F32, '+', 0x7F800001, 0x3F800000, 0x7FC00001, APFloat::opInvalidOp}, // quieted
      {F32, '/', 0x3F800000, 0x40400000, 0x3EAAAAAB, kInexact},             // 1 / 3
      {F32, '*', 0x00800000, 0x3F000000, 0x00400000, APFloat::opOK},        // exact subnormal
      {F32, '*', 0x00000001, 0x3F000000, 0x00000000, kUnderflow},
      {F64, '+', 0x3FB999999999999A, 0x3FC999999999999A, 0x3FD3333333333334, kInexact},
      {F64, '+', 0x3FE0000000000000, 0x3FD0000000000000, 0x3FE8000000000000, APFloat::opOK},
      {F64, '*', 0x7FEFFFFFFFFFFFFF, 0x4000000000000000, 0x7FF0000000000000, kOverflow},
      {F64, '/', 0x3FF0000000000000, 0x4008000000000000, 0x3FD5555555555555, kInexact},
      {F16, '+', 0x7BFF, 0x5000, 0x7C00, kOverflow}, // 65504 + 32
      {F16, '+', 0x3C00, 0x1000, 0x3C00, kInexact},  // 1 + 2^-11: ties to even
      {F16, '+', 0x3C01, 0x1000, 0x3C02, kInexact},
      {F16, '*', 0x4200, 0x4200, 0x4880, APFloat::opOK}, // 3 * 3
      {F16, '/', 0x3C00, 0x0000, 0x7C00, APFloat::opDivByZero},
      {BF16, '*', 0x4040, 0x4040, 0x4110, APFloat::opOK},
      {BF16, '+', 0x3F80, 0x3B80, 0x3F80, kInexact}, // 1 + 2^-8: ties to even
      {BF16, '-', 0x3F80, 0x3F80, 0x0000, APFloat::opOK},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << name(c.format) << " 0x" << std::hex << c.a << " " << c.op << " 0x" << c.b);
    APFloat v = fromBits(c.format, c.a);
    APFloat rhs = fromBits(c.format, c.b);
    APFloat::opStatus status = APFloat::opOK;
    // Copied before `v` changes, because the named methods store their result in the left operand.
    APFloat viaOperator = v;
    switch (c.op) {
    case '+':
      status = v.add(rhs);
      viaOperator = viaOperator + rhs;
      break;
    case '-':
      status = v.subtract(rhs);
      viaOperator = viaOperator - rhs;
      break;
    case '*':
      status = v.multiply(rhs);
      viaOperator = viaOperator * rhs;
      break;
    case '/':
      status = v.divide(rhs);
      viaOperator = viaOperator / rhs;
      break;
    }
    EXPECT_EQ(bitsOf(v), c.result) << std::hex << bitsOf(v);
    EXPECT_EQ(status, c.status);
    // Bitwise, so that NaN results can match too.
    EXPECT_TRUE(viaOperator.bitwiseIsEqual(v));
  }
}

// f32 arithmetic goes through double; it must agree with native float
// arithmetic bit for bit, including in the subnormal range.
TEST(APFloatTest, SingleArithmeticMatchesHardware) {
  // The seed fixes the engine's output, but the standard leaves the distributions' algorithms
  // open, so the samples may differ between standard libraries.
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> exponent(-150, 127);
  std::uniform_real_distribution<float> mantissa(-2.0f, 2.0f);
  // Integer division halves the exponent to the range -75 to 63, so many products and quotients
  // stay finite while some still reach the subnormal range.
  auto randomFloat = [&] { return std::ldexp(mantissa(rng), exponent(rng) / 2); };
  for (int i = 0; i < 20000; ++i) {
    float a = randomFloat(), b = randomFloat();
    // Scaling by 2^-100 pushes some values of `b` into the subnormals or to zero. Quotients may
    // then be infinite, and those are compared as well.
    if (i % 3 == 0)
      b = std::ldexp(b, -100); // widely different magnitudes
    // Evaluated in native `float` as the reference. Double's 53 significand bits are at least 2 *
    // 24 + 2 = 50, which is why rounding to double first and to single afterwards can still agree.
    // The order of the four entries must match the `switch` below.
    float expected[4] = {a + b, a - b, a * b, a / b};
    for (int op = 0; op < 4; ++op) {
      // The sign and payload of a NaN produced by hardware depend on the platform, so its bits are
      // no usable reference.
      if (std::isnan(expected[op]))
        continue;
      // Built anew for each operation, since each one overwrites its left operand.
      APFloat v(a);
      APFloat rhs(b);
      switch (op) {
      case 0:
        (void)v.add(rhs);
        break;
      case 1:
        (void)v.subtract(rhs);
        break;
      case 2:
        (void)v.multiply(rhs);
        break;
      case 3:
        (void)v.divide(rhs);
        break;
      }
      // Comparing bits also catches a zero of the wrong sign, which a float comparison would
      // accept.
      ASSERT_EQ(bitsOf(v), std::bit_cast<uint32_t>(expected[op])) << a << " op" << op << " " << b;
    }
  }
}

TEST(APFloatTest, NegationAndPrinting) {
  APFloat v = APFloat::fromDouble(APFloat::IEEEsingle(), 2.5);
  EXPECT_EQ((-v).toString(), "-2.5");
  EXPECT_EQ(neg(APFloat::getZero(APFloat::IEEEhalf())).toString(), "-0.0");
  EXPECT_EQ(abs(-v).toString(), "2.5");
  // Infinity has no decimal text here; negating it shows up as the sign bit in the hex form.
  EXPECT_EQ(neg(APFloat::getInf(APFloat::IEEEsingle())).toString(), "0xFF800000");
  std::string out;
  raw_string_ostream os(out);
  os << v << " " << APFloat::getNaN(APFloat::IEEEdouble());
  // Makes sure that buffered text has reached `out` before it is compared.
  os.flush();
  EXPECT_EQ(out, "2.5 0x7FF8000000000000");
}

} // namespace

/*
 * Checks APInt arithmetic, shifts, comparisons, width changes, bit queries, overflow reporting and
 * text conversion against expected values written as literals. Most tests walk a table: hex()
 * turns a row's digits into a value of the row's width, the operation runs, and hexOf() turns the
 * result back into text for comparison. The widths cluster around 64 bits, with 65 and 128 forcing
 * carries, borrows and sign bits into a second word. Very long numbers have no literal, so
 * DigitRuns generates their digits and computes a reference value by plain multiply-and-add. Tests
 * share no mutable state and can run in any order.
 */
#include "vextal/support/ap_int.h"

#include "vextal/support/raw_ostream.h"

#include <cctype>
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <string_view>

using namespace rimbor;

namespace {

/// Builds a value from upper-case hex, which keeps wide expected values
/// readable and exact.
APInt hex(unsigned width, const char *digits) {
  // Negative operands are written as their two's complement pattern, so -7 at width 32 is
  // FFFFFFF9. Digits that do not fit the width give an empty optional.
  std::optional<APInt> v = APInt::fromString(width, digits, 16);
  // This records a failure without stopping the test. A mistyped row is reported here, and the
  // zero returned below keeps the caller running instead of dereferencing an empty optional.
  EXPECT_TRUE(v.has_value()) << digits << " at width " << width;
  return v ? *v : APInt(width, 0);
}

// The text has upper-case digits, no prefix and no leading zeros, and expected strings must follow
// the same form: 0FF00FF0 is written FF00FF0 in the tables. It carries no width, so tests that
// care about the width check it separately.
std::string hexOf(const APInt &v) { return v.toString(16, /*isSigned=*/false); }

//===----------------------------------------------------------------------===//
// Arithmetic: one row per operand pair, the results of add, sub, mul, udiv,
// urem, sdiv, srem (operands and results as unsigned hex).
//===----------------------------------------------------------------------===//

struct ArithCase {
  unsigned width;
  const char *a, *b;
  // The order is fixed by the indices in ArithmeticTable: add, sub, mul, udiv, urem, sdiv, srem.
  // Swapping two columns would compare a result with the wrong operation.
  const char *expected[7];
};

// Results wrap modulo 2^width, and signed division truncates toward zero with the remainder taking
// the dividend's sign. With FFFFFFF9 and 2 at width 32, udiv gives 7FFFFFFC remainder 1, while
// sdiv reads -7 / 2 and gives -3 (FFFFFFFD) remainder -1 (FFFFFFFF). The signed minimum divided by
// -1 wraps back to itself with remainder 0. Every b must be nonzero, because each pair is also
// divided.
const ArithCase kArithCases[] = {
    {1, "1", "1", {"0", "0", "1", "1", "0", "1", "0"}},
    {1, "0", "1", {"1", "1", "0", "0", "0", "0", "0"}},
    {32, "FFFFFFFF", "1", {"0", "FFFFFFFE", "FFFFFFFF", "FFFFFFFF", "0", "FFFFFFFF", "0"}},
    {32,
     "80000000",
     "FFFFFFFF",
     {"7FFFFFFF", "80000001", "80000000", "0", "80000000", "80000000", "0"}},
    {32,
     "FFFFFFF9",
     "2",
     {"FFFFFFFB", "FFFFFFF7", "FFFFFFF2", "7FFFFFFC", "1", "FFFFFFFD", "FFFFFFFF"}},
    {32, "7", "FFFFFFFE", {"5", "9", "FFFFFFF2", "0", "7", "FFFFFFFD", "1"}},
    {32, "12345678", "9ABC", {"1234F134", "1233BBBC", "DA73B020", "1E1E", "2C70", "1E1E", "2C70"}},
    {64,
     "FFFFFFFFFFFFFFFF",
     "1",
     {"0", "FFFFFFFFFFFFFFFE", "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "0", "FFFFFFFFFFFFFFFF",
      "0"}},
    {64, "100000000", "100000000", {"200000000", "0", "0", "1", "0", "1", "0"}},
    {64,
     "8000000000000000",
     "FFFFFFFFFFFFFFFF",
     {"7FFFFFFFFFFFFFFF", "8000000000000001", "8000000000000000", "0", "8000000000000000",
      "8000000000000000", "0"}},
    {64,
     "FFFFFFFFFFFFFFF9",
     "3",
     {"FFFFFFFFFFFFFFFC", "FFFFFFFFFFFFFFF6", "FFFFFFFFFFFFFFEB", "5555555555555553", "0",
      "FFFFFFFFFFFFFFFE", "FFFFFFFFFFFFFFFF"}},
    {64,
     "DEADBEEFCAFEBABE",
     "123456789",
     {"DEADBEF0EE442247", "DEADBEEEA7B95335", "1D2EEDEE6EAA61AE", "C3B6B4D1", "3C22DFE5",
      "FFFFFFFFE2B6B4D1", "FFFFFFFFA522DFE5"}},
    {65,
     "FFFFFFFFFFFFFFFF",
     "1",
     {"10000000000000000", "FFFFFFFFFFFFFFFE", "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "0",
      "FFFFFFFFFFFFFFFF", "0"}},
    {65,
     "10000000000000000",
     "1",
     {"10000000000000001", "FFFFFFFFFFFFFFFF", "10000000000000000", "10000000000000000", "0",
      "10000000000000000", "0"}},
    {65,
     "1FFFFFFFFFFFFFFFF",
     "1",
     {"0", "1FFFFFFFFFFFFFFFE", "1FFFFFFFFFFFFFFFF", "1FFFFFFFFFFFFFFFF", "0", "1FFFFFFFFFFFFFFFF",
      "0"}},
    {65,
     "FFFFFFFFFFFFFFFF",
     "2",
     {"10000000000000001", "FFFFFFFFFFFFFFFD", "1FFFFFFFFFFFFFFFE", "7FFFFFFFFFFFFFFF", "1",
      "7FFFFFFFFFFFFFFF", "1"}},
    {65,
     "1FFFFFFFFFFFFFFFF",
     "3",
     {"2", "1FFFFFFFFFFFFFFFC", "1FFFFFFFFFFFFFFFD", "AAAAAAAAAAAAAAAA", "1", "0",
      "1FFFFFFFFFFFFFFFF"}},
    {65,
     "10000000000000000",
     "1FFFFFFFFFFFFFFFF",
     {"FFFFFFFFFFFFFFFF", "10000000000000001", "10000000000000000", "0", "10000000000000000",
      "10000000000000000", "0"}},
    {65,
     "1FFFFFFFFFFFFFFFB",
     "10000000000000003",
     {"FFFFFFFFFFFFFFFE", "FFFFFFFFFFFFFFF8", "FFFFFFFFFFFFFFF1", "1", "FFFFFFFFFFFFFFF8", "0",
      "1FFFFFFFFFFFFFFFB"}},
    {128,
     "FFFFFFFFFFFFFFFF",
     "FFFFFFFFFFFFFFFF",
     {"1FFFFFFFFFFFFFFFE", "0", "FFFFFFFFFFFFFFFE0000000000000001", "1", "0", "1", "0"}},
    {128,
     "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
     "10000000000000001",
     {"10000000000000000", "FFFFFFFFFFFFFFFEFFFFFFFFFFFFFFFE", "FFFFFFFFFFFFFFFEFFFFFFFFFFFFFFFF",
      "FFFFFFFFFFFFFFFF", "0", "0", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"}},
    {128,
     "FFFFFFF0000000000000000000000000",
     "3",
     {"FFFFFFF0000000000000000000000003", "FFFFFFEFFFFFFFFFFFFFFFFFFFFFFFFD",
      "FFFFFFD0000000000000000000000000", "55555550000000000000000000000000", "0",
      "FFFFFFFAAAAAAAAAAAAAAAAAAAAAAAAB", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"}},
    {128,
     "80000000000000000000000000000000",
     "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
     {"7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "80000000000000000000000000000001",
      "80000000000000000000000000000000", "0", "80000000000000000000000000000000",
      "80000000000000000000000000000000", "0"}},
    {128,
     "80000000000000000000000000003039",
     "400000000000000001",
     {"8000000000000040000000000000303A", "7FFFFFFFFFFFFFC00000000000003038",
      "80000000000C0E400000000000003039", "1FFFFFFFFFFFFFF", "3FFE0000000000303A",
      "FFFFFFFFFFFFFFFFFE00000000000001", "FFFFFFFFFFFFFFC00200000000003038"}},
    {128,
     "123456789ABCDEF0011223344556677",
     "FEDCBA9876543210",
     {"123456789ABCDEFFEEDDCCBBAA99887", "123456789ABCDEE0134679ACE013467",
      "2247E744A44A7B7AF37D3C756C65A570", "124924924924923", "7E476BFE476BFE47", "124924924924923",
      "7E476BFE476BFE47"}},
};

TEST(APIntTest, ArithmeticTable) {
  for (const ArithCase &c : kArithCases) {
    // The trace adds the row to any failure message inside this iteration, which is the only way
    // to tell which table entry failed.
    SCOPED_TRACE(testing::Message() << "i" << c.width << " a=" << c.a << " b=" << c.b);
    APInt a = hex(c.width, c.a), b = hex(c.width, c.b);
    EXPECT_EQ(hexOf(a + b), c.expected[0]) << "add";
    EXPECT_EQ(hexOf(a - b), c.expected[1]) << "sub";
    // Only the low width bits of the product are kept: 12345678 * 9ABC at width 32 leaves
    // DA73B020.
    EXPECT_EQ(hexOf(a * b), c.expected[2]) << "mul";
    EXPECT_EQ(hexOf(a.udiv(b)), c.expected[3]) << "udiv";
    EXPECT_EQ(hexOf(a.urem(b)), c.expected[4]) << "urem";
    EXPECT_EQ(hexOf(a.sdiv(b)), c.expected[5]) << "sdiv";
    EXPECT_EQ(hexOf(a.srem(b)), c.expected[6]) << "srem";
    // The quotient and remainder recombine to the dividend both ways.
    EXPECT_EQ(a.udiv(b) * b + a.urem(b), a);
    // For -7 and 2 this is -3 * 2 + -1 = -7. It also holds for the signed minimum divided by -1,
    // since multiplying the wrapped quotient by -1 wraps to the minimum again.
    EXPECT_EQ(a.sdiv(b) * b + a.srem(b), a);
    EXPECT_EQ(a.getBitWidth(), c.width);
  }
}

// Negation is complement plus one: F0F0F0F0 becomes 0F0F0F0F, then 0F0F0F10. The 65-bit row needs
// the complement to stay clear above bit 64, and negating zero at 128 bits must drop the carry out
// of the top bit.
TEST(APIntTest, NegateAndBitwise) {
  struct Case {
    unsigned width;
    const char *a, *b, *andV, *orV, *xorV, *notA, *negA;
  } cases[] = {
      {1, "1", "0", "0", "1", "1", "0", "1"},
      {32, "F0F0F0F0", "FF00FF00", "F000F000", "FFF0FFF0", "FF00FF0", "F0F0F0F", "F0F0F10"},
      {65, "10000000000000001", "FFFFFFFFFFFFFFFF", "1", "1FFFFFFFFFFFFFFFF", "1FFFFFFFFFFFFFFFE",
       "FFFFFFFFFFFFFFFE", "FFFFFFFFFFFFFFFF"},
      {128, "0", "1", "0", "1", "1", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "i" << c.width << " a=" << c.a);
    APInt a = hex(c.width, c.a), b = hex(c.width, c.b);
    EXPECT_EQ(hexOf(a & b), c.andV);
    EXPECT_EQ(hexOf(a | b), c.orV);
    EXPECT_EQ(hexOf(a ^ b), c.xorV);
    EXPECT_EQ(hexOf(~a), c.notA);
    EXPECT_EQ(hexOf(-a), c.negA);
  }
}

//===----------------------------------------------------------------------===//
// Shifts, including amounts at and beyond the width and the word size.
//===----------------------------------------------------------------------===//

struct ShiftCase {
  unsigned width;
  const char *value;
  // The amount may equal or exceed the width; such rows are valid input with a defined result.
  unsigned amount;
  // From the width upward, shl and lshr give zero, while ashr gives copies of the sign bit. Every
  // value in the table has its top bit set, so ashr ends at all ones.
  const char *shl, *lshr, *ashr;
};

// Amounts 63, 64 and 65 make bits land on, and cross, the word boundary. Shifting
// 10000000000000001 by 63 at width 65 moves bit 0 to bit 63 and drops bit 64 for shl
// (8000000000000000), moves bit 64 to bit 1 for lshr (2), and fills bits 1 to 64 with the sign for
// ashr (1FFFFFFFFFFFFFFFE).
const ShiftCase kShiftCases[] = {
    {1, "1", 0, "1", "1", "1"},
    {1, "1", 1, "0", "0", "1"},
    {1, "1", 200, "0", "0", "1"},
    {32, "80000001", 0, "80000001", "80000001", "80000001"},
    {32, "80000001", 1, "2", "40000000", "C0000000"},
    {32, "80000001", 31, "80000000", "1", "FFFFFFFF"},
    {32, "80000001", 32, "0", "0", "FFFFFFFF"},
    {32, "80000001", 200, "0", "0", "FFFFFFFF"},
    {64, "8000000000000001", 0, "8000000000000001", "8000000000000001", "8000000000000001"},
    {64, "8000000000000001", 1, "2", "4000000000000000", "C000000000000000"},
    {64, "8000000000000001", 31, "80000000", "100000000", "FFFFFFFF00000000"},
    {64, "8000000000000001", 63, "8000000000000000", "1", "FFFFFFFFFFFFFFFF"},
    {64, "8000000000000001", 64, "0", "0", "FFFFFFFFFFFFFFFF"},
    {64, "8000000000000001", 200, "0", "0", "FFFFFFFFFFFFFFFF"},
    {65, "10000000000000001", 0, "10000000000000001", "10000000000000001", "10000000000000001"},
    {65, "10000000000000001", 1, "2", "8000000000000000", "18000000000000000"},
    {65, "10000000000000001", 31, "80000000", "200000000", "1FFFFFFFE00000000"},
    {65, "10000000000000001", 63, "8000000000000000", "2", "1FFFFFFFFFFFFFFFE"},
    {65, "10000000000000001", 64, "10000000000000000", "1", "1FFFFFFFFFFFFFFFF"},
    {65, "10000000000000001", 65, "0", "0", "1FFFFFFFFFFFFFFFF"},
    {65, "10000000000000001", 200, "0", "0", "1FFFFFFFFFFFFFFFF"},
    {128, "800000000000000100000000000000F0", 0, "800000000000000100000000000000F0",
     "800000000000000100000000000000F0", "800000000000000100000000000000F0"},
    {128, "800000000000000100000000000000F0", 1, "200000000000001E0",
     "40000000000000008000000000000078", "C0000000000000008000000000000078"},
    {128, "800000000000000100000000000000F0", 31, "800000000000007800000000",
     "1000000000000000200000000", "FFFFFFFF000000000000000200000000"},
    {128, "800000000000000100000000000000F0", 63, "80000000000000780000000000000000",
     "10000000000000002", "FFFFFFFFFFFFFFFF0000000000000002"},
    {128, "800000000000000100000000000000F0", 64, "F00000000000000000", "8000000000000001",
     "FFFFFFFFFFFFFFFF8000000000000001"},
    {128, "800000000000000100000000000000F0", 65, "1E00000000000000000", "4000000000000000",
     "FFFFFFFFFFFFFFFFC000000000000000"},
    {128, "800000000000000100000000000000F0", 127, "0", "1", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
    {128, "800000000000000100000000000000F0", 128, "0", "0", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
    {128, "800000000000000100000000000000F0", 200, "0", "0", "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
};

TEST(APIntTest, ShiftTable) {
  for (const ShiftCase &c : kShiftCases) {
    SCOPED_TRACE(testing::Message() << "i" << c.width << " " << c.value << " by " << c.amount);
    APInt v = hex(c.width, c.value);
    EXPECT_EQ(hexOf(v.shl(c.amount)), c.shl);
    EXPECT_EQ(hexOf(v.lshr(c.amount)), c.lshr);
    EXPECT_EQ(hexOf(v.ashr(c.amount)), c.ashr);
    // Shift amounts given as APInt saturate instead of wrapping.
    APInt amount(128, c.amount);
    // Once the amount reaches the width its exact size no longer matters, so it is replaced by the
    // largest 128-bit number. The result must still match the row, which for these amounts is
    // zero.
    if (c.amount >= c.width)
      amount = APInt::getAllOnes(128);
    // The amount is resized to the value's width, but to no fewer than 64 bits. A 32-bit value
    // shifted by 200 is therefore tested with 2^64 - 1, and a 128-bit one with 2^128 - 1. Amounts
    // below the width pass through unchanged.
    EXPECT_EQ(hexOf(v.shl(amount.zextOrTrunc(c.width < 64 ? 64 : c.width))), c.shl);
  }
}

//===----------------------------------------------------------------------===//
// Comparison
//===----------------------------------------------------------------------===//

TEST(APIntTest, ComparisonTable) {
  struct Case {
    unsigned width;
    const char *a, *b;
    // Each order is -1, 0 or 1 for a below, equal to or above b. The two differ exactly when the
    // sign bits differ: at width 1, 0 is below 1 unsigned, but signed the pattern 1 means -1, so 0
    // is above it.
    int unsignedOrder, signedOrder;
  } cases[] = {
      {1, "0", "1", -1, 1},
      {1, "1", "1", 0, 0},
      {32, "7FFFFFFF", "80000000", -1, 1},
      {32, "FFFFFFFF", "FFFFFFFE", 1, 1},
      {64, "8000000000000000", "7FFFFFFFFFFFFFFF", 1, -1},
      // Differences only in the upper word.
      {65, "10000000000000000", "FFFFFFFFFFFFFFFF", 1, -1},
      {128, "80000000000000000000000000000000", "1", 1, -1},
      {128, "100000000000000000", "100000000000000001", -1, -1},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "i" << c.width << " " << c.a << " vs " << c.b);
    APInt a = hex(c.width, c.a), b = hex(c.width, c.b);
    // compare() is tested for the exact number and not just its sign, so returning another
    // negative or positive value would fail here.
    EXPECT_EQ(a.compare(b), c.unsignedOrder);
    EXPECT_EQ(a.compareSigned(b), c.signedOrder);
    // The expected answers for the predicates and for == and != are derived from the same two
    // orders, so a row also proves that they agree with compare() and compareSigned().
    EXPECT_EQ(a.ult(b), c.unsignedOrder < 0);
    EXPECT_EQ(a.ule(b), c.unsignedOrder <= 0);
    EXPECT_EQ(a.ugt(b), c.unsignedOrder > 0);
    EXPECT_EQ(a.uge(b), c.unsignedOrder >= 0);
    EXPECT_EQ(a.slt(b), c.signedOrder < 0);
    EXPECT_EQ(a.sle(b), c.signedOrder <= 0);
    EXPECT_EQ(a.sgt(b), c.signedOrder > 0);
    EXPECT_EQ(a.sge(b), c.signedOrder >= 0);
    EXPECT_EQ(a == b, c.unsignedOrder == 0);
    EXPECT_EQ(a != b, c.unsignedOrder != 0);
  }
}

TEST(APIntTest, CompareWithScalars) {
  // This is 2^64, whose low word is zero. A comparison that looked only at the low 64 bits would
  // find it equal to 0 and below UINT64_MAX.
  APInt wide = hex(128, "10000000000000000");
  EXPECT_FALSE(wide == uint64_t(0));
  EXPECT_TRUE(wide.ugt(UINT64_MAX));
  EXPECT_TRUE(wide.sgt(INT64_MAX));
  // The signed flag extends the 64-bit pattern to 128 bits, giving -2. Read as unsigned the same
  // bits are 2^128 - 2, which is why the value is both below -1 and above 5.
  APInt minusTwo = APInt(128, uint64_t(-2), /*isSigned=*/true);
  EXPECT_TRUE(minusTwo.slt(-1));
  EXPECT_TRUE(minusTwo.sgt(-3));
  EXPECT_TRUE(minusTwo.ugt(5));
  EXPECT_TRUE(APInt::getSignedMinValue(128).slt(INT64_MIN));
  EXPECT_TRUE(APInt(32, 7) == 7u);
  // isSameValue accepts different widths and compares the unsigned values, so 7 matches 7 even
  // though one has 32 bits and the other 128.
  EXPECT_TRUE(APInt::isSameValue(APInt(32, 7), APInt(128, 7)));
  // Eight set bits are 255 and not -1 here: the narrow operand is not sign-extended, so it differs
  // from 128 set bits.
  EXPECT_FALSE(APInt::isSameValue(APInt(8, 255), APInt(128, uint64_t(-1), true)));
}

//===----------------------------------------------------------------------===//
// Construction, width changes and queries
//===----------------------------------------------------------------------===//

TEST(APIntTest, ConstructionAndConstants) {
  struct Case {
    unsigned width;
    // At width 1 the single bit is the sign, so the signed range is -1 to 0: the minimum has
    // pattern 1 and the maximum pattern 0. All ones and the signed minimum are then the same
    // value, and both queries must accept it.
    const char *allOnes, *signedMin, *signedMax;
  } cases[] = {
      {1, "1", "1", "0"},
      {32, "FFFFFFFF", "80000000", "7FFFFFFF"},
      {64, "FFFFFFFFFFFFFFFF", "8000000000000000", "7FFFFFFFFFFFFFFF"},
      {65, "1FFFFFFFFFFFFFFFF", "10000000000000000", "FFFFFFFFFFFFFFFF"},
      {128, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "80000000000000000000000000000000",
       "7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "i" << c.width);
    EXPECT_EQ(hexOf(APInt::getAllOnes(c.width)), c.allOnes);
    EXPECT_EQ(hexOf(APInt::getMaxValue(c.width)), c.allOnes);
    // One 64-bit argument has to serve every width: it is cut down at 1 and 32 bits and
    // sign-extended at 65 and 128.
    EXPECT_EQ(hexOf(APInt(c.width, uint64_t(-1), /*isSigned=*/true)), c.allOnes);
    EXPECT_EQ(hexOf(APInt::getSignedMinValue(c.width)), c.signedMin);
    EXPECT_EQ(hexOf(APInt::getSignedMaxValue(c.width)), c.signedMax);
    EXPECT_TRUE(APInt::getZero(c.width).isZero());
    EXPECT_TRUE(APInt::getAllOnes(c.width).isAllOnes());
    EXPECT_TRUE(APInt::getSignedMinValue(c.width).isSignedMinValue());
    EXPECT_TRUE(APInt::getSignedMaxValue(c.width).isSignedMaxValue());
    EXPECT_TRUE(APInt::getSignedMinValue(c.width).isNegative());
    EXPECT_EQ(APInt(c.width, 1).isOne(), true);
    EXPECT_EQ(APInt::getAllOnes(c.width).popcount(), c.width);
  }
  // Without isSigned the value is zero-extended past 64 bits.
  EXPECT_EQ(hexOf(APInt(65, uint64_t(-1))), "FFFFFFFFFFFFFFFF");
  // Construction from words truncates to the width.
  uint64_t words[] = {1, 0xFF};
  // Words are given least significant first. At 68 bits only the low four bits of the second word
  // remain, so 0xFF contributes F above the sixteen digits of the first word.
  EXPECT_EQ(hexOf(APInt(68, ArrayRef<uint64_t>(words, 2))), "F0000000000000001");
}

TEST(APIntTest, WidthChanges) {
  struct Case {
    unsigned from;
    const char *value;
    unsigned to;
    // The two columns can differ only when the value grows, since shrinking just drops high bits.
    // At 65 to 64 bits, 10000000000000001 loses bit 64 and both give 1; at 32 to 65 bits, 80000000
    // stays as it is or gains 33 copies of the sign bit.
    const char *zextOrTrunc, *sextOrTrunc;
  } cases[] = {
      {1, "1", 32, "1", "FFFFFFFF"},
      {32, "80000000", 65, "80000000", "1FFFFFFFF80000000"},
      {64, "8000000000000000", 128, "8000000000000000", "FFFFFFFFFFFFFFFF8000000000000000"},
      {65, "10000000000000001", 64, "1", "1"},
      {128, "FFFFFFFFFFFFFFFF0000000000000001", 65, "10000000000000001", "10000000000000001"},
      {128, "80000000000000000000000000000000", 1, "0", "0"},
      {65, "FFFFFFFFFFFFFFFF", 200, "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF"},
      {65, "1FFFFFFFFFFFFFFFF", 200, "1FFFFFFFFFFFFFFFF",
       "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "i" << c.from << " " << c.value << " to i" << c.to);
    APInt v = hex(c.from, c.value);
    EXPECT_EQ(hexOf(v.zextOrTrunc(c.to)), c.zextOrTrunc);
    EXPECT_EQ(hexOf(v.sextOrTrunc(c.to)), c.sextOrTrunc);
    EXPECT_EQ(v.zextOrTrunc(c.to).getBitWidth(), c.to);
    // zext and sext are called only when the width does not shrink, and trunc only when it does.
    // The combined forms accept either direction and must match the specific one.
    if (c.to >= c.from) {
      EXPECT_EQ(v.zext(c.to), v.zextOrTrunc(c.to));
      EXPECT_EQ(v.sext(c.to), v.sextOrTrunc(c.to));
    } else {
      EXPECT_EQ(v.trunc(c.to), v.zextOrTrunc(c.to));
    }
  }
}

TEST(APIntTest, BitQueriesTable) {
  struct Case {
    unsigned width;
    const char *value;
    // activeBits is the width minus the leading zeros, and significantBits is the smallest signed
    // width that holds the value. 2^64 at 128 bits has 63 leading zeros, so 65 active bits, but
    // needs 66 signed bits because a zero sign bit must sit on top. Zero has clz and ctz equal to
    // the width, 0 active bits and 1 significant bit.
    unsigned clz, ctz, popcount, activeBits, significantBits;
  } cases[] = {
      {1, "0", 1, 1, 0, 0, 1},
      {1, "1", 0, 0, 1, 1, 1},
      {32, "1", 31, 0, 1, 1, 2},
      {32, "FFFFFFFF", 0, 0, 32, 32, 1},
      {32, "80000000", 0, 31, 1, 32, 32},
      {64, "7FFFFFFFFFFFFFFF", 1, 0, 63, 63, 64},
      {65, "10000000000000000", 0, 64, 1, 65, 65},
      {65, "FFFFFFFFFFFFFFFF", 1, 0, 64, 64, 65},
      {65, "0", 65, 65, 0, 0, 1},
      {128, "FFFFFFFFFFFFFFFF8000000000000000", 0, 63, 65, 128, 64},
      {128, "10000000000000000", 63, 64, 1, 65, 66},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "i" << c.width << " " << c.value);
    APInt v = hex(c.width, c.value);
    EXPECT_EQ(v.countLeadingZeros(), c.clz);
    EXPECT_EQ(v.countTrailingZeros(), c.ctz);
    EXPECT_EQ(v.popcount(), c.popcount);
    EXPECT_EQ(v.getActiveBits(), c.activeBits);
    EXPECT_EQ(v.getSignificantBits(), c.significantBits);
    // For a zero value this asks whether it fits in 0 bits, and the answer must be yes.
    EXPECT_EQ(v.isIntN(c.activeBits), true);
    EXPECT_EQ(v.isSignedIntN(c.significantBits), true);
    // Together with the check above, this proves significantBits is the minimum. Values that need
    // just one bit are skipped, as the next smaller signed width would be 0.
    if (c.significantBits > 1) {
      EXPECT_FALSE(v.isSignedIntN(c.significantBits - 1));
    }
  }
}

TEST(APIntTest, ScalarExtraction) {
  struct Case {
    unsigned width;
    const char *value;
    // An empty optional means that the value does not fit in 64 bits under that reading. The
    // answers are independent: 65 set bits are too large as unsigned but are -1 as signed, while
    // 2^64 - 1 at width 65 fits uint64_t but exceeds INT64_MAX.
    std::optional<uint64_t> zext;
    std::optional<int64_t> sext;
  } cases[] = {
      {1, "1", 1, -1},
      {32, "FFFFFFFF", 0xFFFFFFFFu, -1},
      {64, "8000000000000000", 0x8000000000000000u, INT64_MIN},
      {65, "10000000000000000", std::nullopt, std::nullopt},
      {65, "1FFFFFFFFFFFFFFFF", std::nullopt, -1},
      {65, "FFFFFFFFFFFFFFFF", UINT64_MAX, std::nullopt},
      {128, "FFFFFFFFFFFFFFFF8000000000000000", std::nullopt, INT64_MIN},
      {128, "7FFFFFFFFFFFFFFF", INT64_MAX, INT64_MAX},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "i" << c.width << " " << c.value);
    APInt v = hex(c.width, c.value);
    EXPECT_EQ(v.tryZExtValue(), c.zext);
    EXPECT_EQ(v.trySExtValue(), c.sext);
    // The plain getters have no way to report a value that does not fit, so they are called only
    // on rows where the try form is expected to succeed.
    if (c.zext) {
      EXPECT_EQ(v.getZExtValue(), *c.zext);
    }
    if (c.sext) {
      EXPECT_EQ(v.getSExtValue(), *c.sext);
    }
  }
}

TEST(APIntTest, BitAccessAndFields) {
  // With 130 bits, the positions 0, 64 and 129 fall in three different 64-bit words, so an index
  // applied to the wrong word shows up in the reads or in the population count.
  APInt v(130, 0);
  v.setBit(0);
  v.setBit(64);
  v.setBit(129);
  EXPECT_TRUE(v[64]);
  EXPECT_FALSE(v[65]);
  EXPECT_EQ(v.popcount(), 3u);
  v.flipBit(64);
  v.clearBit(129);
  EXPECT_EQ(hexOf(v), "1");
  // The first argument is the field width and the second the starting bit. Bits 56 to 71 straddle
  // the words: FE is the top byte of the low word and F0 the bottom byte of the high one, giving
  // F0FE.
  EXPECT_EQ(hexOf(hex(128, "123456789ABCDEF0FEDCBA9876543210").extractBits(16, 56)), "F0FE");
  APInt w(128, 0);
  // The inverse case: the field at bit 56 puts EF into the top byte of the low word and BE into
  // the bottom byte of the high word.
  w.insertBits(APInt(16, 0xBEEF), 56);
  EXPECT_EQ(hexOf(w), "BEEF00000000000000");
  EXPECT_EQ(hexOf(APInt::getLowBitsSet(70, 66)), "3FFFFFFFFFFFFFFFF");
  // The top three of 70 bits are bits 67 to 69. Bit 67 is the 8 of one hex digit and bits 68 and
  // 69 make the 3 above it, hence 38 followed by sixteen zeros.
  EXPECT_EQ(hexOf(APInt::getHighBitsSet(70, 3)), "380000000000000000");
  EXPECT_EQ(hex(128, "10000000000000000").exactLogBase2(), 64);
  // Two bits are set, so the value is not a power of two and the result is -1.
  EXPECT_EQ(hex(128, "10000000000000001").exactLogBase2(), -1);
}

TEST(APIntTest, ValueSemanticsAcrossStorageKinds) {
  APInt wide = hex(128, "123456789ABCDEF0123456789ABCDEF");
  APInt copy = wide;
  // Changing the copy must leave the source alone; two values sharing one heap buffer would fail
  // the next check.
  copy += 1;
  EXPECT_EQ(hexOf(wide), "123456789ABCDEF0123456789ABCDEF");
  APInt narrow(8, 5);
  // Assignment takes over the source's width as well as its bits, so an 8-bit variable becomes a
  // 128-bit one.
  narrow = wide; // inline -> heap
  EXPECT_EQ(narrow, wide);
  narrow = APInt(8, 7); // heap -> inline
  EXPECT_EQ(narrow.getBitWidth(), 8u);
  EXPECT_EQ(narrow.getZExtValue(), 7u);
  // From here on copy is only a moved-from object and is not read again. The moved value still
  // carries the earlier increment.
  APInt moved = std::move(copy);
  EXPECT_EQ(hexOf(moved), "123456789ABCDEF0123456789ABCDF0");
  APInt other(200, 1);
  other = moved; // heap -> heap of a different length
  EXPECT_EQ(other, moved);
  // Source and destination are now the same object, so an assignment that released its buffer
  // before copying would read freed storage.
  APInt &alias = other;
  other = alias; // self-assignment keeps the value
  EXPECT_EQ(other, moved);
}

//===----------------------------------------------------------------------===//
// Overflow-reporting arithmetic
//===----------------------------------------------------------------------===//

TEST(APIntTest, OverflowTable) {
  enum Op { SAdd, UAdd, SSub, USub, SMul, UMul, SDiv };
  struct Case {
    Op op;
    unsigned width;
    // The result is the wrapped value, which is checked even when the operation overflows.
    const char *a, *b, *result;
    // The flag depends on the signedness of the operation. At 65 bits, 2^32 * 2^32 = 2^64 fits as
    // unsigned but is one above the signed maximum. Signed division overflows only for the minimum
    // divided by -1.
    bool overflow;
  } cases[] = {
      {SAdd, 1, "1", "1", "0", true}, // -1 + -1 = -2
      {SAdd, 1, "0", "1", "1", false},
      {UAdd, 1, "1", "1", "0", true},
      {SAdd, 32, "7FFFFFFF", "1", "80000000", true},
      {SAdd, 32, "FFFFFFFF", "1", "0", false},
      {UAdd, 32, "FFFFFFFF", "1", "0", true},
      {SSub, 32, "80000000", "1", "7FFFFFFF", true},
      {USub, 32, "0", "1", "FFFFFFFF", true},
      {USub, 32, "5", "5", "0", false},
      {SMul, 32, "10000", "8000", "80000000", true},
      {SMul, 32, "FFFF0000", "8000", "80000000", false}, // -65536 * 32768 = INT32_MIN
      {UMul, 32, "10000", "10000", "0", true},
      {SDiv, 32, "80000000", "FFFFFFFF", "80000000", true},
      {SDiv, 32, "80000000", "1", "80000000", false},
      {UAdd, 64, "FFFFFFFFFFFFFFFF", "1", "0", true},
      {SMul, 64, "100000000", "80000000", "8000000000000000", true},
      {UMul, 64, "100000000", "FFFFFFFF", "FFFFFFFF00000000", false},
      // Carries across the word boundary do not overflow at 65 bits.
      {UAdd, 65, "FFFFFFFFFFFFFFFF", "1", "10000000000000000", false},
      {SAdd, 65, "FFFFFFFFFFFFFFFF", "1", "10000000000000000", true},
      {UMul, 65, "100000000", "100000000", "10000000000000000", false},
      {SMul, 65, "100000000", "100000000", "10000000000000000", true},
      {SSub, 128, "80000000000000000000000000000000", "1", "7FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF",
       true},
      {UMul, 128, "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFF", "FFFFFFFFFFFFFFFE0000000000000001",
       false},
      {SMul, 128, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", "80000000000000000000000000000000",
       "80000000000000000000000000000000", true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message()
                 << "op " << c.op << " i" << c.width << " " << c.a << ", " << c.b);
    APInt a = hex(c.width, c.a), b = hex(c.width, c.b);
    // Starting from the opposite of the expected flag makes an operation that never writes it
    // fail, for true and false rows alike.
    bool overflow = !c.overflow;
    // The one-bit value is a placeholder, replaced together with its width by the assignment in
    // the switch. A new enumerator needs its own case, or r would keep this zero.
    APInt r(1, 0);
    switch (c.op) {
    case SAdd:
      r = a.sadd_ov(b, overflow);
      break;
    case UAdd:
      r = a.uadd_ov(b, overflow);
      break;
    case SSub:
      r = a.ssub_ov(b, overflow);
      break;
    case USub:
      r = a.usub_ov(b, overflow);
      break;
    case SMul:
      r = a.smul_ov(b, overflow);
      break;
    case UMul:
      r = a.umul_ov(b, overflow);
      break;
    case SDiv:
      r = a.sdiv_ov(b, overflow);
      break;
    }
    EXPECT_EQ(hexOf(r), c.result);
    EXPECT_EQ(overflow, c.overflow);
  }
}

TEST(APIntTest, ShiftOverflow) {
  bool overflow = false;
  // As unsigned, 64 * 2 = 128 still fits in eight bits, so the flag stays false.
  EXPECT_EQ(hexOf(APInt(8, 0x40).ushl_ov(1, overflow)), "80");
  EXPECT_FALSE(overflow);
  (void)APInt(8, 0x40).sshl_ov(1, overflow);
  // As signed, the same shift gives 128, which is above the 8-bit maximum of 127.
  EXPECT_TRUE(overflow);
  (void)APInt(8, 0xC0).sshl_ov(1, overflow);
  // 0xC0 is -64, and doubling it gives -128, the lowest value that fits. The flag was true before
  // this call, so the check also proves that a successful shift clears it.
  EXPECT_FALSE(overflow);
  (void)hex(65, "1").ushl_ov(64, overflow);
  // Shifting by 64 moves the bit to the top position of a 65-bit value, so nothing is lost.
  EXPECT_FALSE(overflow);
  (void)hex(65, "1").ushl_ov(65, overflow);
  // An amount equal to the width overflows, as the only set bit leaves the value.
  EXPECT_TRUE(overflow);
}

//===----------------------------------------------------------------------===//
// Text
//===----------------------------------------------------------------------===//

TEST(APIntTest, ToStringTable) {
  struct Case {
    unsigned width;
    const char *value;
    unsigned radix;
    // With isSigned the text is a minus sign and the magnitude in any radix, so FFFFFFF6 in radix
    // 16 prints as -A. In octal, 128 is not a multiple of 3, so the leading digit of all ones
    // covers two bits and is 3.
    bool isSigned;
    const char *text;
  } cases[] = {
      {1, "1", 10, true, "-1"},
      {1, "1", 10, false, "1"},
      {1, "0", 10, true, "0"},
      {32, "FFFFFFFF", 10, true, "-1"},
      {32, "FFFFFFFF", 10, false, "4294967295"},
      {32, "80000000", 10, true, "-2147483648"},
      {32, "FFFFFFF6", 16, true, "-A"},
      {32, "2A", 2, false, "101010"},
      {32, "1FF", 8, false, "777"},
      {64, "8000000000000000", 10, true, "-9223372036854775808"},
      {64, "FFFFFFFFFFFFFFFF", 10, false, "18446744073709551615"},
      {65, "10000000000000000", 10, false, "18446744073709551616"},
      {65, "10000000000000000", 10, true, "-18446744073709551616"},
      {128, "80000000000000000000000000000000", 10, true,
       "-170141183460469231731687303715884105728"},
      {128, "80000000000000000000000000003039", 10, true,
       "-170141183460469231731687303715884093383"},
      {128, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 10, true, "-1"},
      {128, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 10, false,
       "340282366920938463463374607431768211455"},
      {128, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF", 8, false,
       "3777777777777777777777777777777777777777777"},
      // Exactly one chunk of decimal digits with zeros inside.
      {128, "DE0B6B3A7640000", 10, false, "1000000000000000000"},
      {128, "0", 16, false, "0"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "i" << c.width << " " << c.value << " radix " << c.radix);
    APInt v = hex(c.width, c.value);
    // Signed and unsigned texts can both be parsed back at the same width because fromString
    // accepts everything from the signed minimum to the unsigned maximum. At width 1, "-1" and "1"
    // both return to pattern 1.
    EXPECT_EQ(v.toString(c.radix, c.isSigned), c.text);
    // Printing reads back.
    EXPECT_EQ(APInt::fromString(c.width, c.text, c.radix), v);
  }
}

TEST(APIntTest, PrintToStream) {
  std::string out;
  raw_string_ostream os(out);
  APInt::getSignedMinValue(128).print(os, /*isSigned=*/true);
  os << " ";
  APInt(1, 1).print(os, /*isSigned=*/false);
  // The stream operator prints the signed reading, so a set one-bit value appears as -1 here and
  // as 1 in the explicit unsigned print before it.
  os << " " << APInt(1, 1);
  os.flush();
  EXPECT_EQ(out, "-170141183460469231731687303715884105728 1 -1");
  // The character already in the buffer shows that this overload appends its digits and does not
  // clear the buffer first.
  SmallVector<char, 8> digits = {'x'};
  APInt(65, 255).toString(digits, 16, /*isSigned=*/false);
  EXPECT_EQ(std::string(digits.begin(), digits.end()), "xFF");
}

TEST(APIntTest, FromStringTable) {
  struct Case {
    unsigned width;
    const char *text;
    unsigned radix;
    // A text is accepted when its value lies between the signed minimum and the unsigned maximum,
    // so width 8 takes -128 to 255 and refuses -129 and 256. Leading zeros do not count against
    // the width. An empty text, a lone sign, a space, or a digit outside the radix is refused.
    const char *expected; // hex, or nullptr when the text is refused
  } cases[] = {
      {8, "255", 10, "FF"},
      {8, "-128", 10, "80"},
      {8, "+17", 10, "11"},
      {8, "256", 10, nullptr},
      {8, "-129", 10, nullptr},
      {8, "", 10, nullptr},
      {8, "-", 10, nullptr},
      {8, "12a", 10, nullptr},
      {8, "1 2", 10, nullptr},
      {8, "0000000000000000000000000000042", 10, "2A"},
      {8, "ff", 16, "FF"},
      {8, "102", 2, nullptr},
      {1, "1", 10, "1"},
      {1, "-1", 10, "1"},
      {1, "2", 10, nullptr},
      {1, "-2", 10, nullptr},
      {64, "18446744073709551615", 10, "FFFFFFFFFFFFFFFF"},
      {64, "18446744073709551616", 10, nullptr},
      {64, "-9223372036854775808", 10, "8000000000000000"},
      {64, "-9223372036854775809", 10, nullptr},
      {65, "1FFFFFFFFFFFFFFFF", 16, "1FFFFFFFFFFFFFFFF"},
      {65, "20000000000000000", 16, nullptr},
      {128, "-1", 10, "FFFFFFFFFFFFFFFFFFFFFFFFFFFFFFFF"},
      {128, "340282366920938463463374607431768211456", 10, nullptr},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "i" << c.width << " '" << c.text << "'");
    std::optional<APInt> v = APInt::fromString(c.width, c.text, c.radix);
    // This check is fatal and ends the whole test, so rows after the first mismatch do not run. It
    // also guarantees that expected is not null wherever v holds a value.
    ASSERT_EQ(v.has_value(), c.expected != nullptr);
    if (v) {
      EXPECT_EQ(v->getBitWidth(), c.width);
      EXPECT_EQ(hexOf(*v), c.expected);
    }
  }
}

/// Long runs of digits and their values built digit by digit, the
/// reference the divide-and-conquer conversions are checked against.
class DigitRuns {
public:
  // A fixed seed makes the digit sequence identical on each run, so a failure can be reproduced.
  explicit DigitRuns(uint64_t seed) : seed(seed) {}
  unsigned next() {
    // A linear congruential step that relies on unsigned arithmetic wrapping modulo 2^64.
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    // The low bits of such a generator repeat with very short periods, the lowest one simply
    // alternating, so the top 31 bits are used.
    return static_cast<unsigned>(seed >> 33);
  }
  // The digit must be below 36, the number of digit characters.
  static char digitChar(unsigned digit) { return kDigitChars[digit]; }
  /// The width that holds every value of `length` digits.
  static unsigned widthFor(size_t length, unsigned radix) {
    // A value below radix^length needs at most length * log2(radix) bits, rounded up. The cast
    // rounds down, so one added bit restores that and the other keeps the sign bit clear. One
    // decimal digit gives 3 + 2 = 5 bits, while 9 needs 4. Without the spare bit, the negated
    // values in the tests below could lose their sign.
    return static_cast<unsigned>(double(length) * std::log2(double(radix))) + 2;
  }
  /// value = value * radix + digit, in `width` bits.
  static APInt valueOf(const std::string &text, unsigned radix, unsigned width) {
    // The width must be large enough for the whole number, as from widthFor(), since the
    // multiplications would otherwise wrap silently.
    APInt value(width, 0);
    for (char c : text) {
      value *= radix;
      // A character's position in the digit string is its value. Only upper-case letters are
      // found, so the text must come from digitChar().
      value += static_cast<uint64_t>(std::string_view(kDigitChars).find(c));
    }
    return value;
  }

private:
  static constexpr char kDigitChars[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  uint64_t seed;
};

TEST(APIntTest, FromStringLongRunsMatchDigitByDigit) {
  // Lengths around the chunk size, the divide-and-conquer threshold and the
  // Karatsuba one.
  DigitRuns runs(12345);
  // Radixes 16 and 2 are powers of two, where digits map straight to bits; 10, 3 and 36 need real
  // multiplication.
  for (unsigned radix : {10u, 3u, 36u, 16u, 2u}) {
    for (size_t length : {1u, 19u, 20u, 607u, 608u, 609u, 1300u, 5000u, 12000u}) {
      std::string text;
      // The first digit is drawn from 1 to radix - 1, so the number really has the requested
      // length. In radix 2 this always gives 1.
      for (size_t i = 0; i < length; ++i)
        text.push_back(
            DigitRuns::digitChar(i == 0 ? 1 + runs.next() % (radix - 1) : runs.next() % radix));
      unsigned width = DigitRuns::widthFor(length, radix);
      APInt expected = DigitRuns::valueOf(text, radix, width);
      SCOPED_TRACE(testing::Message() << "radix " << radix << ", " << length << " digits");
      EXPECT_EQ(APInt::fromString(width, text, radix), expected);
      EXPECT_EQ(APInt::fromString(width, "-" + text, radix), -expected);
      // Lower case reads the same.
      std::string lower = text;
      // tolower requires a value representable as unsigned char, hence the inner cast. Decimal
      // digits pass through unchanged.
      for (char &c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      EXPECT_EQ(APInt::fromString(width, lower, radix), expected);
      // One bit short of the value is refused.
      if (unsigned bits = expected.getActiveBits(); bits > 1) {
        // A value with n active bits is at least 2^(n-1), so n - 1 bits cannot hold it: 9 has four
        // and is refused at width 3, whose maximum is 7. The condition above avoids asking for
        // width 0 when the value is 1.
        EXPECT_FALSE(APInt::fromString(bits - 1, text, radix));
      }
    }
  }
}

TEST(APIntTest, ToStringLongRunsMatchDigitByDigit) {
  // Long values print by divide and conquer: lengths across the chunked
  // threshold and several levels of it, with runs of zeros and of the top
  // digit that every split must pad or carry exactly.
  DigitRuns runs(777);
  for (unsigned radix : {10u, 3u, 7u, 36u}) {
    for (size_t length : {600u, 700u, 1300u, 5000u, 12000u}) {
      // In radix 10 the last three shapes read 100...001, 999...999 and 100...000. The last is an
      // exact power of the radix and the one before it is one less than such a power, so they sit
      // on either side of a change in digit count.
      for (std::string_view shape : {"random", "one-zeros-one", "top-digits", "power"}) {
        std::string text;
        for (size_t i = 0; i < length; ++i) {
          // The generator advances for every digit, even when the shape overrides it, so the
          // random runs depend on the order of all three loops.
          unsigned digit = runs.next() % radix;
          if (shape == "one-zeros-one")
            digit = i == 0 || i + 1 == length;
          else if (shape == "top-digits")
            digit = radix - 1;
          else if (shape == "power")
            digit = i == 0;
          else if (i == 0)
            digit = 1 + runs.next() % (radix - 1);
          // Each shape starts with a nonzero digit. toString prints no leading zeros, so a leading
          // zero here would make the texts differ in length.
          text.push_back(DigitRuns::digitChar(digit));
        }
        APInt value = DigitRuns::valueOf(text, radix, DigitRuns::widthFor(length, radix));
        SCOPED_TRACE(testing::Message()
                     << "radix " << radix << ", " << length << " digits, " << shape);
        EXPECT_EQ(value.toString(radix, /*isSigned=*/false), text);
        // widthFor() leaves the top bit of value clear, so the negated value reads as negative and
        // prints the same digits after the minus sign.
        EXPECT_EQ((-value).toString(radix, /*isSigned=*/true), "-" + text);
      }
    }
  }
}

TEST(APIntTest, Hashing) {
  // The two operands are separate objects of a heap-stored width, so the hash has to come from
  // their contents and not from a buffer address.
  EXPECT_EQ(hash_value(hex(128, "123456789ABCDEF0")), hash_value(hex(128, "123456789ABCDEF0")));
  // Equal numbers of different widths hash differently here. Like the next check, this relies on
  // these particular values not colliding, which no hash can promise for all inputs.
  EXPECT_NE(hash_value(APInt(32, 5)), hash_value(APInt(64, 5)));
  // 2^64 and 1 have their set bit in different words, so both the high word and the position of a
  // word must influence the hash.
  EXPECT_NE(hash_value(hex(128, "10000000000000000")), hash_value(hex(128, "1")));
}

} // namespace

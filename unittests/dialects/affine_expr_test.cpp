//===- affine_expr_test.cpp - Simplification and folding of expressions ---===//

#include "dialects_test_support.h"

#include "vextal/dialects/affine/affine_expr.h"

#include <cstdint>

namespace vextal::dialects_test {
namespace {

// Checks how affine expressions are simplified, folded, rewritten and evaluated. A table of maps
// goes through the parser, whose result is compared as text and then parsed again to show that
// simplification has nothing left to do. A second table calls the integer folder directly at the
// limits of 64 bits. The last two tests build expressions with the C++ operators and check
// uniquing, substitution, shifting and evaluation.
struct SimplifyCase {
  const char *input;
  const char *expected;
};

// Joins the shared fixture, with its context and diagnostics, to a table row as parameter.
class AffineSimplifyTest : public DialectsTest,
                           public ::testing::WithParamInterface<SimplifyCase> {};

// Each input parses through the simplifying operators; the printed result
// must parse back to the very same expressions.
TEST_P(AffineSimplifyTest, SimplifiesAndRoundTrips) {
  const SimplifyCase &c = GetParam();
  std::optional<AffineMap> map = parseMap(c.input);
  ASSERT_TRUE(map) << c.input << ": " << diagnostics.str();
  EXPECT_EQ(str(*map), c.expected) << c.input;
  std::optional<AffineMap> reparsed = parseMap(str(*map));
  ASSERT_TRUE(reparsed) << str(*map) << ": " << diagnostics.str();
  // Compares the maps themselves and not their text. It fails if the printed form drops needed
  // parentheses or if parsing simplifies the result further.
  EXPECT_EQ(*reparsed, *map) << "not a fixed point: " << str(*map);
}

// Floor division rounds down and ceiling division up: -7 floordiv 2 is -4 and -7 ceildiv 2 is -3.
// In (d0 * 6 + 5) floordiv 3 the term gives d0 * 2 and the constant 5 floordiv 3 gives 1; the mod
// of the same sum keeps only 5 mod 3, which is 2. The smallest integer is printed after "+"
// because its magnitude does not fit in 64 bits. In the last row mod and floordiv bind equally and
// group from the left, so the parentheses can go.
const SimplifyCase kSimplifyCases[] = {
    // Constants.
    {"() -> (2 + 3 * 4)", "() -> (14)"},
    {"() -> (7 floordiv 2, -7 floordiv 2, 7 ceildiv 2, -7 ceildiv 2)", "() -> (3, -4, 4, -3)"},
    {"() -> (7 mod 3, -7 mod 3)", "() -> (1, 2)"},
    {"() -> (7 floordiv -2, 7 ceildiv -2)", "() -> (-4, -3)"},
    // Linear combinations: like terms merge, dimensions before symbols,
    // the constant last.
    {"(d0)[s0] -> (s0 + d0)", "(d0)[s0] -> (d0 + s0)"},
    {"(d0)[s0] -> ((d0 + s0) * 2 - d0)", "(d0)[s0] -> (d0 + s0 * 2)"},
    {"(d0, d1) -> (d0 - d0, d1 * 0)", "(d0, d1) -> (0, 0)"},
    {"(d0) -> (3 + d0 * 2 + 1)", "(d0) -> (d0 * 2 + 4)"},
    {"(d0, d1) -> (d0 - d1 * 3 - 5)", "(d0, d1) -> (d0 - d1 * 3 - 5)"},
    {"(d0) -> (-d0)", "(d0) -> (d0 * -1)"},
    {"(i, j)[n] -> (j + i * n)", "(d0, d1)[s0] -> (d1 + d0 * s0)"},
    // Divisions by a positive constant pull out the divisible terms.
    {"(d0, d1) -> ((d0 * 4 + d1) floordiv 4)", "(d0, d1) -> (d0 + d1 floordiv 4)"},
    {"(d0, d1) -> ((d0 * 4 + d1) ceildiv 4)", "(d0, d1) -> (d0 + d1 ceildiv 4)"},
    {"(d0, d1) -> ((d0 * 4 + d1) mod 4)", "(d0, d1) -> (d1 mod 4)"},
    {"(d0) -> ((d0 * 6 + 5) floordiv 3)", "(d0) -> (d0 * 2 + 1)"},
    {"(d0) -> ((d0 * 6 + 5) mod 3)", "(d0) -> (2)"},
    {"(d0) -> ((d0 * 6) floordiv 3, (d0 * 6) mod 3)", "(d0) -> (d0 * 2, 0)"},
    {"(d0) -> (d0 floordiv 1, d0 ceildiv 1, d0 mod 1)", "(d0) -> (d0, d0, 0)"},
    {"(d0) -> ((d0 + 1) floordiv 2)", "(d0) -> ((d0 + 1) floordiv 2)"},
    // Nothing that would divide by zero or overflow is folded.
    {"(d0) -> (d0 floordiv 0, d0 mod 0, d0 ceildiv 0)",
     "(d0) -> (d0 floordiv 0, d0 mod 0, d0 ceildiv 0)"},
    {"() -> (5 floordiv 0, 5 mod 0, 5 mod -2)", "() -> (5 floordiv 0, 5 mod 0, 5 mod -2)"},
    {"() -> (-9223372036854775808 floordiv -1)", "() -> (-9223372036854775808 floordiv -1)"},
    {"() -> (-9223372036854775808 ceildiv -1)", "() -> (-9223372036854775808 ceildiv -1)"},
    {"() -> (9223372036854775807 + 1)", "() -> (9223372036854775807 + 1)"},
    {"() -> (-9223372036854775808, -9223372036854775808 mod 3)", "() -> (-9223372036854775808, 1)"},
    {"(d0) -> (d0 * 4611686018427387904 * 2)", "(d0) -> (d0 * 4611686018427387904 * 2)"},
    {"(d0) -> (d0 - 9223372036854775807 - 1)", "(d0) -> (d0 + -9223372036854775808)"},
    // Products of non-constants stay products; their multiples combine.
    {"(d0, d1) -> (d0 * d1 + d0 * d1)", "(d0, d1) -> (d0 * d1 * 2)"},
    {"(d0, d1) -> (d0 * (d1 + 1))", "(d0, d1) -> (d0 * (d1 + 1))"},
    {"(d0)[s0] -> (d0 floordiv s0 - (d0 floordiv s0))", "(d0)[s0] -> (0)"},
    {"(d0) -> (d0 floordiv 2 * 3 - d0 mod 4)", "(d0) -> (d0 floordiv 2 * 3 - d0 mod 4)"},
    {"(d0)[s0] -> (d0 floordiv (s0 * 2))", "(d0)[s0] -> (d0 floordiv (s0 * 2))"},
    {"(d0, d1) -> (d0 + (d1 mod 4) floordiv 2)", "(d0, d1) -> (d0 + d1 mod 4 floordiv 2)"},
};

// Each row becomes a test of its own, so one failing row does not hide the others.
INSTANTIATE_TEST_SUITE_P(Cases, AffineSimplifyTest, ::testing::ValuesIn(kSimplifyCases));

// An expected value of nullopt means that the fold has to be refused.
struct FoldCase {
  AffineExprKind kind;
  int64_t lhs, rhs;
  std::optional<int64_t> expected;
};

TEST(AffineFoldTest, CheckedIntegerFolds) {
  // 2^32 * 2^31 is 2^63, one more than INT64_MAX, and so is INT64_MIN divided by -1. INT64_MAX
  // ceildiv 2 does fit, yet adding the divisor minus 1 before dividing would overflow on the way.
  // INT64_MIN mod INT64_MAX is -2^63 + 2 * (2^63 - 1), which is INT64_MAX - 1: the remainder is
  // not negative.
  const FoldCase cases[] = {
      {AffineExprKind::Add, INT64_MAX, 1, std::nullopt},
      {AffineExprKind::Add, INT64_MIN, -1, std::nullopt},
      {AffineExprKind::Add, INT64_MAX, INT64_MIN, -1},
      {AffineExprKind::Mul, INT64_MIN, -1, std::nullopt},
      {AffineExprKind::Mul, int64_t(1) << 32, int64_t(1) << 31, std::nullopt},
      {AffineExprKind::FloorDiv, INT64_MIN, -1, std::nullopt},
      {AffineExprKind::CeilDiv, INT64_MIN, -1, std::nullopt},
      {AffineExprKind::FloorDiv, 5, 0, std::nullopt},
      {AffineExprKind::CeilDiv, 5, 0, std::nullopt},
      {AffineExprKind::Mod, 5, 0, std::nullopt},
      {AffineExprKind::Mod, 5, -3, std::nullopt},
      {AffineExprKind::FloorDiv, INT64_MIN, 1, INT64_MIN},
      {AffineExprKind::FloorDiv, INT64_MIN, 2, INT64_MIN / 2},
      {AffineExprKind::FloorDiv, -1, INT64_MAX, -1},
      {AffineExprKind::CeilDiv, 1, INT64_MAX, 1},
      {AffineExprKind::CeilDiv, INT64_MAX, 2, INT64_MAX / 2 + 1},
      {AffineExprKind::Mod, INT64_MIN, INT64_MAX, INT64_MAX - 1},
      {AffineExprKind::Mod, -1, INT64_MAX, INT64_MAX - 1},
  };
  // The kind is streamed as its number, beside both operands, so that a failure names its row.
  for (const FoldCase &c : cases)
    EXPECT_EQ(foldAffineBinary(c.kind, c.lhs, c.rhs), c.expected)
        << static_cast<int>(c.kind) << " " << c.lhs << " " << c.rhs;
}

TEST_F(DialectsTest, ExpressionOperatorsSimplifyAndUnique) {
  AffineExpr d0, d1, s0;
  bindDims(&ctx, d0, d1);
  bindSymbols(&ctx, s0);
  // Holds because sums are put into one order before they are uniqued, so both spellings give the
  // same expression.
  EXPECT_EQ(d0 + s0, s0 + d0);
  EXPECT_EQ((d0 + 1) * 3, d0 * 3 + 3);
  EXPECT_EQ(d0 - d0 + 5, getAffineConstantExpr(5, &ctx));
  // 4 and 8 are divisible by 4 and leave d0 and d1 * 2; the constant 2 floordiv 4 is 0 and
  // disappears.
  EXPECT_EQ(str((d0 * 4 + d1 * 8 + 2).floorDiv(4)), "d0 + d1 * 2");
  EXPECT_EQ(str(d0 * d1), "d0 * d1");
  EXPECT_TRUE((d0 * 2 + s0).isPureAffine());
  EXPECT_FALSE((d0 * d1).isPureAffine());
  // A remainder counts as pure affine only with a constant on the right, and s0 is a symbol.
  EXPECT_FALSE((d0 % s0).isPureAffine());
  EXPECT_TRUE((s0 * 3 + 1).isSymbolicOrConstant());
  EXPECT_TRUE((d0 + d1).isFunctionOfDim(1));
  EXPECT_FALSE((d0 + d1).isFunctionOfSymbol(0));
  // Unsimplified construction keeps what it is given, for readers of
  // stored expressions.
  AffineExpr raw = getAffineBinaryOpExpr(AffineExprKind::Add, d0, getAffineConstantExpr(0, &ctx),
                                         /*simplify=*/false);
  // The stored sum d0 + 0 is an expression of its own until it is simplified explicitly, here for
  // one dimension and no symbols.
  EXPECT_NE(raw, d0);
  EXPECT_EQ(simplifyAffineExpr(raw, 1, 0), d0);
}

TEST_F(DialectsTest, ExpressionSubstitutionAndEvaluation) {
  AffineExpr d0, d1, s0;
  bindDims(&ctx, d0, d1);
  bindSymbols(&ctx, s0);
  AffineExpr e = d0 * 2 + d1 + s0;
  // Both dimensions are replaced at the same time. Done one after the other, the swap would turn
  // both into the same dimension.
  EXPECT_EQ(e.replaceDimsAndSymbols({d1, d0}, {getAffineConstantExpr(3, &ctx)}), d0 + d1 * 2 + 3);
  // The arguments are the number of dimensions and the distance, so d0 becomes d1 and d1 becomes
  // d2, while s0 stays.
  EXPECT_EQ(e.shiftDims(2, 1), d1 * 2 + getAffineDimExpr(2, &ctx) + s0);
  EXPECT_EQ(e.shiftSymbols(1, 2), d0 * 2 + d1 + getAffineSymbolExpr(2, &ctx));
  // 3 * 2 + 4 + 5 is 15.
  EXPECT_EQ(evaluateAffineExpr(e, {3, 4}, {5}), 15);
  EXPECT_EQ(evaluateAffineExpr(e, {3}, {5}), std::nullopt) << "missing dimension value";
  EXPECT_EQ(evaluateAffineExpr(d0.floorDiv(s0), {3}, {0}), std::nullopt);
  // The remainder takes the sign of the divisor: -7 is -3 * 3 + 2.
  EXPECT_EQ(evaluateAffineExpr(d0 % s0, {-7}, {3}), 2);
  // Evaluation checks for overflow as folding does and gives no value instead of a wrapped one.
  EXPECT_EQ(evaluateAffineExpr(d0 * 2, {INT64_MAX}, {}), std::nullopt);
}

} // namespace
} // namespace vextal::dialects_test

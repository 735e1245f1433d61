//===- linear_system_test.cpp - Projection of small integer systems -------===//

#include "vextal/analysis/linear_system.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace vextal;

namespace {

// Checks that a LinearSystem of integer equalities and inequalities, projected onto chosen
// columns, yields the right bounds, notices contradictions and reports overflow or exceeded
// limits. A table of cases drives one parameterised test: build turns a case into a system,
// projectOnto removes the other columns, and the target's constant bounds are compared. Separate
// tests cover symbolic bounds, the column limit, a row with too many coefficients, and rounding
// and checked arithmetic.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

// One constraint: the weighted sum of the columns plus constant equals 0 when eq is true and is at
// least 0 otherwise. An upper bound thus needs a negated coefficient: x1 <= 5 is ge({0, -1}, 5),
// meaning 5 - x1 >= 0.
struct Row {
  bool eq;
  std::vector<int64_t> coeffs;
  int64_t constant;
};
Row eq(std::vector<int64_t> c, int64_t k) { return {true, std::move(c), k}; }
Row ge(std::vector<int64_t> c, int64_t k) { return {false, std::move(c), k}; }

// Bounds expects a successful projection with matching constant bounds, Infeasible a system found
// to have no integer solution, and Fails a failed projection or a system marked as overflowed.
enum class Outcome { Bounds, Infeasible, Fails };

struct ProjectionCase {
  std::string name;
  size_t numColumns;
  std::vector<Row> rows;
  size_t target;
  Outcome outcome;
  // Inclusive bounds expected for the target, with nullopt for a side that has none; they are
  // compared for Outcome::Bounds alone.
  std::optional<int64_t> lb, ub;
  // Stands last so that a case can leave it out and keep 2048; size_limit passes 20 to hit the
  // limit with a small system.
  size_t maxConstraints = 2048;
};

LinearSystem build(const ProjectionCase &c) {
  LinearSystem::Limits limits;
  limits.maxConstraints = c.maxConstraints;
  LinearSystem system(limits);
  // Columns must exist before the rows that use them: a coefficient beyond the known columns marks
  // the system as overflowed.
  for (size_t i = 0; i < c.numColumns; ++i)
    EXPECT_TRUE(system.addColumn().has_value());
  for (const Row &row : c.rows) {
    LinearExpr expr{row.coeffs, row.constant};
    if (row.eq)
      system.addEquality(expr);
    else
      system.addInequality(expr);
  }
  return system;
}

class ProjectionTest : public ::testing::TestWithParam<ProjectionCase> {};

TEST_P(ProjectionTest, ConstantBoundsOfTarget) {
  const ProjectionCase &c = GetParam();
  LinearSystem system = build(c);
  LogicalResult projected = system.projectOnto({c.target});
  switch (c.outcome) {
  case Outcome::Fails:
    EXPECT_TRUE(failed(projected) || system.isOverflowed());
    return;
  case Outcome::Infeasible:
    EXPECT_TRUE(system.isInfeasible());
    return;
  case Outcome::Bounds:
    // ASSERT leaves the test at once, as bounds read after a failed projection would say nothing.
    // For shifted_interval, x0 = x1 + 2 with x1 in 0..5 must give 2 and 7.
    ASSERT_TRUE(succeeded(projected));
    EXPECT_FALSE(system.isInfeasible());
    EXPECT_EQ(system.getConstantLowerBound(c.target), c.lb);
    EXPECT_EQ(system.getConstantUpperBound(c.target), c.ub);
    return;
  }
}

// Columns are x0, x1, ...; each row is sum(coeffs * x) + constant (== or >=) 0.
const ProjectionCase kProjectionCases[] = {
    // x0 = x1 + 2, 0 <= x1 <= 5.
    {"shifted_interval",
     2,
     {eq({1, -1}, -2), ge({0, 1}, 0), ge({0, -1}, 5)},
     0,
     Outcome::Bounds,
     2,
     7},
    // x0 = 2 * x1, 1 <= x1 <= 3.
    {"scaled_interval",
     2,
     {eq({1, -2}, 0), ge({0, 1}, -1), ge({0, -1}, 3)},
     0,
     Outcome::Bounds,
     2,
     6},
    // x0 <= x1 <= x2 <= 10, x0 >= -3: Fourier-Motzkin through a chain.
    {"inequality_chain",
     3,
     {ge({-1, 1, 0}, 0), ge({0, -1, 1}, 0), ge({0, 0, -1}, 10), ge({1, 0, 0}, 3)},
     0,
     Outcome::Bounds,
     -3,
     10},
    // x0 + x1 = 10, 3 <= x1 <= 4.
    {"sum_equality",
     2,
     {eq({1, 1}, -10), ge({0, 1}, -3), ge({0, -1}, 4)},
     0,
     Outcome::Bounds,
     6,
     7},
    // 2x0 + 3x1 <= 12 with both non-negative: x0 <= 6.
    {"weighted_sum", 2, {ge({-2, -3}, 12), ge({1, 0}, 0), ge({0, 1}, 0)}, 0, Outcome::Bounds, 0, 6},
    // Only from below.
    {"half_open", 2, {ge({1, 0}, 0), ge({1, -1}, 0)}, 0, Outcome::Bounds, 0, std::nullopt},
    // Nothing at all about the target.
    {"unconstrained", 2, {ge({0, 1}, 0)}, 0, Outcome::Bounds, std::nullopt, std::nullopt},
    // x0 = 1, x(i+1) = x(i) + 1: x5 = 6.
    {"chain_of_sums",
     6,
     {eq({1, 0, 0, 0, 0, 0}, -1), eq({-1, 1, 0, 0, 0, 0}, -1), eq({0, -1, 1, 0, 0, 0}, -1),
      eq({0, 0, -1, 1, 0, 0}, -1), eq({0, 0, 0, -1, 1, 0}, -1), eq({0, 0, 0, 0, -1, 1}, -1)},
     5,
     Outcome::Bounds,
     6,
     6},
    // 2x0 = 3 has no integer solution.
    {"odd_equality", 1, {eq({2}, -3)}, 0, Outcome::Infeasible, std::nullopt, std::nullopt},
    // 1 <= 3x1 <= 2 has no integer solution; found when x1 is projected out.
    {"empty_integer_interval",
     2,
     {ge({0, 3}, -1), ge({0, -3}, 2), eq({1, 0}, 0)},
     0,
     Outcome::Infeasible,
     std::nullopt,
     std::nullopt},
    // x0 - 2^62 x1 = 0, x1 - 2^62 x2 = 0, x2 >= 1: eliminating x1 overflows.
    {"coefficient_overflow",
     3,
     {eq({1, int64_t(1) << 62, 0}, 0), eq({0, 1, int64_t(1) << 62}, 0), ge({0, 0, 1}, -1)},
     0,
     Outcome::Fails,
     std::nullopt,
     std::nullopt},
    // Five lower and five upper bounds on x1 give 25 combinations: over the limit.
    {"size_limit",
     2,
     {ge({1, -1}, 0), ge({2, -1}, 0), ge({3, -1}, 0), ge({4, -1}, 0), ge({5, -1}, 0),
      ge({-1, 1}, 1), ge({-2, 1}, 2), ge({-3, 1}, 3), ge({-4, 1}, 4), ge({-5, 1}, 5)},
     0,
     Outcome::Fails,
     std::nullopt,
     std::nullopt,
     20},
    // x0 = x1 - 2^63, x1 >= -(2^63 - 1): constants at the edge still combine exactly.
    {"extreme_constants",
     2,
     {eq({1, -1}, kMin), ge({0, 1}, kMax)},
     0,
     Outcome::Bounds,
     1,
     std::nullopt},
    // x0 = x1 + (2^63 - 1), x1 >= 2^63 - 1: the bound on x0 does not fit.
    {"constant_overflow",
     2,
     {eq({1, -1}, -kMax), ge({0, 1}, -kMax)},
     0,
     Outcome::Fails,
     std::nullopt,
     std::nullopt},
};

// The case name becomes part of the test name, so names must be unique and made of letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(LinearSystem, ProjectionTest, ::testing::ValuesIn(kProjectionCases),
                         [](const auto &info) { return info.param.name; });

TEST(LinearSystemTest, SymbolicBoundsKeepOtherColumns) {
  // x0 = x1 + x2 + 3 and x0 <= x1 + 1 (through x3 = x1 + 1, projected out).
  LinearSystem system;
  for (int i = 0; i < 5; ++i)
    ASSERT_TRUE(system.addColumn());
  system.addEquality({{1, -1, -1, 0, 0}, -3});
  system.addEquality({{0, -1, 0, 1, 0}, -1});
  system.addInequality({{0, 0, 0, 1, -1}, 0});
  // Removes x0 and x3. Putting x3 = x1 + 1 into x3 - x4 >= 0 leaves x1 + 1 - x4 >= 0, the one
  // upper bound on x4.
  ASSERT_TRUE(succeeded(system.projectOnto({1, 2, 4})));
  // x4 <= x1 + 1.
  SmallVector<LinearExpr> ubs = system.getUpperBounds(4);
  ASSERT_EQ(ubs.size(), 1u);
  EXPECT_EQ(ubs[0].getCoeff(1), 1);
  EXPECT_EQ(ubs[0].getCoeff(2), 0);
  EXPECT_EQ(ubs[0].constant, 1);
  EXPECT_TRUE(system.getLowerBounds(4).empty());

  LinearSystem second;
  for (int i = 0; i < 3; ++i)
    ASSERT_TRUE(second.addColumn());
  second.addEquality({{1, -1, -1}, -3});
  // Keeping all three columns removes nothing, so x0 - x1 - x2 - 3 = 0 comes back solved for x0,
  // with coefficients 1 and 1 and constant 3.
  ASSERT_TRUE(succeeded(second.projectOnto({0, 1, 2})));
  SmallVector<LinearExpr> eqs = second.getEqualities(0);
  ASSERT_EQ(eqs.size(), 1u);
  EXPECT_EQ(eqs[0].getCoeff(1), 1);
  EXPECT_EQ(eqs[0].getCoeff(2), 1);
  EXPECT_EQ(eqs[0].constant, 3);
}

TEST(LinearSystemTest, ColumnLimit) {
  LinearSystem::Limits limits;
  limits.maxColumns = 2;
  LinearSystem system(limits);
  EXPECT_TRUE(system.addColumn());
  EXPECT_TRUE(system.addColumn());
  // The refused third column also marks the system as overflowed, after which projecting fails
  // even onto a column that exists.
  EXPECT_FALSE(system.addColumn());
  EXPECT_TRUE(system.isOverflowed());
  EXPECT_TRUE(failed(system.projectOnto({0})));
}

TEST(LinearSystemTest, RowMentioningUnknownColumnOverflows) {
  LinearSystem system;
  ASSERT_TRUE(system.addColumn());
  system.addEquality({{1, 1}, 0});
  EXPECT_TRUE(system.isOverflowed());
}

struct DivCase {
  int64_t a, b;
  std::optional<int64_t> floor, ceil;
};

TEST(LinearSystemTest, RoundingDivision) {
  // The signs cover both rounding directions: -7 / 2 is -3.5, so floor gives -4 and ceil gives -3.
  // kMin / -1 would be 2^63, one above kMax, and a zero divisor has no quotient, hence nullopt for
  // both.
  const DivCase cases[] = {
      {7, 2, 3, 4},
      {-7, 2, -4, -3},
      {7, -2, -4, -3},
      {-7, -2, 3, 4},
      {6, 3, 2, 2},
      {0, 5, 0, 0},
      {kMin, -1, std::nullopt, std::nullopt},
      {5, 0, std::nullopt, std::nullopt},
      {kMin, 2, kMin / 2, kMin / 2},
  };
  for (const DivCase &c : cases) {
    EXPECT_EQ(floorDiv(c.a, c.b), c.floor) << c.a << " / " << c.b;
    EXPECT_EQ(ceilDiv(c.a, c.b), c.ceil) << c.a << " / " << c.b;
  }
  // The exact result here and in the next check is 2^63, which int64_t can't hold.
  EXPECT_FALSE(checkedAdd(kMax, 1));
  EXPECT_FALSE(checkedMul(kMin, -1));
  EXPECT_EQ(checkedMul(-3, 4), -12);
}

} // namespace

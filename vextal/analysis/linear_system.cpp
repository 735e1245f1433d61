//===- linear_system.cpp - Integer linear constraints and projection ------===//

#include "vextal/analysis/linear_system.h"

#include <algorithm>
#include <limits>
#include <map>
#include <numeric>
#include <utility>

namespace vextal {

// The builtin still stores the wrapped sum on overflow, so its return flag has to be tested before
// the result may be used.
std::optional<int64_t> checkedAdd(int64_t a, int64_t b) {
  int64_t result;
  if (__builtin_add_overflow(a, b, &result))
    return std::nullopt;
  return result;
}

std::optional<int64_t> checkedMul(int64_t a, int64_t b) {
  int64_t result;
  if (__builtin_mul_overflow(a, b, &result))
    return std::nullopt;
  return result;
}

// C++ division truncates toward zero, so the quotient is lowered by one when there is a remainder
// and the signs differ: -7 / 2 truncates to -3 and becomes -4. INT64_MIN / -1 is refused along
// with a zero divisor, because its quotient 2^63 does not fit.
std::optional<int64_t> floorDiv(int64_t a, int64_t b) {
  if (b == 0 || (a == std::numeric_limits<int64_t>::min() && b == -1))
    return std::nullopt;
  int64_t q = a / b;
  if (a % b != 0 && ((a < 0) != (b < 0)))
    --q;
  return q;
}

// Mirror image of floorDiv: truncation is already the ceiling when the signs differ, so only
// same-sign operands with a remainder are raised. 7 / 2 goes from 3 to 4, while -7 / 2 stays at
// -3.
std::optional<int64_t> ceilDiv(int64_t a, int64_t b) {
  if (b == 0 || (a == std::numeric_limits<int64_t>::min() && b == -1))
    return std::nullopt;
  int64_t q = a / b;
  if (a % b != 0 && ((a < 0) == (b < 0)))
    ++q;
  return q;
}

// Negates in unsigned arithmetic, because -INT64_MIN does not fit in int64_t; it yields 2^63 here.
static uint64_t magnitude(int64_t v) {
  return v < 0 ? uint64_t(0) - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
}

bool LinearExpr::isConstant() const { return countNonZero() == 0; }

size_t LinearExpr::countNonZero() const {
  return static_cast<size_t>(
      std::count_if(coeffs.begin(), coeffs.end(), [](int64_t c) { return c != 0; }));
}

// Pads every stored row with a zero so that all rows stay exactly numColumns long. The elimination
// steps index coeffs[col] without a bounds check and rely on this. The index returned is the
// column count before the increment.
std::optional<size_t> LinearSystem::addColumn() {
  if (numColumns >= limits.maxColumns) {
    overflowed = true;
    return std::nullopt;
  }
  for (Constraint &c : constraints)
    c.expr.coeffs.push_back(0);
  return numColumns++;
}

// A false return covers rows that hold trivially, contradictions and overflow alike; only the
// infeasible and overflowed flags tell them apart.
bool LinearSystem::normalize(Constraint &c) {
  uint64_t g = 0;
  for (int64_t coeff : c.expr.coeffs)
    g = std::gcd(g, magnitude(coeff));
  // gcd(0, x) is x, so a zero gcd means that no column has a coefficient and the row is a bare
  // statement about its constant.
  if (g == 0) {
    bool holds = c.kind == Kind::Eq ? c.expr.constant == 0 : c.expr.constant >= 0;
    if (!holds)
      infeasible = true;
    return false;
  }
  if (g > 1) {
    // g divides every coefficient, so it is at most 2^63 and every quotient
    // fits.
    auto divisor = static_cast<int64_t>(std::min<uint64_t>(g, uint64_t(1) << 62));
    if (g > (uint64_t(1) << 62)) {
      // Only a single coefficient of magnitude 2^63 can get here.
      overflowed = true;
      return false;
    }
    // The column part is a multiple of g for any integers, so the constant has to be one as well:
    // 2x + 3 == 0 has no integer solution. For 2x - 3 >= 0 the constant instead becomes
    // floor(-3/2) = -2, giving x >= 2.
    if (c.kind == Kind::Eq && c.expr.constant % divisor != 0) {
      infeasible = true;
      return false;
    }
    for (int64_t &coeff : c.expr.coeffs)
      coeff /= divisor;
    // Integer tightening: sum >= -k with integer sum means sum >= ceil(-k/g),
    // i.e. the constant rounds down.
    c.expr.constant =
        c.kind == Kind::Eq ? c.expr.constant / divisor : *floorDiv(c.expr.constant, divisor);
  }
  // An equality may be negated freely, so its first non-zero coefficient is made positive. Then x
  // - y == 0 and -x + y == 0 become the same row, which deduplicate needs in order to match them.
  // An inequality would change its meaning if negated.
  if (c.kind == Kind::Eq) {
    auto first =
        std::find_if(c.expr.coeffs.begin(), c.expr.coeffs.end(), [](int64_t v) { return v != 0; });
    if (*first < 0) {
      for (int64_t &coeff : c.expr.coeffs) {
        std::optional<int64_t> neg = checkedMul(coeff, -1);
        if (!neg) {
          overflowed = true;
          return false;
        }
        coeff = *neg;
      }
      std::optional<int64_t> neg = checkedMul(c.expr.constant, -1);
      if (!neg) {
        overflowed = true;
        return false;
      }
      c.expr.constant = *neg;
    }
  }
  return true;
}

// Once overflowed is set, further rows are ignored. Rows shorter than the column count are padded,
// and longer ones are accepted only if the surplus coefficients are zero. The size limit is tested
// after normalize, so a trivial row never counts against it.
void LinearSystem::add(Kind kind, LinearExpr expr) {
  if (overflowed)
    return;
  if (expr.coeffs.size() > numColumns) {
    for (size_t i = numColumns; i < expr.coeffs.size(); ++i)
      if (expr.coeffs[i] != 0) {
        overflowed = true;
        return;
      }
  }
  expr.coeffs.resize(numColumns, 0);
  Constraint c{kind, std::move(expr)};
  if (!normalize(c))
    return;
  if (constraints.size() >= limits.maxConstraints) {
    overflowed = true;
    return;
  }
  constraints.push_back(std::move(c));
}

void LinearSystem::addEquality(LinearExpr expr) { add(Kind::Eq, std::move(expr)); }
void LinearSystem::addInequality(LinearExpr expr) { add(Kind::Ineq, std::move(expr)); }

/// a * x + b * y, checked.
static std::optional<LinearExpr> combine(int64_t a, const LinearExpr &x, int64_t b,
                                         const LinearExpr &y) {
  // The result takes the length of x; rows of one system share a length, so no coefficient of y is
  // lost.
  LinearExpr result;
  result.coeffs.resize(x.coeffs.size());
  for (size_t i = 0; i < x.coeffs.size(); ++i) {
    std::optional<int64_t> l = checkedMul(a, x.coeffs[i]), r = checkedMul(b, y.getCoeff(i));
    if (!l || !r)
      return std::nullopt;
    std::optional<int64_t> sum = checkedAdd(*l, *r);
    if (!sum)
      return std::nullopt;
    result.coeffs[i] = *sum;
  }
  std::optional<int64_t> l = checkedMul(a, x.constant), r = checkedMul(b, y.constant);
  if (!l || !r)
    return std::nullopt;
  std::optional<int64_t> sum = checkedAdd(*l, *r);
  if (!sum)
    return std::nullopt;
  result.constant = *sum;
  return result;
}

// Failure without the overflowed flag just means that no equality mentions `col`, and the rows are
// then untouched. After an overflow the rows may already have been moved out, so the constraints
// must not be read any more.
LogicalResult LinearSystem::eliminateWithEquality(size_t col) {
  // The pivot: an equality on `col`, preferably with a unit coefficient and
  // few other columns.
  std::optional<size_t> pivot;
  for (size_t i = 0; i < constraints.size(); ++i) {
    const Constraint &c = constraints[i];
    if (c.kind != Kind::Eq || c.expr.coeffs[col] == 0)
      continue;
    if (!pivot) {
      pivot = i;
      continue;
    }
    const Constraint &best = constraints[*pivot];
    bool unit = magnitude(c.expr.coeffs[col]) == 1,
         bestUnit = magnitude(best.expr.coeffs[col]) == 1;
    if ((unit && !bestUnit) ||
        (unit == bestUnit && c.expr.countNonZero() < best.expr.countNonZero()))
      pivot = i;
  }
  if (!pivot)
    return failure();
  // The pivot row leaves the system for good: once `col` is gone from the other rows, it has
  // nothing more to say about the remaining columns except divisibility, which is given up.
  Constraint pivotRow = std::move(constraints[*pivot]);
  constraints.erase(constraints.begin() + static_cast<ptrdiff_t>(*pivot));
  int64_t p = pivotRow.expr.coeffs[col];
  // The absolute value taken below would not fit for INT64_MIN.
  if (p == std::numeric_limits<int64_t>::min()) {
    overflowed = true;
    return failure();
  }
  int64_t absP = p < 0 ? -p : p;
  int64_t signP = p < 0 ? -1 : 1;
  std::vector<Constraint> updated;
  updated.reserve(constraints.size());
  for (Constraint &c : constraints) {
    int64_t a = c.expr.coeffs[col];
    if (a == 0) {
      updated.push_back(std::move(c));
      continue;
    }
    // The row is scaled by |p| and the pivot by -a * sign(p), so `col` cancels. |p| is positive,
    // which keeps the direction of an inequality; the pivot may take either sign because it equals
    // zero. With pivot 2x - y == 0 and row x - 3 >= 0, this gives 2 * row - pivot, or y - 6 >= 0.
    std::optional<int64_t> factor = checkedMul(a, -signP);
    std::optional<LinearExpr> expr =
        factor ? combine(absP, c.expr, *factor, pivotRow.expr) : std::nullopt;
    if (!expr) {
      overflowed = true;
      return failure();
    }
    Constraint next{c.kind, std::move(*expr)};
    next.expr.coeffs[col] = 0;
    if (normalize(next))
      updated.push_back(std::move(next));
  }
  constraints = std::move(updated);
  return success();
}

// Pairs each lower bound on `col` with each upper bound. projectOnto has used up the equalities on
// dropped columns before it calls this, so the paired rows are inequalities and can be combined as
// such.
LogicalResult LinearSystem::fourierMotzkin(size_t col) {
  std::vector<Constraint> kept, pos, neg;
  for (Constraint &c : constraints) {
    int64_t a = c.expr.coeffs[col];
    if (a == 0)
      kept.push_back(std::move(c));
    else
      (a > 0 ? pos : neg).push_back(std::move(c));
  }
  // Tests the worst case before any pair is built, so a blow-up costs neither time nor memory.
  if (kept.size() + pos.size() * neg.size() > limits.maxConstraints) {
    overflowed = true;
    return failure();
  }
  for (const Constraint &p : pos) {
    for (const Constraint &n : neg) {
      // a is positive and b negative, so both multipliers -b and a are positive and the sum stays
      // a valid inequality. From x - 2 >= 0 and -x + y >= 0 comes y - 2 >= 0.
      int64_t a = p.expr.coeffs[col], b = n.expr.coeffs[col];
      std::optional<int64_t> negB = checkedMul(b, -1);
      std::optional<LinearExpr> expr = negB ? combine(*negB, p.expr, a, n.expr) : std::nullopt;
      if (!expr) {
        overflowed = true;
        return failure();
      }
      Constraint next{Kind::Ineq, std::move(*expr)};
      next.expr.coeffs[col] = 0;
      if (normalize(next))
        kept.push_back(std::move(next));
    }
  }
  constraints = std::move(kept);
  deduplicate();
  return success();
}

void LinearSystem::deduplicate() {
  // Equal rows once; of inequalities with the same coefficients only the
  // tightest (smallest constant) matters.
  std::map<std::pair<int, std::vector<int64_t>>, size_t> seen;
  std::vector<Constraint> result;
  for (Constraint &c : constraints) {
    // Matching on exact coefficients works because normalize has already divided out the gcd. The
    // map stores positions in `result` rather than pointers, since that vector grows as the loop
    // runs.
    auto key = std::make_pair(c.kind == Kind::Eq ? 0 : 1, c.expr.coeffs);
    auto it = seen.find(key);
    if (it == seen.end()) {
      seen.emplace(std::move(key), result.size());
      result.push_back(std::move(c));
      continue;
    }
    Constraint &existing = result[it->second];
    if (c.kind == Kind::Eq) {
      // Two equalities with the same left side but different constants contradict each other.
      if (existing.expr.constant != c.expr.constant)
        infeasible = true;
    } else {
      // x - 2 >= 0 and x - 5 >= 0 merge into x - 5 >= 0.
      existing.expr.constant = std::min(existing.expr.constant, c.expr.constant);
    }
  }
  constraints = std::move(result);
}

// Success can also mean that a contradiction ended the work early with dropped columns still
// present, so callers have to check isInfeasible as well. Entries of `keep` beyond the last column
// are ignored.
LogicalResult LinearSystem::projectOnto(ArrayRef<size_t> keep) {
  if (overflowed)
    return failure();
  std::vector<bool> kept(numColumns, false);
  for (size_t col : keep)
    if (col < numColumns)
      kept[col] = true;
  deduplicate();
  // Equalities first: exact, and they never grow the system.
  for (size_t col = 0; col < numColumns && !infeasible; ++col)
    if (!kept[col])
      (void)eliminateWithEquality(col);
  if (overflowed)
    return failure();
  // Then Fourier-Motzkin, cheapest column first.
  while (!infeasible) {
    // Costs are recounted on each pass because every elimination changes the rows. Each pass
    // clears one column and never brings back an earlier one, so the loop ends.
    std::optional<size_t> best;
    size_t bestCost = 0;
    for (size_t col = 0; col < numColumns; ++col) {
      if (kept[col])
        continue;
      size_t numPos = 0, numNeg = 0;
      for (const Constraint &c : constraints) {
        numPos += c.expr.coeffs[col] > 0;
        numNeg += c.expr.coeffs[col] < 0;
      }
      if (numPos + numNeg == 0)
        continue;
      // A column bounded from one side only just disappears with its rows.
      size_t cost = numPos * numNeg;
      if (!best || cost < bestCost) {
        best = col;
        bestCost = cost;
      }
    }
    if (!best)
      break;
    if (failed(fourierMotzkin(*best)))
      return failure();
  }
  return success();
}

/// The tightest constant bound on column `col` that the single-column rows
/// give: the largest lower bound, or the smallest upper bound.
static std::optional<int64_t> getConstantBound(ArrayRef<LinearSystem::Constraint> constraints,
                                               size_t col, bool lower) {
  std::optional<int64_t> best;
  for (const LinearSystem::Constraint &c : constraints) {
    // Rows that also mention other columns say nothing constant about `col` and are passed over.
    if (c.expr.countNonZero() != 1 || c.expr.getCoeff(col) == 0)
      continue;
    // For a * x + k >= 0, a positive a gives x >= -k / a, rounded up, and a negative a gives x <=
    // -k / a, rounded down. For -x + 9 >= 0 that is floorDiv(-9, -1) = 9. An equality serves both
    // directions if it divides exactly.
    int64_t a = c.expr.coeffs[col];
    std::optional<int64_t> negK = checkedMul(c.expr.constant, -1);
    if (!negK)
      continue;
    std::optional<int64_t> bound;
    if (c.kind == LinearSystem::Kind::Eq)
      bound = floorDiv(*negK, a) == ceilDiv(*negK, a) ? floorDiv(*negK, a) : std::nullopt;
    else if (lower && a > 0)
      bound = ceilDiv(*negK, a);
    else if (!lower && a < 0)
      bound = floorDiv(*negK, a);
    if (bound && (!best || (lower ? *bound > *best : *bound < *best)))
      best = bound;
  }
  return best;
}

std::optional<int64_t> LinearSystem::getConstantLowerBound(size_t col) const {
  return getConstantBound(constraints, col, /*lower=*/true);
}

std::optional<int64_t> LinearSystem::getConstantUpperBound(size_t col) const {
  return getConstantBound(constraints, col, /*lower=*/false);
}

/// `scale * (row without col)`, or no value on overflow.
static std::optional<LinearExpr> restTimes(const LinearExpr &row, size_t col, int64_t scale) {
  // The coefficient of `col` stays zero in the result, so a bound never refers to the column it
  // bounds.
  LinearExpr result;
  result.coeffs.resize(row.coeffs.size(), 0);
  for (size_t i = 0; i < row.coeffs.size(); ++i) {
    if (i == col)
      continue;
    std::optional<int64_t> v = checkedMul(row.coeffs[i], scale);
    if (!v)
      return std::nullopt;
    result.coeffs[i] = *v;
  }
  std::optional<int64_t> k = checkedMul(row.constant, scale);
  if (!k)
    return std::nullopt;
  result.constant = *k;
  return result;
}

SmallVector<LinearExpr> LinearSystem::getLowerBounds(size_t col) const {
  // x + rest >= 0 gives x >= -rest.
  SmallVector<LinearExpr> result;
  for (const Constraint &c : constraints)
    if (c.kind == Kind::Ineq && c.expr.getCoeff(col) == 1)
      if (std::optional<LinearExpr> e = restTimes(c.expr, col, -1))
        result.push_back(std::move(*e));
  return result;
}

SmallVector<LinearExpr> LinearSystem::getUpperBounds(size_t col) const {
  // -x + rest >= 0 gives x <= rest.
  SmallVector<LinearExpr> result;
  for (const Constraint &c : constraints)
    if (c.kind == Kind::Ineq && c.expr.getCoeff(col) == -1)
      if (std::optional<LinearExpr> e = restTimes(c.expr, col, 1))
        result.push_back(std::move(*e));
  return result;
}

SmallVector<LinearExpr> LinearSystem::getEqualities(size_t col) const {
  SmallVector<LinearExpr> result;
  for (const Constraint &c : constraints) {
    // From a * x + rest == 0 with a = +-1 follows x = -a * rest, since 1 / a equals a. The row -x
    // + y + 3 == 0 yields y + 3.
    int64_t a = c.expr.getCoeff(col);
    if (c.kind == Kind::Eq && (a == 1 || a == -1))
      if (std::optional<LinearExpr> e = restTimes(c.expr, col, -a))
        result.push_back(std::move(*e));
  }
  return result;
}

} // namespace vextal

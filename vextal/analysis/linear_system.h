//===- linear_system.h - Integer linear constraints and projection -*- C++ -*-===//
//
// A system of linear equalities (sum c_i * x_i + c == 0) and inequalities
// (sum c_i * x_i + c >= 0) with int64_t coefficients over columns x_i.
// Projecting out columns keeps every integer solution (the result may be
// weaker than the exact integer projection, never wrong): equalities are
// used first, Fourier-Motzkin elimination follows. All arithmetic is
// overflow-checked, and the projection stops with failure instead of
// growing past its limits.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_ANALYSIS_LINEAR_SYSTEM_H
#define VEXTAL_ANALYSIS_LINEAR_SYSTEM_H

#include "vextal/support/imports.h"

#include <cstdint>
#include <optional>
#include <vector>

namespace vextal {

/// A linear expression: coefficients per column (missing columns are 0)
/// and a constant.
struct LinearExpr {
  std::vector<int64_t> coeffs;
  int64_t constant = 0;

  int64_t getCoeff(size_t col) const { return col < coeffs.size() ? coeffs[col] : 0; }
  bool isConstant() const;
  /// Columns with a non-zero coefficient.
  size_t countNonZero() const;
};

class LinearSystem {
public:
  enum class Kind { Eq, Ineq };
  struct Constraint {
    Kind kind;
    LinearExpr expr;
  };
  struct Limits {
    /// Most constraints the system may hold at any time (also while
    /// eliminating).
    size_t maxConstraints = 2048;
    /// Most columns.
    size_t maxColumns = 1024;
  };

  LinearSystem() = default;
  explicit LinearSystem(Limits limits) : limits(limits) {}

  /// Adds a column; fails (and marks the system as overflowed) past the
  /// column limit.
  std::optional<size_t> addColumn();
  size_t getNumColumns() const { return numColumns; }

  /// `expr == 0` / `expr >= 0`. Arithmetic overflow or the size limit mark
  /// the system as overflowed: every later query fails.
  void addEquality(LinearExpr expr);
  void addInequality(LinearExpr expr);

  ArrayRef<Constraint> getConstraints() const { return constraints; }
  bool isOverflowed() const { return overflowed; }
  /// A contradiction was found (no integer solution).
  bool isInfeasible() const { return infeasible; }

  /// Eliminates every column not in `keep`. Fails on overflow or when the
  /// limits are exceeded; may find the system infeasible.
  LogicalResult projectOnto(ArrayRef<size_t> keep);

  /// Inclusive constant bounds on `col` implied by the constraints that
  /// mention no other column (call after projecting onto {col}).
  std::optional<int64_t> getConstantLowerBound(size_t col) const;
  std::optional<int64_t> getConstantUpperBound(size_t col) const;

  /// Bounds on `col` of the form col >= e / col <= e / col == e, with e over
  /// other columns, from constraints in which `col` has coefficient +-1 (or
  /// only `col` and constants appear). Each is a candidate.
  SmallVector<LinearExpr> getLowerBounds(size_t col) const;
  SmallVector<LinearExpr> getUpperBounds(size_t col) const;
  SmallVector<LinearExpr> getEqualities(size_t col) const;

private:
  /// Reduces by the gcd, drops trivial rows, detects contradictions.
  /// Returns false when the row is to be dropped.
  bool normalize(Constraint &c);
  void add(Kind kind, LinearExpr expr);
  LogicalResult eliminateWithEquality(size_t col);
  LogicalResult fourierMotzkin(size_t col);
  void deduplicate();

  Limits limits;
  size_t numColumns = 0;
  std::vector<Constraint> constraints;
  bool overflowed = false;
  bool infeasible = false;
};

/// Checked helpers: no value on overflow.
std::optional<int64_t> checkedAdd(int64_t a, int64_t b);
std::optional<int64_t> checkedMul(int64_t a, int64_t b);
/// Rounds toward negative / positive infinity; `b` must not be 0.
std::optional<int64_t> floorDiv(int64_t a, int64_t b);
std::optional<int64_t> ceilDiv(int64_t a, int64_t b);

} // namespace vextal

#endif // VEXTAL_ANALYSIS_LINEAR_SYSTEM_H

//===- value_bounds_constraint_set.h - Bounds on index values ---*- C++ -*-===//
//
// Derives bounds on `index` values and on extents of shaped values. The set
// holds linear constraints over columns, one per (value, dimension) it has
// met: an index value has the dimension kIndexValue, an extent its
// dimension. Static extents and constant integers are plain constants. Each
// new column's defining op is asked once, through ValueBoundsOpInterface,
// for the constraints it implies, unless the client's stop condition holds
// for the column; a column without such an op stays an opaque symbol.
//
// Expressions the models build are AffineExprs whose symbol i is column i.
// A product of two non-constant expressions (and a division by one) is not
// linear: it becomes a fresh opaque column, so it weakens a bound and never
// makes one wrong. Divisions and remainders by constants are exact.
//
// All bounds are inclusive: an upper bound u means value <= u. Queries fail
// when the answer is not known, when the IR does not make sense for them
// (a dimension outside the rank, a dimension on an index value) and when
// the system grows past its size limits.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_ANALYSIS_VALUE_BOUNDS_CONSTRAINT_SET_H
#define VEXTAL_ANALYSIS_VALUE_BOUNDS_CONSTRAINT_SET_H

#include "vextal/analysis/linear_system.h"
#include "vextal/dialects/affine/affine_expr.h"
#include "vextal/interfaces/value_bounds_op_interface.h"
#include "vextal/ir/op_fold_result.h"
#include "vextal/ir/value.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace vextal {
class AffineMap;

/// How large a constraint set may grow before its queries fail.
struct ValueBoundsLimits {
  /// Most columns (each at most one expansion through its op's model).
  size_t maxColumns = 256;
  /// Most constraints, also while eliminating.
  size_t maxConstraints = 1024;
};

class ValueBoundsConstraintSet {
public:
  enum class BoundType { EQ, LB, UB };
  enum class ComparisonOperator { LT, LE, EQ, GT, GE };

  /// The dimension of an index value's column.
  static constexpr int64_t kIndexValue = -1;
  /// A value and its dimension (kIndexValue for an index value).
  using ValueDim = std::pair<Value, int64_t>;
  using ValueDimList = SmallVector<ValueDim>;
  /// Whether the column of (value, dim) is not to be expanded: it stays a
  /// symbol that bounds may be expressed in. Never asked about the column a
  /// query bounds.
  using StopConditionFn =
      std::function<bool(Value, std::optional<int64_t>, ValueBoundsConstraintSet &)>;

  using Limits = ValueBoundsLimits;

  /// Adds constraints on one column: `cstr.bound(v) >= 0`,
  /// `cstr.bound(t)[1] == expr`.
  class BoundBuilder {
  public:
    /// The same value's extent `dim`.
    BoundBuilder &operator[](int64_t dim);

    void operator==(AffineExpr expr);
    void operator==(OpFoldResult ofr);
    void operator==(int64_t value);
    void operator>=(AffineExpr expr);
    void operator>=(OpFoldResult ofr);
    void operator>=(int64_t value);
    void operator>(AffineExpr expr);
    void operator>(OpFoldResult ofr);
    void operator>(int64_t value);
    void operator<=(AffineExpr expr);
    void operator<=(OpFoldResult ofr);
    void operator<=(int64_t value);
    void operator<(AffineExpr expr);
    void operator<(OpFoldResult ofr);
    void operator<(int64_t value);

  private:
    friend class ValueBoundsConstraintSet;
    BoundBuilder(ValueBoundsConstraintSet &cstr, Value value) : cstr(cstr), value(value) {}
    AffineExpr lhs();

    ValueBoundsConstraintSet &cstr;
    Value value;
    std::optional<int64_t> dim;
  };

  ValueBoundsConstraintSet(VextalContext *context, StopConditionFn stopCondition = nullptr,
                           Limits limits = Limits());
  ValueBoundsConstraintSet(const ValueBoundsConstraintSet &) = delete;
  ValueBoundsConstraintSet &operator=(const ValueBoundsConstraintSet &) = delete;

  VextalContext *getContext() const { return context; }

  BoundBuilder bound(Value value) { return BoundBuilder(*this, value); }

  /// The expression of extent `dim` of shaped `value`, or of index `value`
  /// without a dimension: a constant when it is known statically, the
  /// column's symbol otherwise (a new column is queued for expansion).
  AffineExpr getExpr(Value value, std::optional<int64_t> dim = std::nullopt);
  /// An integer attribute (index or any integer type) gives its constant, a
  /// value getExpr(value).
  AffineExpr getExpr(OpFoldResult ofr);
  AffineExpr getExpr(int64_t constant);

  /// `lhs == rhs`, `lhs >= rhs`.
  void addEquality(AffineExpr lhs, AffineExpr rhs);
  void addInequality(AffineExpr lhs, AffineExpr rhs);

  /// Makes sure (value, dim) has a column and expands what is queued.
  /// Returns the column, or no value when (value, dim) has none (a static
  /// extent, a constant, a dimension outside the rank).
  std::optional<size_t> populate(Value value, std::optional<int64_t> dim);
  /// Expands queued columns until none is left or a limit is reached.
  void processWorklist();

  /// A constant bound on (value, dim) from what this set holds so far
  /// (after expanding what is queued); the set itself is left as it is.
  FailureOr<int64_t> getConstantBound(BoundType type, Value value,
                                      std::optional<int64_t> dim = std::nullopt);

  /// The value and dimension of a column; no value for opaque columns.
  std::optional<ValueDim> getColumnValue(size_t col) const;
  size_t getNumColumns() const { return system.getNumColumns(); }
  /// A limit was exceeded or a model misused the set: answers fail.
  bool isFailed() const { return failedState || system.isOverflowed(); }

  //===--------------------------------------------------------------------===//
  // Queries. Each builds its own set.
  //===--------------------------------------------------------------------===//

  /// A bound of the given type on (value, dim) as a map with no dimensions
  /// and one result, over `mapOperands` as symbols: columns for which
  /// `stopCondition` holds.
  static LogicalResult computeBound(AffineMap &resultMap, ValueDimList &mapOperands, BoundType type,
                                    Value value, std::optional<int64_t> dim,
                                    StopConditionFn stopCondition, Limits limits = Limits());

  /// A constant bound; `stopCondition` only limits how far the analysis
  /// looks.
  static FailureOr<int64_t> computeConstantBound(BoundType type, Value value,
                                                 std::optional<int64_t> dim = std::nullopt,
                                                 StopConditionFn stopCondition = nullptr,
                                                 Limits limits = Limits());

  /// Whether `lhs cmp rhs` holds (true), its negation holds (false), or
  /// neither is known (failure).
  static FailureOr<bool> compare(Value lhs, std::optional<int64_t> lhsDim, ComparisonOperator cmp,
                                 Value rhs, std::optional<int64_t> rhsDim,
                                 Limits limits = Limits());
  static FailureOr<bool> areEqual(Value lhs, std::optional<int64_t> lhsDim, Value rhs,
                                  std::optional<int64_t> rhsDim) {
    return compare(lhs, lhsDim, ComparisonOperator::EQ, rhs, rhsDim);
  }
  /// Also for constants on either side.
  static FailureOr<bool> areEqual(OpFoldResult lhs, OpFoldResult rhs);

private:
  struct Column {
    std::optional<ValueDim> valueDim;
  };

  /// Checks (value, dim) against the value's type: no value when it does
  /// not name a column or a constant.
  std::optional<ValueDim> normalizeKey(Value value, std::optional<int64_t> dim) const;
  /// A constant for static extents and constant integers.
  std::optional<int64_t> getStaticValue(const ValueDim &key) const;
  std::optional<size_t> insertColumn(const ValueDim &key);
  /// A fresh column standing for nothing in the IR.
  AffineExpr addOpaqueColumn();
  AffineExpr columnExpr(size_t col);
  /// The linear form of `expr` (new columns for its non-linear parts).
  std::optional<LinearExpr> linearize(AffineExpr expr);
  void addRow(LinearSystem::Kind kind, AffineExpr lhs, AffineExpr rhs);

  /// Projects onto `keep` and reads the constant bounds of `col`.
  std::pair<std::optional<int64_t>, std::optional<int64_t>>
  projectConstantBounds(size_t col, ArrayRef<size_t> keep);
  /// Decides `lhs cmp rhs` from the bounds of their difference, once the
  /// worklist has run.
  FailureOr<bool> compareExprs(AffineExpr lhs, ComparisonOperator cmp, AffineExpr rhs);

  VextalContext *context;
  StopConditionFn stopCondition;
  Limits limits;
  LinearSystem system;
  std::vector<Column> columns;
  std::map<std::pair<const void *, int64_t>, size_t> columnOf;
  /// Opaque columns of non-linear subexpressions, so that the same product
  /// gets the same column.
  std::map<const void *, size_t> opaqueOf;
  std::deque<size_t> worklist;
  std::vector<bool> stopped;
  std::optional<size_t> target;
  bool failedState = false;
};

} // namespace vextal

#endif // VEXTAL_ANALYSIS_VALUE_BOUNDS_CONSTRAINT_SET_H

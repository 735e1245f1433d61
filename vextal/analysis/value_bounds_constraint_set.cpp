//===- value_bounds_constraint_set.cpp - Bounds on index values -----------===//

#include "vextal/analysis/value_bounds_constraint_set.h"

#include "vextal/dialects/affine/affine_map.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/operation.h"
#include "vextal/utils/static_value_utils.h"

#include <algorithm>

namespace vextal {

namespace {
/// Deeper expressions are treated as opaque rather than walked.
constexpr unsigned kMaxExprDepth = 128;

// Computes a + scale * b, or gives no value when a product or sum overflows int64_t. With a = 2x +
// 3, b = x + 1 and scale = -2, the x coefficient becomes 2 - 2 = 0 and the constant 3 - 2 = 1. A
// scale of -1 is how addRow forms differences.
std::optional<LinearExpr> addScaled(const LinearExpr &a, const LinearExpr &b, int64_t scale) {
  LinearExpr result;
  // Columns are added while constraints are being built, so the two operands can have different
  // lengths. The result takes the longer one, and the shorter is read through getCoeff past its
  // end.
  result.coeffs.resize(std::max(a.coeffs.size(), b.coeffs.size()), 0);
  for (size_t i = 0; i < result.coeffs.size(); ++i) {
    std::optional<int64_t> scaled = checkedMul(b.getCoeff(i), scale);
    std::optional<int64_t> sum = scaled ? checkedAdd(a.getCoeff(i), *scaled) : std::nullopt;
    if (!sum)
      return std::nullopt;
    result.coeffs[i] = *sum;
  }
  std::optional<int64_t> scaled = checkedMul(b.constant, scale);
  std::optional<int64_t> sum = scaled ? checkedAdd(a.constant, *scaled) : std::nullopt;
  if (!sum)
    return std::nullopt;
  result.constant = *sum;
  return result;
}

// Adds to an empty expression, so that multiplication shares the overflow checks of addScaled.
std::optional<LinearExpr> scale(const LinearExpr &a, int64_t factor) {
  return addScaled(LinearExpr{}, a, factor);
}

// The expression that is just column `col`: for col = 2 the coefficients are 0, 0, 1.
LinearExpr unitColumn(size_t col) {
  LinearExpr e;
  e.coeffs.assign(col + 1, 0);
  e.coeffs[col] = 1;
  return e;
}
} // namespace

//===----------------------------------------------------------------------===//
// BoundBuilder
//===----------------------------------------------------------------------===//

ValueBoundsConstraintSet::BoundBuilder &
ValueBoundsConstraintSet::BoundBuilder::operator[](int64_t d) {
  // Changes this builder and returns it, so a second index replaces the first instead of nesting.
  dim = d;
  return *this;
}

// A statically known left side becomes a constant, so the model's statement still constrains the
// other side: for a static extent of 4, `bound(t)[0] == expr` adds 4 == expr. A null result tells
// the comparison operators to add no row.
AffineExpr ValueBoundsConstraintSet::BoundBuilder::lhs() {
  // A model applied to IR that does not fit it adds nothing.
  std::optional<ValueDim> key = cstr.normalizeKey(value, dim);
  if (!key)
    return AffineExpr();
  if (std::optional<int64_t> constant = cstr.getStaticValue(*key))
    return cstr.getExpr(*constant);
  // On failure insertColumn has already marked the set as failed, so the null expression returned
  // here does not hide that a limit was hit.
  std::optional<size_t> col = cstr.insertColumn(*key);
  return col ? cstr.columnExpr(*col) : AffineExpr();
}

void ValueBoundsConstraintSet::BoundBuilder::operator==(AffineExpr expr) {
  if (AffineExpr l = lhs(); l && expr)
    cstr.addEquality(l, expr);
}
void ValueBoundsConstraintSet::BoundBuilder::operator>=(AffineExpr expr) {
  if (AffineExpr l = lhs(); l && expr)
    cstr.addInequality(l, expr);
}
// The system knows only `>=` and `==`. Over integers l > e is the same as l >= e + 1, which keeps
// lower bounds inclusive.
void ValueBoundsConstraintSet::BoundBuilder::operator>(AffineExpr expr) {
  if (AffineExpr l = lhs(); l && expr)
    cstr.addInequality(l, expr + 1);
}
// addInequality means first >= second, so the operands are swapped.
void ValueBoundsConstraintSet::BoundBuilder::operator<=(AffineExpr expr) {
  if (AffineExpr l = lhs(); l && expr)
    cstr.addInequality(expr, l);
}
// `bound(i) < 10` becomes 9 >= i, so the inclusive upper bound of i is 9.
void ValueBoundsConstraintSet::BoundBuilder::operator<(AffineExpr expr) {
  if (AffineExpr l = lhs(); l && expr)
    cstr.addInequality(expr - 1, l);
}
// getExpr gives a value that is not constant a column and queues it if it is new. Naming an
// operand in a bound is therefore what makes the analysis go on to the operand's own defining op.
void ValueBoundsConstraintSet::BoundBuilder::operator==(OpFoldResult ofr) {
  *this == cstr.getExpr(ofr);
}
void ValueBoundsConstraintSet::BoundBuilder::operator>=(OpFoldResult ofr) {
  *this >= cstr.getExpr(ofr);
}
void ValueBoundsConstraintSet::BoundBuilder::operator>(OpFoldResult ofr) {
  *this > cstr.getExpr(ofr);
}
void ValueBoundsConstraintSet::BoundBuilder::operator<=(OpFoldResult ofr) {
  *this <= cstr.getExpr(ofr);
}
void ValueBoundsConstraintSet::BoundBuilder::operator<(OpFoldResult ofr) {
  *this < cstr.getExpr(ofr);
}
void ValueBoundsConstraintSet::BoundBuilder::operator==(int64_t v) { *this == cstr.getExpr(v); }
void ValueBoundsConstraintSet::BoundBuilder::operator>=(int64_t v) { *this >= cstr.getExpr(v); }
void ValueBoundsConstraintSet::BoundBuilder::operator>(int64_t v) { *this > cstr.getExpr(v); }
void ValueBoundsConstraintSet::BoundBuilder::operator<=(int64_t v) { *this <= cstr.getExpr(v); }
void ValueBoundsConstraintSet::BoundBuilder::operator<(int64_t v) { *this < cstr.getExpr(v); }

//===----------------------------------------------------------------------===//
// Columns and expressions
//===----------------------------------------------------------------------===//

ValueBoundsConstraintSet::ValueBoundsConstraintSet(VextalContext *context,
                                                   StopConditionFn stopCondition, Limits limits)
    : context(context), stopCondition(std::move(stopCondition)), limits(limits),
      system(LinearSystem::Limits{limits.maxConstraints, limits.maxColumns}) {}

// Sorts out the requests the rest of the class relies on not seeing. With a dimension the type
// must be shaped, ranked and have that dimension; without one it must be index or integer.
// Negative dimensions are rejected, so an extent's key can't collide with kIndexValue, which is
// -1.
std::optional<ValueBoundsConstraintSet::ValueDim>
ValueBoundsConstraintSet::normalizeKey(Value value, std::optional<int64_t> dim) const {
  if (!value)
    return std::nullopt;
  Type type = value.getType();
  if (dim) {
    auto shaped = dyn_cast<ShapedType>(type);
    if (!shaped || !shaped.hasRank() || *dim < 0 || *dim >= shaped.getRank())
      return std::nullopt;
    return ValueDim(value, *dim);
  }
  if (!isa<IndexType, IntegerType>(type))
    return std::nullopt;
  return ValueDim(value, kIndexValue);
}

// Needs a key from normalizeKey: the cast and the getDimSize call rely on its checks of type and
// rank.
std::optional<int64_t> ValueBoundsConstraintSet::getStaticValue(const ValueDim &key) const {
  if (key.second != kIndexValue) {
    int64_t extent =
        cast<ShapedType>(key.first.getType()).getDimSize(static_cast<unsigned>(key.second));
    if (ShapedType::isDynamic(extent))
      return std::nullopt;
    return extent;
  }
  return getConstantIntValue(key.first);
}

// Returns the existing column of a key or makes one. The system, `columns` and `stopped` are all
// indexed by column number, so they must grow together here and in addOpaqueColumn.
std::optional<size_t> ValueBoundsConstraintSet::insertColumn(const ValueDim &key) {
  auto mapKey = std::make_pair(key.first.getAsOpaquePointer(), key.second);
  auto it = columnOf.find(mapKey);
  if (it != columnOf.end())
    return it->second;
  std::optional<size_t> col = system.addColumn();
  if (!col) {
    // The failure is sticky: nothing in this class resets the flag, so later queries on the set
    // fail too.
    failedState = true;
    return std::nullopt;
  }
  columns.push_back(Column{key});
  stopped.push_back(false);
  // The key is registered before its op is asked for constraints. When values depend on each other
  // in a cycle, the second mention finds this column and is not queued again, which lets the
  // worklist come to an end.
  columnOf.emplace(mapKey, *col);
  worklist.push_back(*col);
  // Extents are never negative.
  if (key.second != kIndexValue) {
    // The row is added at creation, so an extent has the lower bound 0 even when it is stopped or
    // its op has no model.
    LinearExpr nonNegative = unitColumn(*col);
    system.addInequality(nonNegative);
  }
  return col;
}

// The column goes neither into columnOf nor into the worklist, so processWorklist can dereference
// valueDim without a check. On failure the result is the constant 0 rather than null, so callers
// must test isFailed() before casting it to a symbol.
AffineExpr ValueBoundsConstraintSet::addOpaqueColumn() {
  std::optional<size_t> col = system.addColumn();
  if (!col) {
    failedState = true;
    return getExpr(int64_t(0));
  }
  columns.push_back(Column{std::nullopt});
  stopped.push_back(false);
  return columnExpr(*col);
}

// Symbol position and column number are the same; linearize depends on this to map symbols back.
AffineExpr ValueBoundsConstraintSet::columnExpr(size_t col) {
  return getAffineSymbolExpr(static_cast<unsigned>(col), context);
}

AffineExpr ValueBoundsConstraintSet::getExpr(int64_t constant) {
  return getAffineConstantExpr(constant, context);
}

AffineExpr ValueBoundsConstraintSet::getExpr(Value value, std::optional<int64_t> dim) {
  std::optional<ValueDim> key = normalizeKey(value, dim);
  // A value or dimension that does not fit gets a new unconstrained column on each call, so two
  // such requests are not known to be equal.
  if (!key)
    return addOpaqueColumn();
  if (std::optional<int64_t> constant = getStaticValue(*key))
    return getExpr(*constant);
  std::optional<size_t> col = insertColumn(*key);
  return col ? columnExpr(*col) : getExpr(int64_t(0));
}

AffineExpr ValueBoundsConstraintSet::getExpr(OpFoldResult ofr) {
  if (Value value = ofr.getValue())
    return getExpr(value);
  if (auto attr = dyn_cast_or_null<IntegerAttr>(ofr.getAttribute()))
    if (std::optional<int64_t> v = attr.getValue().trySExtValue())
      return getExpr(*v);
  return addOpaqueColumn();
}

std::optional<ValueBoundsConstraintSet::ValueDim>
ValueBoundsConstraintSet::getColumnValue(size_t col) const {
  return col < columns.size() ? columns[col].valueDim : std::nullopt;
}

// Walks the expression bottom up into coefficients and a constant. It may add columns and rows to
// the set on the way, for quotients and non-linear parts. A null expression, a dimension, an
// unknown symbol or an overflow gives no value, and addRow then drops the row, which can loosen
// bounds but not falsify them.
std::optional<LinearExpr> ValueBoundsConstraintSet::linearize(AffineExpr expr) {
  struct Walker {
    ValueBoundsConstraintSet &set;

    /// A column for a subexpression that is not linear, the same one each
    /// time the (uniqued) subexpression comes back.
    std::optional<LinearExpr> opaque(AffineExpr e) {
      auto it = set.opaqueOf.find(e.getAsOpaquePointer());
      if (it != set.opaqueOf.end())
        return unitColumn(it->second);
      AffineExpr column = set.addOpaqueColumn();
      // Must come before the cast below: at the column limit addOpaqueColumn returns a constant,
      // not a symbol.
      if (set.isFailed())
        return std::nullopt;
      size_t col = cast<AffineSymbolExpr>(column).getPosition();
      set.opaqueOf.emplace(e.getAsOpaquePointer(), col);
      return unitColumn(col);
    }

    /// q with q * c <= lhs <= q * c + c - 1 (floor) or
    /// q * c - c + 1 <= lhs <= q * c (ceil).
    std::optional<LinearExpr> quotient(AffineExpr e, const LinearExpr &lhs, int64_t c, bool ceil) {
      // Looked up here as well as in opaque() so that a repeated division returns its column
      // without adding the two inequalities again.
      auto it = set.opaqueOf.find(e.getAsOpaquePointer());
      if (it != set.opaqueOf.end())
        return unitColumn(it->second);
      std::optional<LinearExpr> q = opaque(e);
      if (!q)
        return std::nullopt;
      // For i floordiv 4 the rows are i - 4q >= 0 and 4q + 3 - i >= 0. With i = 10, q = 2 gives 2
      // and 1, while q = 3 breaks the first row and q = 1 the second, so a single integer q is
      // left.
      std::optional<LinearExpr> low = addScaled(lhs, *q, -c); // lhs - c*q
      if (!low)
        return std::nullopt;
      std::optional<int64_t> slack = checkedAdd(c, -1);
      std::optional<LinearExpr> high = scale(*low, -1); // c*q - lhs
      if (!slack || !high)
        return std::nullopt;
      if (!ceil) {
        set.system.addInequality(*low); // lhs - c*q >= 0
        std::optional<int64_t> k = checkedAdd(high->constant, *slack);
        if (!k)
          return std::nullopt;
        high->constant = *k; // c*q + c-1 - lhs >= 0
        set.system.addInequality(*high);
      } else {
        // For i ceildiv 4 with i = 10, q = 3 gives 12 - 10 = 2 in this row and 10 - 12 + 3 = 1 in
        // the next. The slack moves to the other row compared with floor.
        set.system.addInequality(*high); // c*q - lhs >= 0
        std::optional<int64_t> k = checkedAdd(low->constant, *slack);
        if (!k)
          return std::nullopt;
        low->constant = *k; // lhs - c*q + c-1 >= 0
        set.system.addInequality(*low);
      }
      return q;
    }

    std::optional<LinearExpr> walk(AffineExpr e, unsigned depth) {
      if (!e)
        return std::nullopt;
      // Limits the recursion, and with it the stack used on a very deep expression.
      if (depth > kMaxExprDepth)
        return opaque(e);
      switch (e.getKind()) {
      case AffineExprKind::Constant: {
        LinearExpr result;
        result.constant = cast<AffineConstantExpr>(e).getValue();
        return result;
      }
      case AffineExprKind::SymbolId: {
        unsigned pos = cast<AffineSymbolExpr>(e).getPosition();
        // Rejects a symbol that can't be a column here; taking it would create a coefficient for a
        // column the system does not have.
        if (pos >= set.system.getNumColumns())
          return std::nullopt;
        return unitColumn(pos);
      }
      case AffineExprKind::DimId:
        return std::nullopt;
      default:
        break;
      }
      auto binary = cast<AffineBinaryOpExpr>(e);
      // Both operands are walked before the kind is looked at, so the parts of a product that ends
      // up opaque may still add columns and rows of their own.
      std::optional<LinearExpr> lhs = walk(binary.getLHS(), depth + 1);
      std::optional<LinearExpr> rhs = walk(binary.getRHS(), depth + 1);
      if (!lhs || !rhs)
        return std::nullopt;
      switch (e.getKind()) {
      case AffineExprKind::Add:
        return addScaled(*lhs, *rhs, 1);
      case AffineExprKind::Mul:
        // Constancy is judged on the linear form, and on either side, so 3 * x and x * 3 both stay
        // linear.
        if (rhs->isConstant())
          return scale(*lhs, rhs->constant);
        if (lhs->isConstant())
          return scale(*rhs, lhs->constant);
        return opaque(e);
      case AffineExprKind::FloorDiv:
      case AffineExprKind::CeilDiv:
        // The inequalities in quotient() hold only for a positive divisor.
        if (!rhs->isConstant() || rhs->constant <= 0)
          return opaque(e);
        return quotient(e, *lhs, rhs->constant, e.getKind() == AffineExprKind::CeilDiv);
      case AffineExprKind::Mod: {
        if (!rhs->isConstant() || rhs->constant <= 0)
          return opaque(e);
        // lhs mod c == lhs - c * (lhs floordiv c).
        AffineExpr floorExpr = binary.getLHS().floorDiv(binary.getRHS());
        // Built as a floordiv so that a remainder and a division of the same operands can share
        // one quotient column. The quotient's rows then bound the remainder by themselves: for c =
        // 4 they say lhs - 4q >= 0 and lhs - 4q <= 3.
        std::optional<LinearExpr> q = quotient(floorExpr, *lhs, rhs->constant, false);
        return q ? addScaled(*lhs, *q, -rhs->constant) : std::nullopt;
      }
      default:
        return opaque(e);
      }
    }
  };
  return Walker{*this}.walk(expr, 0);
}

// Brings both sides into the form lhs - rhs == 0 or lhs - rhs >= 0 that the system stores. The
// bound 9 >= i becomes -i + 9 >= 0.
void ValueBoundsConstraintSet::addRow(LinearSystem::Kind kind, AffineExpr lhs, AffineExpr rhs) {
  std::optional<LinearExpr> l = linearize(lhs), r = linearize(rhs);
  // An expression not made by this set says nothing we can use.
  if (!l || !r)
    return;
  std::optional<LinearExpr> diff = addScaled(*l, *r, -1);
  if (!diff) {
    // An overflow in the difference fails the whole set, unlike a side that has no linear form,
    // which merely loses its row.
    failedState = true;
    return;
  }
  if (kind == LinearSystem::Kind::Eq)
    system.addEquality(std::move(*diff));
  else
    system.addInequality(std::move(*diff));
}

void ValueBoundsConstraintSet::addEquality(AffineExpr lhs, AffineExpr rhs) {
  addRow(LinearSystem::Kind::Eq, lhs, rhs);
}
void ValueBoundsConstraintSet::addInequality(AffineExpr lhs, AffineExpr rhs) {
  addRow(LinearSystem::Kind::Ineq, lhs, rhs);
}

//===----------------------------------------------------------------------===//
// Expansion
//===----------------------------------------------------------------------===//

std::optional<size_t> ValueBoundsConstraintSet::populate(Value value, std::optional<int64_t> dim) {
  std::optional<ValueDim> key = normalizeKey(value, dim);
  if (!key || getStaticValue(*key))
    return std::nullopt;
  // The column is returned even if the expansion below runs into a limit, so callers should ask
  // isFailed() before relying on it.
  std::optional<size_t> col = insertColumn(*key);
  processWorklist();
  return col;
}

// Columns are taken in the order they were queued. Models only append to the queue through getExpr
// and bound(), so a long chain of ops is followed by this loop and not by recursion. After a
// failure the remaining columns stay unexpanded.
void ValueBoundsConstraintSet::processWorklist() {
  while (!worklist.empty() && !isFailed()) {
    size_t col = worklist.front();
    // Removed before the callbacks run, because both the stop condition and the models receive
    // this set and can queue columns or call back into this loop.
    worklist.pop_front();
    // Copies the pair: a model may add columns, and the vector may then move its elements.
    auto [value, dim] = *columns[col].valueDim;
    std::optional<int64_t> optDim = dim == kIndexValue ? std::nullopt : std::optional<int64_t>(dim);
    // A stopped column keeps the rows that mention it, but its own op adds none. computeBound
    // later uses the flag to decide which columns may appear in its result.
    if (col != target && stopCondition && stopCondition(value, optDim, *this)) {
      stopped[col] = true;
      continue;
    }
    // Models describe index values; other integers stay opaque.
    if (dim == kIndexValue && !isa<IndexType>(value.getType()))
      continue;
    Operation *op = value.getDefiningOp();
    // Asked of the registration directly: an unkept promise is not an error
    // here, the value just stays opaque.
    if (!op || !op->getName().getInterface<ValueBoundsOpInterface>())
      continue;
    ValueBoundsOpInterface model(op);
    if (dim == kIndexValue)
      model.populateBoundsForIndexValue(value, *this);
    else
      model.populateBoundsForShapedValueDim(value, dim, *this);
  }
}

//===----------------------------------------------------------------------===//
// Queries
//===----------------------------------------------------------------------===//

namespace {
// A lower or upper bound needs just its own side. EQ needs both to meet: 4 and 4 give 4, while 4
// and 5 fail.
FailureOr<int64_t> pick(ValueBoundsConstraintSet::BoundType type, std::optional<int64_t> lb,
                        std::optional<int64_t> ub) {
  using BoundType = ValueBoundsConstraintSet::BoundType;
  if (type == BoundType::LB && lb)
    return *lb;
  if (type == BoundType::UB && ub)
    return *ub;
  if (type == BoundType::EQ && lb && ub && *lb == *ub)
    return *lb;
  return failure();
}
} // namespace

FailureOr<int64_t> ValueBoundsConstraintSet::getConstantBound(BoundType type, Value value,
                                                              std::optional<int64_t> dim) {
  std::optional<ValueDim> key = normalizeKey(value, dim);
  if (!key)
    return failure();
  if (std::optional<int64_t> constant = getStaticValue(*key))
    return *constant;
  // A pair the set has not met fails instead of being added, so call populate() or mention the
  // value first.
  auto it = columnOf.find(std::make_pair(key->first.getAsOpaquePointer(), key->second));
  if (it == columnOf.end())
    return failure();
  // Expansion can add entries to columnOf, but inserting into a std::map does not invalidate `it`.
  processWorklist();
  if (isFailed())
    return failure();
  // Projection eliminates the other columns in place, so it works on a copy and the set can take
  // more constraints and queries.
  LinearSystem copy = system;
  // An infeasible system has no solutions, so a bound read from it would say nothing about the
  // value.
  if (failed(copy.projectOnto({it->second})) || copy.isInfeasible())
    return failure();
  return pick(type, copy.getConstantLowerBound(it->second), copy.getConstantUpperBound(it->second));
}

std::pair<std::optional<int64_t>, std::optional<int64_t>>
ValueBoundsConstraintSet::projectConstantBounds(size_t col, ArrayRef<size_t> keep) {
  // Projects the set's own system, unlike getConstantBound, so columns outside `keep` are lost.
  // The callers use it as the last step on a set built for one query.
  if (isFailed() || failed(system.projectOnto(keep)) || system.isInfeasible())
    return {std::nullopt, std::nullopt};
  return {system.getConstantLowerBound(col), system.getConstantUpperBound(col)};
}

LogicalResult ValueBoundsConstraintSet::computeBound(AffineMap &resultMap,
                                                     ValueDimList &mapOperands, BoundType type,
                                                     Value value, std::optional<int64_t> dim,
                                                     StopConditionFn stopCondition, Limits limits) {
  // The operand list is emptied even when the query fails, while resultMap is written only on
  // success.
  mapOperands.clear();
  if (!value)
    return failure();
  ValueBoundsConstraintSet cstr(value.getContext(), std::move(stopCondition), limits);
  std::optional<ValueDim> key = cstr.normalizeKey(value, dim);
  if (!key)
    return failure();
  VextalContext *ctx = value.getContext();
  if (std::optional<int64_t> constant = cstr.getStaticValue(*key)) {
    resultMap = AffineMap::get(0, 0, getAffineConstantExpr(*constant, ctx));
    return success();
  }
  std::optional<size_t> col = cstr.insertColumn(*key);
  if (!col)
    return failure();
  // Set before the worklist runs. Otherwise a stop condition that holds for the queried value
  // would stop it at once, and its defining op would add no constraints.
  cstr.target = col;
  cstr.processWorklist();
  if (cstr.isFailed())
    return failure();

  // The target and the stopped columns survive; everything else, opaque columns included, is
  // eliminated. The target is exempt from stopping, so it can't be listed twice.
  SmallVector<size_t> keep = {*col};
  for (size_t c = 0; c < cstr.columns.size(); ++c)
    if (cstr.stopped[c])
      keep.push_back(c);
  LinearSystem &system = cstr.system;
  if (failed(system.projectOnto(keep)) || system.isInfeasible())
    return failure();

  // An equality is the tightest bound of every kind; otherwise prefer a
  // bound in terms of the stop columns over a constant one.
  std::optional<LinearExpr> chosen;
  SmallVector<LinearExpr> candidates = system.getEqualities(*col);
  if (!candidates.empty()) {
    chosen = candidates.front();
  } else if (type != BoundType::EQ) {
    candidates = type == BoundType::LB ? system.getLowerBounds(*col) : system.getUpperBounds(*col);
    // Takes the first bound that mentions a stop column; the candidates are not compared for
    // tightness. The constant bound is the fallback when none does.
    for (const LinearExpr &candidate : candidates)
      if (!candidate.isConstant()) {
        chosen = candidate;
        break;
      }
    if (!chosen) {
      std::optional<int64_t> constant = type == BoundType::LB ? system.getConstantLowerBound(*col)
                                                              : system.getConstantUpperBound(*col);
      if (constant) {
        chosen = LinearExpr();
        chosen->constant = *constant;
      }
    }
  } else {
    // Equality can also follow from two inequalities: i >= 4 and i <= 4 give the constant 4
    // without an equality row.
    std::optional<int64_t> lb = system.getConstantLowerBound(*col);
    std::optional<int64_t> ub = system.getConstantUpperBound(*col);
    if (lb && ub && *lb == *ub) {
      chosen = LinearExpr();
      chosen->constant = *lb;
    }
  }
  if (!chosen)
    return failure();

  // Rewrites the chosen bound over densely numbered symbols. With 2 * c3 + c5 + 1 the operands are
  // the values of columns 3 and 5, and the map computes 1 + s0 * 2 + s1.
  AffineExpr result = getAffineConstantExpr(chosen->constant, ctx);
  for (size_t c = 0; c < chosen->coeffs.size(); ++c) {
    if (chosen->coeffs[c] == 0)
      continue;
    std::optional<ValueDim> operand = cstr.getColumnValue(c);
    // An opaque column has no value to hand to the caller, and a bound on the target must not
    // mention the target itself.
    if (!operand || c == *col)
      return failure();
    AffineExpr symbol = getAffineSymbolExpr(static_cast<unsigned>(mapOperands.size()), ctx);
    mapOperands.push_back(*operand);
    result = result + symbol * chosen->coeffs[c];
  }
  resultMap = AffineMap::get(0, static_cast<unsigned>(mapOperands.size()), result);
  return success();
}

FailureOr<int64_t> ValueBoundsConstraintSet::computeConstantBound(BoundType type, Value value,
                                                                  std::optional<int64_t> dim,
                                                                  StopConditionFn stopCondition,
                                                                  Limits limits) {
  if (!value)
    return failure();
  ValueBoundsConstraintSet cstr(value.getContext(), std::move(stopCondition), limits);
  std::optional<ValueDim> key = cstr.normalizeKey(value, dim);
  if (!key)
    return failure();
  if (std::optional<int64_t> constant = cstr.getStaticValue(*key))
    return *constant;
  std::optional<size_t> col = cstr.insertColumn(*key);
  if (!col)
    return failure();
  cstr.target = col;
  cstr.processWorklist();
  // Keeps the target alone, so stopped columns are eliminated too and contribute only what their
  // constraints imply about it. A failed expansion comes back as two missing bounds, which pick()
  // turns into failure.
  auto [lb, ub] = cstr.projectConstantBounds(*col, {*col});
  return pick(type, lb, ub);
}

namespace {
/// Decides `lhs - rhs cmp 0` from bounds [lb, ub] on the difference.
FailureOr<bool> decide(ValueBoundsConstraintSet::ComparisonOperator cmp, std::optional<int64_t> lb,
                       std::optional<int64_t> ub) {
  using Cmp = ValueBoundsConstraintSet::ComparisonOperator;
  // Three outcomes: proven, refuted or unknown. A refutation means the comparison is false for all
  // solutions, not merely that it could not be proven.
  auto holds = [&](bool proven, bool refuted) -> FailureOr<bool> {
    if (proven)
      return true;
    if (refuted)
      return false;
    return failure();
  };
  // A missing bound makes its flags false and so decides nothing. With lb = 0 and no ub, GE is
  // true and LT is false, but EQ, LE and GT stay unknown.
  bool lbPos = lb && *lb > 0, lbNonNeg = lb && *lb >= 0;
  bool ubNeg = ub && *ub < 0, ubNonPos = ub && *ub <= 0;
  switch (cmp) {
  case Cmp::EQ:
    return holds(lbNonNeg && ubNonPos, lbPos || ubNeg);
  case Cmp::LT:
    return holds(ubNeg, lbNonNeg);
  case Cmp::LE:
    return holds(ubNonPos, lbPos);
  case Cmp::GT:
    return holds(lbPos, ubNonPos);
  case Cmp::GE:
    return holds(lbNonNeg, ubNeg);
  }
  return failure();
}
} // namespace

FailureOr<bool> ValueBoundsConstraintSet::compare(Value lhs, std::optional<int64_t> lhsDim,
                                                  ComparisonOperator cmp, Value rhs,
                                                  std::optional<int64_t> rhsDim, Limits limits) {
  if (!lhs || !rhs)
    return failure();
  ValueBoundsConstraintSet cstr(lhs.getContext(), nullptr, limits);
  // Checked before getExpr, which would turn a misfit into an opaque column instead of reporting
  // failure.
  if (!cstr.normalizeKey(lhs, lhsDim) || !cstr.normalizeKey(rhs, rhsDim))
    return failure();
  AffineExpr lhsExpr = cstr.getExpr(lhs, lhsDim), rhsExpr = cstr.getExpr(rhs, rhsDim);
  return cstr.compareExprs(lhsExpr, cmp, rhsExpr);
}

FailureOr<bool> ValueBoundsConstraintSet::areEqual(OpFoldResult lhs, OpFoldResult rhs) {
  // Two constants are compared directly; the steps below need a value to get a context from.
  std::optional<int64_t> lc = getConstantIntValue(lhs), rc = getConstantIntValue(rhs);
  if (lc && rc)
    return *lc == *rc;
  Value anyValue = lhs.getValue() ? lhs.getValue() : rhs.getValue();
  // Without a value on either side, at least one side is not a known integer constant, so there is
  // no answer.
  if (!anyValue)
    return failure();
  ValueBoundsConstraintSet cstr(anyValue.getContext());
  AffineExpr lhsExpr = cstr.getExpr(lhs), rhsExpr = cstr.getExpr(rhs);
  return cstr.compareExprs(lhsExpr, ComparisonOperator::EQ, rhsExpr);
}

FailureOr<bool> ValueBoundsConstraintSet::compareExprs(AffineExpr lhs, ComparisonOperator cmp,
                                                       AffineExpr rhs) {
  // The difference gets a column of its own, the only one kept.
  AffineExpr diff = addOpaqueColumn();
  if (isFailed())
    return failure();
  // Bounding the difference keeps what relates the two sides. If j == i + 1 and i has no bounds,
  // separate bounds on i and j decide nothing, but j - i is exactly 1. Likewise i <= 9 and n >= 10
  // give i - n <= -1, which proves LT.
  addEquality(diff, lhs - rhs);
  processWorklist();
  size_t col = cast<AffineSymbolExpr>(diff).getPosition();
  auto [lb, ub] = projectConstantBounds(col, {col});
  return decide(cmp, lb, ub);
}

} // namespace vextal

//===- value_bounds_test_ops.cpp - Test ops of the value-bounds tests -----===//

#include "test/lib/value_bounds_test/value_bounds_test_ops.h"

#include "vextal/analysis/value_bounds_constraint_set.h"
#include "vextal/ir/builtin_attributes.h"

namespace vextal::test {

// A missing attribute, one that is not a string and an unlisted string all get the same error,
// which ends in the choices separated by commas, as in "one of EQ, LB, UB".
static LogicalResult verifyChoice(Operation *op, StringRef name, ArrayRef<StringRef> choices) {
  auto attr = op->getAttrOfType<StringAttr>(name);
  if (attr && is_contained(choices, attr.getValue()))
    return success();
  auto diag = op->emitOpError() << "expected a string attribute '" << name << "', one of ";
  for (size_t i = 0; i < choices.size(); ++i)
    diag << (i ? ", " : "") << choices[i];
  return diag;
}

// Absence is accepted, since the transformation reads a missing dimension as a query about the
// value itself.
static LogicalResult verifyOptionalInteger(Operation *op, StringRef name) {
  Attribute attr = op->getAttr(name);
  if (!attr || isa<IntegerAttr>(attr))
    return success();
  return op->emitOpError() << "expected '" << name << "' to be an integer";
}

// `&&` stops at the first problem, so one op reports one error. The transformation reads "type"
// without a null check and depends on this test.
LogicalResult ReifyBoundOp::verify() {
  static const StringRef types[] = {"EQ", "LB", "UB"};
  return success(succeeded(verifyChoice(getOperation(), "type", types)) &&
                 succeeded(verifyOptionalInteger(getOperation(), "dim")));
}

LogicalResult CompareOp::verify() {
  static const StringRef cmps[] = {"EQ", "LT", "LE", "GT", "GE"};
  return success(succeeded(verifyChoice(getOperation(), "cmp", cmps)) &&
                 succeeded(verifyOptionalInteger(getOperation(), "lhs_dim")) &&
                 succeeded(verifyOptionalInteger(getOperation(), "rhs_dim")));
}

static std::optional<int64_t> getIntAttr(Operation *op, StringRef name) {
  if (auto attr = op->getAttrOfType<IntegerAttr>(name))
    return attr.getValue().trySExtValue();
  return std::nullopt;
}

// States what is known about the op's index result: it equals the sum of the operands, if there
// are any, and lies within the optional "lb" and "ub", both inclusive. Operands a and b give value
// == a + b; "lb" 2 and "ub" 7 give 2 <= value <= 7.
void BoundedOp::populateBoundsForIndexValue(Value value, ValueBoundsConstraintSet &cstr) {
  Operation *op = getOperation();
  // Without this guard an op that has no operands would be bound to the empty sum, 0.
  if (op->getNumOperands() != 0) {
    AffineExpr sum = cstr.getExpr(int64_t(0));
    for (Value input : op->getOperands())
      sum = sum + cstr.getExpr(input);
    // The comparison operators on bound() are overloaded to add a constraint to the set; nothing
    // is compared here, so the unused result is intended.
    cstr.bound(value) == sum;
  }
  if (std::optional<int64_t> lb = getIntAttr(op, "lb"))
    cstr.bound(value) >= *lb;
  if (std::optional<int64_t> ub = getIntAttr(op, "ub"))
    cstr.bound(value) <= *ub;
}

void BoundedOp::populateBoundsForShapedValueDim(Value value, int64_t dim,
                                                ValueBoundsConstraintSet &cstr) {
  // Operand i is the extent of dimension i. With two operands, dimensions 0 and 1 are tied to
  // them, and dimension 2 gets no constraint.
  if (dim >= 0 && dim < static_cast<int64_t>(getOperation()->getNumOperands()))
    cstr.bound(value)[dim] == OpFoldResult(getOperation()->getOperand(static_cast<unsigned>(dim)));
}

} // namespace vextal::test

#include "test/lib/value_bounds_test/value_bounds_test_ops.cpp.inc"

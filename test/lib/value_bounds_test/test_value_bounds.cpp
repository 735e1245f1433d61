//===- test_value_bounds.cpp - The --test-value-bounds transformation -----===//

#include "test/lib/value_bounds_test/test_value_bounds.h"

#include "test/lib/test_dialect.h"
#include "test/lib/value_bounds_test/value_bounds_test_ops.h"
#include "vextal/analysis/value_bounds_constraint_set.h"
#include "vextal/analysis/value_bounds_models.h"
#include "vextal/dialects/affine/affine_map.h"
#include "vextal/dialects/affine/affine_ops.h"
#include "vextal/dialects/arith/arith_ops.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/dialect_registry.h"
#include "vextal/ir/op_builder.h"
#include "vextal/ir/walk.h"

#include <vector>

namespace vextal::test {

using BoundType = ValueBoundsConstraintSet::BoundType;
using Cmp = ValueBoundsConstraintSet::ComparisonOperator;

namespace {

void addTestOps(VextalContext *, TestDialect *dialect) {
  addValueBoundsTestOps(*dialect);
}

// Gives nullopt when the attribute is missing, which makes the query about the value itself
// instead of one of its dimensions. A value that does not fit in a signed 64-bit integer also
// gives nullopt.
std::optional<int64_t> getDim(Operation *op, StringRef name) {
  if (auto attr = op->getAttrOfType<IntegerAttr>(name))
    return attr.getValue().trySExtValue();
  return std::nullopt;
}

/// The value of a map operand at the builder's point: the value itself, or
/// its extent through "tensor.dim".
Value materializeOperand(OpBuilder &builder, Location loc, ValueBoundsConstraintSet::ValueDim vd) {
  // The marker in the second member means the pair names an index value; otherwise that member is
  // a dimension number and a "tensor.dim" is built for it.
  if (vd.second == ValueBoundsConstraintSet::kIndexValue)
    return vd.first;
  Type indexType = IndexType::get(builder.getContext());
  Value index =
      arith::ConstantOp::create(builder, loc, IntegerAttr::get(indexType, vd.second))->getResult(0);
  OperationState state(loc, "tensor.dim");
  // Operand order matters: the shaped value first, then the dimension index.
  state.addOperands({vd.first, index});
  state.addTypes(indexType);
  return builder.create(state)->getResult(0);
}

// Replaces the query by a constant, an existing value, a "tensor.dim" or an affine.apply. On
// success the op is erased; on failure it stays, with an error.
LogicalResult reifyBound(ReifyBoundOp op) {
  Operation *operation = op.getOperation();
  StringRef typeName = operation->getAttrOfType<StringAttr>("type").getValue();
  // Any name other than EQ and LB is taken as UB.
  BoundType type = typeName == "EQ"   ? BoundType::EQ
                   : typeName == "LB" ? BoundType::LB
                                      : BoundType::UB;
  Value source = operation->getOperand(0);
  std::optional<int64_t> dim = getDim(operation, "dim");
  // Operand 0 is the value asked about; the operands after it are the stop values.
  SmallVector<Value> stopValues(operation->getOperands().begin() + 1,
                                operation->getOperands().end());
  OpBuilder builder(operation);
  Location loc = operation->getLoc();
  Type indexType = IndexType::get(operation->getContext());

  Value replacement;
  if (operation->hasAttr("constant")) {
    // This path does not use the stop values. A failure leaves the replacement null, which is
    // reported at the end.
    FailureOr<int64_t> bound = ValueBoundsConstraintSet::computeConstantBound(type, source, dim);
    if (succeeded(bound))
      replacement = arith::ConstantOp::create(builder, loc, IntegerAttr::get(indexType, *bound))
                        ->getResult(0);
  } else {
    // Stop at the values the op names, block arguments and values whose op
    // says nothing about them.
    auto stop = [&](Value value, std::optional<int64_t>, ValueBoundsConstraintSet &) {
      // Tested first, so that a named value ends the search even when its defining op could
      // describe its bounds.
      if (is_contained(stopValues, value))
        return true;
      Operation *def = value.getDefiningOp();
      return !def || !def->getName().getInterface<ValueBoundsOpInterface>();
    };
    AffineMap map;
    ValueBoundsConstraintSet::ValueDimList operands;
    if (succeeded(ValueBoundsConstraintSet::computeBound(map, operands, type, source, dim, stop))) {
      AffineExpr result = map.getResult(0);
      // A constant result needs no operands: a map giving 5 becomes the constant 5 rather than an
      // affine.apply.
      if (auto constant = dyn_cast<AffineConstantExpr>(result)) {
        replacement = arith::ConstantOp::create(builder, loc,
                                                IntegerAttr::get(indexType, constant.getValue()))
                          ->getResult(0);
      } else if (isa<AffineSymbolExpr>(result) && operands.size() == 1) {
        // The bound is the stop value itself: an index value, or an extent
        // read back through a tensor.dim.
        replacement = materializeOperand(builder, loc, operands[0]);
      } else {
        // Operands are built in list order because the map refers to them by position. For a
        // result s0 + 5 with the operand (t, 1), a "tensor.dim" of t at 1 is created, then an
        // affine.apply that adds 5.
        SmallVector<Value> mapOperands;
        for (const auto &operand : operands)
          mapOperands.push_back(materializeOperand(builder, loc, operand));
        replacement = affine::AffineApplyOp::create(builder, loc, map, mapOperands)->getResult(0);
      }
    }
  }
  if (!replacement)
    return operation->emitError("could not reify bound");
  // The uses have to move before the op can be erased.
  operation->getResult(0).replaceAllUsesWith(replacement);
  operation->erase();
  return success();
}

LogicalResult compare(CompareOp op) {
  Operation *operation = op.getOperation();
  StringRef name = operation->getAttrOfType<StringAttr>("cmp").getValue();
  // Names other than the four tested here fall through to GE.
  Cmp cmp = name == "EQ"   ? Cmp::EQ
            : name == "LT" ? Cmp::LT
            : name == "LE" ? Cmp::LE
            : name == "GT" ? Cmp::GT
                           : Cmp::GE;
  FailureOr<bool> answer =
      ValueBoundsConstraintSet::compare(operation->getOperand(0), getDim(operation, "lhs_dim"), cmp,
                                        operation->getOperand(1), getDim(operation, "rhs_dim"));
  // Failure differs from a false answer: false becomes a constant, while failure keeps the op and
  // reports it.
  if (failed(answer))
    return operation->emitError("could not compare");
  OpBuilder builder(operation);
  Value replacement = arith::ConstantOp::create(builder, operation->getLoc(),
                                                BoolAttr::get(operation->getContext(), *answer))
                          ->getResult(0);
  operation->getResult(0).replaceAllUsesWith(replacement);
  operation->erase();
  return success();
}

} // namespace

void registerValueBoundsTestOps(DialectRegistry &registry) {
  registry.addExtension(addTestOps);
  // The stop callback in reifyBound asks each defining op for ValueBoundsOpInterface. These models
  // supply it for arith and affine ops, so the analysis can look through them instead of stopping
  // there.
  registerArithValueBoundsOpInterfaceExternalModels(registry);
  registerAffineValueBoundsOpInterfaceExternalModels(registry);
}

LogicalResult runTestValueBounds(Operation *root) {
  // The analysis reads the IR; collect first, then rewrite in order.
  std::vector<Operation *> queries;
  root->walk([&](Operation *op) {
    if (isa<ReifyBoundOp, CompareOp>(op))
      queries.push_back(op);
  });
  bool allAnswered = true;
  for (Operation *op : queries) {
    // A successful call erases the op, so it must not be touched after this statement.
    LogicalResult result =
        isa<ReifyBoundOp>(op) ? reifyBound(cast<ReifyBoundOp>(op)) : compare(cast<CompareOp>(op));
    // One failure makes the whole run fail, but later queries are still answered.
    allAnswered &= succeeded(result);
  }
  return success(allAnswered);
}

} // namespace vextal::test

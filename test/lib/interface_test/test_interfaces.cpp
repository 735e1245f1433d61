//===- test_interfaces.cpp - Interface test ops and reification -----------===//

#include "test/lib/interface_test/test_interfaces.h"

#include "test/lib/interface_test/interface_test_ops.h"
#include "test/lib/test_dialect.h"
#include "vextal/dialects/arith/arith_ops.h"
#include "vextal/interfaces/reify_shape_interface.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/dialect_registry.h"
#include "vextal/ir/op_builder.h"
#include "vextal/ir/walk.h"
#include "vextal/utils/static_value_utils.h"

#include <limits>
#include <vector>

namespace vextal::test {

namespace {

void addTestOps(VextalContext *, TestDialect *dialect) {
  addInterfaceTestOps(*dialect);
}

/// The reified extent read by `dim`, a "tensor.dim" of a result of `owner`;
/// null when it cannot be had (the interface reports why where it knows).
Value reifyExtent(Operation *dim, ReifyRankedShapedTypeOpInterface owner, unsigned resultNumber) {
  std::optional<int64_t> index = getConstantIntValue(dim->getOperand(1));
  if (!index)
    return Value();
  // An index beyond int is out of any shape; -1 makes the interface say so.
  int dimIndex =
      *index >= 0 && *index <= std::numeric_limits<int>::max() ? static_cast<int>(*index) : -1;
  OpBuilder builder(dim);
  FailureOr<OpFoldResult> extent =
      owner.reifyDimOfResult(builder, static_cast<int>(resultNumber), dimIndex);
  if (failed(extent) || !*extent)
    return Value();
  if (extent->isValue())
    return extent->getValue();
  std::optional<int64_t> value = getConstantIntValue(*extent);
  if (!value)
    return Value();
  Type indexType = IndexType::get(dim->getContext());
  return arith::ConstantOp::create(builder, dim->getLoc(), IntegerAttr::get(indexType, *value))
      ->getResult(0);
}

} // namespace

void registerInterfaceTestOps(DialectRegistry &registry) { registry.addExtension(addTestOps); }

LogicalResult runTestReifyResultShapes(Operation *root) {
  // Reification may build ops; collect the queries first.
  std::vector<Operation *> dims;
  root->walk([&](Operation *op) {
    if (op->getName().getStringRef() == "tensor.dim" && op->getNumOperands() == 2 &&
        op->getNumResults() == 1)
      dims.push_back(op);
  });
  bool allReified = true;
  for (Operation *dim : dims) {
    auto result = dyn_cast<OpResult>(dim->getOperand(0));
    if (!result)
      continue;
    auto owner = dyn_cast<ReifyRankedShapedTypeOpInterface>(result.getOwner());
    if (!owner)
      continue;
    Value extent = reifyExtent(dim, owner, result.getResultNumber());
    if (!extent) {
      dim->emitError("could not reify the extent");
      allReified = false;
      continue;
    }
    dim->getResult(0).replaceAllUsesWith(extent);
    dim->erase();
  }
  return success(allReified);
}

} // namespace vextal::test

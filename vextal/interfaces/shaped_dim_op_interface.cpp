//===- shaped_dim_op_interface.cpp - Check of extent-reading ops ----------===//

#include "vextal/interfaces/shaped_dim_op_interface.h"

#include "vextal/ir/builtin_types.h"

namespace vextal {

// Lets an op without the interface pass, and otherwise checks for exactly one index result before
// asking the op for its shaped value. A null value fails like an unshaped one; the dimension is
// not checked.
LogicalResult detail::verifyShapedDimOpInterface(Operation *op) {
  auto dimOp = dyn_cast<ShapedDimOpInterface>(op);
  if (!dimOp)
    return success();
  if (op->getNumResults() != 1 || !isa<IndexType>(op->getResult(0).getType()))
    return op->emitOpError() << "expected a single result of index type";
  Value shaped = dimOp.getShapedValue();
  if (!shaped || !isa<ShapedType>(shaped.getType()))
    return op->emitOpError() << "expected a shaped value";
  return success();
}

} // namespace vextal

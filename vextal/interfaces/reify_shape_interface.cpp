//===- reify_shape_interface.cpp - Derived shape queries ------------------===//

#include "vextal/interfaces/reify_shape_interface.h"

namespace vextal {

// Answers narrow shape queries from wider ones: a dimension is picked from its result's shape, and
// that shape from the shapes of all results. Failures pass upward unchanged, and only a bad index
// adds an error on the op here.
FailureOr<SmallVector<OpFoldResult>>
detail::reifyShapeOfResultImpl(Operation *op, OpBuilder &builder, int resultIndex) {
  ReifiedRankedShapedTypeDims shapes;
  if (failed(reifyResultShapes(builder, op, shapes)))
    return failure();
  // Checked after the query because the number of shapes is known only then.
  if (resultIndex < 0 || static_cast<size_t>(resultIndex) >= shapes.size()) {
    op->emitOpError("invalid result index");
    return failure();
  }
  return shapes[static_cast<size_t>(resultIndex)];
}

FailureOr<OpFoldResult> detail::reifyDimOfResultImpl(Operation *op, OpBuilder &builder,
                                                     int resultIndex, int dim) {
  auto iface = dyn_cast<ReifyRankedShapedTypeOpInterface>(op);
  if (!iface)
    return failure();
  FailureOr<SmallVector<OpFoldResult>> shape = iface.reifyShapeOfResult(builder, resultIndex);
  if (failed(shape))
    return failure();
  // A shape with two entries accepts dim 0 and 1.
  if (dim < 0 || static_cast<size_t>(dim) >= shape->size()) {
    op->emitOpError("invalid dimension");
    return failure();
  }
  return (*shape)[static_cast<size_t>(dim)];
}

LogicalResult reifyResultShapes(OpBuilder &builder, Operation *op,
                                ReifiedRankedShapedTypeDims &reifiedReturnShapes) {
  // Accepts a null op, which ends in failure like an op without the interface.
  auto iface = dyn_cast_or_null<ReifyRankedShapedTypeOpInterface>(op);
  if (!iface)
    return failure();
  return iface.reifyResultShapes(builder, reifiedReturnShapes);
}

} // namespace vextal

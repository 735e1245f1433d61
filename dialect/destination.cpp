//===- destination.cpp - Destination tensors for op results ---------------===//

#include "tensor/tensor_utils.h"
#include "vextal/interfaces/reify_shape_interface.h"
#include "vextal/ir/op_builder.h"

#include <cassert>

namespace vextal::tensor {

// Finds or creates the tensor that an op result can be written into. A destination-style op hands
// back the init tied to the result; for other ops a tensor.empty is created, sized from the static
// shape or else from the shapes the producer reifies. getOrCreateDestinations repeats this for the
// tensor results of an op and stops at the first failure.
FailureOr<Value> getOrCreateDestination(OpBuilder &builder, Location loc, OpResult opResult) {
  auto tensorType = dyn_cast<TensorType>(opResult.getType());
  assert(tensorType && "expected a tensor result");
  if (!tensorType)
    return failure();
  Operation *producer = opResult.getOwner();

  // The init tied to this result (memref inits have none and are skipped).
  if (auto dpsOp = dyn_cast<DestinationStyleOpInterface>(producer)) {
    if (OpOperand *init = dpsOp.getTiedOpOperand(opResult))
      return init->get();
    return failure();
  }

  // The new ops go right before the producer so that it can use them, and the guard then restores
  // the caller's insertion point.
  OpBuilder::InsertionGuard guard(builder);
  builder.setInsertionPoint(producer);
  SmallVector<OpFoldResult> sizes;
  auto rankedType = dyn_cast<RankedTensorType>(tensorType);
  if (rankedType && rankedType.hasStaticShape()) {
    for (int64_t extent : rankedType.getShape())
      sizes.push_back(builder.getIndexAttr(extent));
  } else {
    ReifiedRankedShapedTypeDims reified;
    if (failed(reifyResultShapes(builder, producer, reified)))
      return failure();
    unsigned resultNumber = opResult.getResultNumber();
    if (resultNumber >= reified.size())
      return failure();
    sizes = reified[resultNumber];
  }
  // An unranked result has no encoding to pass on; the rank of its empty tensor comes from the
  // reified sizes.
  Attribute encoding = rankedType ? rankedType.getEncoding() : Attribute();
  return EmptyOp::create(builder, loc, sizes, tensorType.getElementType(), encoding).getResult();
}

// Results of other types are skipped, so entries of result need not line up with result numbers.
// After a failure, destinations already appended stay in the list.
LogicalResult getOrCreateDestinations(OpBuilder &builder, Location loc, Operation *op,
                                      SmallVector<Value> &result) {
  for (OpResult opResult : op->getResults()) {
    if (!isa<TensorType>(opResult.getType()))
      continue;
    FailureOr<Value> destination = getOrCreateDestination(builder, loc, opResult);
    if (failed(destination))
      return failure();
    result.push_back(*destination);
  }
  return success();
}

} // namespace vextal::tensor

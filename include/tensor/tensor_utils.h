//===- tensor_utils.h - Helpers on tensor values and casts ------*- C++ -*-===//
//
// Whether a "tensor.cast" loses static information and the ways of folding
// such casts into their users, the extents of a tensor value as
// OpFoldResults, and destination tensors for the results of an operation.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_TENSOR_UTILS_H
#define TENSOR_TENSOR_UTILS_H

#include "tensor/tensor_ops.h"
#include "vextal/interfaces/destination_style_op_interface.h"
#include "vextal/ir/op_fold_result.h"

namespace vextal {
class OpBuilder;
} // namespace vextal

namespace vextal::tensor {

/// True when a cast from `source` to `target` loses no static extent: both
/// ranked with the same element type, rank and encoding, and no extent
/// static in `source` and dynamic in `target`. Static extents are not
/// compared with each other.
bool preservesStaticInformation(Type source, Type target);

/// A user of `castOp` may take the cast's source instead (the source is at
/// least as static). False for a null cast.
bool canFoldIntoConsumerOp(CastOp castOp);
/// The producer of the cast's source may produce the cast's type directly.
/// False for a null cast.
bool canFoldIntoProducerOp(CastOp castOp);

/// Whether an operand of `op` comes from a cast that can fold into it.
bool hasFoldableTensorCastOperand(Operation *op);

/// The operands of `op` with every consumer-foldable cast replaced by its
/// source. Each changed tensor init also changes the entry of its tied
/// result in `newResultTypes`, which holds the op's result types on entry.
SmallVector<Value> getUpdatedOperandsAfterCastOpFolding(DestinationStyleOpInterface op,
                                                        SmallVector<Type> &newResultTypes);

/// Replaces, in place, each operand of `op` that comes from a
/// consumer-foldable cast by the cast's source. True if one changed.
bool foldTensorCast(Operation *op);

/// Extent `dim` of the ranked tensor `value`: an index attribute when static,
/// else the (folded) result of a new "tensor.dim". Requires 0 <= dim < rank.
OpFoldResult getMixedSize(OpBuilder &builder, Location loc, Value value, int64_t dim);
/// getMixedSize for every dimension, in order.
SmallVector<OpFoldResult> getMixedSizes(OpBuilder &builder, Location loc, Value value);

/// Same shape and element type when `a` is ranked (encodings ignored), else
/// the same type.
bool isSameTypeWithoutEncoding(Type a, Type b);

/// A destination tensor for the tensor result `opResult`: the init tied to
/// it when its producer is destination-style, else a new "tensor.empty" just
/// before the producer, sized by the static type or the producer's reified
/// shape. Fails when the shape cannot be reified.
FailureOr<Value> getOrCreateDestination(OpBuilder &builder, Location loc, OpResult opResult);
/// getOrCreateDestination for every tensor result of `op`, appended to
/// `result`; stops at the first failure.
LogicalResult getOrCreateDestinations(OpBuilder &builder, Location loc, Operation *op,
                                      SmallVector<Value> &result);

} // namespace vextal::tensor

#endif // TENSOR_TENSOR_UTILS_H

//===- insert_slice_common.h - Shared parts of the insert ops ---*- C++ -*-===//
//
// tensor.insert_slice and tensor.parallel_insert_slice take the same operands
// and obey the same type and bounds rules; these templates hold that logic
// once for both.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_OPS_SLICE_INSERT_SLICE_COMMON_H
#define TENSOR_OPS_SLICE_INSERT_SLICE_COMMON_H

#include "ops/slice/slice_type_utils.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/op_builder.h"
#include "vextal/utils/slice_utils.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor::detail {

/// Mixed offsets, sizes and strides split into dynamic operands and static
/// array attributes, as the generated builders take them.
struct SplitSliceEntries {
  SmallVector<Value> dynamicOffsets, dynamicSizes, dynamicStrides;
  DenseI64ArrayAttr staticOffsets, staticSizes, staticStrides;
};

inline SplitSliceEntries splitSliceEntries(OpBuilder &b, ArrayRef<OpFoldResult> offsets,
                                           ArrayRef<OpFoldResult> sizes,
                                           ArrayRef<OpFoldResult> strides) {
  SplitSliceEntries split;
  SmallVector<int64_t> staticOffsets, staticSizes, staticStrides;
  dispatchIndexOpFoldResults(offsets, split.dynamicOffsets, staticOffsets);
  dispatchIndexOpFoldResults(sizes, split.dynamicSizes, staticSizes);
  dispatchIndexOpFoldResults(strides, split.dynamicStrides, staticStrides);
  split.staticOffsets = b.getDenseI64ArrayAttr(staticOffsets);
  split.staticSizes = b.getDenseI64ArrayAttr(staticSizes);
  split.staticStrides = b.getDenseI64ArrayAttr(staticStrides);
  return split;
}

template <typename OpTy> SmallVector<OpFoldResult> getMixedOffsets(OpTy op) {
  return getMixedValues(op.getStaticOffsets(), op.getOffsets(), op.getContext());
}
template <typename OpTy> SmallVector<OpFoldResult> getMixedSizes(OpTy op) {
  return getMixedValues(op.getStaticSizes(), op.getSizes(), op.getContext());
}
template <typename OpTy> SmallVector<OpFoldResult> getMixedStrides(OpTy op) {
  return getMixedValues(op.getStaticStrides(), op.getStrides(), op.getContext());
}

/// The source type must match (or rank-reduce) the static sizes and the
/// static slice must lie inside `destType`.
template <typename OpTy> LogicalResult verifyInsertSliceLikeOp(OpTy op, RankedTensorType destType) {
  RankedTensorType expectedType;
  SliceVerificationResult result =
      verifyInsertSliceOp(op.getSourceType(), destType, op.getStaticSizes(), &expectedType);
  if (result != SliceVerificationResult::Success)
    return produceSliceErrorMsg(result, op.getOperation(), expectedType);
  SliceBoundsVerificationResult bounds =
      verifyInBoundsSlice(destType.getShape(), op.getStaticOffsets(), op.getStaticSizes(),
                          op.getStaticStrides(), /*generateErrorMessage=*/true);
  if (!bounds.isValid)
    return op.emitError(bounds.errorMessage);
  return success();
}

} // namespace vextal::tensor::detail

#endif // TENSOR_OPS_SLICE_INSERT_SLICE_COMMON_H

//===- insert_slice_common.h - Shared parts of the insert ops ---*- C++ -*-===//
//
// tensor.insert_slice and tensor.parallel_insert_slice take the same operands
// and obey the same type and bounds rules; these templates hold that logic
// once for both (the mixed-list helpers all slice ops share are in
// slice_mixed_entries.h).
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_OPS_SLICE_INSERT_SLICE_COMMON_H
#define TENSOR_OPS_SLICE_INSERT_SLICE_COMMON_H

#include "ops/slice/slice_mixed_entries.h"
#include "ops/slice/slice_type_utils.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/op_builder.h"
#include "vextal/utils/slice_utils.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor::detail {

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

//===- slice_type_utils.h - Type rules shared by the slice ops --*- C++ -*-===//
//
// The dropped dimensions of a rank-reduced slice, the slice type messages,
// the identity-slice test, the source-type check of the two insert ops and
// the static extents a rank-reduced type gives the sizes of its slice.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_OPS_SLICE_SLICE_TYPE_UTILS_H
#define TENSOR_OPS_SLICE_SLICE_TYPE_UTILS_H

#include "vextal/interfaces/offset_size_stride_interface.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/op_fold_result.h"
#include "vextal/ir/value_range.h"
#include "vextal/support/small_bit_vector.h"
#include "vextal/utils/slice_utils.h"

namespace vextal {
class Operation;
} // namespace vextal

namespace vextal::tensor::detail {

/// The slice dimensions that `reducedShape` leaves out, matched from the
/// back: among unit sizes the trailing ones stay. Expects a verified pair.
SmallBitVector getDroppedDims(ArrayRef<int64_t> reducedShape, ArrayRef<OpFoldResult> mixedSizes);

/// `values` without the positions that `dropped` holds (positions past its
/// end are kept): the sizes of a slice, or its full shape, rank-reduced.
template <typename T>
SmallVector<T> withoutDroppedDims(ArrayRef<T> values, const SmallBitVector &dropped) {
  SmallVector<T> kept;
  kept.reserve(values.size());
  for (unsigned i = 0, e = static_cast<unsigned>(values.size()); i < e; ++i)
    if (i >= dropped.size() || !dropped.test(i))
      kept.push_back(values[i]);
  return kept;
}

/// Writes the static extents of `reducedType` into the slice sizes it
/// rank-reduces: each position not in `dropped` takes the next extent,
/// when that extent is static (into `staticSizes` too, when given). Fails
/// when `reducedType` has fewer extents than kept positions.
LogicalResult setStaticExtentsOfReducedType(RankedTensorType reducedType,
                                            const SmallDenseSet<unsigned> &dropped,
                                            MutableArrayRef<OpFoldResult> mixedSizes,
                                            MutableArrayRef<int64_t> staticSizes = {});

/// Reports the failing `result` at `op` (no op-name prefix); always failure.
LogicalResult produceSliceErrorMsg(SliceVerificationResult result, Operation *op,
                                   RankedTensorType expectedType);

/// Zero offsets, sizes equal to the leading extents of `shapedType` and unit
/// strides.
LogicalResult foldIdentityOffsetSizeAndStrideOpInterface(OffsetSizeAndStrideOpInterface op,
                                                         ShapedType shapedType);

/// Whether `srcType` is the type the static sizes give (with the
/// destination's element type and encoding) or a rank reduction of it.
SliceVerificationResult verifyInsertSliceOp(RankedTensorType srcType, RankedTensorType dstType,
                                            ArrayRef<int64_t> staticSizes,
                                            RankedTensorType *expectedType = nullptr);

/// Each value as a dynamic entry, constant or not.
SmallVector<OpFoldResult> asValueEntries(ValueRange values);

/// A ranked tensor type whose extents are `staticSizes`, or null when one of
/// them is negative and not the dynamic marker (no such type is ever built).
RankedTensorType getSliceType(ArrayRef<int64_t> staticSizes, Type elementType, Attribute encoding);

} // namespace vextal::tensor::detail

#endif // TENSOR_OPS_SLICE_SLICE_TYPE_UTILS_H

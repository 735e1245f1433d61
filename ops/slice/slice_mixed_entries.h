//===- slice_mixed_entries.h - Mixed offset/size/stride lists ---*- C++ -*-===//
//
// Every slice op keeps its offsets, sizes and strides as dynamic operands
// plus static array attributes; this helper splits the mixed lists of
// OpFoldResult into that form once for all of them (the ops' getMixed*
// accessors join them again), and gives the lists of a whole-tensor slice.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_OPS_SLICE_SLICE_MIXED_ENTRIES_H
#define TENSOR_OPS_SLICE_SLICE_MIXED_ENTRIES_H

#include "tensor/tensor_utils.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/op_builder.h"
#include "vextal/utils/static_value_utils.h"

#include <tuple>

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

/// The offsets (all 0), sizes and strides (all 1) of the slice that is the
/// whole of `tensor`, a ranked tensor.
inline std::tuple<SmallVector<OpFoldResult>, SmallVector<OpFoldResult>, SmallVector<OpFoldResult>>
getWholeTensorSlice(OpBuilder &b, Location loc, Value tensor) {
  size_t rank = static_cast<size_t>(cast<RankedTensorType>(tensor.getType()).getRank());
  return {SmallVector<OpFoldResult>(rank, b.getIndexAttr(0)), getMixedSizes(b, loc, tensor),
          SmallVector<OpFoldResult>(rank, b.getIndexAttr(1))};
}

} // namespace vextal::tensor::detail

#endif // TENSOR_OPS_SLICE_SLICE_MIXED_ENTRIES_H

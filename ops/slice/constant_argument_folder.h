//===- constant_argument_folder.h - Constant slice entries made static -*- C++ -*-===//
//
// The constant-argument folder of the three slice ops, written once: each op
// gives it a functor for the type of its new slice and one that builds the
// new op and replaces the old.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_OPS_SLICE_CONSTANT_ARGUMENT_FOLDER_H
#define TENSOR_OPS_SLICE_CONSTANT_ARGUMENT_FOLDER_H

#include "tensor/slice_ops.h"
#include "vextal/rewrite/pattern.h"
#include "vextal/utils/slice_utils.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor::detail {

/// The tensor whose shape the offsets, sizes and strides index.
inline RankedTensorType getSlicedType(ExtractSliceOp op) { return op.getSourceType(); }
inline RankedTensorType getSlicedType(InsertSliceOp op) { return op.getDestType(); }
inline RankedTensorType getSlicedType(ParallelInsertSliceOp op) { return op.getDestType(); }

/// Folds constant dynamic offsets, else sizes, else strides (one list per
/// application; offsets and sizes only when not negative) into the static
/// lists, when the folded slice stays inside the tensor it indexes.
/// `ReturnTypeFunctor()(op, offsets, sizes, strides)` gives the type of the
/// new op's slice (null declines, before anything is built);
/// `ReplaceFunctor()(rewriter, op, type, offsets, sizes, strides)` builds
/// the new op and replaces `op` with it.
template <typename OpT, typename ReturnTypeFunctor, typename ReplaceFunctor>
class SliceConstantArgumentFolder : public OpRewritePattern<OpT> {
public:
  using OpRewritePattern<OpT>::OpRewritePattern;

  LogicalResult matchAndRewrite(OpT op, PatternRewriter &rewriter) const final {
    SmallVector<OpFoldResult> mixedOffsets(op.getMixedOffsets());
    SmallVector<OpFoldResult> mixedSizes(op.getMixedSizes());
    SmallVector<OpFoldResult> mixedStrides(op.getMixedStrides());
    LogicalResult changed = foldDynamicOffsetSizeList(mixedOffsets);
    if (failed(changed))
      changed = foldDynamicOffsetSizeList(mixedSizes);
    if (failed(changed))
      changed = foldDynamicStrideList(mixedStrides);
    if (failed(changed))
      return failure();

    if (!verifyInBoundsSlice(getSlicedType(op).getShape(), mixedOffsets, mixedSizes, mixedStrides)
             .isValid)
      return failure();

    RankedTensorType type = ReturnTypeFunctor()(op, mixedOffsets, mixedSizes, mixedStrides);
    if (!type)
      return failure();
    ReplaceFunctor()(rewriter, op, type, mixedOffsets, mixedSizes, mixedStrides);
    return success();
  }
};

} // namespace vextal::tensor::detail

#endif // TENSOR_OPS_SLICE_CONSTANT_ARGUMENT_FOLDER_H

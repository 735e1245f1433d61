//===- parallel_insert_slice_op.cpp - tensor.parallel_insert_slice --------===//

#include "ops/slice/insert_slice_common.h"
#include "ops/slice/slice_type_utils.h"
#include "tensor/slice_ops.h"
#include "vextal/interfaces/parallel_combining_interface.h"
#include "vextal/ir/block.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/op_builder.h"
#include "vextal/utils/slice_utils.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor {

void ParallelInsertSliceOp::build(OpBuilder &b, OperationState &result, Value source, Value dest,
                                  ArrayRef<OpFoldResult> offsets, ArrayRef<OpFoldResult> sizes,
                                  ArrayRef<OpFoldResult> strides, ArrayRef<NamedAttribute> attrs) {
  detail::SplitSliceEntries split = detail::splitSliceEntries(b, offsets, sizes, strides);
  result.addAttributes(attrs);
  // Unlike InsertSliceOp::build, this passes no result type; the result that belongs to this op is
  // one of the parent's, found through getTiedOpResult.
  build(b, result, source, dest, split.dynamicOffsets, split.dynamicSizes, split.dynamicStrides,
        split.staticOffsets, split.staticSizes, split.staticStrides);
}

void ParallelInsertSliceOp::build(OpBuilder &b, OperationState &result, Value source, Value dest,
                                  ArrayRef<Range> ranges, ArrayRef<NamedAttribute> attrs) {
  auto [offsets, sizes, strides] = getOffsetsSizesAndStrides(ranges);
  build(b, result, source, dest, offsets, sizes, strides, attrs);
}

void ParallelInsertSliceOp::build(OpBuilder &b, OperationState &result, Value source, Value dest,
                                  ValueRange offsets, ValueRange sizes, ValueRange strides,
                                  ArrayRef<NamedAttribute> attrs) {
  build(b, result, source, dest, detail::asValueEntries(offsets), detail::asValueEntries(sizes),
        detail::asValueEntries(strides), attrs);
}

std::array<unsigned, 3> ParallelInsertSliceOp::getArrayAttrMaxRanks() {
  // The rank is read from the destination operand and counts dimensions that a rank-reduced source
  // leaves out.
  unsigned rank = static_cast<unsigned>(getDestType().getRank());
  return {rank, rank, rank};
}

SmallBitVector ParallelInsertSliceOp::getDroppedDims() {
  return detail::getDroppedDims(getSourceType().getShape(), getMixedSizes());
}

/// The parent op of the block holding `op`, or null.
static Operation *getBlockParent(Operation *op) {
  // An op that is not in a block yields null, so callers must test the result before using it.
  Block *block = op->getBlock();
  return block ? block->getParentOp() : nullptr;
}

// Climbs two levels: from this op to the in-parallel op around it, then to the op that holds that
// one. The result is null if the direct parent is of another kind or is itself in no block.
Operation *ParallelInsertSliceOp::getIteratingParent() {
  Operation *parent = getBlockParent(getOperation());
  if (!parent || !isa<InParallelOpInterface>(parent))
    return nullptr;
  return getBlockParent(parent);
}

// Pairs this op with a parent result by its position among the yielding ops: the second one gets
// getParentResult(1). Reordering those ops therefore changes which result each is tied to.
OpResult ParallelInsertSliceOp::getTiedOpResult() {
  auto parent = dyn_cast_or_null<InParallelOpInterface>(getBlockParent(getOperation()));
  if (!parent)
    return {};
  int64_t position = 0;
  for (Operation *yieldingOp : parent.getYieldingOps()) {
    if (yieldingOp == getOperation())
      return parent.getParentResult(position);
    ++position;
  }
  // The parent does not list this op among its yielding ops, so there is no tied result.
  return {};
}

LogicalResult ParallelInsertSliceOp::verify() {
  Operation *parent = getBlockParent(getOperation());
  if (!parent || !isa<InParallelOpInterface>(parent)) {
    InFlightDiagnostic diag = emitError("expected InParallelOpInterface parent, got:");
    if (parent)
      diag << " " << *parent;
    return diag;
  }
  return detail::verifyInsertSliceLikeOp(*this, getDestType());
}

} // namespace vextal::tensor

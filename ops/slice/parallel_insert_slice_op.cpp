//===- parallel_insert_slice_op.cpp - tensor.parallel_insert_slice --------===//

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
  SmallVector<int64_t> staticOffsets, staticSizes, staticStrides;
  SmallVector<Value> dynamicOffsets, dynamicSizes, dynamicStrides;
  dispatchIndexOpFoldResults(offsets, dynamicOffsets, staticOffsets);
  dispatchIndexOpFoldResults(sizes, dynamicSizes, staticSizes);
  dispatchIndexOpFoldResults(strides, dynamicStrides, staticStrides);
  result.addAttributes(attrs);
  build(b, result, source, dest, dynamicOffsets, dynamicSizes, dynamicStrides,
        b.getDenseI64ArrayAttr(staticOffsets), b.getDenseI64ArrayAttr(staticSizes),
        b.getDenseI64ArrayAttr(staticStrides));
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
  unsigned rank = static_cast<unsigned>(getDestType().getRank());
  return {rank, rank, rank};
}

SmallVector<OpFoldResult> ParallelInsertSliceOp::getMixedOffsets() {
  return getMixedValues(getStaticOffsets(), getOffsets(), getContext());
}
SmallVector<OpFoldResult> ParallelInsertSliceOp::getMixedSizes() {
  return getMixedValues(getStaticSizes(), getSizes(), getContext());
}
SmallVector<OpFoldResult> ParallelInsertSliceOp::getMixedStrides() {
  return getMixedValues(getStaticStrides(), getStrides(), getContext());
}

SmallBitVector ParallelInsertSliceOp::getDroppedDims() {
  return detail::getDroppedDims(getSourceType().getShape(), getMixedSizes());
}

/// The parent op of the block holding `op`, or null.
static Operation *getBlockParent(Operation *op) {
  Block *block = op->getBlock();
  return block ? block->getParentOp() : nullptr;
}

Operation *ParallelInsertSliceOp::getIteratingParent() {
  Operation *parent = getBlockParent(getOperation());
  if (!parent || !isa<InParallelOpInterface>(parent))
    return nullptr;
  return getBlockParent(parent);
}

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
  return {};
}

LogicalResult ParallelInsertSliceOp::verify() {
  Operation *parent = getBlockParent(getOperation());
  if (!parent || !isa<InParallelOpInterface>(parent)) {
    InFlightDiagnostic diag = emitError("expected InParallelOpInterface parent, got:");
    if (parent)
      diag << " " << parent->getName().getStringRef();
    return diag;
  }
  RankedTensorType expectedType;
  SliceVerificationResult result =
      detail::verifyInsertSliceOp(getSourceType(), getDestType(), getStaticSizes(), &expectedType);
  if (result != SliceVerificationResult::Success)
    return detail::produceSliceErrorMsg(result, getOperation(), expectedType);
  SliceBoundsVerificationResult bounds =
      verifyInBoundsSlice(getDestType().getShape(), getStaticOffsets(), getStaticSizes(),
                          getStaticStrides(), /*generateErrorMessage=*/true);
  if (!bounds.isValid)
    return emitError(bounds.errorMessage);
  return success();
}

} // namespace vextal::tensor

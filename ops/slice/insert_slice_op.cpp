//===- insert_slice_op.cpp - tensor.insert_slice --------------------------===//

#include "ops/slice/insert_slice_common.h"
#include "ops/slice/slice_type_utils.h"
#include "tensor/slice_ops.h"
#include "tensor/tensor_utils.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/op_builder.h"
#include "vextal/rewrite/create_or_fold.h"
#include "vextal/utils/slice_utils.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor {

//===----------------------------------------------------------------------===//
// Builders
//===----------------------------------------------------------------------===//

void InsertSliceOp::build(OpBuilder &b, OperationState &result, Value source, Value dest,
                          ArrayRef<OpFoldResult> offsets, ArrayRef<OpFoldResult> sizes,
                          ArrayRef<OpFoldResult> strides, ArrayRef<NamedAttribute> attrs) {
  // The mixed lists are separated into the dynamic operands and static integer lists that the last
  // build call takes. The range, value and sizes-only builders all end up here.
  detail::SplitSliceEntries split = detail::splitSliceEntries(b, offsets, sizes, strides);
  result.addAttributes(attrs);
  // The result type is the type of `dest`, the same rule inferReturnTypes follows, since an
  // insertion changes elements but not extents.
  build(b, result, dest.getType(), source, dest, split.dynamicOffsets, split.dynamicSizes,
        split.dynamicStrides, split.staticOffsets, split.staticSizes, split.staticStrides);
}

void InsertSliceOp::build(OpBuilder &b, OperationState &result, Value source, Value dest,
                          ArrayRef<Range> ranges, ArrayRef<NamedAttribute> attrs) {
  auto [offsets, sizes, strides] = getOffsetsSizesAndStrides(ranges);
  build(b, result, source, dest, offsets, sizes, strides, attrs);
}

void InsertSliceOp::build(OpBuilder &b, OperationState &result, Value source, Value dest,
                          ValueRange offsets, ValueRange sizes, ValueRange strides,
                          ArrayRef<NamedAttribute> attrs) {
  // Each operand is passed on as a value entry, even one defined by a constant; moving such
  // constants into the static lists is left to InsertSliceOpConstantArgumentFolder.
  build(b, result, source, dest, detail::asValueEntries(offsets), detail::asValueEntries(sizes),
        detail::asValueEntries(strides), attrs);
}

// Inserts at the origin with unit strides. Three sizes give offsets [0, 0, 0] and strides [1, 1,
// 1], so `sizes` needs one entry per dimension of `dest`, even when the source has a lower rank.
void InsertSliceOp::build(OpBuilder &b, OperationState &result, Value source, Value dest,
                          ArrayRef<OpFoldResult> sizes, ArrayRef<NamedAttribute> attrs) {
  SmallVector<OpFoldResult> offsets(sizes.size(), b.getIndexAttr(0));
  SmallVector<OpFoldResult> strides(sizes.size(), b.getIndexAttr(1));
  build(b, result, source, dest, offsets, sizes, strides, attrs);
}

//===----------------------------------------------------------------------===//
// Accessors
//===----------------------------------------------------------------------===//

std::array<unsigned, 3> InsertSliceOp::getArrayAttrMaxRanks() {
  // The lists follow the rank of the result, not of the source, which may be rank-reduced: a 4
  // source going into an 8x4 tensor still has two offsets, two sizes and two strides.
  unsigned rank = static_cast<unsigned>(getType().getRank());
  return {rank, rank, rank};
}

SmallBitVector InsertSliceOp::getDroppedDims() {
  // The source plays the part of the reduced shape: with sizes [1, 4] and a source of shape [4],
  // dimension 0 is the dropped one.
  return detail::getDroppedDims(getSourceType().getShape(), getMixedSizes());
}

void InsertSliceOp::getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn) {
  setNameFn(getResult(), "inserted_slice");
}

//===----------------------------------------------------------------------===//
// Verification, inference and reification
//===----------------------------------------------------------------------===//

LogicalResult InsertSliceOp::verify() { return detail::verifyInsertSliceLikeOp(*this, getType()); }

LogicalResult InsertSliceOp::inferReturnTypes(VextalContext *, std::optional<Location>,
                                              ValueRange operands, DictionaryAttr, OpaqueProperties,
                                              RegionRange,
                                              SmallVectorImpl<Type> &inferredReturnTypes) {
  // The destination is operand 1, after the source, so a shorter operand list fails here before it
  // is indexed.
  if (operands.size() < 2)
    return failure();
  inferredReturnTypes.assign(1, operands[1].getType());
  return success();
}

LogicalResult InsertSliceOp::reifyResultShapes(OpBuilder &builder,
                                               ReifiedRankedShapedTypeDims &reifiedReturnShapes) {
  reifiedReturnShapes.resize(1);
  // The extents come from the destination, so they do not depend on this op. The `tensor::`
  // qualifier is needed because the member getMixedSizes() would otherwise hide the free function.
  reifiedReturnShapes[0] = tensor::getMixedSizes(builder, getLoc(), getDest());
  return success();
}

//===----------------------------------------------------------------------===//
// Folding
//===----------------------------------------------------------------------===//

static constexpr auto isSameEntry = [](OpFoldResult a, OpFoldResult b) { return a == b; };

/// insert_slice(x into insert_slice(y into z at s) at s) => insert_slice(x
/// into z at s), when x and y have the same type.
static LogicalResult foldInsertAfterInsertSlice(InsertSliceOp insertOp) {
  auto prevInsertOp = insertOp.getDest().getDefiningOp<InsertSliceOp>();
  // Entries are compared by identity, so two different values that happen to be equal at run time
  // do not match. Equal entries mean the later insertion overwrites all that the earlier one
  // wrote.
  if (!prevInsertOp || prevInsertOp.getSource().getType() != insertOp.getSource().getType() ||
      !sameOffsetsSizesAndStrides(insertOp, prevInsertOp, isSameEntry))
    return failure();
  // The op is changed in place to bypass the earlier insertion, which is not erased here because
  // it may have other users.
  insertOp.getDestMutable().set(prevInsertOp.getDest());
  return success();
}

/// insert_slice(extract_slice(y at s) into y at s) => y.
static Value foldInsertAfterExtractSlice(InsertSliceOp insertOp) {
  auto extractOp = insertOp.getSource().getDefiningOp<ExtractSliceOp>();
  // The slice must come from the very value being inserted into; only then does writing it back
  // leave that value unchanged.
  if (!extractOp || extractOp.getSource() != insertOp.getDest() ||
      !sameOffsetsSizesAndStrides(insertOp, extractOp, isSameEntry))
    return {};
  return extractOp.getSource();
}

OpFoldResult InsertSliceOp::fold(FoldAdaptor) {
  // Equal types prove a full overwrite only when the shapes are static: two tensor<?xf32> values
  // can differ in length.
  if (getSourceType().hasStaticShape() && getType().hasStaticShape() &&
      getSourceType() == getType() &&
      succeeded(detail::foldIdentityOffsetSizeAndStrideOpInterface(
          cast<OffsetSizeAndStrideOpInterface>(getOperation()), getType())))
    return getSource();
  // The op's own result is returned to report an in-place update, as opposed to a replacement
  // value.
  if (succeeded(foldInsertAfterInsertSlice(*this)))
    return getResult();
  if (Value result = foldInsertAfterExtractSlice(*this))
    return result;
  // One zero size is enough to make the slice empty: sizes [4, 0] cover no elements, so the
  // destination passes through unchanged.
  for (OpFoldResult size : getMixedSizes())
    if (isZeroInteger(size))
      return getDest();
  return {};
}

Value createCanonicalRankReducingInsertSliceOp(OpBuilder &b, Location loc, Value tensor,
                                               Value dest) {
  auto [offsets, sizes, strides] = detail::getWholeTensorSlice(b, loc, dest);
  return createOrFold<InsertSliceOp>(b, loc, tensor, dest, offsets, sizes, strides);
}

} // namespace vextal::tensor

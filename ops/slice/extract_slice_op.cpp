//===- extract_slice_op.cpp - tensor.extract_slice ------------------------===//

#include "ops/slice/slice_mixed_entries.h"
#include "ops/slice/slice_type_utils.h"
#include "tensor/slice_ops.h"
#include "tensor/tensor_utils.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/ir/op_builder.h"
#include "vextal/rewrite/create_or_fold.h"
#include "vextal/utils/reshape_utils.h"
#include "vextal/utils/slice_utils.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor {

//===----------------------------------------------------------------------===//
// Builders
//===----------------------------------------------------------------------===//

void ExtractSliceOp::build(OpBuilder &b, OperationState &result, RankedTensorType resultType,
                           Value source, ArrayRef<OpFoldResult> offsets,
                           ArrayRef<OpFoldResult> sizes, ArrayRef<OpFoldResult> strides,
                           ArrayRef<NamedAttribute> attrs) {
  // Separates the entries into the operands for dynamic values and the static arrays. The builder
  // called at the end takes only this split form.
  detail::SplitSliceEntries split = detail::splitSliceEntries(b, offsets, sizes, strides);
  auto sourceType = cast<RankedTensorType>(source.getType());
  // A null type asks for inference, which keeps one result dimension per size. A rank-reduced
  // result therefore has to be passed in explicitly.
  if (!resultType)
    resultType = inferResultType(sourceType, split.staticSizes.asArrayRef());
  result.addAttributes(attrs);
  // The other overloads in this file all end up here, directly or through one another, so a change
  // to how slices are built belongs in this function.
  build(b, result, Type(resultType), source, split.dynamicOffsets, split.dynamicSizes,
        split.dynamicStrides, split.staticOffsets, split.staticSizes, split.staticStrides);
}

// Passes a null result type, so the result has the full rank of the source.
void ExtractSliceOp::build(OpBuilder &b, OperationState &result, Value source,
                           ArrayRef<OpFoldResult> offsets, ArrayRef<OpFoldResult> sizes,
                           ArrayRef<OpFoldResult> strides, ArrayRef<NamedAttribute> attrs) {
  build(b, result, RankedTensorType(), source, offsets, sizes, strides, attrs);
}

// Unpacks each range into its offset, size and stride, then infers the result type as above.
void ExtractSliceOp::build(OpBuilder &b, OperationState &result, Value source,
                           ArrayRef<Range> ranges, ArrayRef<NamedAttribute> attrs) {
  auto [offsets, sizes, strides] = getOffsetsSizesAndStrides(ranges);
  build(b, result, RankedTensorType(), source, offsets, sizes, strides, attrs);
}

// Wraps every value as a mixed entry, so that lists made only of values take the same path as
// lists containing attributes.
void ExtractSliceOp::build(OpBuilder &b, OperationState &result, RankedTensorType resultType,
                           Value source, ValueRange offsets, ValueRange sizes, ValueRange strides,
                           ArrayRef<NamedAttribute> attrs) {
  build(b, result, resultType, source, detail::asValueEntries(offsets),
        detail::asValueEntries(sizes), detail::asValueEntries(strides), attrs);
}

void ExtractSliceOp::build(OpBuilder &b, OperationState &result, Value source, ValueRange offsets,
                           ValueRange sizes, ValueRange strides, ArrayRef<NamedAttribute> attrs) {
  build(b, result, RankedTensorType(), source, offsets, sizes, strides, attrs);
}

// The slice starts at the origin with unit strides. The length of sizes also sets the length of
// the other two lists, so it has to hold one entry per source dimension.
void ExtractSliceOp::build(OpBuilder &b, OperationState &result, RankedTensorType resultType,
                           Value source, ArrayRef<OpFoldResult> sizes,
                           ArrayRef<NamedAttribute> attrs) {
  SmallVector<OpFoldResult> offsets(sizes.size(), b.getIndexAttr(0));
  SmallVector<OpFoldResult> strides(sizes.size(), b.getIndexAttr(1));
  build(b, result, resultType, source, offsets, sizes, strides, attrs);
}

//===----------------------------------------------------------------------===//
// Accessors
//===----------------------------------------------------------------------===//

std::array<unsigned, 3> ExtractSliceOp::getArrayAttrMaxRanks() {
  // The limit is the rank of the source, not of the result: a slice that drops dimensions still
  // has an offset, size and stride for each source dimension.
  unsigned rank = static_cast<unsigned>(getSourceType().getRank());
  return {rank, rank, rank};
}

// An index past the end of the list gives false instead of an out-of-range read.
bool ExtractSliceOp::isDynamicSize(unsigned idx) {
  ArrayRef<int64_t> sizes = getStaticSizes();
  return idx < sizes.size() && ShapedType::isDynamic(sizes[idx]);
}

// Operands are laid out as source, dynamic offsets, dynamic sizes, dynamic strides. With one
// dynamic offset and sizes [?, 4, ?], index 2 gives 1 + 1 + 1 = 3, the second size operand. Call
// this only when isDynamicSize(idx) is true; for a static size the position belongs to some other
// operand.
Value ExtractSliceOp::getDynamicSize(unsigned idx) {
  unsigned pos = 1 + static_cast<unsigned>(getOffsets().size()) +
                 getNumDynamicEntriesUpToIdx(getStaticSizes(), idx);
  return getOperation()->getOperand(pos);
}

// False means that some stride is not known to be 1, which includes a dynamic stride that happens
// to be 1 at run time. A slice of rank 0 has no strides and gives true.
bool ExtractSliceOp::hasUnitStride() {
  for (OpFoldResult stride : getMixedStrides())
    if (!isConstantIntValue(stride, 1))
      return false;
  return true;
}

// The bits are indexed by source dimension. With sizes [4, 1] and result type tensor<4xf32>,
// dimension 1 is the dropped one.
SmallBitVector ExtractSliceOp::getDroppedDims() {
  return detail::getDroppedDims(getType().getShape(), getMixedSizes());
}

void ExtractSliceOp::getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn) {
  setNameFn(getResult(), "extracted_slice");
}

//===----------------------------------------------------------------------===//
// Verification and reification
//===----------------------------------------------------------------------===//

LogicalResult ExtractSliceOp::verify() {
  RankedTensorType sourceType = getSourceType();
  // The expected type has full rank and the declared type may be a rank reduction of it. Sizes [4,
  // 1] on tensor<8x?xf32> give tensor<4x1xf32>, which also admits tensor<4xf32>.
  RankedTensorType expectedType = inferResultType(sourceType, getMixedSizes());
  SliceVerificationResult result = isRankReducedType(expectedType, getType());
  if (result != SliceVerificationResult::Success)
    return detail::produceSliceErrorMsg(result, getOperation(), expectedType);
  // Bounds are checked only once the types agree. The message is requested explicitly because it
  // becomes the text of the emitted error.
  SliceBoundsVerificationResult bounds =
      verifyInBoundsSlice(sourceType.getShape(), getStaticOffsets(), getStaticSizes(),
                          getStaticStrides(), /*generateErrorMessage=*/true);
  if (!bounds.isValid)
    return emitError(bounds.errorMessage);
  return success();
}

LogicalResult ExtractSliceOp::reifyResultShapes(OpBuilder &,
                                                ReifiedRankedShapedTypeDims &reifiedReturnShapes) {
  reifiedReturnShapes.assign(
      1, detail::withoutDroppedDims<OpFoldResult>(getMixedSizes(), getDroppedDims()));
  return success();
}

//===----------------------------------------------------------------------===//
// Folding
//===----------------------------------------------------------------------===//

/// extract_slice(insert_slice(x into y at s) at s) => x, when x has the
/// slice's type and the two boxes are the same entries.
static Value foldExtractAfterInsertSlice(ExtractSliceOp extractOp) {
  auto insertOp = extractOp.getSource().getDefiningOp<InsertSliceOp>();
  // Entries match when they are the same attribute or the same SSA value. Two different values
  // that would be equal at run time do not match, so the fold is simply missed.
  auto isSame = [](OpFoldResult a, OpFoldResult b) { return a == b; };
  // The type test is needed even for equal boxes: inserting tensor<4xf32> and extracting
  // tensor<4x1xf32> touch the same elements, but the inserted value could not replace the result.
  if (insertOp && insertOp.getSource().getType() == extractOp.getType() &&
      sameOffsetsSizesAndStrides(insertOp, extractOp, isSame))
    return insertOp.getSource();
  return {};
}

// Each case returns an attribute or an existing value, and no case creates an op. The adaptor's
// source is null unless the operand is a known constant, hence the null-tolerant cast below.
OpFoldResult ExtractSliceOp::fold(FoldAdaptor adaptor) {
  // All elements of a splat are equal, so offsets and strides do not matter and only the shape
  // changes. When the reshape gives null, the later cases still get their turn.
  if (auto splat = dyn_cast_or_null<DenseElementsAttr>(adaptor.getSource());
      splat && splat.isSplat())
    if (DenseElementsAttr reshaped = reshapeConstantSource(splat, getType()))
      return reshaped;
  // Equal types alone do not prove that the whole tensor is taken: a slice from tensor<?xf32> to
  // tensor<?xf32> can be shorter than its source. The entries themselves have to be checked as
  // well.
  if (getSourceType() == getType() &&
      succeeded(detail::foldIdentityOffsetSizeAndStrideOpInterface(
          cast<OffsetSizeAndStrideOpInterface>(getOperation()), getType())))
    return getSource();
  if (Value slice = foldExtractAfterInsertSlice(*this))
    return slice;
  // An empty result tells the caller that nothing folded.
  return {};
}

//===----------------------------------------------------------------------===//
// Rank-reducing helpers
//===----------------------------------------------------------------------===//

Value createCanonicalRankReducingExtractSliceOp(OpBuilder &b, Location loc, Value tensor,
                                                RankedTensorType targetType) {
  auto [offsets, sizes, strides] = detail::getWholeTensorSlice(b, loc, tensor);
  return createOrFold<ExtractSliceOp>(b, loc, targetType, tensor, offsets, sizes, strides);
}

// Gives the value itself when its shape already fits, a rank-reducing slice when dropping unit
// dimensions is enough, and failure otherwise. The failing paths return before any IR is created.
FailureOr<Value> ExtractSliceOp::rankReduceIfNeeded(OpBuilder &b, Location loc, Value value,
                                                    ArrayRef<int64_t> desiredShape) {
  auto sourceType = dyn_cast<RankedTensorType>(value.getType());
  if (!sourceType)
    return failure();
  if (sourceType.getShape() == desiredShape)
    return value;
  // Only unit dimensions can be dropped: 1x4x1 reduces to 4, but 2x4 does not.
  if (!computeRankReductionMask(sourceType.getShape(), desiredShape))
    return failure();
  // Element type and encoding come from the source, so the target differs from it in shape alone,
  // as a rank reduction requires.
  auto targetType =
      RankedTensorType::get(desiredShape, sourceType.getElementType(), sourceType.getEncoding());
  return createCanonicalRankReducingExtractSliceOp(b, loc, value, targetType);
}

} // namespace vextal::tensor

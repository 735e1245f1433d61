//===- slice_type_utils.cpp - Type rules shared by the slice ops ----------===//

#include "ops/slice/slice_type_utils.h"

#include "tensor/slice_ops.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/operation.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor {

namespace detail {

// Derives slice types from their sizes and answers questions about them: which dimensions a
// reduced slice lost, whether a slice is the whole tensor, and whether an insert's source fits.
// Type inference and the insert check both build their type through this function, so an invalid
// size reaches them as a null type, which they test or pass on. Mixed size lists are first split,
// leaving the dynamic marker in place of each operand, and then take the same path as static ones.
// Offsets and strides play no part in the types; only the identity test reads them.
RankedTensorType getSliceType(ArrayRef<int64_t> staticSizes, Type elementType, Attribute encoding) {
  for (int64_t size : staticSizes)
    if (size < 0 && !ShapedType::isDynamic(size))
      return {};
  return RankedTensorType::get(staticSizes, elementType, encoding);
}

SmallVector<OpFoldResult> asValueEntries(ValueRange values) {
  SmallVector<OpFoldResult> entries;
  entries.reserve(values.size());
  for (Value value : values)
    entries.push_back(value);
  return entries;
}

// Walks sizes and reduced shape together from the last dimension. Sizes [1, 4, 1] with shape [4,
// 1] keep the last 1 and the 4, then run out of extents and drop dimension 0. With shape [4], the
// last 1 meets the 4 and is dropped too, giving {0, 2}.
SmallBitVector getDroppedDims(ArrayRef<int64_t> reducedShape, ArrayRef<OpFoldResult> mixedSizes) {
  SmallBitVector droppedDims(static_cast<unsigned>(mixedSizes.size()));
  if (mixedSizes.empty())
    return droppedDims;
  // Signed, so that an empty reduced shape starts at -1 and every dimension is dropped.
  int64_t shapePos = static_cast<int64_t>(reducedShape.size()) - 1;
  for (int64_t pos = static_cast<int64_t>(mixedSizes.size()) - 1; pos >= 0; --pos) {
    unsigned idx = static_cast<unsigned>(pos);
    if (shapePos < 0) {
      droppedDims.set(idx);
      continue;
    }
    std::optional<int64_t> size;
    // Only attributes are looked at. A size held by an SSA value counts as dynamic even if a
    // constant defines it, and so is not dropped while extents remain.
    if (auto attr = dyn_cast_if_present<Attribute>(mixedSizes[idx]))
      size = getConstantIntValue(attr);
    // Only a static 1 can be dropped, so any other size uses up one extent. The two are not
    // compared, which is why the pair must already be verified.
    if (!size || *size != 1) {
      --shapePos;
      continue;
    }
    if (reducedShape[static_cast<size_t>(shapePos)] == 1) {
      --shapePos;
      continue;
    }
    // A unit size facing a larger extent is a dropped one. `shapePos` stays put so that the next
    // size to the left is matched with the same extent.
    droppedDims.set(idx);
  }
  return droppedDims;
}

LogicalResult setStaticExtentsOfReducedType(RankedTensorType reducedType,
                                            const SmallDenseSet<unsigned> &dropped,
                                            MutableArrayRef<OpFoldResult> mixedSizes,
                                            MutableArrayRef<int64_t> staticSizes) {
  unsigned dim = 0;
  for (unsigned i = 0, e = static_cast<unsigned>(mixedSizes.size()); i < e; ++i) {
    if (dropped.contains(i))
      continue;
    if (dim >= reducedType.getRank())
      return failure();
    int64_t extent = reducedType.getDimSize(dim++);
    if (ShapedType::isDynamic(extent))
      continue;
    mixedSizes[i] = getAsIndexOpFoldResult(reducedType.getContext(), extent);
    if (i < staticSizes.size())
      staticSizes[i] = extent;
  }
  return success();
}

LogicalResult produceSliceErrorMsg(SliceVerificationResult result, Operation *op,
                                   RankedTensorType expectedType) {
  switch (result) {
  // Success shares its exit with RankTooLarge and would be reported as a rank error, so callers
  // must pass failing results only.
  case SliceVerificationResult::Success:
    break;
  case SliceVerificationResult::ElemTypeMismatch:
    return op->emitError("expected element type to be ") << expectedType.getElementType();
  case SliceVerificationResult::SizeMismatch:
    return op->emitError("expected type to be ")
           << expectedType << " or a rank-reduced version. (size mismatch) ";
  case SliceVerificationResult::RankTooLarge:
    break;
  }
  return op->emitError("expected rank to be smaller or equal to ") << "the other rank. ";
}

LogicalResult foldIdentityOffsetSizeAndStrideOpInterface(OffsetSizeAndStrideOpInterface op,
                                                         ShapedType shapedType) {
  for (OpFoldResult offset : op.getMixedOffsets())
    if (!isConstantIntValue(offset, 0))
      return failure();
  SmallVector<OpFoldResult> sizes = op.getMixedSizes();
  ArrayRef<int64_t> shape = shapedType.getShape();
  for (size_t i = 0, e = std::min(sizes.size(), shape.size()); i < e; ++i) {
    std::optional<int64_t> size = getConstantIntValue(sizes[i]);
    // Equality has to be provable: an unknown size or a dynamic extent fails the test, even if the
    // two would agree at run time.
    if (!size || ShapedType::isDynamic(shape[i]) || *size != shape[i])
      return failure();
  }
  for (OpFoldResult stride : op.getMixedStrides())
    if (!isConstantIntValue(stride, 1))
      return failure();
  return success();
}

SliceVerificationResult verifyInsertSliceOp(RankedTensorType srcType, RankedTensorType dstType,
                                            ArrayRef<int64_t> staticSizes,
                                            RankedTensorType *expectedType) {
  // Element type and encoding come from the destination, so a source with another element type is
  // caught by the comparison below.
  RankedTensorType expected =
      getSliceType(staticSizes, dstType.getElementType(), dstType.getEncoding());
  // Negative sizes are refused earlier by the offset-size-stride check.
  if (!expected)
    return SliceVerificationResult::SizeMismatch;
  // Written only once a type exists; on the early return above the caller's variable keeps its old
  // value.
  if (expectedType)
    *expectedType = expected;
  // The full-rank type goes first and the possibly reduced one second. Sizes [1, 4] into an f32
  // tensor expect tensor<1x4xf32>, and a tensor<4xf32> source passes as its reduction.
  return isRankReducedType(expected, srcType);
}

} // namespace detail

RankedTensorType ExtractSliceOp::inferResultType(RankedTensorType sourceType,
                                                 ArrayRef<int64_t> staticSizes) {
  return detail::getSliceType(staticSizes, sourceType.getElementType(), sourceType.getEncoding());
}

RankedTensorType ExtractSliceOp::inferResultType(RankedTensorType sourceType,
                                                 ArrayRef<OpFoldResult> sizes) {
  auto [staticSizes, dynamicSizes] = decomposeMixedValues(sizes);
  (void)dynamicSizes;
  return inferResultType(sourceType, staticSizes);
}

RankedTensorType ExtractSliceOp::inferCanonicalRankReducedResultType(
    unsigned desiredResultRank, RankedTensorType sourceType, ArrayRef<int64_t> staticSizes) {
  RankedTensorType inferred = inferResultType(sourceType, staticSizes);
  if (!inferred)
    return inferred;
  int64_t rankDiff = inferred.getRank() - static_cast<int64_t>(desiredResultRank);
  // Nothing to drop. A desired rank above the inferred one also ends here and gets the unreduced
  // type, so the result's rank can differ from the one asked for.
  if (rankDiff <= 0)
    return inferred;
  // Only unit dimensions qualify. For tensor<1x4x1xf32> and a desired rank of 1, the difference is
  // 2, positions 0 and 2 go, and tensor<4xf32> is left.
  SmallDenseSet<unsigned> dimsToDrop =
      getPositionsOfShapeOne(static_cast<unsigned>(rankDiff), inferred.getShape());
  SmallVector<int64_t> projectedShape;
  for (unsigned pos = 0, e = static_cast<unsigned>(inferred.getRank()); pos < e; ++pos)
    if (!dimsToDrop.contains(pos))
      projectedShape.push_back(inferred.getDimSize(pos));
  // Built without an encoding, whereas the unreduced returns above keep the source's.
  return RankedTensorType::get(projectedShape, inferred.getElementType());
}

RankedTensorType ExtractSliceOp::inferCanonicalRankReducedResultType(unsigned desiredResultRank,
                                                                     RankedTensorType sourceType,
                                                                     ArrayRef<OpFoldResult> sizes) {
  SmallVector<int64_t> staticSizes;
  SmallVector<Value> dynamicSizes;
  dispatchIndexOpFoldResults(sizes, dynamicSizes, staticSizes);
  return inferCanonicalRankReducedResultType(desiredResultRank, sourceType, staticSizes);
}

} // namespace vextal::tensor

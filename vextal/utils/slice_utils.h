//===- slice_utils.h - Slice type and bounds checks -------------*- C++ -*-===//
//
// What the slice ops share: whether one type is a rank reduction of another
// (dropping only static unit dimensions), which dimensions a reduction drops,
// whether a static box stays inside a shape, and whether two slices take the
// same box.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_UTILS_SLICE_UTILS_H
#define VEXTAL_UTILS_SLICE_UTILS_H

#include "vextal/ir/builtin_types.h"
#include "vextal/ir/op_fold_result.h"
#include "vextal/support/dense_set.h"
#include "vextal/support/imports.h"

#include <concepts>
#include <cstdint>
#include <optional>
#include <string>

namespace vextal {

/// The outcome of comparing a slice type with the type it was expected to be.
enum class SliceVerificationResult {
  Success,
  RankTooLarge,
  SizeMismatch,
  ElemTypeMismatch,
};

/// Whether `candidate` is `original` or a rank reduction of it, tested in
/// this order: a larger rank, then extents (exactly: a dynamic extent matches
/// only a dynamic extent, and only static 1s may be left out), then element
/// types. Encodings are not compared. A ranked type is never a reduction of
/// an unranked one, nor the reverse (size mismatch); two unranked types
/// compare by element type.
SliceVerificationResult isRankReducedType(ShapedType original, ShapedType candidate);

/// The positions of `originalShape` to leave out so that the kept extents,
/// in order, match `reducedShape`; every left-out extent is a static 1. No
/// value when there is no such set.
///
/// Without `matchDynamic` extents match only when equal. With it, a dynamic
/// extent on either side matches any extent; a greedy left-to-right match is
/// not complete then ([1, ?] against [?] must drop the 1, not the dynamic
/// extent), so the whole search is run. Among several answers the one that
/// keeps the earliest dimensions is returned, in both modes. The search with
/// `matchDynamic` gives up (no value) when the ranks make its table
/// implausibly large.
std::optional<SmallDenseSet<unsigned>> computeRankReductionMask(ArrayRef<int64_t> originalShape,
                                                                ArrayRef<int64_t> reducedShape,
                                                                bool matchDynamic = false);

/// Up to `count` positions of `shape` whose extent is the static 1, leading
/// ones first.
SmallDenseSet<unsigned> getPositionsOfShapeOne(unsigned count, ArrayRef<int64_t> shape);

/// Whether a slice stays inside a shape, and why not.
struct SliceBoundsVerificationResult {
  bool isValid = true;
  /// Set only when the slice is out of bounds and a message was asked for.
  std::string errorMessage;
};

/// Checks each dimension present in the shape and in all three lists.
/// Markers are unknown and pass; a dynamic extent bounds nothing. Out of
/// bounds: a negative static offset or size; a static offset beyond a static
/// extent; with a static non-zero size, an offset equal to the extent; with
/// all three static and the size non-zero, a last index
/// offset + (size - 1) * stride outside [0, extent) or overflowing int64_t.
SliceBoundsVerificationResult verifyInBoundsSlice(ArrayRef<int64_t> shape,
                                                  ArrayRef<int64_t> staticOffsets,
                                                  ArrayRef<int64_t> staticSizes,
                                                  ArrayRef<int64_t> staticStrides,
                                                  bool generateErrorMessage = false);
/// The same over mixed lists: value entries (constant or not) are unknown.
SliceBoundsVerificationResult verifyInBoundsSlice(ArrayRef<int64_t> shape,
                                                  ArrayRef<OpFoldResult> mixedOffsets,
                                                  ArrayRef<OpFoldResult> mixedSizes,
                                                  ArrayRef<OpFoldResult> mixedStrides,
                                                  bool generateErrorMessage = false);

/// True when the two slices' lists have equal lengths and `cmp` holds for
/// every pair of entries at the same position.
bool sameOffsetsSizesAndStrides(ArrayRef<OpFoldResult> offsetsA, ArrayRef<OpFoldResult> sizesA,
                                ArrayRef<OpFoldResult> stridesA, ArrayRef<OpFoldResult> offsetsB,
                                ArrayRef<OpFoldResult> sizesB, ArrayRef<OpFoldResult> stridesB,
                                function_ref<bool(OpFoldResult, OpFoldResult)> cmp);

/// Anything that hands out its mixed offsets, sizes and strides (the slice
/// ops and their offset-size-stride interface).
template <typename T>
concept MixedSliceLike = requires(T t) {
  {t.getMixedOffsets()};
  {t.getMixedSizes()};
  {t.getMixedStrides()};
};

template <MixedSliceLike A, MixedSliceLike B>
bool sameOffsetsSizesAndStrides(A a, B b, function_ref<bool(OpFoldResult, OpFoldResult)> cmp) {
  SmallVector<OpFoldResult> offsetsA = a.getMixedOffsets(), sizesA = a.getMixedSizes(),
                            stridesA = a.getMixedStrides();
  SmallVector<OpFoldResult> offsetsB = b.getMixedOffsets(), sizesB = b.getMixedSizes(),
                            stridesB = b.getMixedStrides();
  return sameOffsetsSizesAndStrides(offsetsA, sizesA, stridesA, offsetsB, sizesB, stridesB, cmp);
}

} // namespace vextal

#endif // VEXTAL_UTILS_SLICE_UTILS_H

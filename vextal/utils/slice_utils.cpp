//===- slice_utils.cpp - Slice type and bounds checks ---------------------===//

#include "vextal/utils/slice_utils.h"

#include "vextal/support/raw_ostream.h"
#include "vextal/utils/static_value_utils.h"

#include <vector>

using namespace vextal;

//===----------------------------------------------------------------------===//
// Rank reduction
//===----------------------------------------------------------------------===//

/// Exact matching: keeping a dimension whenever it equals the next reduced
/// extent is never worse than dropping it (it can only be dropped when both
/// are 1), so one pass decides.
static std::optional<SmallDenseSet<unsigned>> computeExactMask(ArrayRef<int64_t> original,
                                                               ArrayRef<int64_t> reduced) {
  // Original [1, 4, 1] against reduced [4] drops positions 0 and 2. Against [1, 4] it keeps the
  // leading 1 and drops position 2. An unmatched extent other than 1 ends the search, since only
  // unit dimensions may be dropped.
  SmallDenseSet<unsigned> dropped;
  size_t next = 0;
  for (size_t i = 0, e = original.size(); i != e; ++i) {
    if (next < reduced.size() && original[i] == reduced[next]) {
      ++next;
      continue;
    }
    if (original[i] != 1)
      return std::nullopt;
    dropped.insert(static_cast<unsigned>(i));
  }
  // Reduced extents are left over that no original dimension matched.
  if (next != reduced.size())
    return std::nullopt;
  return dropped;
}

/// Dynamic extents match anything, so keeping a dimension can block a later
/// one ([1, ?] against [?]). Decide from the back which (position, number
/// dropped so far) states can still finish, then walk forward keeping
/// whenever that stays feasible.
static std::optional<SmallDenseSet<unsigned>> computeDynamicMask(ArrayRef<int64_t> original,
                                                                 ArrayRef<int64_t> reduced) {
  const size_t n = original.size(), m = reduced.size();
  // Exactly this many dimensions have to go. The subtraction relies on the caller having rejected
  // a reduced rank above the original one.
  const size_t maxDropped = n - m;
  // One byte per state; refuse absurd ranks rather than allocate gigabytes.
  constexpr size_t kMaxStates = size_t(1) << 24;
  const size_t width = maxDropped + 1;
  // Dividing the limit instead of multiplying the sizes keeps the test itself from overflowing.
  if (width != 0 && (n + 1) > kMaxStates / width)
    return std::nullopt;
  std::vector<char> feasible((n + 1) * width, 0);
  auto at = [&](size_t i, size_t k) -> char & { return feasible[i * width + k]; };
  auto matches = [](int64_t a, int64_t b) {
    return a == b || ShapedType::isDynamic(a) || ShapedType::isDynamic(b);
  };

  // The one accepting state: all dimensions visited and exactly maxDropped of them dropped, which
  // means all m reduced extents were used.
  at(n, maxDropped) = 1;
  // Each row reads only the row after it, so rows are filled from the last position to the first.
  for (size_t i = n; i-- > 0;) {
    for (size_t k = 0; k <= maxDropped && k <= i; ++k) {
      size_t j = i - k; // reduced extents used so far
      bool keep = j < m && matches(original[i], reduced[j]) && at(i + 1, k);
      // The k < maxDropped test also keeps k + 1 inside the row.
      bool drop = original[i] == 1 && k < maxDropped && at(i + 1, k + 1);
      at(i, k) = keep || drop;
    }
  }
  if (!at(0, 0))
    return std::nullopt;

  // For [1, ?] against [?], keeping position 0 would lead to state (1, 0), which cannot finish
  // because the dynamic extent may not be dropped. So position 0 is dropped, position 1 matches,
  // and the result is {0}.
  SmallDenseSet<unsigned> dropped;
  size_t k = 0;
  for (size_t i = 0; i != n; ++i) {
    size_t j = i - k;
    if (j < m && matches(original[i], reduced[j]) && at(i + 1, k))
      continue;
    // State (i, k) is known to be feasible here, so when keeping is ruled out, dropping must work
    // and needs no test of its own.
    dropped.insert(static_cast<unsigned>(i));
    ++k;
  }
  return dropped;
}

std::optional<SmallDenseSet<unsigned>>
vextal::computeRankReductionMask(ArrayRef<int64_t> originalShape, ArrayRef<int64_t> reducedShape,
                                 bool matchDynamic) {
  // Both helpers depend on this: the dynamic one computes n - m in unsigned arithmetic.
  if (reducedShape.size() > originalShape.size())
    return std::nullopt;
  if (!matchDynamic)
    return computeExactMask(originalShape, reducedShape);
  return computeDynamicMask(originalShape, reducedShape);
}

SliceVerificationResult vextal::isRankReducedType(ShapedType original, ShapedType candidate) {
  // One ranked and one unranked type never match. When both are unranked, only the element types
  // are compared.
  if (original.hasRank() != candidate.hasRank())
    return SliceVerificationResult::SizeMismatch;
  if (original.hasRank()) {
    // Tested ahead of the mask, which also has no value in this case, so that the caller sees
    // RankTooLarge and not SizeMismatch.
    if (candidate.getRank() > original.getRank())
      return SliceVerificationResult::RankTooLarge;
    if (!computeRankReductionMask(original.getShape(), candidate.getShape()))
      return SliceVerificationResult::SizeMismatch;
  }
  if (original.getElementType() != candidate.getElementType())
    return SliceVerificationResult::ElemTypeMismatch;
  return SliceVerificationResult::Success;
}

SmallDenseSet<unsigned> vextal::getPositionsOfShapeOne(unsigned count, ArrayRef<int64_t> shape) {
  SmallDenseSet<unsigned> positions;
  // Takes the leftmost unit dimensions first and may return fewer than `count`: shape [1, 5, 1]
  // with count 3 gives {0, 2}.
  for (size_t i = 0, e = shape.size(); i != e && positions.size() < count; ++i)
    if (shape[i] == 1)
      positions.insert(static_cast<unsigned>(i));
  return positions;
}

//===----------------------------------------------------------------------===//
// Bounds
//===----------------------------------------------------------------------===//

namespace {
/// Builds the failure, with a message only when one was asked for.
class BoundsFailure {
public:
  explicit BoundsFailure(bool withMessage) : withMessage(withMessage) {}

  template <typename... Parts> SliceBoundsVerificationResult operator()(const Parts &...parts) {
    SliceBoundsVerificationResult result;
    result.isValid = false;
    // Without a message request the parts are never formatted, and errorMessage keeps its default.
    if (withMessage) {
      raw_string_ostream os(result.errorMessage);
      (os << ... << parts);
      os.flush();
    }
    return result;
  }

private:
  bool withMessage;
};
} // namespace

SliceBoundsVerificationResult vextal::verifyInBoundsSlice(ArrayRef<int64_t> shape,
                                                          ArrayRef<int64_t> staticOffsets,
                                                          ArrayRef<int64_t> staticSizes,
                                                          ArrayRef<int64_t> staticStrides,
                                                          bool generateErrorMessage) {
  BoundsFailure fail(generateErrorMessage);
  // Only dimensions present in all four lists are checked; extra trailing entries in a longer list
  // are ignored.
  size_t rank =
      std::min({shape.size(), staticOffsets.size(), staticSizes.size(), staticStrides.size()});
  for (size_t dim = 0; dim != rank; ++dim) {
    int64_t extent = shape[dim], offset = staticOffsets[dim], size = staticSizes[dim],
            stride = staticStrides[dim];
    bool offsetKnown = !ShapedType::isDynamic(offset);
    bool sizeKnown = !ShapedType::isDynamic(size);
    // A known negative offset or size is wrong whatever the extent, so both sign tests come before
    // the skip for dynamic extents.
    if (offsetKnown && offset < 0)
      return fail("offset ", offset, " of dimension ", dim, " is negative");
    if (sizeKnown && size < 0)
      return fail("size ", size, " of dimension ", dim, " is negative");
    if (ShapedType::isDynamic(extent) || !offsetKnown)
      continue;
    // An offset beyond the extent fails even for an empty slice or an unknown size; an offset
    // equal to the extent is still allowed at this point.
    if (offset > extent)
      return fail("offset ", offset, " of dimension ", dim, " is out of bounds of an extent of ",
                  extent);
    // An empty slice touches no element, so it may start at the very end: offset 4, size 0 in
    // extent 4 passes. An unknown size could turn out to be 0 and gets the same leeway.
    if (!sizeKnown || size == 0)
      continue;
    if (offset == extent)
      return fail("offset ", offset, " of dimension ", dim, " is out of bounds of an extent of ",
                  extent);
    // With an unknown stride nothing more can be decided; the first index has already been shown
    // to lie inside the extent.
    if (ShapedType::isDynamic(stride))
      continue;
    // The last index is offset + (size - 1) * stride. For offset 1, size 4, stride 3 it is 1 + 9 =
    // 10, out of bounds for an extent of 10; offset 0 gives 9 and passes.
    int64_t span, last;
    if (__builtin_mul_overflow(size - 1, stride, &span) ||
        __builtin_add_overflow(offset, span, &last))
      return fail("offset ", offset, " of dimension ", dim,
                  " runs out of bounds: the slice's last index overflows");
    // The indices run in one direction from the offset to `last`, so checking both ends covers
    // those between. The test against 0 catches negative strides.
    if (last < 0 || last >= extent)
      return fail("offset ", offset, " of dimension ", dim,
                  " runs out of bounds: the slice reaches index ", last, " of an extent of ",
                  extent);
  }
  return {};
}

SliceBoundsVerificationResult vextal::verifyInBoundsSlice(ArrayRef<int64_t> shape,
                                                          ArrayRef<OpFoldResult> mixedOffsets,
                                                          ArrayRef<OpFoldResult> mixedSizes,
                                                          ArrayRef<OpFoldResult> mixedStrides,
                                                          bool generateErrorMessage) {
  // Only the first part of each decomposition is kept, the integer lists that the other overload
  // takes.
  auto offsets = decomposeMixedValues(mixedOffsets).first;
  auto sizes = decomposeMixedValues(mixedSizes).first;
  auto strides = decomposeMixedValues(mixedStrides).first;
  return verifyInBoundsSlice(shape, offsets, sizes, strides, generateErrorMessage);
}

//===----------------------------------------------------------------------===//
// Comparison
//===----------------------------------------------------------------------===//

bool vextal::sameOffsetsSizesAndStrides(
    ArrayRef<OpFoldResult> offsetsA, ArrayRef<OpFoldResult> sizesA, ArrayRef<OpFoldResult> stridesA,
    ArrayRef<OpFoldResult> offsetsB, ArrayRef<OpFoldResult> sizesB, ArrayRef<OpFoldResult> stridesB,
    function_ref<bool(OpFoldResult, OpFoldResult)> cmp) {
  // Lengths are compared first, so `cmp` sees only entries at the same position, and two empty
  // lists are equal.
  auto same = [&](ArrayRef<OpFoldResult> a, ArrayRef<OpFoldResult> b) {
    if (a.size() != b.size())
      return false;
    for (size_t i = 0, e = a.size(); i != e; ++i)
      if (!cmp(a[i], b[i]))
        return false;
    return true;
  };
  // Stops at the first kind that differs, so `cmp` may not run on the sizes or strides at all.
  return same(offsetsA, offsetsB) && same(sizesA, sizesB) && same(stridesA, stridesB);
}

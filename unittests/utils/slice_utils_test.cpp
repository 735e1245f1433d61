//===- slice_utils_test.cpp - Rank reduction and slice bounds -------------===//

#include "vextal/utils/slice_utils.h"

#include "utils_test_support.h"
#include "vextal/utils/static_value_utils.h"

#include <limits>

using namespace vextal;
using namespace vextal::utils_test;

namespace {

// Tests rank reduction, where unit dimensions are dropped from a shape, and the checks on slices
// given by offsets, sizes and strides. Shape tests run tables of original and reduced extents
// through the mask helper, first with exact matching and then with dynamic extents matching
// anything. Slice tests cover bounds for plain integers and for mixed attribute and value lists,
// then compare whole slices through a small type with the three getters. The extreme constants
// push the last-index arithmetic past the range of int64_t.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

using SliceTest = UtilsTest;
using Mask = std::optional<std::vector<unsigned>>;

// Sorting the dropped positions keeps the comparison independent of the order in which the result
// holds them. Failure stays an empty optional, distinct from an empty list, which means success
// with nothing dropped.
Mask mask(ArrayRef<int64_t> original, ArrayRef<int64_t> reduced, bool matchDynamic) {
  auto result = computeRankReductionMask(original, reduced, matchDynamic);
  if (!result)
    return std::nullopt;
  return sorted(*result);
}

// With matchDynamic off, extents match only when equal, a dynamic marker counting as equal only to
// another marker. Original dimensions left unmatched have to be static units, and their positions
// form the mask.
TEST(RankReductionMask, Exact) {
  struct Case {
    std::vector<int64_t> original, reduced;
    Mask expected;
  };
  // For {1, 1} to {1}, dimension 0 is kept and 1 is dropped, since matching runs from the front.
  // For {1, kDyn} to {kDyn}, the 1 does not equal the marker, so it is dropped and the mask is
  // {0}.
  const Case cases[] = {
      {{}, {}, std::vector<unsigned>{}},             // rank 0
      {{1}, {}, std::vector<unsigned>{0}},           // to rank 0
      {{2}, {}, std::nullopt},                       // only units drop
      {{kDyn}, {}, std::nullopt},                    // a dynamic extent is not a unit
      {{4}, {4}, std::vector<unsigned>{}},           //
      {{1, 4, 1}, {4}, std::vector<unsigned>{0, 2}}, //
      {{1, 1}, {1}, std::vector<unsigned>{1}},       // the earliest dims are kept
      {{4, 1}, {4, 1}, std::vector<unsigned>{}},     //
      {{kDyn, 1}, {kDyn}, std::vector<unsigned>{1}}, //
      {{1, kDyn}, {kDyn}, std::vector<unsigned>{0}}, //
      {{kDyn}, {4}, std::nullopt},                   // a marker matches only a marker
      {{4}, {kDyn}, std::nullopt},                   //
      {{4, 1}, {1, 4}, std::nullopt},                // order matters
      {{1}, {1, 1}, std::nullopt},                   // reduced longer
      {{0, 1}, {0}, std::vector<unsigned>{1}},       // zero extents are not units
      {{1, 0}, {1}, std::nullopt},                   //
  };
  for (const Case &c : cases)
    EXPECT_EQ(mask(c.original, c.reduced, false), c.expected)
        << "original rank " << c.original.size() << " reduced rank " << c.reduced.size();
}

// With matchDynamic on, a dynamic extent on either side matches any extent. Several ways to match
// may then exist, and the helper has to find one that works to the end.
TEST(RankReductionMask, MatchingDynamic) {
  struct Case {
    std::vector<int64_t> original, reduced;
    Mask expected;
  };
  // In {1, kDyn, 1, 4} to {kDyn, 4}, position 1 supplies the dynamic extent and position 3 the 4,
  // leaving units 0 and 2 to drop. Where the choice is free, as in {1, 1} to {kDyn}, the earlier
  // dimension is kept.
  const Case cases[] = {
      // Greedy matching keeps the leading 1 for the dynamic extent and is then
      // stuck with a dynamic extent it cannot drop.
      {{1, kDyn}, {kDyn}, std::vector<unsigned>{0}},
      {{1, kDyn, 4}, {kDyn, 4}, std::vector<unsigned>{0}},
      {{1, kDyn, 1, 4}, {kDyn, 4}, std::vector<unsigned>{0, 2}},
      {{kDyn}, {4}, std::vector<unsigned>{}},
      {{4}, {kDyn}, std::vector<unsigned>{}},
      {{1}, {kDyn}, std::vector<unsigned>{}},
      {{1, 1}, {kDyn}, std::vector<unsigned>{1}},
      {{kDyn}, {}, std::nullopt}, // only static units drop, even here
      {{4, 3}, {kDyn, 4}, std::nullopt},
      {{}, {}, std::vector<unsigned>{}},
      {{1}, {1, 1}, std::nullopt},
  };
  for (const Case &c : cases)
    EXPECT_EQ(mask(c.original, c.reduced, true), c.expected)
        << "original rank " << c.original.size() << " reduced rank " << c.reduced.size();
}

// None of these shapes holds a dynamic extent, so the flag has nothing to act on and both modes
// must give the same mask, or the same failure, for all 64 pairs.
TEST(RankReductionMask, BothModesAgreeOnStaticShapes) {
  const std::vector<std::vector<int64_t>> shapes = {{},        {1},          {1, 1}, {1, 2, 1},
                                                    {2, 1, 2}, {1, 1, 3, 1}, {3},    {2, 1}};
  for (const auto &original : shapes)
    for (const auto &reduced : shapes)
      EXPECT_EQ(mask(original, reduced, false), mask(original, reduced, true));
}

TEST(RankReductionMask, HugeRanksDoNotExhaustMemory) {
  // A table with one cell for each pair of positions would need 100000 * 50000, or five billion,
  // cells.
  std::vector<int64_t> original(100000, 1), reduced(50000, kDyn);
  // Exact mode is linear and answers; the full search declines.
  EXPECT_EQ(computeRankReductionMask(original, reduced, false), std::nullopt);
  std::vector<int64_t> units(50000, 1);
  auto exact = computeRankReductionMask(original, units, false);
  ASSERT_TRUE(exact);
  // Of the 100000 units 50000 are kept, so the other 50000 have to appear in the mask.
  EXPECT_EQ(exact->size(), 50000u);
  // Every original extent is a unit and would match a dynamic one, so a mask does exist here. The
  // empty optional means that the search was declined, which a caller cannot tell apart from a
  // mismatch.
  EXPECT_EQ(computeRankReductionMask(original, reduced, true), std::nullopt);
}

// The checks have a fixed order, rank, then sizes, then element type, and the first to fail
// decides the result.
TEST_F(SliceTest, IsRankReducedType) {
  Type f32 = builder.getF32Type(), i32 = builder.getI32Type();
  Attribute enc = builder.getStringAttr("enc");
  using R = SliceVerificationResult;
  struct Case {
    const char *name;
    ShapedType original, candidate;
    R expected;
  };
  // Some rows break two rules at once to pin that order: {4} of f32 against {1, 4} of i32 reports
  // the rank, and {3} of f32 against {4} of i32 reports the sizes.
  const Case cases[] = {
      {"identical", RankedTensorType::get({4, kDyn}, f32), RankedTensorType::get({4, kDyn}, f32),
       R::Success},
      {"drops units", RankedTensorType::get({1, 4, 1}, f32), RankedTensorType::get({4}, f32),
       R::Success},
      {"to rank 0", RankedTensorType::get({1, 1}, f32), RankedTensorType::get({}, f32), R::Success},
      {"rank too large", RankedTensorType::get({4}, f32), RankedTensorType::get({1, 4}, i32),
       R::RankTooLarge},
      {"dynamic against static", RankedTensorType::get({kDyn}, f32),
       RankedTensorType::get({4}, f32), R::SizeMismatch},
      {"non-unit dropped", RankedTensorType::get({2}, f32), RankedTensorType::get({}, f32),
       R::SizeMismatch},
      {"sizes before element type", RankedTensorType::get({3}, f32),
       RankedTensorType::get({4}, i32), R::SizeMismatch},
      {"element type", RankedTensorType::get({1, 4}, f32), RankedTensorType::get({4}, i32),
       R::ElemTypeMismatch},
      {"encodings ignored", RankedTensorType::get({1, 4}, f32, enc),
       RankedTensorType::get({4}, f32), R::Success},
      {"unranked against ranked", UnrankedTensorType::get(f32), RankedTensorType::get({4}, f32),
       R::SizeMismatch},
      {"both unranked", UnrankedTensorType::get(f32), UnrankedTensorType::get(f32), R::Success},
  };
  for (const Case &c : cases)
    EXPECT_EQ(isRankReducedType(c.original, c.candidate), c.expected) << c.name;
}

// The count is an upper limit. Asking for 5 units of {1, kDyn, 1} yields the two that exist, while
// asking for 2 of {0, 1, 2, 1, 1} takes positions 1 and 3 and leaves the unit at 4.
TEST(PositionsOfShapeOne, LeadingUnitsFirst) {
  struct Case {
    unsigned count;
    std::vector<int64_t> shape;
    std::vector<unsigned> expected;
  };
  const Case cases[] = {
      {0, {1, 1}, {}},
      {1, {1, 4, 1}, {0}},
      {2, {1, 4, 1}, {0, 2}},
      {5, {1, kDyn, 1}, {0, 2}},
      {1, {kDyn, 4}, {}},
      {3, {}, {}},
      {2, {0, 1, 2, 1, 1}, {1, 3}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(sorted(getPositionsOfShapeOne(c.count, c.shape)), c.expected);
}

//===----------------------------------------------------------------------===//
// verifyInBoundsSlice
//===----------------------------------------------------------------------===//

TEST(InBoundsSlice, StaticLists) {
  // The last index touched is offset + (size - 1) * stride, and it has to lie within the extent.
  // An entry that is dynamic drops out of the checks that need it, but known negative offsets and
  // sizes are still refused.
  struct Case {
    std::vector<int64_t> shape, offsets, sizes, strides;
    const char *error; // null when in bounds
  };
  // Offset 6 with size 4 and stride 1 reaches 6 + 3 = 9, past an extent of 8. With stride -1,
  // offset 2 and size 3 end at 0, while size 4 ends at -1. An offset equal to the extent passes
  // only if the slice is empty or its size is unknown. The overflow rows fail in different steps:
  // (kMax - 1) * kMax in the product, kMax - 1 + kMax in the sum.
  const Case cases[] = {
      {{}, {}, {}, {}, nullptr}, // rank 0
      {{8}, {0}, {8}, {1}, nullptr},
      {{8}, {6}, {2}, {1}, nullptr},
      {{8},
       {6},
       {4},
       {1},
       "offset 6 of dimension 0 runs out of bounds: the slice reaches index 9 of an extent of 8"},
      {{8}, {-1}, {2}, {1}, "offset -1 of dimension 0 is negative"},
      {{kDyn}, {-1}, {2}, {1}, "offset -1 of dimension 0 is negative"},
      {{8}, {0}, {-2}, {1}, "size -2 of dimension 0 is negative"},
      {{kDyn}, {100}, {5}, {1}, nullptr}, // a dynamic extent bounds nothing
      {{8}, {kDyn}, {8}, {1}, nullptr},
      {{8}, {2}, {kDyn}, {1}, nullptr},
      {{8}, {8}, {kDyn}, {1}, nullptr}, // may be an empty slice at the end
      {{8}, {9}, {kDyn}, {1}, "offset 9 of dimension 0 is out of bounds of an extent of 8"},
      {{8}, {8}, {0}, {1}, nullptr}, // empty slice at the end
      {{8}, {9}, {0}, {1}, "offset 9 of dimension 0 is out of bounds of an extent of 8"},
      {{0}, {0}, {0}, {1}, nullptr},
      {{8}, {8}, {1}, {1}, "offset 8 of dimension 0 is out of bounds of an extent of 8"},
      {{1}, {0}, {1}, {1}, nullptr}, // unit extent
      {{8},
       {1},
       {2},
       {7},
       "offset 1 of dimension 0 runs out of bounds: the slice reaches index 8 of an extent of 8"},
      {{8}, {0}, {8}, {kDyn}, nullptr},
      {{8}, {2}, {3}, {-1}, nullptr}, // reaches index 0
      {{8},
       {2},
       {4},
       {-1},
       "offset 2 of dimension 0 runs out of bounds: the slice reaches index -1 of an extent of 8"},
      {{8},
       {0},
       {kMax},
       {kMax},
       "offset 0 of dimension 0 runs out of bounds: the slice's last index overflows"},
      {{kMax},
       {kMax - 1},
       {2},
       {kMax},
       "offset 9223372036854775806 of dimension 0 runs out of bounds: the slice's last index "
       "overflows"},
      {{8},
       {0},
       {3},
       {kMin + 1},
       "offset 0 of dimension 0 runs out of bounds: the slice's last index overflows"},
      {{4, 8},
       {0, 7},
       {4, 2},
       {1, 1},
       "offset 7 of dimension 1 runs out of bounds: the slice reaches index 8 of an extent of 8"},
      // Only positions present everywhere are checked.
      {{8, 8}, {0}, {4}, {1}, nullptr},
      {{8}, {0, 100}, {4, 100}, {1, 1}, nullptr},
  };
  for (const Case &c : cases) {
    SliceBoundsVerificationResult quiet =
        verifyInBoundsSlice(c.shape, c.offsets, c.sizes, c.strides);
    // The extra argument asks for the message text. The verdict has to be the same without it, and
    // the message then stays empty.
    SliceBoundsVerificationResult loud =
        verifyInBoundsSlice(c.shape, c.offsets, c.sizes, c.strides, true);
    EXPECT_EQ(quiet.isValid, c.error == nullptr) << (c.error ? c.error : "in bounds");
    EXPECT_EQ(loud.isValid, quiet.isValid);
    EXPECT_TRUE(quiet.errorMessage.empty());
    EXPECT_EQ(loud.errorMessage, c.error ? c.error : "");
  }
}

// In mixed lists only integer attributes count as known entries, whatever their integer type: the
// i64 attribute -1 is refused as an offset. A value or a float attribute is treated like a dynamic
// extent.
TEST_F(SliceTest, InBoundsMixedLists) {
  Value a = arg(), c9 = constant(9);
  auto attr = [&](int64_t v) -> OpFoldResult { return indexAttr(v); };
  struct Case {
    std::vector<int64_t> shape;
    std::vector<OpFoldResult> offsets, sizes, strides;
    bool valid;
  };
  const Case cases[] = {
      {{8}, {attr(0)}, {attr(8)}, {attr(1)}, true},
      {{8}, {attr(6)}, {attr(4)}, {attr(1)}, false},
      {{8}, {a}, {attr(4)}, {attr(1)}, true},
      // A value entry is unknown even when it is a constant.
      {{8}, {c9}, {attr(4)}, {attr(1)}, true},
      {{8}, {attr(6)}, {a}, {attr(1)}, true},
      {{8}, {builder.getI64IntegerAttr(-1)}, {attr(1)}, {attr(1)}, false},
      {{8}, {builder.getF32FloatAttr(9.0f)}, {attr(4)}, {attr(1)}, true},
  };
  for (const Case &cs : cases)
    EXPECT_EQ(verifyInBoundsSlice(cs.shape, cs.offsets, cs.sizes, cs.strides).isValid, cs.valid);
}

//===----------------------------------------------------------------------===//
// sameOffsetsSizesAndStrides
//===----------------------------------------------------------------------===//

struct FakeSlice {
  // The comparison under test reads its operands through these three getters, so this plain struct
  // can be passed in without building a slice operation.
  SmallVector<OpFoldResult> offsets, sizes, strides;
  SmallVector<OpFoldResult> getMixedOffsets() const { return offsets; }
  SmallVector<OpFoldResult> getMixedSizes() const { return sizes; }
  SmallVector<OpFoldResult> getMixedStrides() const { return strides; }
};

TEST_F(SliceTest, SameOffsetsSizesAndStrides) {
  Value a = arg(), b = arg();
  auto identical = [](OpFoldResult x, OpFoldResult y) { return x == y; };
  // Both constants have to be present before they are compared. Comparing the optionals directly
  // would make two different unknown values equal, since both would be empty.
  auto sameConstant = [](OpFoldResult x, OpFoldResult y) {
    auto cx = getConstantIntValue(x), cy = getConstantIntValue(y);
    return x == y || (cx && cy && *cx == *cy);
  };
  // Each variant below is a copy of this slice with one change, so a differing result can be
  // traced to that single entry.
  FakeSlice base{{indexAttr(0), a}, {indexAttr(4), indexAttr(4)}, {indexAttr(1), indexAttr(1)}};
  FakeSlice same = base;
  FakeSlice otherValue = base;
  otherValue.offsets[1] = b;
  FakeSlice shorter = base;
  // Now two offsets and two sizes meet a single stride, so the lists differ in length. The pair is
  // checked in both argument orders below, because a loop over only the first operand's entries
  // could miss the longer second one.
  shorter.strides.pop_back();
  FakeSlice constantValue = base;
  constantValue.offsets[0] = constant(0);
  FakeSlice empty;

  EXPECT_TRUE(sameOffsetsSizesAndStrides(base, same, identical));
  EXPECT_FALSE(sameOffsetsSizesAndStrides(base, otherValue, identical));
  EXPECT_FALSE(sameOffsetsSizesAndStrides(base, shorter, identical));
  EXPECT_FALSE(sameOffsetsSizesAndStrides(shorter, base, identical));
  // An attribute never equals a value under identity, but may under a
  // comparison of constants.
  EXPECT_FALSE(sameOffsetsSizesAndStrides(base, constantValue, identical));
  EXPECT_TRUE(sameOffsetsSizesAndStrides(base, constantValue, sameConstant));
  // Three empty lists on both sides leave nothing to differ, so the comparator is not needed for
  // the answer.
  EXPECT_TRUE(sameOffsetsSizesAndStrides(empty, empty, identical));
}

} // namespace

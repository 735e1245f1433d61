//===- reshape_utils_test.cpp - Reassociation helpers ---------------------===//

#include "vextal/utils/reshape_utils.h"

#include "utils_test_support.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/utils/static_value_utils.h"

#include <limits>

using namespace vextal;
using namespace vextal::utils_test;

namespace {

// Serves as an index far outside any rank in the contiguity cases, and as a static extent that no
// product in the collapse cases reaches.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
// Two of these multiply to 2^64, which does not fit in int64_t, while kBig * 2 is 2^33 and does.
// The tables use the first to force an overflow and the second for a plain mismatch.
constexpr int64_t kBig = int64_t(1) << 32;

using Groups = std::vector<std::vector<int64_t>>;
using ReshapeTest = UtilsTest;

// Lets the tables spell groups as nested braces and converts them just before a call. An empty
// inner list stays as an empty group, which the helpers treat differently from a missing one.
SmallVector<ReassociationIndices> toIndices(const Groups &groups) {
  SmallVector<ReassociationIndices> out;
  for (const auto &group : groups)
    out.emplace_back(group.begin(), group.end());
  return out;
}

// Inverse of toIndices. Results are turned back into plain vectors so that == compares them by
// content, empty groups included. It is a template so that it takes whichever container of groups
// a helper returns.
template <typename RangeT> Groups toGroups(const RangeT &indices) {
  Groups out;
  for (const auto &group : indices)
    out.emplace_back(group.begin(), group.end());
  return out;
}

// Uses the fixture because attributes need its context and builder. The pure index tests below are
// plain TESTs and build no IR.
TEST_F(ReshapeTest, AttributeRoundTrip) {
  // {} has no groups and {{}} has one empty group. Both must come back as they went in, so the
  // outer array has 0 entries for the first and 1 for the second.
  const Groups cases[] = {{}, {{0, 1}, {2}}, {{0}, {}, {1, 2, 3}}, {{}}};
  for (const Groups &groups : cases) {
    ArrayAttr attr = getReassociationIndicesAttribute(builder, toIndices(groups));
    ASSERT_EQ(attr.size(), groups.size());
    // The element type is part of the encoding: each index is stored as an i64 attribute. For an
    // empty group the inner loop has nothing to check.
    for (Attribute group : attr)
      for (Attribute index : cast<ArrayAttr>(group))
        EXPECT_EQ(cast<IntegerAttr>(index).getType(), builder.getI64Type());
    auto back = getReassociationIndicesFromAttribute(attr);
    // Must be an ASSERT, since the next line dereferences the optional.
    ASSERT_TRUE(back);
    EXPECT_EQ(toGroups(*back), groups);
  }
}

TEST_F(ReshapeTest, AttributeOfTheWrongShape) {
  Attribute one = builder.getI64IntegerAttr(1);
  // 1 shifted left by 80 needs more than 64 bits, so this is an integer attribute whose value
  // cannot be read as an int64_t index.
  Attribute wide = builder.getIntegerAttr(builder.getIntegerType(128), APInt(128, 1).shl(80));
  const ArrayAttr cases[] = {
      builder.getArrayAttr({one}), // not nested
      builder.getArrayAttr({builder.getArrayAttr({builder.getStringAttr("0")})}),
      builder.getArrayAttr({builder.getArrayAttr({wide})}),
      ArrayAttr(),
  };
  // A malformed attribute, the null one included, has to give nullopt instead of a partial list of
  // groups.
  for (ArrayAttr attr : cases)
    EXPECT_EQ(getReassociationIndicesFromAttribute(attr), std::nullopt);
}

TEST(Reassociation, Contiguity) {
  struct Case {
    Groups groups;
    int64_t rank;
    bool valid;
    // Position of the group at which the check fails, or -1 for a valid case. For {{0, 1}, {1, 2}}
    // it is 1, because group 1 starts at 1 where 2 is due.
    int invalidIndex;
  };
  // Indices must count up from 0 across group borders and end at rank - 1. When they stop short,
  // the last group is blamed: {{0}, {1}} with rank 3 reports 1. With no groups at all the rank is
  // not held against the list, so {} passes for rank 3.
  const Case cases[] = {
      {{}, 0, true, -1},
      {{}, 3, true, -1}, // a rank-0 collapsed type
      {{{0, 1}, {2}}, 3, true, -1},
      {{{0}, {}, {1}}, 2, true, -1}, // empty groups are allowed
      {{{}}, 0, true, -1},
      {{{1}, {0, 2}}, 3, false, 0},
      {{{0, 1}, {1, 2}}, 3, false, 1},
      {{{0}, {1}}, 3, false, 1},  // stops short
      {{{0, 1, 2}}, 2, false, 0}, // runs past the rank
      {{{-1}}, 1, false, 0},
      {{{0}, {kMax}}, 2, false, 1},
  };
  for (const Case &c : cases) {
    // Starts at the value expected of valid cases, so a call that succeeds must leave -1 here.
    int invalid = -1;
    EXPECT_EQ(isContiguousReassociation(toIndices(c.groups), c.rank, &invalid), c.valid);
    EXPECT_EQ(invalid, c.invalidIndex);
  }
}

TEST(Reassociation, ShapesAreCompatible) {
  struct Case {
    std::vector<int64_t> collapsed, expanded;
    Groups groups;
    const char *error; // null on success
  };
  // Each group's expanded extents are multiplied and compared with the collapsed extent: {2, 2, 3}
  // under {{0}, {1, 2}} gives 2 and 6, which fits {2, 6} but not {2, 7}. A dynamic extent on
  // either side lets the pair through. The group count and the partition have their own errors,
  // and an overflowing product is reported as such even when the collapsed extent is 0.
  const Case cases[] = {
      {{6}, {2, 3}, {{0, 1}}, nullptr},
      {{4}, {1, 4, 1}, {{0, 1, 2}}, nullptr}, // unit extents
      {{7},
       {2, 3},
       {{0, 1}},
       "collapsed dimension #0 has extent 7, but its expanded dimensions multiply to 6"},
      {{kDyn}, {2, 3}, {{0, 1}}, nullptr},
      {{6}, {2, kDyn}, {{0, 1}}, nullptr}, // left to the exact type check
      {{0}, {0, 5}, {{0, 1}}, nullptr},
      {{2, 6}, {2, 2, 3}, {{0}, {1, 2}}, nullptr},
      {{2, 7},
       {2, 2, 3},
       {{0}, {1, 2}},
       "collapsed dimension #1 has extent 7, but its expanded dimensions multiply to 6"},
      {{1}, {}, {{}}, nullptr}, // an empty group multiplies to 1
      {{2},
       {},
       {{}},
       "collapsed dimension #0 has extent 2, but its expanded dimensions multiply to 1"},
      {{0},
       {kBig, kBig},
       {{0, 1}},
       "collapsed dimension #0: product of expanded extents overflows"},
      {{6}, {2, 3}, {}, "reassociation has 0 groups but the collapsed type has rank 1"},
      {{6},
       {2, 3},
       {{0, 5}},
       "reassociation is not a contiguous partition of the expanded dimensions"},
      {{6},
       {2, 3},
       {{0}},
       "reassociation is not a contiguous partition of the expanded dimensions"},
      {{}, {2, 3}, {}, nullptr}, // rank 0: the element count is the caller's
  };
  for (const Case &c : cases) {
    std::vector<std::string> messages;
    // Keeps the text and returns failure, so the test can check both the wording and how many
    // times the callback ran.
    auto emitError = [&](StringRef message) -> LogicalResult {
      messages.push_back(message.str());
      return failure();
    };
    // The last argument is false here and true in the call without a callback below. Both calls
    // must reach the same verdict for each case.
    LogicalResult result = reshapeLikeShapesAreCompatible(emitError, c.collapsed, c.expanded,
                                                          toIndices(c.groups), false);
    std::string expected = c.error ? c.error : "";
    EXPECT_EQ(failed(result), !expected.empty()) << expected;
    if (expected.empty()) {
      EXPECT_TRUE(messages.empty());
    } else {
      // Exactly one message per failure. The ASSERT also guards messages[0] on the next line.
      ASSERT_EQ(messages.size(), 1u);
      EXPECT_EQ(messages[0], expected);
    }
    // No callback: still a plain failure, no crash.
    EXPECT_EQ(failed(reshapeLikeShapesAreCompatible({}, c.collapsed, c.expanded,
                                                    toIndices(c.groups), true)),
              !expected.empty());
  }
}

TEST(Reassociation, Compose) {
  struct Case {
    const char *name;
    Groups producer, consumer;
    // nullopt means that the two lists cannot be composed, which differs from Groups{}, the valid
    // result of composing two empty lists.
    std::optional<Groups> expected;
  };
  // One list's indices pick groups of the other, and the picked groups are joined. With producer
  // {{0}, {1, 2}, {3}} and consumer {{0, 1}, {2}}, consumer group {0, 1} joins {0} and {1, 2} into
  // {0, 1, 2}, and {2} picks {3}. For an expansion the producer's indices pick consumer groups. In
  // the empty-group case both lists have two groups, but consumer index 2 names no producer group,
  // so only the expanding direction works.
  const Case cases[] = {
      {"expand then expand", {{0, 1}}, {{0}, {1, 2}}, Groups{{0, 1, 2}}},
      {"collapse then collapse", {{0, 1}, {2}}, {{0, 1}}, Groups{{0, 1, 2}}},
      {"collapse then collapse, two groups",
       {{0}, {1, 2}, {3}},
       {{0, 1}, {2}},
       Groups{{0, 1, 2}, {3}}},
      {"identity consumer", {{0, 1}, {2}}, {{0}, {1}}, Groups{{0, 1}, {2}}},
      {"identity producer", {{0}, {1}}, {{0, 1}, {2}}, Groups{{0, 1}, {2}}},
      {"empty", {}, {}, Groups{}},
      {"expand with an empty group", {{0, 1}, {}}, {{0}, {1, 2}}, Groups{{0, 1, 2}, {}}},
      {"consumer names a missing group", {{0}, {1}}, {{0, 5}}, std::nullopt},
      {"producer names a missing group", {{0, 3}}, {{0}, {1}}, std::nullopt},
      {"negative index", {{0}, {1}}, {{-1, 0}}, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    auto composed =
        composeReassociationIndices(toIndices(c.producer), toIndices(c.consumer), nullptr);
    if (!c.expected) {
      EXPECT_EQ(composed, std::nullopt);
      // Skips the checks below, which dereference both optionals.
      continue;
    }
    ASSERT_TRUE(composed);
    EXPECT_EQ(toGroups(*composed), *c.expected);
  }
}

TEST(Reassociation, ForCollapse) {
  struct Case {
    std::vector<int64_t> source, target;
    std::optional<Groups> expected;
  };
  // Source dimensions are consumed left to right until a group makes up its target extent: {kDyn,
  // 2, 3} to {kDyn, 6} gives {0}, then 2 * 3 = 6 gives {1, 2}. A rank-0 target takes only unit
  // extents and yields no groups. A target of higher rank than the source, as in {2} to {2, 1}, is
  // refused, and so is a negative static extent such as -6.
  const Case cases[] = {
      {{2, 3}, {6}, Groups{{0, 1}}},
      {{2, 2}, {4}, Groups{{0, 1}}},
      {{6}, {2, 3}, std::nullopt},
      {{2, kDyn}, {kDyn}, Groups{{0, 1}}},
      {{kDyn, 2, 3}, {kDyn, 6}, Groups{{0}, {1, 2}}},
      {{2, 1, 3}, {2, 3}, Groups{{0}, {1, 2}}}, // trailing unit joins the next group
      {{1, 1}, {}, Groups{}},
      {{}, {}, Groups{}},
      {{2}, {}, std::nullopt},
      {{kDyn}, {}, std::nullopt},
      {{0, 5}, {0, 5}, Groups{{0}, {1}}},
      {{3, kDyn}, {3, kDyn}, Groups{{0}, {1}}},
      {{2, 3}, {4, kDyn}, std::nullopt}, // 2 * 3 overshoots 4
      {{kDyn, kDyn}, {kDyn}, Groups{{0, 1}}},
      {{2}, {kDyn}, std::nullopt},    // a dynamic target needs a dynamic source
      {{kDyn, 4}, {8}, std::nullopt}, // a static target needs static sources
      {{2, kDyn}, {kDyn, kDyn}, std::nullopt},
      {{kBig, kBig, 2}, {kBig, kBig}, std::nullopt}, // last group product 2^33 != 2^32
      {{kBig, kBig}, {kMax}, std::nullopt},          // overflowing product
      {{2, 3}, {-6}, std::nullopt},
      {{2}, {2, 1}, std::nullopt},
  };
  for (const Case &c : cases) {
    auto groups = getReassociationIndicesForCollapse(c.source, c.target);
    if (!c.expected) {
      // These cases have no names, so the source rank is printed to help find the failing row.
      EXPECT_EQ(groups, std::nullopt) << "source rank " << c.source.size();
      continue;
    }
    ASSERT_TRUE(groups) << "source rank " << c.source.size();
    EXPECT_EQ(toGroups(*groups), *c.expected);
  }
}

TEST_F(ReshapeTest, InferExpandShapeOutputShape) {
  Type f32 = builder.getF32Type();
  Value a = arg(), quotient = arg();
  std::vector<std::pair<Value, int64_t>> divisions;
  // Builds no op. It records the operands and hands back quotient, so the test sees whether a
  // division was requested and whether its result landed in the output shape.
  auto floorDiv = [&](OpBuilder &, Location, Value dividend, int64_t divisor) -> OpFoldResult {
    divisions.push_back({dividend, divisor});
    return quotient;
  };
  struct Case {
    const char *name;
    std::vector<int64_t> shape;
    Groups groups;
    std::vector<OpFoldResult> source;
    const char *expected; // null on failure
    // Number of floorDiv calls expected on success. Constant extents must be divided without the
    // callback, and a static product of 1 needs no division.
    int divisions;
  };
  // The dynamic extent of a group is its source extent divided by the product of its static
  // extents: {2, kDyn, 4} from 12 and 4 gives 12 / 2 = 6, while 13 leaves a remainder and fails. A
  // constant op counts as a constant, so 8 gives 4. Failure is also expected for a zero or
  // overflowing static product and for two dynamic extents in one group.
  const Case cases[] = {
      {"constant source", {2, kDyn, 4}, {{0, 1}, {2}}, {indexAttr(12), indexAttr(4)}, "2,6,4", 0},
      {"constant value source", {2, kDyn}, {{0, 1}}, {constant(8)}, "2,4", 0},
      {"not divisible", {2, kDyn, 4}, {{0, 1}, {2}}, {indexAttr(13), indexAttr(4)}, nullptr, 0},
      {"negative constant", {2, kDyn}, {{0, 1}}, {indexAttr(-4)}, nullptr, 0},
      {"value source", {2, kDyn, 4}, {{0, 1}, {2}}, {a, indexAttr(4)}, "2,%1,4", 1},
      {"unit static product keeps the value", {1, kDyn}, {{0, 1}}, {a}, "1,%0", 0},
      {"zero static product", {0, kDyn}, {{0, 1}}, {a}, nullptr, 0},
      {"two dynamic extents in a group", {kDyn, kDyn}, {{0, 1}}, {a}, nullptr, 0},
      {"rank-0 source", {1, 1}, {}, {}, "1,1", 0},
      {"rank-0 source into a dynamic extent", {kDyn}, {}, {}, nullptr, 0},
      {"source extents do not match groups", {2, 3}, {{0, 1}}, {}, nullptr, 0},
      {"groups outside the type", {2, 3}, {{0, 1, 2}}, {indexAttr(6)}, nullptr, 0},
      {"empty group, unit static product",
       {2, 1, kDyn},
       {{0}, {}, {1, 2}},
       {indexAttr(2), indexAttr(1), a},
       "2,1,%0",
       0},
      {"empty group", {2, kDyn}, {{0}, {}, {1}}, {indexAttr(2), indexAttr(1), a}, "2,%0", 0},
      {"overflowing static product", {kBig, kBig, kDyn}, {{0, 1, 2}}, {a}, nullptr, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // The vector outlives the loop body, so it is emptied to count each case on its own.
    divisions.clear();
    auto type = RankedTensorType::get(c.shape, f32);
    auto result =
        inferExpandShapeOutputShape(builder, loc(), type, toIndices(c.groups), c.source, floorDiv);
    EXPECT_EQ(succeeded(result), c.expected != nullptr);
    // The EXPECT above does not stop the test, so success is checked again before dereferencing
    // result.
    if (c.expected && succeeded(result)) {
      EXPECT_EQ(describe(*result, {a, quotient}), c.expected);
    }
    // For a failing case the count is compared with itself, so calls made before the failure are
    // not constrained.
    EXPECT_EQ(int(divisions.size()), c.expected ? c.divisions : int(divisions.size()));
    if (!divisions.empty() && c.expected) {
      EXPECT_EQ(divisions[0].first, a);
      // 2 is the static product of group {0, 1} in "value source", the one case expected to
      // divide. A new dividing case with another product needs its own expected divisor.
      EXPECT_EQ(divisions[0].second, 2);
    }
  }
  // Without a division builder a non-constant source cannot be split.
  auto type = RankedTensorType::get({2, kDyn}, f32);
  EXPECT_TRUE(failed(inferExpandShapeOutputShape(builder, loc(), type, toIndices({{0, 1}}), {a},
                                                 BuildFloorDivFn())));
  // An unranked result type has no extents to infer, so it fails even with no groups and no source
  // extents.
  EXPECT_TRUE(failed(
      inferExpandShapeOutputShape(builder, loc(), UnrankedTensorType::get(f32), {}, {}, floorDiv)));
}

TEST_F(ReshapeTest, ReshapeConstantSource) {
  Type f32 = builder.getF32Type(), i32 = builder.getI32Type();
  auto t = [&](std::vector<int64_t> shape, Type elt) { return RankedTensorType::get(shape, elt); };
  FloatAttr one = builder.getF32FloatAttr(1.0f), two = builder.getF32FloatAttr(2.0f);
  DenseElementsAttr splat = DenseElementsAttr::get(t({6}, f32), Attribute(one));
  DenseElementsAttr nonSplat = DenseElementsAttr::get(t({2}, f32), ArrayRef<Attribute>{one, two});
  auto splatOf = [&](RankedTensorType type, Attribute value) {
    return DenseElementsAttr::get(type, value);
  };

  struct Case {
    const char *name;
    DenseElementsAttr source;
    TensorType result;
    // Three states: nullopt keeps the source's own value, a set attribute replaces the splat
    // value, and a set but null attribute makes the reshape fail.
    std::optional<Attribute> replacement;
    DenseElementsAttr expected; // null: no reshape
  };
  // A splat may change its element count, from 6 to 20 for {4, 5} or to 0 for {0, 3}, because one
  // value describes any static shape. A non-splat must keep its count, so {2} goes to {2, 1} but
  // not to {3}, and it takes no replacement. The element type must match in either case.
  const Case cases[] = {
      {"splat to a static type", splat, t({2, 3}, f32), std::nullopt, splatOf(t({2, 3}, f32), one)},
      {"splat to another element count", splat, t({4, 5}, f32), std::nullopt,
       splatOf(t({4, 5}, f32), one)},
      {"splat to rank 0", splat, t({}, f32), std::nullopt, splatOf(t({}, f32), one)},
      {"splat to an empty type", splat, t({0, 3}, f32), std::nullopt, splatOf(t({0, 3}, f32), one)},
      {"with a replacement", splat, t({3}, f32), Attribute(two), splatOf(t({3}, f32), two)},
      {"replacement of another type",
       splat,
       t({3}, f32),
       Attribute(builder.getI32IntegerAttr(1)),
       {}},
      {"null replacement", splat, t({3}, f32), Attribute(), {}},
      {"non-splat, same count", nonSplat, t({2, 1}, f32), std::nullopt,
       DenseElementsAttr::get(t({2, 1}, f32), ArrayRef<Attribute>{one, two})},
      {"non-splat to rank 0 and back", nonSplat, t({1, 2}, f32), std::nullopt,
       DenseElementsAttr::get(t({1, 2}, f32), ArrayRef<Attribute>{one, two})},
      {"non-splat, other count", nonSplat, t({3}, f32), std::nullopt, {}},
      {"non-splat with a replacement", nonSplat, t({2}, f32), Attribute(two), {}},
      {"dynamic result", splat, t({kDyn}, f32), std::nullopt, {}},
      {"unranked result", splat, UnrankedTensorType::get(f32), std::nullopt, {}},
      {"element type differs", splat, t({6}, i32), std::nullopt, {}},
      {"non-splat, element type differs", nonSplat, t({2}, i32), std::nullopt, {}},
      {"overflowing element count", splat, t({kBig, kBig}, f32), std::nullopt, {}},
      {"null source", DenseElementsAttr(), t({2}, f32), std::nullopt, {}},
      {"null result type", splat, TensorType(), std::nullopt, {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(reshapeConstantSource(c.source, c.result, c.replacement), c.expected);
  }
}

} // namespace

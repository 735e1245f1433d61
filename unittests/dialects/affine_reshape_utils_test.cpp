//===- affine_reshape_utils_test.cpp - Reassociations as maps -------------===//

#include "dialects_test_support.h"

#include "vextal/dialects/affine/affine_ops.h"
#include "vextal/dialects/affine/affine_reshape_utils.h"
#include "vextal/dialects/func/func_ops.h"

namespace vextal::dialects_test {
namespace {

// `groups` is the input and the rest is what is expected of it. `invalidIndex` is the position of
// the group at fault, or -1 for a valid list. `numDims` is the highest position plus one, so
// `{{0}, {}, {1}}` gives 2.
struct ValidityCase {
  std::vector<ReassociationIndices> groups;
  bool valid;
  int invalidIndex;
  unsigned numDims;
};

// Indices go through expressions and symbol-less maps, the way the reshape
// verifiers check them.
TEST_F(DialectsTest, ReassociationMapsValidity) {
  // Valid groups, read in order, count up from 0 without gap or repeat, and empty groups are
  // skipped. `{{1}, {0, 2}}` fails at group 0, which starts at 1; `{{0, 1}, {1, 2}}` fails at
  // group 1, which repeats 1; `{{0}, {2}}` fails there too, as 1 is left out. For -1 and 2^40,
  // which are no usable positions, the expected count is 2^31, the same as position 2147483647
  // would give.
  const ValidityCase cases[] = {
      {{}, true, -1, 0},
      {{{0, 1}, {2}}, true, -1, 3},
      {{{0}, {}, {1}}, true, -1, 2},
      {{{}, {}}, true, -1, 0},                    // only empty groups: maps of no dimension
      {{{0, 2147483646}}, false, 0, 2147483647u}, // the largest position
      {{{1}, {0, 2}}, false, 0, 3},
      {{{0, 1}, {1, 2}}, false, 1, 3},
      {{{0}, {2}}, false, 1, 3},
      {{{-1}}, false, 0, 1u << 31},
      {{{0}, {int64_t(1) << 40}}, false, 1, 1u << 31},
  };
  for (const ValidityCase &c : cases) {
    SmallVector<ReassociationExprs, 2> exprs = convertReassociationIndicesToExprs(&ctx, c.groups);
    SmallVector<AffineMap, 4> maps = getSymbolLessAffineMaps(exprs);
    ASSERT_EQ(maps.size(), c.groups.size());
    // An empty list of groups yields no maps, so there is no first map to ask.
    if (!maps.empty()) {
      EXPECT_EQ(maps.front().getNumDims(), c.numDims);
    }
    int invalid = -1;
    EXPECT_EQ(isReassociationValid(maps, &invalid), c.valid);
    EXPECT_EQ(invalid, c.invalidIndex);
    // Only valid groups are converted back, since an out-of-range index need not return as itself.
    if (c.valid) {
      SmallVector<ReassociationIndices, 2> back = convertReassociationMapsToIndices(exprs);
      EXPECT_EQ(std::vector<ReassociationIndices>(back.begin(), back.end()), c.groups);
    }
  }
  // Maps that disagree on their counts, or have symbols, are refused.
  AffineExpr d0 = getAffineDimExpr(0, &ctx), d1 = getAffineDimExpr(1, &ctx);
  int invalid = -1;
  // The results d0 and d1 follow on correctly, so the differing dimension counts, 2 and 3, are the
  // only reason for refusal. The second map is the one reported.
  EXPECT_FALSE(
      isReassociationValid({AffineMap::get(2, 0, {d0}), AffineMap::get(3, 0, {d1})}, &invalid));
  EXPECT_EQ(invalid, 1);
  // This map covers both of its dimensions in order, so its one symbol alone makes it invalid.
  EXPECT_FALSE(isReassociationValid({AffineMap::get(2, 1, {d0, d1})}, &invalid));
  EXPECT_EQ(invalid, 0);
  for (auto [index, valid] : {std::pair<int64_t, bool>{0, true},
                              {2147483646, true},
                              {2147483647, false},
                              {-1, false},
                              {int64_t(1) << 40, false}})
    EXPECT_EQ(isValidReassociationDimPosition(index), valid) << index;
  SmallVector<ReassociationIndices, 2> fromNonDim =
      convertReassociationMapsToIndices({ReassociationExprs{d0 + 1}});
  // `d0 + 1` is not a plain dimension and comes back as -1, which the position check above
  // refuses.
  EXPECT_EQ(fromNonDim[0][0], -1);
}

TEST_F(DialectsTest, InferExpandShapeDividesThroughAffineApply) {
  auto function = func::FuncOp::create(builder, loc(), "f",
                                       builder.getFunctionType({builder.getIndexType()}, {}));
  Block *body = new Block();
  function.getBody().push_back(body);
  Value extent = body->addArgument(builder.getIndexType(), loc());
  // The division is created as an op through `builder`, so the builder must first point into the
  // block that defines `extent`.
  builder.setInsertionPointToStart(body);

  int64_t dyn = ShapedType::kDynamic;
  auto expanded = RankedTensorType::get({2, dyn, 4}, builder.getF32Type());
  // All three output dimensions come from the one input dimension. The static sizes multiply to 2
  // * 4 = 8, so the unknown one is `extent` divided by 8.
  FailureOr<SmallVector<OpFoldResult>> shape =
      inferExpandShapeOutputShape(builder, loc(), expanded, {{0, 1, 2}}, {OpFoldResult(extent)});
  ASSERT_TRUE(succeeded(shape));
  ASSERT_EQ(shape->size(), 3u);
  EXPECT_EQ(str((*shape)[0].getAttribute()), "2 : index");
  auto apply = (*shape)[1].getValue().getDefiningOp<affine::AffineApplyOp>();
  ASSERT_TRUE(apply);
  EXPECT_EQ(str(apply.getMapAttr()), "affine_map<()[s0] -> (s0 floordiv 8)>");

  // With a constant extent the division is folded: 24 / 8 = 3 comes back as an attribute and not
  // as the result of an op.
  FailureOr<SmallVector<OpFoldResult>> constant = inferExpandShapeOutputShape(
      builder, loc(), expanded, {{0, 1, 2}}, {OpFoldResult(builder.getIndexAttr(24))});
  ASSERT_TRUE(succeeded(constant));
  EXPECT_EQ(str((*constant)[1].getAttribute()), "3 : index");
  // 20 is not a multiple of 8: rounding down to 2 would describe 2 * 2 * 4 = 16 elements, so
  // inference has to fail.
  EXPECT_TRUE(failed(inferExpandShapeOutputShape(builder, loc(), expanded, {{0, 1, 2}},
                                                 {OpFoldResult(builder.getIndexAttr(20))})));
}

} // namespace
} // namespace vextal::dialects_test

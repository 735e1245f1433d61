//===- affine_ops_test.cpp - affine.apply, delinearize, composed applies --===//

#include "dialects_test_support.h"

#include "vextal/dialects/affine/affine_ops.h"
#include "vextal/dialects/affine/affine_utils.h"
#include "vextal/dialects/arith/arith_ops.h"
#include "vextal/dialects/func/func_ops.h"

namespace vextal::dialects_test {
namespace {

/// Builds inside a function whose index arguments are the opaque values.
class AffineOpsTest : public DialectsTest {
protected:
  // Gives the tests a function with index arguments and a return, and leaves the builder in front
  // of that return.
  AffineOpsTest() {
    auto function = func::FuncOp::create(
        builder, loc(), "f",
        builder.getFunctionType(SmallVector<Type>(4, builder.getIndexType()), {}));
    // Works whether or not create has already made an entry block. A new block is handed to the
    // function's region, which owns it from then on.
    body = function.getBody().empty() ? new Block() : &function.getBody().front();
    if (function.getBody().empty())
      function.getBody().push_back(body);
    for (int i = 0; i < 4; ++i)
      body->addArgument(builder.getIndexType(), loc());
    builder.setInsertionPointToEnd(body);
    func::ReturnOp::create(builder, loc(), ValueRange());
    // The return is already in place, so ops built by the tests land before it, in the order they
    // are created.
    builder.setInsertionPointToStart(body);
  }

  /// Index values that are not constants.
  Value arg(unsigned i) { return body->getArgument(i); }
  /// Ops in the function body, the return left out.
  size_t numOps() { return body->getOperations().size() - 1; }

  // Points to a block owned by the function; the fixture does not delete it.
  Block *body = nullptr;
};

TEST_F(AffineOpsTest, ComposedApplyOfConstantsCreatesNothing) {
  // The constant-0 map with no operands.
  OpFoldResult zero =
      affine::makeComposedFoldedAffineApply(builder, loc(), getConstantAffineMap(0, &ctx), {});
  EXPECT_EQ(str(zero.getAttribute()), "0 : index");
  // Index and i64 attributes and constant values all fold.
  AffineExpr d0, d1, d2;
  bindDims(&ctx, d0, d1, d2);
  Value four = arith::ConstantIndexOp::create(builder, loc(), 4).getResult();
  // Counted after the constant op was created, so the check below sees only what the composed
  // apply adds.
  size_t before = numOps();
  // 1 + 2 + 4 is 7. The i64 operand does not change the type of the result, which is index.
  OpFoldResult sum = affine::makeComposedFoldedAffineApply(
      builder, loc(), d0 + d1 + d2, {builder.getIndexAttr(1), builder.getI64IntegerAttr(2), four});
  EXPECT_EQ(str(sum.getAttribute()), "7 : index");
  EXPECT_EQ(numOps(), before);
}

TEST_F(AffineOpsTest, ComposedApplyReturnsAnOperandOrOneApply) {
  AffineExpr d0, d1;
  bindDims(&ctx, d0, d1);
  Value x = arg(0), y = arg(1);
  // x + 0 is x itself.
  OpFoldResult same =
      affine::makeComposedFoldedAffineApply(builder, loc(), d0 + d1, {x, builder.getIndexAttr(0)});
  EXPECT_EQ(same.getValue(), x);
  EXPECT_EQ(numOps(), 0u);

  OpFoldResult first =
      affine::makeComposedFoldedAffineApply(builder, loc(), d0 + d1, {x, builder.getIndexAttr(4)});
  auto apply = first.getValue().getDefiningOp<affine::AffineApplyOp>();
  ASSERT_TRUE(apply);
  // The constant operand has moved into the map, and the apply keeps x as its single operand.
  EXPECT_EQ(str(apply.getMapAttr()), "affine_map<(d0) -> (d0 + 4)>");
  EXPECT_EQ(numOps(), 1u);

  // Composition looks through the first apply: (x + 4) * 2 + y, and
  // repeated operands are merged: (x + 4) - x folds to 4.
  OpFoldResult second =
      affine::makeComposedFoldedAffineApply(builder, loc(), d0 * 2 + d1, {first, y});
  auto composed = second.getValue().getDefiningOp<affine::AffineApplyOp>();
  ASSERT_TRUE(composed);
  EXPECT_EQ(str(composed.getMapAttr()), "affine_map<(d0, d1) -> (d0 * 2 + d1 + 8)>");
  // The operand of the first apply comes first. The composed op refers to x directly and not to
  // the result of that apply.
  EXPECT_EQ(composed->getOperand(0), x);
  EXPECT_EQ(composed->getOperand(1), y);
  OpFoldResult difference =
      affine::makeComposedFoldedAffineApply(builder, loc(), d0 - d1, {first, x});
  EXPECT_EQ(str(difference.getAttribute()), "4 : index");
  // Only the two applies exist; the difference folded to an attribute without adding a third.
  EXPECT_EQ(numOps(), 2u);

  // A symbol map over two symbols.
  AffineExpr s0, s1;
  bindSymbols(&ctx, s0, s1);
  OpFoldResult symbolic = affine::makeComposedFoldedAffineApply(builder, loc(), s0 + s1, {x, y});
  auto symbolApply = symbolic.getValue().getDefiningOp<affine::AffineApplyOp>();
  ASSERT_TRUE(symbolApply);
  EXPECT_EQ(str(symbolApply.getMapAttr()), "affine_map<()[s0, s1] -> (s0 + s1)>");

  // Misuse gives a null result and no op.
  size_t before = numOps();
  // The map needs two operands and gets one. In the next call the count fits, but a float
  // attribute is no index value.
  EXPECT_FALSE(affine::makeComposedFoldedAffineApply(builder, loc(), d0 + d1, {x}));
  EXPECT_FALSE(
      affine::makeComposedFoldedAffineApply(builder, loc(), d0, {builder.getF32FloatAttr(1.0f)}));
  EXPECT_EQ(numOps(), before);
}

TEST_F(AffineOpsTest, ApplyFolds) {
  Value x = arg(0);
  std::optional<AffineMap> map = parseMap("(d0)[s0] -> (d0 floordiv s0)");
  ASSERT_TRUE(map);
  // The op's own operands do not matter for the first folds, because fold works on the constants
  // passed to it.
  auto apply = affine::AffineApplyOp::create(builder, loc(), *map, ValueRange{x, x});
  SmallVector<OpFoldResult, 1> results;
  // -7 floordiv 2 is -4: the quotient is rounded down, not toward zero.
  ASSERT_TRUE(succeeded(apply->fold({builder.getIndexAttr(-7), builder.getIndexAttr(2)}, results)));
  EXPECT_EQ(str(results[0].getAttribute()), "-4 : index");
  results.clear();
  EXPECT_TRUE(failed(apply->fold({builder.getIndexAttr(7), builder.getIndexAttr(0)}, results)));
  // The quotient would be 2^63, which does not fit, so the fold is refused in the same way as a
  // division by zero.
  EXPECT_TRUE(
      failed(apply->fold({builder.getIndexAttr(INT64_MIN), builder.getIndexAttr(-1)}, results)));
  EXPECT_TRUE(failed(apply->fold({Attribute(), builder.getIndexAttr(2)}, results)));

  auto identity =
      affine::AffineApplyOp::create(builder, loc(), *parseMap("()[s0] -> (s0)"), ValueRange{x});
  // The map returns its operand unchanged, so the fold succeeds with x itself although no constant
  // is known.
  ASSERT_TRUE(succeeded(identity->fold({Attribute()}, results)));
  EXPECT_EQ(results[0].getValue(), x);
}

// With an outer bound the first basis entry bounds the first result, and there are as many results
// as entries. Without it there is one result more. An empty expected value means that the fold has
// to fail.
struct DelinearizeCase {
  int64_t linear;
  std::vector<int64_t> basis;
  bool hasOuterBound;
  std::optional<std::vector<int64_t>> expected;
};

TEST_F(AffineOpsTest, DelinearizeFoldsConstants) {
  // The index is split from the innermost entry outwards, and the outer bound is not applied. For
  // 100 with {2, 3, 4}: 100 mod 4 is 0 and leaves 25, 25 mod 3 is 1 and leaves 8, and 8 stays the
  // first result although the bound is 2. For -1 with {4, 8}: -1 mod 8 is 7 and -1 floordiv 8 is
  // -1.
  const DelinearizeCase cases[] = {
      {29, {4, 8}, true, std::vector<int64_t>{3, 5}},
      {29, {8}, false, std::vector<int64_t>{3, 5}},
      {100, {2, 3, 4}, true, std::vector<int64_t>{8, 1, 0}},
      {-1, {4, 8}, true, std::vector<int64_t>{-1, 7}},
      {INT64_MIN, {4, 8}, true, std::vector<int64_t>{INT64_MIN / 8, 0}},
      // A zero extent is legal but is never divided by.
      {5, {0, 8}, true, std::vector<int64_t>{0, 5}},
      {5, {4, 0}, true, std::nullopt},
      {5, {0}, false, std::nullopt},
  };
  for (const DelinearizeCase &c : cases) {
    Value x = arg(0);
    auto op = affine::AffineDelinearizeIndexOp::create(builder, loc(), x,
                                                       ArrayRef<int64_t>(c.basis), c.hasOuterBound);
    ASSERT_TRUE(op);
    EXPECT_EQ(op.hasOuterBound(), c.hasOuterBound);
    EXPECT_TRUE(succeeded(verify(op))) << diagnostics.str();
    SmallVector<OpFoldResult, 4> results;
    LogicalResult folded = op->fold({builder.getIndexAttr(c.linear)}, results);
    // The op itself is legal in these rows and has passed the verifier above; just the fold gives
    // up on dividing by zero.
    if (!c.expected) {
      EXPECT_TRUE(failed(folded)) << c.linear;
      continue;
    }
    ASSERT_TRUE(succeeded(folded)) << c.linear;
    // Stops the test before the loop could index past the expected values.
    ASSERT_EQ(results.size(), c.expected->size());
    for (size_t i = 0; i < results.size(); ++i)
      EXPECT_EQ(cast<IntegerAttr>(results[i].getAttribute()).getInt(), (*c.expected)[i]);
  }
}

TEST_F(AffineOpsTest, DelinearizeWithMixedBasis) {
  Value x = arg(0), n = arg(1);
  // n is known only at run time and becomes an operand, while 8 is stored as a constant. That is
  // why the dynamic basis has one entry and the mixed basis two.
  auto op = affine::AffineDelinearizeIndexOp::create(
      builder, loc(), x, ArrayRef<OpFoldResult>{n, builder.getIndexAttr(8)});
  ASSERT_TRUE(op);
  EXPECT_EQ(op.getMultiIndex().size(), 2u);
  EXPECT_EQ(op.getDynamicBasis().size(), 1u);
  SmallVector<OpFoldResult> mixed = op.getMixedBasis();
  EXPECT_EQ(mixed[0].getValue(), n);
  SmallVector<OpFoldResult, 4> results;
  // The dynamic entry is the outer bound, which the split does not need.
  ASSERT_TRUE(succeeded(op->fold({builder.getIndexAttr(19), Attribute()}, results)));
  EXPECT_EQ(cast<IntegerAttr>(results[1].getAttribute()).getInt(), 3);
  // A single result is the linear index itself.
  auto single = affine::AffineDelinearizeIndexOp::create(builder, loc(), x, ArrayRef<int64_t>{4});
  results.clear();
  // Needs no constant at all, since the result is the operand x.
  ASSERT_TRUE(succeeded(single->fold({Attribute()}, results)));
  EXPECT_EQ(results[0].getValue(), x);
}

} // namespace
} // namespace vextal::dialects_test

//===- cast_helpers_test.cpp - Cast, extent and destination helpers -------===//

#include "tensor_test_fixture.h"

#include "dialect/shape_utils.h"
#include "tensor/tensor_utils.h"
#include "test/lib/tensor_test/tensor_test_ops.h"
#include "vextal/ir/builtin_attributes.h"

namespace vextal::tensor {
namespace {

using CastHelpersTest = TensorTest;

// A target preserves the source's static information if each extent that is static in the source
// is static in the target too. Going from 4x? to 4x8 gains knowledge and passes, while 4x8 to ?x8
// loses the 4 and fails. Rank, element type and encoding must also match, and an unranked source
// fails.
TEST_F(CastHelpersTest, PreservesStaticInformation) {
  Attribute enc = StringAttr::get(&context, "enc");
  struct Case {
    Type source, target;
    bool expected;
  } cases[] = {
      {ranked({4, kDyn}), ranked({4, 8}), true},
      {ranked({4, 8}), ranked({kDyn, 8}), false},
      {ranked({4}), ranked({5}), true}, // static extents are not compared
      {UnrankedTensorType::get(f32()), ranked({4}), false},
      {ranked({4}), ranked({4}, enc), false},
      {ranked({4}), ranked({4, 1}), false},
      {ranked({4}), RankedTensorType::get({4}, index()), false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(preservesStaticInformation(c.source, c.target), c.expected);
}

TEST_F(CastHelpersTest, IsSameTypeWithoutEncoding) {
  Attribute enc = StringAttr::get(&context, "enc");
  Type unranked = UnrankedTensorType::get(f32());
  EXPECT_TRUE(isSameTypeWithoutEncoding(ranked({4}), ranked({4}, enc)));
  // Sharing an element type is not enough: a ranked and an unranked type differ even with
  // encodings ignored.
  EXPECT_FALSE(isSameTypeWithoutEncoding(ranked({4}), unranked));
  EXPECT_TRUE(isSameTypeWithoutEncoding(unranked, unranked));
  EXPECT_FALSE(isSameTypeWithoutEncoding(ranked({4}), ranked({kDyn})));
}

TEST_F(CastHelpersTest, FoldabilityAndInPlaceFolding) {
  // The cast hides the static extent 4. The segment sizes give the dps op one input, the first %c,
  // and three inits: the memref, %init and the second %c. Only the two tensor inits have results,
  // so init positions and result positions differ by one.
  OwningOpRef<Operation *> module = parse(
      "func.func @f(%x: tensor<4x8xf32>, %init: tensor<?x8xf32>, %m: memref<4xf32>) {\n"
      "  %c = tensor.cast %x : tensor<4x8xf32> to tensor<?x8xf32>\n"
      "  %r:2 = \"tensor_test.dps\"(%c, %m, %init, %c) <{operandSegmentSizes = array<i32: 1, 3>}>"
      " : (tensor<?x8xf32>, memref<4xf32>, tensor<?x8xf32>, tensor<?x8xf32>)"
      " -> (tensor<?x8xf32>, tensor<?x8xf32>)\n"
      "  \"tensor_test.opaque\"(%c, %c) : (tensor<?x8xf32>, tensor<?x8xf32>) -> ()\n"
      "  func.return\n}\n");
  ASSERT_TRUE(module);
  auto castOp = cast<CastOp>(find(module.get(), "tensor.cast"));
  // The consumer can take the cast's source directly because 4x8 says more than ?x8. The producer
  // cannot take the cast's result type for the same reason: it would lose the 4.
  EXPECT_TRUE(canFoldIntoConsumerOp(castOp));
  EXPECT_FALSE(canFoldIntoProducerOp(castOp));
  // A null cast is accepted and simply answers false.
  EXPECT_FALSE(canFoldIntoConsumerOp(CastOp()));
  EXPECT_FALSE(canFoldIntoProducerOp(CastOp()));

  Operation *dps = find(module.get(), "tensor_test.dps");
  EXPECT_TRUE(hasFoldableTensorCastOperand(dps));
  // The memref init takes no result position: the second tensor init's new
  // type lands in result 1.
  SmallVector<Type> types(dps->getResultTypes().begin(), dps->getResultTypes().end());
  // types goes in holding the current result types and is updated in place, while the new operands
  // are returned. Replacing operand 0 touches no result type since it is an input; replacing
  // operand 3, an init, turns the type of its result from ?x8 into 4x8.
  SmallVector<Value> operands =
      getUpdatedOperandsAfterCastOpFolding(cast<DestinationStyleOpInterface>(dps), types);
  Value x = castOp.getSource();
  ASSERT_EQ(operands.size(), 4u);
  EXPECT_EQ(operands[0], x);
  EXPECT_EQ(operands[3], x);
  EXPECT_EQ(types[0], ranked({kDyn, 8}));
  EXPECT_EQ(types[1], ranked({4, 8}));

  Operation *opaque = find(module.get(), "tensor_test.opaque");
  // This op has no results whose types could change, so swapping in the cast's source is enough.
  EXPECT_TRUE(foldTensorCast(opaque));
  EXPECT_EQ(opaque->getOperand(0), x);
  EXPECT_EQ(opaque->getOperand(1), x);
  // No operand comes from a cast any more, so the second call reports no change. A caller that
  // repeats until nothing changes relies on this.
  EXPECT_FALSE(foldTensorCast(opaque));
}

TEST_F(CastHelpersTest, MixedSizes) {
  OwningOpRef<Operation *> module =
      parse("func.func @f(%t: tensor<4x?xf32>) {\n  func.return\n}\n");
  ASSERT_TRUE(module);
  Block &body = find(module.get(), "func.func")->getRegion(0).front();
  OpBuilder builder(&context);
  // New ops go in front of the return, which has to stay last in the block.
  builder.setInsertionPoint(&body.back());
  OpFoldResult d0 = getMixedSize(builder, loc(), body.getArgument(0), 0);
  EXPECT_EQ(d0, OpFoldResult(builder.getIndexAttr(4)));
  // A static extent comes back as an attribute without building an op, so the block still holds
  // only the return.
  EXPECT_EQ(body.getOperations().size(), 1u);
  SmallVector<OpFoldResult> sizes = getMixedSizes(builder, loc(), body.getArgument(0));
  ASSERT_EQ(sizes.size(), 2u);
  ASSERT_TRUE(sizes[1].isValue());
  // Dimension 1 is dynamic, so its size can only be known at run time and is read by a new dim op.
  auto dim = sizes[1].getValue().getDefiningOp<DimOp>();
  ASSERT_TRUE(dim);
  EXPECT_EQ(dim.getConstantIndex(), std::optional<int64_t>(1));
}

// Covers three ways to get a destination: reuse the init tied to the result, create an empty
// tensor from a fully static type, or create one from sizes the op can report. A result with an
// unknown extent and no way to report it must fail.
TEST_F(CastHelpersTest, Destinations) {
  OwningOpRef<Operation *> module = parse(
      "func.func @f(%m: memref<4xf32>, %a: tensor<?xf32>, %n: index) {\n"
      "  %r = \"tensor_test.dps\"(%m, %a) <{operandSegmentSizes = array<i32: 0, 2>}>"
      " : (memref<4xf32>, tensor<?xf32>) -> tensor<?xf32>\n"
      "  %s:3 = \"tensor_test.opaque\"() : () -> (tensor<4x8xf32, \"enc\">, index, tensor<?xf32>)\n"
      "  %e = tensor.empty(%n) : tensor<?x2xf32>\n"
      "  func.return\n}\n");
  ASSERT_TRUE(module);
  Block &body = find(module.get(), "func.func")->getRegion(0).front();
  OpBuilder builder(&context);
  builder.setInsertionPoint(&body.back());

  Operation *dps = find(module.get(), "tensor_test.dps");
  FailureOr<Value> tied = getOrCreateDestination(builder, loc(), dps->getResult(0));
  ASSERT_TRUE(succeeded(tied));
  // The memref init has no result, so result 0 is tied to the tensor, which is argument 1.
  EXPECT_EQ(*tied, body.getArgument(1));

  Operation *opaque = find(module.get(), "tensor_test.opaque");
  FailureOr<Value> fresh = getOrCreateDestination(builder, loc(), opaque->getResult(0));
  ASSERT_TRUE(succeeded(fresh));
  // The whole type is compared, so the encoding has to be carried over along with the 4x8 shape.
  EXPECT_EQ(fresh->getType(), opaque->getResult(0).getType());
  // The new tensor stands directly before the op it serves, although the builder pointed at the
  // end of the block.
  EXPECT_EQ(nextOp(fresh->getDefiningOp()), opaque);

  // Nothing to reify: failure, and the insertion point is where it was.
  EXPECT_TRUE(failed(getOrCreateDestination(builder, loc(), opaque->getResult(2))));
  EXPECT_EQ(&*builder.getInsertionPoint(), &body.back());

  // The empty created above sits before the opaque op; this is the parsed one.
  auto empty = cast<EmptyOp>(nextOp(opaque));
  FailureOr<Value> reified = getOrCreateDestination(builder, loc(), empty->getResult(0));
  ASSERT_TRUE(succeeded(reified));
  auto newEmpty = reified->getDefiningOp<EmptyOp>();
  ASSERT_TRUE(newEmpty);
  EXPECT_EQ(newEmpty.getType(), empty.getType());
  // The unknown extent of ?x2 is filled with %n, the same value the parsed op was given.
  EXPECT_EQ(newEmpty.getDynamicSizes()[0], body.getArgument(2));

  SmallVector<Value> values;
  // Results are handled in order: the first gets a destination, the index is skipped because it is
  // not a tensor, and the last fails. Values gathered before the failure stay in the list.
  EXPECT_TRUE(failed(getOrCreateDestinations(builder, loc(), opaque, values)));
  EXPECT_EQ(values.size(), 1u); // the first tensor result, then the failure
  // The failed call left an entry behind, which must not be counted with the next call's results.
  values.clear();
  EXPECT_TRUE(succeeded(getOrCreateDestinations(builder, loc(), empty, values)));
  EXPECT_EQ(values.size(), 1u);
}

TEST_F(CastHelpersTest, FoldDynamicToStaticDimSizes) {
  OwningOpRef<Operation *> module = parse("func.func @f(%n: index) {\n"
                                          "  %c3 = arith.constant 3 : index\n"
                                          "  %cm1 = arith.constant -1 : index\n"
                                          "  func.return\n}\n");
  ASSERT_TRUE(module);
  Block &body = find(module.get(), "func.func")->getRegion(0).front();
  // Constants are found by position, so the order of the ops in the text above matters: 3 comes
  // first, then -1.
  Value c3 = body.front().getResult(0);
  Value cm1 = nextOp(&body.front())->getResult(0);
  Value n = body.getArgument(0);
  Attribute enc = StringAttr::get(&context, "enc");

  SmallVector<Value> kept;
  SmallVector<Value> sizes{c3, n};
  // Sizes pair up with the dynamic extents only. The constant 3 fills the first one, the static 4
  // uses up no size, and %n stays dynamic and is the only value kept.
  EXPECT_EQ(foldDynamicToStaticDimSizes(ranked({kDyn, 4, kDyn}, enc), sizes, kept),
            ranked({3, 4, kDyn}, enc));
  EXPECT_EQ(kept, SmallVector<Value>{n});

  kept.clear();
  SmallVector<Value> negative{cm1};
  // A negative constant is not a valid extent, so it is not folded: the type stays dynamic and the
  // value is kept.
  EXPECT_EQ(foldDynamicToStaticDimSizes(ranked({kDyn}), negative, kept), ranked({kDyn}));
  EXPECT_EQ(kept, SmallVector<Value>{cm1});
}

} // namespace
} // namespace vextal::tensor

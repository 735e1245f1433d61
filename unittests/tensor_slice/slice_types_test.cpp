//===- slice_types_test.cpp - Slice type rules ----------------------------===//

#include "ops/slice/slice_type_utils.h"
#include "slice_test_fixture.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/op_builder.h"

#include <vector>

namespace vextal::tensor {
namespace {

// Checks which dimensions a rank-reducing slice drops and which result type an extraction infers.
// Each case pairs the slice sizes and the reduced shape with the positions expected to be dropped;
// the parameterized test turns the sizes into constants or a value and compares the resulting
// bits. The type checks need no IR, as they call static functions on a source type with an
// encoding.
struct DroppedDimsCase {
  std::vector<int64_t> sizes; // kDyn: a value entry
  std::vector<int64_t> reducedShape;
  std::vector<unsigned> dropped;
};

class DroppedDimsTest : public SliceTest, public ::testing::WithParamInterface<DroppedDimsCase> {};

TEST_P(DroppedDimsTest, MatchesFromTheBack) {
  const DroppedDimsCase &c = GetParam();
  OpBuilder b(&context);
  // Any index value stands for a dynamic size.
  OwningOpRef<Operation *> module = parse("func.func @f(%i: index) { func.return }");
  ASSERT_TRUE(module);
  Value dynamic;
  module->walk([&](Operation *op) {
    // The function is the op here whose entry block has an argument; the guards keep blocks
    // without arguments from being read.
    if (op->getNumRegions() && !op->getRegion(0).empty() &&
        op->getRegion(0).front().getNumArguments())
      dynamic = op->getRegion(0).front().getArgument(0);
  });
  SmallVector<OpFoldResult> sizes;
  for (int64_t size : c.sizes)
    sizes.push_back(size == kDyn ? OpFoldResult(dynamic) : OpFoldResult(b.getIndexAttr(size)));
  SmallBitVector dropped = detail::getDroppedDims(c.reducedShape, sizes);
  // There is one bit per original size, not per kept dimension.
  ASSERT_EQ(dropped.size(), c.sizes.size());
  std::vector<unsigned> got;
  for (unsigned i = 0; i < dropped.size(); ++i)
    if (dropped.test(i))
      got.push_back(i);
  EXPECT_EQ(got, c.dropped);
}

// Working from the back decides ties: sizes {1, 1} reduced to {1} keep dimension 1 and drop
// dimension 0. A dynamic size does not match a constant 1, so {dynamic, 1} reduced to {dynamic}
// drops dimension 1.
INSTANTIATE_TEST_SUITE_P(
    Cases, DroppedDimsTest,
    ::testing::Values(DroppedDimsCase{{1, 4, 1}, {4}, {0, 2}}, DroppedDimsCase{{1, 1}, {1}, {0}},
                      DroppedDimsCase{{ShapedType::kDynamic, 1}, {ShapedType::kDynamic}, {1}},
                      DroppedDimsCase{{4, 1}, {4, 1}, {}}, DroppedDimsCase{{}, {}, {}}));

TEST_F(SliceTest, InferredTypesAndEncodings) {
  Attribute enc = StringAttr::get(&context, "enc");
  RankedTensorType source = ranked({8, 8, 8}, enc);
  // The inferred type keeps the encoding; a reduced one drops it.
  EXPECT_EQ(ExtractSliceOp::inferResultType(source, ArrayRef<int64_t>{1, kDyn, 1}),
            ranked({1, kDyn, 1}, enc));
  // Rank 1 is asked of {1, 4, 1}, so both unit sizes go and 4 remains.
  EXPECT_EQ(
      ExtractSliceOp::inferCanonicalRankReducedResultType(1, source, ArrayRef<int64_t>{1, 4, 1}),
      ranked({4}));
  EXPECT_EQ(
      ExtractSliceOp::inferCanonicalRankReducedResultType(3, source, ArrayRef<int64_t>{1, 4, 1}),
      ranked({1, 4, 1}, enc));
  // A larger desired rank asks for nothing; too few units leave more dims.
  EXPECT_EQ(
      ExtractSliceOp::inferCanonicalRankReducedResultType(5, source, ArrayRef<int64_t>{2, 4, 1}),
      ranked({2, 4, 1}, enc));
  EXPECT_EQ(
      ExtractSliceOp::inferCanonicalRankReducedResultType(1, source, ArrayRef<int64_t>{2, 4, 1}),
      ranked({2, 4}));
  // Negative sizes never make a type.
  EXPECT_FALSE(ExtractSliceOp::inferResultType(source, ArrayRef<int64_t>{-2, 4, 1}));
}

} // namespace
} // namespace vextal::tensor

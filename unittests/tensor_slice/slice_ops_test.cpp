//===- slice_ops_test.cpp - Slice op API, bytecode and parallel context ---===//

#include "slice_test_fixture.h"
#include "unittests/tensor/bytecode_test_support.h"
#include "vextal/bytecode/bytecode_reader.h"
#include "vextal/bytecode/bytecode_writer.h"
#include "vextal/bytecode/dialect_bytecode_reader.h"
#include "vextal/interfaces/parallel_combining_interface.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/op_builder.h"
#include "vextal/ir/operation_state.h"
#include "vextal/support/raw_ostream.h"

#include <deque>
#include <string>

namespace vextal::tensor {
namespace {

// Exercises the slice ops through their C++ interface: round trips through bytecode, the link from
// a parallel insertion to its enclosing loop, access to dynamic entries, and builders with shape
// reification. The text below has one op of each of the three kinds and mixes constant with SSA
// entries, so that static lists and operand segments both matter; the bytecode and entry-position
// tests share it. Handles found in a parsed module are usable only while the test's owning
// reference holds that module.
constexpr StringRef kAllOps = R"(
func.func @f(%t: tensor<8x?xf32>, %i: index, %n: index, %s: tensor<4xf32>, %d: tensor<8x8xf32>) {
  %0 = tensor.extract_slice %t[%i, 0] [4, %n] [1, 2] : tensor<8x?xf32> to tensor<4x?xf32>
  %1 = tensor.insert_slice %s into %d[%i, 2] [1, 4] [1, 1] : tensor<4xf32> into tensor<8x8xf32>
  %2 = "test.parallel_loop"(%d) ({
  ^bb0(%out: tensor<8x8xf32>):
    "test.in_parallel"() ({
      tensor.parallel_insert_slice %s into %out[%i, 0] [1, %n] [1, 1] : tensor<4xf32> into tensor<8x8xf32>
    }) : () -> ()
  }) : (tensor<8x8xf32>) -> tensor<8x8xf32>
  func.return
}
)";

using bctest::print;
using bctest::QueuedReader;

// The parameter is the bytecode version to write; the expectations are the same for each one.
class BytecodeVersionTest : public SliceTest, public ::testing::WithParamInterface<int64_t> {};

TEST_P(BytecodeVersionTest, AllThreeOpsReadBackEqual) {
  OwningOpRef<Operation *> module = parse(kAllOps);
  ASSERT_TRUE(module);
  OwningOpRef<Operation *> readBack = bctest::writeAndReadBack(module.get(), GetParam(), context);
  ASSERT_TRUE(readBack);
  EXPECT_EQ(print(readBack.get()), print(module.get()));
  auto insert = findOp<InsertSliceOp>(readBack.get());
  ASSERT_TRUE(insert);
  // The segments count source, destination, offsets, sizes and strides. Here %s, %d and %i are
  // operands while sizes and strides are constants, hence 1, 1, 1, 0, 0.
  EXPECT_EQ(ArrayRef<int32_t>(insert.getProperties().operandSegmentSizes),
            ArrayRef<int32_t>({1, 1, 1, 0, 0}));
  auto parallel = findOp<ParallelInsertSliceOp>(readBack.get());
  ASSERT_TRUE(parallel);
  // The parallel insertion also has the dynamic size %n, so its fourth segment is 1.
  EXPECT_EQ(ArrayRef<int32_t>(parallel.getProperties().operandSegmentSizes),
            ArrayRef<int32_t>({1, 1, 1, 1, 0}));
}

INSTANTIATE_TEST_SUITE_P(Versions, BytecodeVersionTest, ::testing::Values(5, 6));

// Feeds OpT's property reader a queue made of a segment array with `count` ones, followed by three
// copies of a one-element list. Returns "ok" on success, otherwise the text of the last
// diagnostic.
template <typename OpT> std::string readLegacySegments(VextalContext &context, size_t count) {
  std::vector<int32_t> segments(count, 1);
  Attribute list = DenseI64ArrayAttr::get(&context, ArrayRef<int64_t>{0});
  QueuedReader reader(&context, {DenseI32ArrayAttr::get(&context, segments), list, list, list});
  // Stays empty if the reader fails without a diagnostic, which matches none of the expectations
  // below.
  std::string message;
  ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) { message = diag.str(); });
  OperationState state(UnknownLoc::get(&context), OpT::getOperationName());
  if (succeeded(OpT::readProperties(reader, state)))
    return "ok";
  return message;
}

TEST_F(SliceTest, LegacySegmentArrayTooLong) {
  // The extraction has no destination and so one segment fewer than the insertions' five. Five
  // entries are too many for it but just fit an insertion, whose limit is passed at six.
  EXPECT_EQ(readLegacySegments<ExtractSliceOp>(context, 5),
            "size mismatch for operand/result_segment_size");
  EXPECT_EQ(readLegacySegments<InsertSliceOp>(context, 6),
            "size mismatch for operand/result_segment_size");
  EXPECT_EQ(readLegacySegments<ParallelInsertSliceOp>(context, 6),
            "size mismatch for operand/result_segment_size");
  EXPECT_EQ(readLegacySegments<InsertSliceOp>(context, 5), "ok");
  // An array that is too short is accepted; the size check refuses excess entries only.
  EXPECT_EQ(readLegacySegments<ExtractSliceOp>(context, 2), "ok");
}

TEST_F(SliceTest, ParallelContext) {
  OwningOpRef<Operation *> module = parse(R"(
func.func @f(%s: tensor<4xf32>, %a: tensor<8xf32>, %b: tensor<8xf32>, %c: tensor<8xf32>) {
  %r:3 = "test.parallel_loop"(%a, %b, %c) ({
  ^bb0(%x: tensor<8xf32>, %y: tensor<8xf32>, %z: tensor<8xf32>):
    "test.in_parallel"() ({
      tensor.parallel_insert_slice %s into %x[0] [4] [1] : tensor<4xf32> into tensor<8xf32>
      tensor.parallel_insert_slice %s into %y[0] [4] [1] : tensor<4xf32> into tensor<8xf32>
      tensor.parallel_insert_slice %s into %z[4] [4] [1] : tensor<4xf32> into tensor<8xf32>
    }) : () -> ()
  }) : (tensor<8xf32>, tensor<8xf32>, tensor<8xf32>) -> (tensor<8xf32>, tensor<8xf32>, tensor<8xf32>)
  func.return
}
)");
  ASSERT_TRUE(module);
  // The index counts from zero, so this is the insertion into %z. Taking the last of three catches
  // a lookup that would simply return the loop's first result.
  auto third = findOp<ParallelInsertSliceOp>(module.get(), 2);
  ASSERT_TRUE(third);
  // The first parent is test.in_parallel, the second the loop around it.
  Operation *loop = third->getParentOp()->getParentOp();
  EXPECT_EQ(third.getIteratingParent(), loop);
  // The tie goes from the destination %z, block argument 2, to the loop result with the same
  // number.
  EXPECT_EQ(Value(third.getTiedOpResult()), Value(loop->getResult(2)));
  auto combining = cast<ParallelCombiningOpInterface>(third.getOperation());
  EXPECT_EQ(combining.getUpdatedDestinations().size(), 1u);
  EXPECT_EQ(combining.getIteratingParent(), loop);
}

TEST_F(SliceTest, DynamicEntryPositions) {
  OwningOpRef<Operation *> module = parse(kAllOps);
  ASSERT_TRUE(module);
  auto extract = findOp<ExtractSliceOp>(module.get());
  auto parallel = findOp<ParallelInsertSliceOp>(module.get());
  ASSERT_TRUE(extract && parallel);
  // Offsets operand 1, then the size operand after it.
  EXPECT_TRUE(extract.isDynamicSize(1));
  EXPECT_FALSE(extract.isDynamicSize(0));
  // The operands are %t, %i, %n: the source and one dynamic offset come before the size, which
  // puts it at 2.
  EXPECT_EQ(extract.getDynamicSize(1), extract->getOperand(2));
  auto oss = cast<OffsetSizeAndStrideOpInterface>(parallel.getOperation());
  // A destination operand precedes the entries here, so with %s, %out, %i, %n the offset is at 2
  // and the size at 3.
  EXPECT_EQ(oss.getDynamicOffset(0), parallel->getOperand(2));
  EXPECT_EQ(oss.getDynamicSize(1), parallel->getOperand(3));
  // There is one bit per destination dimension, hence 2. Bit 0 is set because the size 1 there has
  // no counterpart in the rank-1 source.
  EXPECT_EQ(parallel.getDroppedDims().size(), 2u);
  EXPECT_TRUE(parallel.getDroppedDims().test(0));
}

TEST_F(SliceTest, BuildersAndReification) {
  OwningOpRef<Operation *> module =
      parse("func.func @f(%t: tensor<8x?xf32, \"enc\">, %d: tensor<?x8xf32>) { func.return }");
  ASSERT_TRUE(module);
  Block *body = nullptr;
  module->walk([&](Operation *op) {
    if (op->getName().getStringRef() == "func.func")
      body = &op->getRegion(0).front();
  });
  ASSERT_TRUE(body);
  OpBuilder b(&context);
  b.setInsertionPointToStart(body);
  Location loc = UnknownLoc::get(&context);
  Value t = body->getArgument(0), d = body->getArgument(1);

  // Sizes only: zero offsets and unit strides; a null type keeps the encoding.
  SmallVector<OpFoldResult> sizes = {b.getIndexAttr(1), b.getIndexAttr(4)};
  auto slice = ExtractSliceOp::create(b, loc, RankedTensorType(), t, sizes);
  ASSERT_TRUE(slice);
  EXPECT_EQ(slice.getStaticOffsets(), ArrayRef<int64_t>({0, 0}));
  EXPECT_EQ(slice.getStaticStrides(), ArrayRef<int64_t>({1, 1}));
  EXPECT_EQ(slice.getType().getEncoding(), StringAttr::get(&context, "enc"));

  // A rank-reducing slice reifies to the kept sizes only.
  auto reduced = ExtractSliceOp::create(b, loc, ranked({4}), t, sizes);
  ReifiedRankedShapedTypeDims shapes;
  ASSERT_TRUE(succeeded(reduced.reifyResultShapes(b, shapes)));
  ASSERT_EQ(shapes.size(), 1u);
  ASSERT_EQ(shapes[0].size(), 1u);
  EXPECT_EQ(shapes[0][0], OpFoldResult(b.getIndexAttr(4)));

  // The insertion reifies to its destination's extents.
  auto insert = InsertSliceOp::create(b, loc, reduced.getResult(), d, sizes);
  ASSERT_TRUE(insert);
  EXPECT_EQ(insert.getType(), d.getType());
  ReifiedRankedShapedTypeDims insertShapes;
  ASSERT_TRUE(succeeded(insert.reifyResultShapes(b, insertShapes)));
  ASSERT_EQ(insertShapes[0].size(), 2u);
  // The destination is ?x8. Its unknown extent has to be a value, while the static one remains the
  // attribute 8.
  EXPECT_TRUE(isa<Value>(insertShapes[0][0]));
  EXPECT_EQ(insertShapes[0][1], OpFoldResult(b.getIndexAttr(8)));
}

} // namespace
} // namespace vextal::tensor

//===- bytecode_test.cpp - Concat and pad properties in bytecode ----------===//
//
// Concat writes `dim` alone at every version. Pad writes nofold (optional),
// then before version 6 its segment sizes as a dense array, static_high and
// static_low, and from version 6 on the segment sizes last, as a sparse
// array.
//
//===----------------------------------------------------------------------===//

#include "tensor/tensor_ops.h"
#include "unittests/tensor/bytecode_test_support.h"
#include "unittests/tensor/tensor_test_fixture.h"
#include "vextal/bytecode/bytecode_reader.h"
#include "vextal/bytecode/bytecode_writer.h"
#include "vextal/bytecode/dialect_bytecode_reader.h"
#include "vextal/bytecode/dialect_bytecode_writer.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/support/raw_ostream.h"

#include <deque>
#include <string>
#include <vector>

namespace vextal::tensor {
namespace {

// The first pad mixes static and dynamic amounts and sets nofold, so its segment sizes are 1, 1,
// 1. The second has static amounts and no nofold, which gives 1, 0, 0 and an absent optional
// attribute. Between them they exercise both states of nofold and segments with and without zeros.
constexpr StringRef kModule = R"(
func.func @f(%t: tensor<4x?xf32>, %a: tensor<3x4xf32>, %l: index, %h: index, %v: f32) {
  %0 = tensor.pad %t nofold low[1, %l] high[%h, 2] {
  ^bb0(%i: index, %j: index):
    tensor.yield %v : f32
  } : tensor<4x?xf32> to tensor<?x?xf32>
  %1 = tensor.pad %t low[0, 0] high[0, 0] {
  ^bb0(%i: index, %j: index):
    tensor.yield %v : f32
  } : tensor<4x?xf32> to tensor<4x?xf32>
  %2 = tensor.concat dim(1) %a, %a : (tensor<3x4xf32>, tensor<3x4xf32>) -> tensor<3x8xf32>
  func.return
}
)";

using bctest::print;

// The parameter is the bytecode version to write.
class BytecodeVersionTest : public TensorTest, public ::testing::WithParamInterface<int64_t> {};

TEST_P(BytecodeVersionTest, PropertiesReadBackEqual) {
  OwningOpRef<Operation *> module = parse(kModule);
  ASSERT_TRUE(module);
  OwningOpRef<Operation *> readBack = bctest::writeAndReadBack(module.get(), GetParam(), context);
  ASSERT_TRUE(readBack);
  EXPECT_EQ(print(readBack.get()), print(module.get()));
  std::vector<PadOp> written, read;
  module->walk([&](PadOp op) { written.push_back(op); });
  readBack->walk([&](PadOp op) { read.push_back(op); });
  ASSERT_EQ(read.size(), written.size());
  // Equal text does not prove equal storage, so the properties are compared field for field as
  // well. The size check before the loop keeps the index valid in both lists.
  for (size_t i = 0; i < read.size(); ++i)
    EXPECT_TRUE(read[i].getProperties() == written[i].getProperties()) << "pad " << i;
  // The handle starts null and stays so if the walk finds no concat, which the assertion catches
  // before getDim.
  ConcatOp concat;
  readBack->walk([&](ConcatOp op) { concat = op; });
  ASSERT_TRUE(concat);
  EXPECT_EQ(concat.getDim(), 1u);
}

// Versions 5 and 6 lie on either side of the change in the pad layout.
INSTANTIATE_TEST_SUITE_P(Versions, BytecodeVersionTest, ::testing::Values(5, 6));

/// Records what the properties writer hands over, one line per call.
class TracingWriter : public DialectBytecodeWriter {
public:
  explicit TracingWriter(int64_t version) : version(version) {}
  void writeAttribute(Attribute attr) override { record("attr ", attr); }
  // The separate prefix shows whether presence was left open, and a null attribute is recorded as
  // "none" instead of being printed.
  void writeOptionalAttribute(Attribute attr) override { record("optional ", attr); }
  void writeType(Type) override { trace.push_back("type"); }
  void writeVarInt(uint64_t value) override { trace.push_back("varint " + std::to_string(value)); }
  void writeOwnedString(StringRef) override { trace.push_back("string"); }
  void writeOwnedBlob(ArrayRef<char>) override { trace.push_back("blob"); }
  // This answer alone makes the op choose between the two layouts.
  int64_t getBytecodeVersion() const override { return version; }

  std::vector<std::string> trace;

private:
  void record(StringRef kind, Attribute attr) {
    std::string text = kind.str();
    // The stream appends to the string, so the prefix already in it stays in front of the printed
    // attribute.
    raw_string_ostream os(text);
    if (attr)
      attr.print(os);
    else
      os << "none";
    trace.push_back(os.str());
  }
  int64_t version;
};

TEST_F(TensorTest, PadWireOrderByVersion) {
  OwningOpRef<Operation *> module = parse(kModule);
  ASSERT_TRUE(module);
  PadOp pad;
  // Only the first pad is kept, the one with nofold and a dynamic amount on each side.
  module->walk([&](PadOp op) {
    if (!pad)
      pad = op;
  });
  TracingWriter v5(5), v6(6);
  pad.writeProperties(v5);
  pad.writeProperties(v6);
  // The segments count one source, one low and one high operand. static_high comes before
  // static_low: high[%h, 2] gives the marker and then 2, low[1, %l] gives 1 and then the marker,
  // where the smallest 64-bit number stands for a dynamic entry. In version 6 the varints close
  // the list: the length 3 appears as 6, and each size of 1 as 2.
  EXPECT_EQ(v5.trace, (std::vector<std::string>{"optional unit", "attr array<i32: 1, 1, 1>",
                                                "attr array<i64: -9223372036854775808, 2>",
                                                "attr array<i64: 1, -9223372036854775808>"}));
  // Three nonzero sizes: the dense form of the sparse array, length first.
  EXPECT_EQ(v6.trace,
            (std::vector<std::string>{"optional unit", "attr array<i64: -9223372036854775808, 2>",
                                      "attr array<i64: 1, -9223372036854775808>", "varint 6",
                                      "varint 2", "varint 2", "varint 2"}));
}

TEST_F(TensorTest, PadLegacySegmentArrays) {
  auto read = [&](std::vector<int32_t> segments, PadOp::Properties *out) {
    Attribute list = DenseI64ArrayAttr::get(&context, ArrayRef<int64_t>{0});
    // The queue must follow the older order: nofold, segment sizes, static_high, static_low. One
    // list serves for both static arrays because this test looks only at the segments and nofold.
    bctest::QueuedReader reader(&context, {UnitAttr::get(&context),
                                           DenseI32ArrayAttr::get(&context, segments), list, list});
    std::string message;
    ScopedDiagnosticHandler handler(&context, [&](Diagnostic &diag) { message = diag.str(); });
    OperationState state(loc(), PadOp::getOperationName());
    // On failure the captured diagnostic is the result and `out` is left alone, so callers may
    // read the properties only after "ok".
    if (failed(PadOp::readProperties(reader, state)))
      return message;
    *out = state.getOrAddProperties<PadOp::Properties>();
    return std::string("ok");
  };
  PadOp::Properties props;
  // Pad has three operand segments, so a fourth entry has no place, even when it is zero.
  EXPECT_EQ(read({1, 0, 0, 0}, &props), "size mismatch for operand/result_segment_size");
  // A shorter array fills the leading sizes.
  ASSERT_EQ(read({1, 2}, &props), "ok");
  // Only two sizes were read, and the third stays 0.
  EXPECT_EQ(ArrayRef<int32_t>(props.operandSegmentSizes), ArrayRef<int32_t>({1, 2, 0}));
  EXPECT_TRUE(props.nofold);
}

} // namespace
} // namespace vextal::tensor

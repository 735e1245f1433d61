//===- properties_version_test.cpp - Segment sizes by bytecode version ----===//
//
// "test.segmented" has attributes count, nofold (optional), static_offsets
// and static_sizes, and four operand groups. Before version 6 its segment
// sizes travel as a dense i32 array between "nofold" and "static_offsets"
// (where "operandSegmentSizes" sorts); from 6 on as a sparse array after
// "static_sizes". The generated writeProperties / readProperties are checked
// call by call, and through whole files.

#include "test/lib/test_ops.h"
#include "unittests/bytecode/bytecode_test_utils.h"
#include "vextal/bytecode/bytecode_op_interface.h"
#include "vextal/bytecode/bytecode_reader.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/walk.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace {
using namespace vextal;

/// One call of a DialectBytecodeWriter.
struct Call {
  // Required and optional writes are separate kinds, so the same attribute written through the
  // wrong one of the two compares unequal.
  enum Kind { Attr, OptionalAttr, VarInt } kind;
  Attribute attr;
  uint64_t value = 0;
  // Compares kind, attr and value together. A field its kind does not use therefore has to keep
  // its default: attr null for a varint, value 0 for an attribute.
  friend bool operator==(const Call &, const Call &) = default;
};

std::string describe(const Call &call) {
  std::string text;
  raw_string_ostream os(text);
  if (call.kind == Call::VarInt) {
    os << "varint " << call.value;
  } else {
    os << (call.kind == Call::Attr ? "attr " : "optional ");
    if (call.attr)
      call.attr.print(os);
    else
      os << "<none>";
  }
  // The stream writes into text, so whatever it may still buffer has to arrive there before text
  // is returned.
  os.flush();
  return text;
}

// Stands in for the real writer and keeps the order and form of the calls instead of bytes. The
// properties under test consist of attributes and integers, so a call for a type, string or blob
// fails the running test.
class RecordingWriter : public DialectBytecodeWriter {
public:
  explicit RecordingWriter(int64_t version) : version(version) {}
  void writeAttribute(Attribute attr) override { calls.push_back({Call::Attr, attr}); }
  // A null attribute is recorded too. The absent "nofold" thus keeps its place in the sequence,
  // and the count of calls is the same with and without it.
  void writeOptionalAttribute(Attribute attr) override {
    calls.push_back({Call::OptionalAttr, attr});
  }
  void writeType(Type) override { ADD_FAILURE() << "no types in these properties"; }
  void writeVarInt(uint64_t value) override { calls.push_back({Call::VarInt, {}, value}); }
  void writeOwnedString(StringRef) override { ADD_FAILURE() << "no strings"; }
  void writeOwnedBlob(ArrayRef<char>) override { ADD_FAILURE() << "no blobs"; }
  // The generated writeProperties gets the version from here, and with it the choice between the
  // dense and the sparse segment layout.
  int64_t getBytecodeVersion() const override { return version; }

  int64_t version;
  std::vector<Call> calls;
};

/// Replays calls; reads past them or of another form fail.
class ScriptedReader : public DialectBytecodeReader {
public:
  // The calls move through a deque because reading consumes them from the front; the caller's own
  // vector is left as it was.
  ScriptedReader(VextalContext *ctx, int64_t version, std::vector<Call> calls)
      : ctx(ctx), version(version), script(calls.begin(), calls.end()) {}
  using DialectBytecodeReader::readAttribute;
  using DialectBytecodeReader::readOptionalAttribute;

  // Reports through the context at an unknown location, so a DiagnosticCapture on the same context
  // can collect the message. The returned diagnostic converts to failure in the methods below.
  InFlightDiagnostic emitError(StringRef message) const override {
    return vextal::emitError(UnknownLoc::get(ctx), message);
  }
  int64_t getBytecodeVersion() const override { return version; }
  VextalContext *getContext() const override { return ctx; }
  // Overriding this one signature would hide the base class's other readAttribute overloads; the
  // using declarations above keep them visible.
  LogicalResult readAttribute(Attribute &result) override { return next(Call::Attr, result); }
  LogicalResult readOptionalAttribute(Attribute &result) override {
    return next(Call::OptionalAttr, result);
  }
  LogicalResult readType(Type &) override { return emitError("no types"); }
  // Takes the front call only if it is a varint. On a mismatch neither the script nor result
  // changes.
  LogicalResult readVarInt(uint64_t &result) override {
    if (script.empty() || script.front().kind != Call::VarInt)
      return emitError("script: varint expected");
    result = script.front().value;
    script.pop_front();
    return success();
  }
  LogicalResult readString(StringRef &) override { return emitError("no strings"); }
  LogicalResult readBlob(ArrayRef<char> &) override { return emitError("no blobs"); }
  // Lets a test notice a reader that stops early: every read may succeed while calls are still
  // left over.
  bool done() const { return script.empty(); }

private:
  // Shared by both attribute reads. A null attribute in a call of the right kind is still a
  // success, which is how an absent optional attribute is replayed.
  LogicalResult next(Call::Kind kind, Attribute &result) {
    if (script.empty() || script.front().kind != kind)
      return emitError("script: another call expected");
    result = script.front().attr;
    script.pop_front();
    return success();
  }
  VextalContext *ctx;
  int64_t version;
  std::deque<Call> script;
};

// The segment sizes 1, 2, 0, 1 add up to the four operands and include an empty group. NOFOLD is a
// placeholder, not syntax, and has to be replaced before the text is parsed.
constexpr const char *kModule = R"(
"func.func"() <{function_type = (i32, index) -> i32, sym_name = "f"}> ({
^bb0(%src: i32, %i: index):
  %r = "test.segmented"(%src, %i, %i, %i) <{count = 3, NOFOLD operandSegmentSizes = array<i32: 1, 2, 0, 1>, static_offsets = array<i64: 0, 0>, static_sizes = array<i64: 4, 8>}> : (i32, index, index, index) -> i32
  "func.return"(%r) : (i32) -> ()
}) : () -> ()
)";

// The parameter says whether "nofold" is present, so each test runs once with the optional
// attribute and once without it.
class SegmentedProperties : public ::testing::TestWithParam<bool> {
protected:
  void SetUp() override {
    ctx = bctest::makeContext();
    std::string text = kModule;
    // The 7 characters replaced include the space after NOFOLD. The inserted text brings its own
    // comma and space, so the list stays well formed either way: "count = 3, nofold,
    // operandSegmentSizes" or "count = 3, operandSegmentSizes".
    text.replace(text.find("NOFOLD "), 7, GetParam() ? "nofold, " : "");
    module = bctest::parse(ctx.get(), text);
    ASSERT_TRUE(module);
    // The module holds a single test.segmented, so the walk leaves op set to it. The handle does
    // not own the operation and is valid only while module lives.
    module->walk([&](test::SegmentedOp found) { op = found; });
    ASSERT_TRUE(op);
  }

  std::vector<Call> record(int64_t version) {
    RecordingWriter writer(version);
    op.writeProperties(writer);
    return writer.calls;
  }
  // Lets the base writer produce the expected calls. The test then pins down where the sparse
  // array stands in the sequence, without fixing how its entries are encoded.
  std::vector<Call> sparse(ArrayRef<int32_t> values) {
    RecordingWriter writer(6);
    writer.writeSparseArray(values);
    return writer.calls;
  }
  Attribute segmentsAttr(ArrayRef<int32_t> values) {
    return DenseI32ArrayAttr::get(ctx.get(), values);
  }

  // Members are destroyed in reverse order, so the module goes before the context its types and
  // attributes live in.
  std::unique_ptr<VextalContext> ctx;
  OwningOpRef<Operation *> module;
  test::SegmentedOp op;
};

TEST_P(SegmentedProperties, WireOrderPerVersion) {
  const test::SegmentedOp::Properties &prop = op.getProperties();
  Attribute nofold = prop.nofold;
  EXPECT_EQ(static_cast<bool>(nofold), GetParam());
  // Both layouts begin with these two calls and differ only in what follows.
  std::vector<Call> head = {{Call::Attr, prop.count}, {Call::OptionalAttr, nofold}};

  std::vector<Call> v5 = head;
  v5.push_back({Call::Attr, segmentsAttr({1, 2, 0, 1})});
  v5.push_back({Call::Attr, prop.static_offsets});
  v5.push_back({Call::Attr, prop.static_sizes});

  std::vector<Call> v6 = head;
  v6.push_back({Call::Attr, prop.static_offsets});
  v6.push_back({Call::Attr, prop.static_sizes});
  for (const Call &call : sparse({1, 2, 0, 1}))
    v6.push_back(call);

  for (auto [version, expected] : {std::pair{int64_t(5), v5}, std::pair{int64_t(6), v6}}) {
    SCOPED_TRACE("version " + std::to_string(version));
    std::vector<Call> calls = record(version);
    // Has to be an assertion that ends the test, because the loop below indexes expected with
    // positions taken from calls.
    ASSERT_EQ(calls.size(), expected.size());
    for (size_t i = 0; i != calls.size(); ++i)
      EXPECT_EQ(calls[i], expected[i]) << describe(calls[i]) << " vs " << describe(expected[i]);

    // What was written reads back into an equal record.
    ScriptedReader reader(ctx.get(), version, calls);
    OperationState state(op->getLoc(), op->getName());
    ASSERT_TRUE(succeeded(test::SegmentedOp::readProperties(reader, state)));
    // Together with the successful read this shows that the reader took exactly the calls that
    // were written.
    EXPECT_TRUE(reader.done());
    EXPECT_TRUE(*state.getRawProperties().as<test::SegmentedOp::Properties *>() == prop);
  }
}

TEST_P(SegmentedProperties, WholeFileRoundTripKeepsRecord) {
  for (int64_t version : {5, 6}) {
    SCOPED_TRACE("version " + std::to_string(version));
    std::optional<std::string> bytes = bctest::toBytecode(module.get(), version);
    ASSERT_TRUE(bytes);
    ParserConfig config(ctx.get());
    OwningOpRef<Operation *> read = readBytecode(*bytes, config);
    ASSERT_TRUE(read);
    test::SegmentedOp readOp;
    read->walk([&](test::SegmentedOp found) { readOp = found; });
    ASSERT_TRUE(readOp);
    EXPECT_TRUE(readOp.getProperties() == op.getProperties());
    // Equal records alone would not show that the optional attribute is there when it should be,
    // so its presence is checked against the parameter.
    EXPECT_EQ(static_cast<bool>(readOp.getProperties().nofold), GetParam());
  }
}

INSTANTIATE_TEST_SUITE_P(Nofold, SegmentedProperties, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool> &info) {
                           return info.param ? "WithNofold" : "WithoutNofold";
                         });

// A legacy segment array: longer than the four groups is refused, shorter
// fills the first groups and leaves the others at 0.
TEST(SegmentedLegacyArray, LengthRules) {
  // These tests call readProperties directly on a script and need no module.
  auto ctx = bctest::makeContext();
  VextalContext *c = ctx.get();
  Attribute count = IntegerAttr::get(IntegerType::get(c, 64), 1);
  // One array serves for both static_offsets and static_sizes. The two reads need its kind, not
  // particular contents.
  Attribute offsets = DenseI64ArrayAttr::get(c, ArrayRef<int64_t>{0});
  struct Case {
    std::vector<int32_t> legacy;
    bool ok;
    std::array<int32_t, 4> expected;
  } cases[] = {
      {{1, 2, 3, 4, 5}, false, {}},
      {{3, 1}, true, {3, 1, 0, 0}},
      {{}, true, {0, 0, 0, 0}},
      {{1, 0, 2, 0}, true, {1, 0, 2, 0}},
  };
  for (const Case &test : cases) {
    SCOPED_TRACE(std::to_string(test.legacy.size()) + " entries");
    // Follows the version 5 order: count, the absent "nofold", the dense segment sizes, then
    // offsets and sizes.
    std::vector<Call> script = {{Call::Attr, count},
                                {Call::OptionalAttr, Attribute()},
                                {Call::Attr, DenseI32ArrayAttr::get(c, test.legacy)},
                                {Call::Attr, offsets},
                                {Call::Attr, offsets}};
    ScriptedReader reader(c, 5, script);
    OperationState state(UnknownLoc::get(c), test::SegmentedOp::getOperationName());
    // Has to be in place before the read, so that the error of the refused case lands here.
    DiagnosticCapture diagnostics(c);
    LogicalResult result = test::SegmentedOp::readProperties(reader, state);
    EXPECT_EQ(succeeded(result), test.ok);
    if (!test.ok) {
      // Five entries for four groups give one error and no follow-up messages. The record is not
      // inspected after that.
      ASSERT_EQ(diagnostics.getMessages().size(), 1u);
      EXPECT_EQ(diagnostics.getMessages()[0], "size mismatch for operand/result_segment_size");
      continue;
    }
    EXPECT_TRUE(diagnostics.empty());
    auto *prop = state.getRawProperties().as<test::SegmentedOp::Properties *>();
    // For the entries {3, 1} the record has to hold 3, 1, 0, 0.
    EXPECT_EQ(prop->operandSegmentSizes, test.expected);
  }
}

// A required attribute of another kind fails with the reader's own error,
// and the fields read before it stay.
TEST(SegmentedLegacyArray, WrongAttributeKindIsRefused) {
  auto ctx = bctest::makeContext();
  VextalContext *c = ctx.get();
  Attribute count = IntegerAttr::get(IntegerType::get(c, 64), 7);
  // The script ends with the wrong attribute, an empty ArrayAttr where a dense i32 array belongs.
  // The read fails there, so the offsets and sizes are not needed.
  std::vector<Call> script = {{Call::Attr, count},
                              {Call::OptionalAttr, UnitAttr::get(c)},
                              {Call::Attr, ArrayAttr::get(c, {})}};
  ScriptedReader reader(c, 5, script);
  OperationState state(UnknownLoc::get(c), test::SegmentedOp::getOperationName());
  DiagnosticCapture diagnostics(c);
  EXPECT_TRUE(failed(test::SegmentedOp::readProperties(reader, state)));
  ASSERT_EQ(diagnostics.getMessages().size(), 1u);
  EXPECT_EQ(diagnostics.getMessages()[0], "expected an i32 dense array attribute, but got []");
  auto *prop = state.getRawProperties().as<test::SegmentedOp::Properties *>();
  // Reading fills the record field by field, and a failure does not roll back count and nofold.
  EXPECT_EQ(Attribute(prop->count), count);
  EXPECT_TRUE(prop->nofold);
}

// Ops without properties carry no bytecode functions.
TEST(SegmentedLegacyArray, OpsWithoutPropertiesHaveNoInterface) {
  auto ctx = bctest::makeContext();
  auto fold = RegisteredOperationName::lookup("test.fold", ctx.get());
  ASSERT_TRUE(fold);
  EXPECT_FALSE(fold->hasProperties());
  EXPECT_FALSE(fold->hasInterface<BytecodeOpInterface>());
  auto segmented = RegisteredOperationName::lookup("test.segmented", ctx.get());
  ASSERT_TRUE(segmented);
  // The positive case shows that the lookup does find the interface on an op that has properties.
  EXPECT_TRUE(segmented->hasInterface<BytecodeOpInterface>());
}

} // namespace

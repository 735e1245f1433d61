//===- properties_test.cpp - Properties records, generic form, bytecode ---===//
//
// None of the five core ops has properties; the scheme that the slice and
// pad ops share is exercised through test.segmented (attributes and four
// operand groups, like "tensor.extract_slice").
//
//===----------------------------------------------------------------------===//

#include "tensor_test_fixture.h"

#include "test/lib/test_ops.h"
#include "vextal/bytecode/bytecode_reader.h"
#include "vextal/bytecode/bytecode_writer.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/verifier.h"
#include "vextal/support/raw_ostream.h"

namespace vextal::tensor {
namespace {

using test::SegmentedOp;

// Follows a properties record through its conversions: from a dictionary into the C++ struct and
// back, through single named attributes, through the generic text form, and through bytecode. The
// class adds short helpers for building dictionaries and integer lists on top of the shared
// context. Much of the checking centres on the segment sizes, which say how many operands belong
// to each of the four groups and must agree with the operand list before the groups can be used.
class PropertiesTest : public TensorTest {
protected:
  DictionaryAttr dict(std::initializer_list<std::pair<StringRef, Attribute>> entries) {
    SmallVector<NamedAttribute> attrs;
    for (auto [name, value] : entries)
      attrs.push_back(NamedAttribute(StringAttr::get(&context, name), value));
    return DictionaryAttr::get(&context, attrs);
  }
  Attribute i32s(ArrayRef<int32_t> values) { return DenseI32ArrayAttr::get(&context, values); }
  Attribute i64s(ArrayRef<int64_t> values) { return DenseI64ArrayAttr::get(&context, values); }

  // The three operands are %t, %i and %i, and the segment sizes 1, 1, 1, 0 add up to 3, so this
  // text also passes the verifier.
  static constexpr const char *kText =
      "func.func @f(%t: tensor<?xf32>, %i: index) {\n"
      "  %a = \"test.segmented\"(%t, %i, %i) <{count = 1, static_offsets = array<i64: 0>,"
      " static_sizes = array<i64: -9223372036854775808>, operandSegmentSizes = array<i32: 1, 1, 1, "
      "0>}>"
      " : (tensor<?xf32>, index, index) -> tensor<?xf32>\n"
      "  func.return\n}\n";
};

TEST_F(PropertiesTest, SegmentSizesFromEitherName) {
  // The rows cover the snake-case name alone, both names at once (operandSegmentSizes wins, giving
  // 1, 0, 0, 0), three counts where four are needed, a wrong attribute kind, and an empty
  // dictionary, which leaves the counts at zero.
  struct Case {
    DictionaryAttr attr;
    bool ok;
    std::array<int32_t, 4> sizes;
  } cases[] = {
      {dict({{"operand_segment_sizes", i32s({1, 2, 0, 3})}}), true, {1, 2, 0, 3}},
      {dict({{"operandSegmentSizes", i32s({1, 0, 0, 0})},
             {"operand_segment_sizes", i32s({1, 2, 0, 3})}}),
       true,
       {1, 0, 0, 0}},
      {dict({{"operandSegmentSizes", i32s({1, 2, 3})}}), false, {0, 0, 0, 0}},
      {dict({{"static_sizes", ArrayAttr::get(&context, {})}}), false, {0, 0, 0, 0}},
      {dict({}), true, {0, 0, 0, 0}},
  };
  for (const Case &c : cases) {
    // A new record for each row keeps the counts of an earlier row from showing up in a later one.
    SegmentedOp::Properties props;
    DiagnosticCapture capture(&context);
    LogicalResult result =
        SegmentedOp::setPropertiesFromAttr(props, c.attr, [&]() { return emitError(loc()); });
    EXPECT_EQ(succeeded(result), c.ok);
    // Success has to be silent, and failure has to report something.
    EXPECT_EQ(capture.empty(), c.ok);
    // After a failure the contents of the record are not relied on.
    if (c.ok) {
      EXPECT_EQ(props.operandSegmentSizes, c.sizes);
    }
  }
  // The loop only checks that something was reported; this repeats one failing row to fix the
  // exact text.
  SegmentedOp::Properties props;
  DiagnosticCapture capture(&context);
  EXPECT_TRUE(failed(SegmentedOp::setPropertiesFromAttr(
      props, dict({{"static_sizes", ArrayAttr::get(&context, {})}}),
      [&]() { return emitError(loc()); })));
  EXPECT_EQ(
      capture.getMessages(),
      std::vector<std::string>{"Invalid attribute `static_sizes` in property conversion: []"});
}

TEST_F(PropertiesTest, AttributeFormHashAndInherentAccess) {
  SegmentedOp::Properties a, b;
  a.static_sizes = cast<DenseI64ArrayAttr>(i64s({4}));
  a.operandSegmentSizes = {1, 0, 0, 0};
  b = a;
  EXPECT_EQ(a, b);
  // Only equal records have their hashes compared, as unequal records may share a hash.
  EXPECT_EQ(SegmentedOp::computePropertiesHash(a), SegmentedOp::computePropertiesHash(b));
  b.operandSegmentSizes[2] = 1;
  EXPECT_NE(a, b);

  auto attr = cast<DictionaryAttr>(SegmentedOp::getPropertiesAsAttr(&context, a));
  // Only static_sizes was set, and the segment sizes are written as well, so the dictionary has
  // two entries; unset attributes are left out.
  ASSERT_EQ(attr.size(), 2u);
  EXPECT_EQ(attr.get("operandSegmentSizes"), i32s({1, 0, 0, 0}));

  // Three counts do not fit four groups. This setter ignores such a value without a report, unlike
  // the dictionary conversion, so the old counts stay.
  SegmentedOp::setInherentAttr(a, "operandSegmentSizes", i32s({1, 1, 1}));
  EXPECT_EQ(a.operandSegmentSizes, (std::array<int32_t, 4>{1, 0, 0, 0}));
  SegmentedOp::setInherentAttr(a, "nofold", IntegerAttr::get(index(), 1));
  EXPECT_FALSE(a.nofold);
  std::optional<Attribute> nofold = SegmentedOp::getInherentAttr(&context, a, "nofold");
  // A filled optional holding a null attribute means a known but unset property; the unknown name
  // `sizes` gives an empty optional.
  EXPECT_TRUE(nofold.has_value());
  EXPECT_FALSE(*nofold);
  EXPECT_FALSE(SegmentedOp::getInherentAttr(&context, a, "sizes").has_value());
}

TEST_F(PropertiesTest, SegmentVerifierGuardsAccessors) {
  // There is one operand. The counts 2, -1, 0, 0 add up to 1, so comparing the sum alone would
  // accept them and the negative count has to be caught by itself. The counts 1, 1, 1, 1 add up to
  // 4.
  const char *cases[] = {
      "operandSegmentSizes = array<i32: 2, -1, 0, 0>",
      "operandSegmentSizes = array<i32: 1, 1, 1, 1>",
  };
  for (const char *segments : cases) {
    std::string text = std::string("func.func @f(%t: tensor<?xf32>, %i: index) {\n"
                                   "  %a = \"test.segmented\"(%t) <{count = 1, static_offsets ="
                                   " array<i64>, static_sizes = array<i64>, ") +
                       segments + "}> : (tensor<?xf32>) -> tensor<?xf32>\n  func.return\n}\n";
    DiagnosticCapture capture(&context);
    OwningOpRef<Operation *> module = parse(text);
    // Parsing has to accept the bad counts silently, because the single diagnostic counted below
    // must come from the verify call.
    ASSERT_TRUE(module) << segments;
    EXPECT_TRUE(failed(verify(module.get()))) << segments;
    ASSERT_EQ(capture.size(), 1u);
    EXPECT_NE(capture.getMessages()[0].find("operandSegmentSizes"), std::string::npos);
  }
}

TEST_F(PropertiesTest, BytecodeAtVersionsFiveAndSix) {
  OwningOpRef<Operation *> module = parse(kText);
  ASSERT_TRUE(module);
  // Both streams outlive the loop so that they can be compared at the end.
  std::string bytes[2];
  int versions[2] = {5, 6};
  for (int i = 0; i < 2; ++i) {
    raw_string_ostream os(bytes[i]);
    ASSERT_TRUE(succeeded(writeBytecode(
        module.get(), os, BytecodeWriterConfig().setDesiredBytecodeVersion(versions[i]))));
    os.flush();
    OwningOpRef<Operation *> read = readBytecode(bytes[i], ParserConfig(&context, false));
    ASSERT_TRUE(read) << versions[i];
    auto op = cast<SegmentedOp>(find(read.get(), "test.segmented"));
    // Comparing with literal counts as well as with the source op catches an error that would
    // affect both ops alike.
    EXPECT_EQ(op.getProperties().operandSegmentSizes, (std::array<int32_t, 4>{1, 1, 1, 0}));
    EXPECT_EQ(op.getProperties(),
              cast<SegmentedOp>(find(module.get(), "test.segmented")).getProperties());
    EXPECT_TRUE(succeeded(verify(read.get())));
  }
  // Differing bytes show that the requested version really reached the writer.
  EXPECT_NE(bytes[0], bytes[1]);
}

} // namespace
} // namespace vextal::tensor

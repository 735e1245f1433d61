//===- verify_test.cpp - Generated invariant and adaptor checks -----------===//

#include "scheme_fixture.h"

using namespace vextal;
using namespace vextal::test;

namespace {

using VerifyTest = SchemeTest;

// Breaks ops in known ways and checks that verification reports the expected error and nothing
// more. The first and third tests mutate an op built by the fixture, or a copy of its properties,
// then compare the outcome with the messages a capture collected. Rows with two faults pin the
// order of the checks, since the reported fault shows which check ran first. The adaptor tests run
// on operands and properties instead of a verified op, and also read constant operand values.
TEST_F(VerifyTest, InvariantsInOrder) {
  Type i32 = builder.getI32Type();
  Value badIndex = block->addArgument(i32, loc);
  struct Case {
    const char *what;
    std::function<void(SegmentedOp)> mutate;
    std::string message; // empty: passes
  } cases[] = {
      {"valid", [](SegmentedOp) {}, ""},
      {"missing attributes in record order",
       [](SegmentedOp op) {
         // Both attributes are missing and sizes is cleared first, yet the message names offsets,
         // so the report follows the record and stops at the first gap.
         op.getProperties().static_sizes = {};
         op.getProperties().static_offsets = {};
       },
       "'test.segmented' op requires attribute 'static_offsets'"},
      {"presence before kinds",
       [&](SegmentedOp op) {
         // The wrong kind of count is ignored while static_sizes is missing, so presence is tested
         // for the whole op before kinds are.
         op.setCountAttr(builder.getI32IntegerAttr(1));
         op.getProperties().static_sizes = {};
       },
       "'test.segmented' op requires attribute 'static_sizes'"},
      {"attribute checker", [&](SegmentedOp op) { op.setCountAttr(builder.getI32IntegerAttr(1)); },
       "'test.segmented' op attribute 'count' failed to satisfy constraint: 64-bit signless "
       "integer attribute"},
      {"running operand position", [&](SegmentedOp op) { op.getStridesMutable()[1].set(badIndex); },
       "'test.segmented' op operand #4 must be variadic of index, but got i32"},
      {"operands before predicates",
       [&](SegmentedOp op) {
         // With a bad operand and a bad result type together, only the operand is reported. The
         // type predicate may therefore rely on operands that have already been checked.
         op.getOffsetsMutable()[0].set(badIndex);
         op.getOperation()->getResult(0).setType(i32);
       },
       "'test.segmented' op operand #1 must be variadic of index, but got i32"},
      {"predicate", [&](SegmentedOp op) { op.getOperation()->getResult(0).setType(i32); },
       "'test.segmented' op failed to verify that result type matches source type"},
      {"own verifier last", [&](SegmentedOp op) { op.setStaticOffsets({0}); },
       "'test.segmented' op expected as many offsets as sizes"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // A fresh op per row keeps one mutation from leaking into the next.
    SegmentedOp op = createSegmented();
    c.mutate(op);
    // Installed after the mutation, so only messages from verification are counted.
    DiagnosticCapture capture(&ctx);
    EXPECT_EQ(succeeded(op.verifyInvariants()), c.message.empty());
    std::vector<std::string> expected;
    if (!c.message.empty())
      expected.push_back(c.message);
    // Comparing the whole list also fails when a second error follows the expected one.
    EXPECT_EQ(capture.getMessages(), expected);
  }
}

TEST_F(VerifyTest, OptionalOperandAndRegionCheckers) {
  // An index operand where an i1 is required. The body has no block either, but the operand error
  // comes first and hides that.
  auto op = RegionOp::create(builder, loc, indices[0]);
  DiagnosticCapture capture(&ctx);
  EXPECT_TRUE(failed(op.verifyInvariantsImpl()));
  EXPECT_EQ(capture.getMessages(),
            std::vector<std::string>{
                "'test.region' op operand #0 must be 1-bit signless integer, but got index"});
  capture.clear();

  // A null value leaves the optional operand out, so its check passes and the region check is
  // reached.
  auto empty = RegionOp::create(builder, loc, Value());
  EXPECT_TRUE(failed(empty.verifyInvariantsImpl()));
  EXPECT_EQ(capture.getMessages(),
            std::vector<std::string>{"'test.region' op region #0 ('body') failed to verify "
                                     "constraint: region with 1 blocks"});
  capture.clear();
  empty.getBody().emplaceBlock();
  EXPECT_TRUE(succeeded(empty.verifyInvariantsImpl()));
  EXPECT_TRUE(capture.empty());
}

TEST_F(VerifyTest, AdaptorVerify) {
  struct Case {
    const char *what;
    std::function<void(SegmentedOp::Properties &)> mutate;
    std::string message;
  } cases[] = {
      {"valid, optional attribute absent", [](SegmentedOp::Properties &) {}, ""},
      {"first missing in record order",
       [](SegmentedOp::Properties &p) {
         // The message names count although static_sizes was cleared first, so count precedes it
         // in the record.
         p.static_sizes = {};
         p.count = {};
       },
       "'test.segmented' op requires attribute 'count'"},
      {"constraint beyond the kind",
       [&](SegmentedOp::Properties &p) { p.count = builder.getI32IntegerAttr(1); },
       "'test.segmented' op attribute 'count' failed to satisfy constraint: 64-bit signless "
       "integer attribute"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    SegmentedOp op = createSegmented();
    // Works on a copy, so the op keeps its valid properties and only the adaptor sees the change.
    SegmentedOp::Properties props = op.getProperties();
    c.mutate(props);
    SegmentedOpAdaptor adaptor(op->getOperands(), op->getAttrDictionary(), props);
    DiagnosticCapture capture(&ctx);
    EXPECT_EQ(succeeded(adaptor.verify(loc)), c.message.empty());
    std::vector<std::string> expected;
    if (!c.message.empty())
      expected.push_back(c.message);
    EXPECT_EQ(capture.getMessages(), expected);
  }
  // Without properties the adaptor always succeeds.
  auto fold = FoldOp::create(builder, loc, f32, source);
  EXPECT_TRUE(succeeded(FoldOpAdaptor(fold).verify(loc)));
}

TEST_F(VerifyTest, FoldAdaptorReadsConstantOperands) {
  SegmentedOp op = createSegmented();
  SmallVector<Attribute, 6> constants(6, Attribute());
  // Strides begin at operand 3, so slot 4 is strides[1]. The other slots stay null, meaning not
  // constant.
  constants[4] = builder.getI64IntegerAttr(1);
  SegmentedOp::FoldAdaptor adaptor(constants, op);
  EXPECT_EQ(adaptor.getStrides().size(), 3u);
  EXPECT_EQ(adaptor.getStrides()[1], constants[4]);
  // The count comes from the op, because the constants array covers operands only.
  EXPECT_EQ(adaptor.getCount(), 2);
  EXPECT_EQ(adaptor.getOperationName(), op->getName());
}

} // namespace

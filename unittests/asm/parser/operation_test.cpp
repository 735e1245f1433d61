//===- operation_test.cpp - Generic and custom operations -----------------===//

#include "parser_test_utils.h"

#include "vextal/ir/block.h"
#include "vextal/ir/region.h"

namespace vextal::testing {
namespace {

// Feeds small pieces of textual IR to the parser and inspects the operations that come back. Most
// tests go through the fixture's `parse`, which names the buffer "input.vx", then check that a
// module was returned and look into the single block of its first region. Expected types,
// attributes and locations are built with the fixture's builder on the same context the parser
// uses, and compared with `==`. The last test parses straight into a block it owns, to observe
// what a failed parse leaves behind.
TEST_F(ParserTest, GenericOperationWithEverything) {
  OwningOpRef<Operation *> module = parse(R"(
    %a, %b:2 = "test.src"() : () -> (i32, f32, index)
    %r = "test.op"(%a, %b#1) ({
      "test.inner"(%a) : (i32) -> ()
    }, {
    ^bb0(%i: index, %j: index loc("arg.vx":9:9)):
      "test.use"(%i, %b#0) : (index, f32) -> ()
    ^next:
      "test.end"() : () -> ()
    }) {flag, k = 3 : i32} : (i32, index) -> tensor<4xf32> loc("op.vx":3:7)
  )");
  // An assertion rather than an expectation: the lines below dereference the module, so a failed
  // parse has to end the test here, with the captured diagnostics as its message.
  ASSERT_TRUE(module) << capture.str();
  Block &body = module->getRegion(0).front();
  ASSERT_EQ(body.getOperations().size(), 2u);
  Operation &src = body.front();
  Operation &op = body.back();
  EXPECT_EQ(src.getNumResults(), 3u);
  EXPECT_EQ(op.getName().getStringRef(), "test.op");
  ASSERT_EQ(op.getNumOperands(), 2u);
  EXPECT_EQ(op.getOperand(0), src.getResult(0));
  // `%a` takes result 0 and `%b:2` groups the next two, so `%b#1` is result 2 and `%b#0` is result
  // 1.
  EXPECT_EQ(op.getOperand(1), src.getResult(2));
  EXPECT_EQ(op.getResult(0).getType(), RankedTensorType::get({4}, builder.getF32Type()));
  EXPECT_EQ(op.getAttr("flag"), builder.getUnitAttr());
  EXPECT_EQ(op.getAttr("k"), builder.getI32IntegerAttr(3));
  EXPECT_EQ(op.getLoc(), builder.getFileLineColLoc("op.vx", 3, 7));

  ASSERT_EQ(op.getNumRegions(), 2u);
  Block &entry0 = op.getRegion(0).front();
  EXPECT_EQ(entry0.getNumArguments(), 0u);
  // The inner op names `%a` from the enclosing block, so its operand is the outer result itself
  // and not a block argument.
  EXPECT_EQ(entry0.front().getOperand(0), src.getResult(0));
  Region &second = op.getRegion(1);
  ASSERT_EQ(second.getNumBlocks(), 2u);
  Block &bb0 = second.front();
  ASSERT_EQ(bb0.getNumArguments(), 2u);
  EXPECT_EQ(bb0.getArgument(0).getType(), builder.getIndexType());
  // The `loc(...)` written after an argument's type becomes the location of that argument,
  // independent of the location given to the op.
  EXPECT_EQ(bb0.getArgument(1).getLoc(), builder.getFileLineColLoc("arg.vx", 9, 9));
  EXPECT_EQ(bb0.front().getOperand(0), Value(bb0.getArgument(0)));
  EXPECT_EQ(bb0.front().getOperand(1), src.getResult(1));
  EXPECT_EQ(second.back().front().getName().getStringRef(), "test.end");
}

TEST_F(ParserTest, RecordsSourcePositionOfEveryOp) {
  OwningOpRef<Operation *> module =
      parse("\"test.a\"() : () -> ()\n  %0 = \"test.b\"() : () -> i1");
  ASSERT_TRUE(module) << capture.str();
  Block &body = module->getRegion(0).front();
  EXPECT_EQ(body.front().getLoc(), builder.getFileLineColLoc("input.vx", 1, 1));
  // Without a trailing `loc`, an op gets its place in the buffer. The column is where the result
  // list starts: `%0` is at column 3, while the quoted name is at column 8.
  EXPECT_EQ(body.back().getLoc(), builder.getFileLineColLoc("input.vx", 2, 3));
}

TEST_F(ParserTest, ForwardReferencesResolveAtDefinition) {
  OwningOpRef<Operation *> module = parse(R"(
    "test.user"(%later#1) : (f32) -> ()
    %later:2 = "test.def"() : () -> (i32, f32)
  )");
  ASSERT_TRUE(module) << capture.str();
  Block &body = module->getRegion(0).front();
  // The use precedes the definition, so the operand can be bound only once `%later:2` is parsed.
  // `#1` picks the f32 result, which agrees with the type written at the use.
  EXPECT_EQ(body.front().getOperand(0), body.back().getResult(1));
}

TEST_F(ParserTest, SingleModuleIsNotWrapped) {
  OwningOpRef<Operation *> module =
      parse("\"builtin.module\"() ({ \"test.x\"() : () -> () }) : () -> ()");
  ASSERT_TRUE(module) << capture.str();
  EXPECT_EQ(module->getName().getStringRef(), "builtin.module");
  // Had the module been wrapped in another one, the first op in its body would be the inner
  // `builtin.module` instead of `test.x`.
  EXPECT_EQ(firstOp(module.get()).getName().getStringRef(), "test.x");
  // Two top-level ops get wrapped; so does an empty file.
  OwningOpRef<Operation *> wrapped = parse("\"test.a\"() : () -> ()\n\"test.b\"() : () -> ()");
  ASSERT_TRUE(wrapped);
  EXPECT_EQ(wrapped->getName().getStringRef(), "builtin.module");
  EXPECT_EQ(wrapped->getRegion(0).front().getOperations().size(), 2u);
  OwningOpRef<Operation *> empty = parse("// nothing\n");
  ASSERT_TRUE(empty);
  EXPECT_TRUE(empty->getRegion(0).front().empty());
}

TEST_F(ParserTest, NamesAreScopedToTheirRegion) {
  // Sibling regions may reuse a name; an inner region sees outer values.
  OwningOpRef<Operation *> module = parse(R"(
    %x = "test.def"() : () -> i32
    "test.two"() ({
      %y = "test.a"(%x) : (i32) -> i32
    }, {
      %y = "test.b"(%x) : (i32) -> i32
    }) : () -> ()
  )");
  // Success is the whole check: if `%y` from the first region were still visible in the second,
  // its reuse would be a redefinition.
  EXPECT_TRUE(module) << capture.str();
}

TEST_F(ParserTest, PropertiesGoThroughTheRegistration) {
  OwningOpRef<Operation *> module = parse(R"(
    "ptest.props"() <{value = 3 : i32}> : () -> ()
    "ptest.props"() {value = 5 : i32, other} : () -> ()
  )");
  ASSERT_TRUE(module) << capture.str();
  Block &body = module->getRegion(0).front();
  EXPECT_EQ(body.front().getInherentAttr("value"), Attribute(builder.getI32IntegerAttr(3)));
  // An inherent attribute of the generic attribute dictionary moves into
  // the properties.
  EXPECT_EQ(body.back().getInherentAttr("value"), Attribute(builder.getI32IntegerAttr(5)));
  // `value` has left the dictionary, so of the two entries written only `other` still counts as
  // discardable.
  EXPECT_EQ(body.back().getDiscardableAttrs().size(), 1u);
}

TEST_F(ParserTest, CustomSyntaxDispatch) {
  OwningOpRef<Operation *> module = parse(R"(
    %a, %b = "test.src"() : () -> (tensor<?xf32>, index)
    %c = ptest.cast %a : tensor<?xf32> to tensor<4xf32> {note}
    ptest.list [%b, %b] sizes [1, -2] : index
    ptest.list [%b, %b] sizes array<i64: 7> : index
    ptest.small -128 (-1)
    ptest.loop (%i: index, %j: index) {
      "test.use"(%i, %j, %b) : (index, index, index) -> ()
    }
  )");
  ASSERT_TRUE(module) << capture.str();
  Block &body = module->getRegion(0).front();
  // The iterator walks the ops in source order, so an op added to the text above needs a matching
  // step here.
  auto it = body.begin();
  Operation &src = *it++;
  Operation &cast = *it++;
  EXPECT_EQ(cast.getName().getStringRef(), "ptest.cast");
  EXPECT_EQ(cast.getOperand(0), src.getResult(0));
  EXPECT_EQ(cast.getResult(0).getType(), RankedTensorType::get({4}, builder.getF32Type()));
  EXPECT_TRUE(cast.hasAttr("note"));
  Operation &list = *it++;
  EXPECT_EQ(list.getNumOperands(), 2u);
  // The bare `[1, -2]` and the full `array<i64: 7>` of the next op go through the same parser call
  // and both end up as an i64 dense array.
  EXPECT_EQ(list.getAttr("sizes"), builder.getDenseI64ArrayAttr({1, -2}));
  Operation &list2 = *it++;
  EXPECT_EQ(list2.getNumOperands(), 2u);
  EXPECT_EQ(list2.getAttr("sizes"), builder.getDenseI64ArrayAttr({7}));
  Operation &small = *it++;
  EXPECT_EQ(small.getAttr("value"), builder.getI8IntegerAttr(-128));
  // No type is written after `-1`; the i64 comes from the type that the op's parse method passes
  // to `parseAttribute`.
  EXPECT_EQ(small.getAttr("dim"), builder.getI64IntegerAttr(-1));
  Operation &loop = *it++;
  Block &loopBody = loop.getRegion(0).front();
  ASSERT_EQ(loopBody.getNumArguments(), 2u);
  EXPECT_EQ(loopBody.front().getOperand(1), Value(loopBody.getArgument(1)));
  // `%b` is defined outside the loop, so this also shows that the region of `ptest.loop` can see
  // enclosing values.
  EXPECT_EQ(loopBody.front().getOperand(2), src.getResult(1));
}

TEST_F(ParserTest, IsolatedOpsHaveTheirOwnNamespace) {
  OwningOpRef<Operation *> module = parse(R"(
    %x = "test.def"() : () -> i32
    ptest.isolated {
      %x = "test.inner"() : () -> i32
      "test.use"(%x) : (i32) -> ()
    }
  )");
  ASSERT_TRUE(module) << capture.str();
  EXPECT_EQ(parseError(R"(
    %x = "test.def"() : () -> i32
    ptest.isolated {
      "test.use"(%x) : (i32) -> ()
    }
  )"),
            "4:18: use of undeclared SSA value name '%x'");
}

TEST_F(ParserTest, ParseIntoBlockKeepsEarlierOpsOnFailure) {
  Block block;
  ASSERT_TRUE(
      succeeded(parseSourceString("\"test.a\"() : () -> ()", &block, ParserConfig(&ctx, false))));
  // `test.b` is well formed and is parsed before `%u` proves undeclared, so the failure comes when
  // there is already an op to discard.
  EXPECT_TRUE(failed(parseSourceString("\"test.b\"() : () -> ()\n\"test.c\"(%u) : (i1) -> ()",
                                       &block, ParserConfig(&ctx, false))));
  ASSERT_EQ(block.getOperations().size(), 1u);
  EXPECT_EQ(block.front().getName().getStringRef(), "test.a");
}

} // namespace
} // namespace vextal::testing

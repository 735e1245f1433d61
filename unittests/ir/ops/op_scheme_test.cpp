//===- op_scheme_test.cpp - Op<>, traits, folding and properties ----------===//

#include "test_ops.h"

#include "vextal/ir/verifier.h"

#include <gtest/gtest.h>

using namespace vextal;
using namespace tops;

namespace {

// Builds ops of the test dialect directly with a builder and checks the op classes: traits, casts,
// folding, properties, operand groups, terminators and registration. The fixture loads the dialect
// before any op is created, then sets up one block with two i32 arguments and points the builder
// at its end. New ops land in that block, and the arguments serve as operands with no constant
// value. Properties can reach an op as plain attributes, as a struct or as one dictionary, and the
// tests follow each way in and back out.
class OpSchemeTest : public ::testing::Test {
protected:
  OpSchemeTest() : builder(&ctx) {
    ctx.getOrLoadDialect<TestOpsDialect>();
    loc = builder.getUnknownLoc();
    i32 = builder.getI32Type();
    block = &region.emplaceBlock();
    arg0 = block->addArgument(i32, loc);
    arg1 = block->addArgument(i32, loc);
    builder.setInsertionPointToEnd(block);
  }

  // Declared first so that it is destroyed last, after the region and the ops in it that depend on
  // it.
  VextalContext ctx;
  OpBuilder builder;
  Location loc;
  Type i32;
  Region region;
  Block *block;
  BlockArgument arg0, arg1;
};

// Each trait is asked for on an operation and on the op class, and the two must agree.
// NOperands<2> and NOperands<3> are different traits with their own identifiers, so having one
// says nothing of the other.
TEST_F(OpSchemeTest, HasTraitAnswersForTheListOnly) {
  struct Case {
    TypeID trait;
    bool expected;
  } cases[] = {
      {getTraitID<OpTrait::ZeroRegions>(), true},
      {getTraitID<OpTrait::OneResult>(), true},
      {getTraitID<OpTrait::OneTypedResult<Type>::Impl>(), true},
      {getTraitID<OpTrait::NOperands<2>::Impl>(), true},
      {getTraitID<OpTrait::NOperands<3>::Impl>(), false},
      {getTraitID<OpTrait::OpInvariants>(), true},
      {getTraitID<OpTrait::ZeroOperands>(), false},
      {getTraitID<UnusedTrait>(), false},
      {getTraitID<CountOpInterface::Trait>(), false},
  };
  AddOp add = AddOp::create(builder, loc, arg0, arg1);
  for (const Case &c : cases) {
    EXPECT_EQ(add->hasTrait(c.trait), c.expected);
    EXPECT_EQ(AddOp::hasTrait(c.trait), c.expected);
  }
  // This op has the interface trait in its own list, unlike AddOp above, and the answer is
  // available from the name alone without creating an operation.
  EXPECT_TRUE(OperationName("tops.ordered", &ctx).hasTrait<CountOpInterface::Trait>());
  // The class form can also be evaluated at compile time, so code can branch on traits without an
  // operation.
  static_assert(AddOp::hasTrait<OpTrait::OneResult>());
  static_assert(!AddOp::hasTrait<OpTrait::ZeroResults>());
  // Unregistered names have no traits but might have any.
  ctx.allowUnregisteredDialects();
  OperationName unknown("other.op", &ctx);
  EXPECT_FALSE(unknown.hasTrait<OpTrait::IsTerminator>());
  EXPECT_TRUE(unknown.mightHaveTrait<OpTrait::IsTerminator>());
}

TEST_F(OpSchemeTest, CastingBetweenOperationsAndOpClasses) {
  AddOp add = AddOp::create(builder, loc, arg0, arg1);
  Operation *op = add;
  EXPECT_TRUE(isa<AddOp>(op));
  EXPECT_FALSE(isa<ConstOp>(op));
  // With several classes isa is true if one of them matches, here the second.
  EXPECT_TRUE((isa<ConstOp, AddOp>(op)));
  EXPECT_EQ(dyn_cast<AddOp>(op), add);
  EXPECT_FALSE(dyn_cast<ConstOp>(op));
  OrderedOp ordered = cast<OrderedOp>(builder.create(loc, "tops.ordered"));
  EXPECT_TRUE(isa<CountOpInterface>(ordered.getOperation()));
  EXPECT_EQ(cast<CountOpInterface>(ordered.getOperation()).getCount(), 7);
  // Leads back from an interface to the op class and must give the same operation, not a copy.
  EXPECT_EQ(dyn_cast<OrderedOp>(cast<CountOpInterface>(ordered.getOperation())), ordered);
}

TEST_F(OpSchemeTest, FoldHookKinds) {
  ConstOp two = ConstOp::create(builder, loc, builder.getIntegerAttr(i32, 2));
  ConstOp zero = ConstOp::create(builder, loc, builder.getIntegerAttr(i32, 0));
  AddOp sum = AddOp::create(builder, loc, two, two);
  // Here x + 0 can fold to x although x itself is unknown, because only the zero has to be
  // constant.
  AddOp plusZero = AddOp::create(builder, loc, arg0, zero);
  AddOp opaque = AddOp::create(builder, loc, arg0, arg1);
  Operation *inPlace = builder.create(loc, "tops.inplace", {arg0}, {i32});
  Operation *noFold = builder.create(loc, "tops.nofold");

  Attribute c2 = builder.getIntegerAttr(i32, 2);
  Attribute c0 = builder.getIntegerAttr(i32, 0);
  SmallVector<OpFoldResult, 1> results;
  // A constant result.
  ASSERT_TRUE(succeeded(sum->fold({c2, c2}, results)));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(dyn_cast<IntegerAttr>(results[0]).getInt(), 4);
  // An existing value.
  results.clear();
  ASSERT_TRUE(succeeded(plusZero->fold({Attribute(), c0}, results)));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(dyn_cast<Value>(results[0]), Value(arg0));
  // Nothing: failure, nothing appended.
  results.clear();
  EXPECT_TRUE(failed(opaque->fold({Attribute(), Attribute()}, results)));
  EXPECT_TRUE(results.empty());
  // The op's own result: folded in place, nothing appended.
  EXPECT_TRUE(succeeded(inPlace->fold({Attribute()}, results)));
  EXPECT_TRUE(results.empty());
  EXPECT_TRUE(inPlace->hasAttr("folded"));
  // No folder at all.
  EXPECT_TRUE(failed(noFold->fold({}, results)));
  EXPECT_TRUE(results.empty());
}

TEST_F(OpSchemeTest, InherentAttributesMoveIntoProperties) {
  NamedAttrList attrs;
  attrs.append("tag", builder.getUnitAttr());
  attrs.append("note", builder.getI64IntegerAttr(1));
  // One size for each of the four operand groups. They have to add up to the number of operands: 1
  // + 0 + 1 + 0 = 2.
  attrs.append("operandSegmentSizes", builder.getDenseI32ArrayAttr({1, 0, 1, 0}));
  OperationState state(loc, "tops.seg");
  state.addOperands({arg0, arg1});
  state.addAttributes(attrs);
  // While creating the op, the builder moves names that belong to the op's properties out of the
  // dictionary and into the struct.
  Operation *op = builder.create(state);
  ASSERT_TRUE(op);
  auto seg = cast<SegOp>(op);
  // Only the discardable attribute stays in the dictionary.
  ASSERT_EQ(op->getDiscardableAttrs().size(), 1u);
  EXPECT_EQ(op->getDiscardableAttrs()[0].getNameStr(), "note");
  EXPECT_EQ(seg.getProperties().tag, Attribute(builder.getUnitAttr()));
  EXPECT_EQ(seg.getProperties().operandSegmentSizes, (std::array<int32_t, 4>{1, 0, 1, 0}));
  // Looking up by name reaches the properties as well, but the full list below counts only "note".
  // Code that loops over the list will not see the tag.
  EXPECT_EQ(op->getAttr("tag"), Attribute(builder.getUnitAttr()));
  EXPECT_EQ(op->getAttrs().size(), 1u);
  EXPECT_TRUE(isa<DictionaryAttr>(op->getPropertiesAsAttribute()));
  // Found but null once removed; unknown names are not inherent.
  op->removeAttr("tag");
  // Two layers of absence: an empty optional means the op has no inherent attribute of that name,
  // while a null attribute inside means the name is known but not set.
  std::optional<Attribute> tag = op->getInherentAttr("tag");
  ASSERT_TRUE(tag.has_value());
  EXPECT_FALSE(*tag);
  EXPECT_FALSE(op->getInherentAttr("note").has_value());
  EXPECT_TRUE(succeeded(verify(op)));
}

TEST_F(OpSchemeTest, PropertiesStartZeroOrAsACopy) {
  OperationState zeroState(loc, "tops.seg");
  Operation *zero = builder.create(zeroState);
  // Zeroed sizes are valid for an op without operands, so no properties need to be given.
  EXPECT_EQ(cast<SegOp>(zero).getProperties().operandSegmentSizes,
            (std::array<int32_t, 4>{0, 0, 0, 0}));
  EXPECT_FALSE(cast<SegOp>(zero).getProperties().tag);

  SegOp::Properties given;
  given.tag = builder.getUnitAttr();
  given.operandSegmentSizes = {0, 1, 0, 0};
  OperationState copyState(loc, "tops.seg");
  copyState.addOperands({arg0});
  copyState.useProperties(given);
  Operation *copy = builder.create(copyState);
  EXPECT_EQ(cast<SegOp>(copy).getProperties(), given);
  // The hash depends on the contents, so the set tag and the second group's size must change it.
  EXPECT_NE(copy->hashProperties(), zero->hashProperties());

  OperationState owned(loc, "tops.seg");
  // Fills in properties held by the state itself, with no separate struct. The last group gets one
  // operand, matching the single one added below.
  owned.getOrAddProperties<SegOp::Properties>().operandSegmentSizes[3] = 1;
  owned.addOperands({arg1});
  Operation *third = builder.create(owned);
  EXPECT_EQ(cast<SegOp>(third).getProperties().operandSegmentSizes[3], 1);
  EXPECT_TRUE(succeeded(verify(third)));
}

TEST_F(OpSchemeTest, PropertiesAttributeRoundTrip) {
  OperationState state(loc, "tops.seg");
  state.addOperands({arg0, arg1, arg0});
  // The sizes 1 + 1 + 0 + 1 cover the three operands. No tag is given.
  state.propertiesAttr = builder.getDictionaryAttr(
      {builder.getNamedAttr("operandSegmentSizes", builder.getDenseI32ArrayAttr({1, 1, 0, 1}))});
  Operation *op = builder.create(state);
  ASSERT_TRUE(op);
  Attribute asAttr = op->getPropertiesAsAttribute();
  // Equality also shows that the unset tag is left out on the way back; an extra entry would make
  // a different dictionary.
  EXPECT_EQ(asAttr, state.propertiesAttr);
  EXPECT_TRUE(succeeded(verify(op)));
}

TEST_F(OpSchemeTest, FailedPropertiesConversionReportsAndCreatesNothing) {
  // The three cases fail for different reasons: the attribute is no dictionary, the size list has
  // 2 entries instead of 4, and AddOp has no properties to set, so even an empty dictionary is
  // refused.
  struct Case {
    const char *opName;
    Attribute props;
    const char *message;
  } cases[] = {
      {"tops.seg", builder.getUnitAttr(), "expected DictionaryAttr to set properties"},
      {"tops.seg",
       builder.getDictionaryAttr(
           {builder.getNamedAttr("operandSegmentSizes", builder.getDenseI32ArrayAttr({1, 2}))}),
       "bad operandSegmentSizes array<i32: 1, 2>"},
      {"tops.add", builder.getDictionaryAttr({}), "this operation has empty properties"},
  };
  for (const Case &c : cases) {
    DiagnosticCapture capture(&ctx);
    OperationState state(loc, c.opName);
    state.propertiesAttr = c.props;
    // The size is taken before the attempt because the block keeps its contents from one case to
    // the next. A half-built op left behind would show up as one more.
    size_t before = block->getOperations().size();
    EXPECT_EQ(builder.create(state), nullptr);
    EXPECT_EQ(block->getOperations().size(), before);
    ASSERT_EQ(capture.getMessages().size(), 1u) << c.opName;
    EXPECT_EQ(capture.getMessages()[0], c.message);
  }
}

TEST_F(OpSchemeTest, EmptyPropertiesFunctions) {
  EmptyProperties empty;
  // Called directly, the function accepts an empty dictionary, whereas creating an AddOp with one
  // was refused above.
  EXPECT_TRUE(succeeded(AddOp::setPropertiesFromAttr(empty, builder.getDictionaryAttr({}), {})));
  EXPECT_TRUE(failed(AddOp::setPropertiesFromAttr(empty, builder.getUnitAttr(), {})));
  EXPECT_FALSE(AddOp::getPropertiesAsAttr(&ctx, empty));
  EXPECT_EQ(AddOp::computePropertiesHash(empty), AddOp::computePropertiesHash(empty));
  EXPECT_FALSE(AddOp::getInherentAttr(&ctx, empty, "x").has_value());

  AddOp a = AddOp::create(builder, loc, arg0, arg1);
  AddOp b = AddOp::create(builder, loc, arg1, arg0);
  // There is no storage for empty properties, so callers must be ready for a null pointer here.
  EXPECT_FALSE(a->getPropertiesStorage());
  EXPECT_FALSE(a->getPropertiesAsAttribute());
  // The operands are swapped between the two ops, which shows that the hash covers properties
  // only. Comparing the two null storages must likewise give true.
  EXPECT_EQ(a->hashProperties(), b->hashProperties());
  EXPECT_TRUE(
      a->getName().compareOpProperties(a->getPropertiesStorage(), b->getPropertiesStorage()));
}

TEST_F(OpSchemeTest, MutableOperandRangeWritesSegmentSizesBack) {
  // Sizes (1, 2, 0, 3): group 3 starts at 3; group 2 is empty at 3.
  SegOp::Properties props;
  // The sizes add up to the six operands added below, and each group starts at the sum of the
  // sizes before it.
  props.operandSegmentSizes = {1, 2, 0, 3};
  OperationState state(loc, "tops.seg");
  state.addOperands({arg0, arg1, arg1, arg0, arg0, arg0});
  state.useProperties(props);
  auto seg = cast<SegOp>(builder.create(state));
  EXPECT_EQ(seg.getODSOperandIndexAndLength(3), (std::pair<unsigned, unsigned>(3, 3)));

  // The edits run one after another on the same op, so each expected array builds on the one
  // before. Starting from {1, 2, 0, 3}, the append makes it {1, 2, 1, 3}, the erase {1, 1, 1, 3},
  // and so on; reordering the cases would break them.
  struct Case {
    unsigned group;
    std::function<void(MutableOperandRange &)> edit;
    std::array<int32_t, 4> sizes;
  } cases[] = {
      {2, [&](MutableOperandRange &r) { r.append({Value(arg1)}); }, {1, 2, 1, 3}},
      {1, [&](MutableOperandRange &r) { r.erase(0); }, {1, 1, 1, 3}},
      {3, [&](MutableOperandRange &r) { r.assign({Value(arg1)}); }, {1, 1, 1, 1}},
      {0, [&](MutableOperandRange &r) { r.clear(); }, {0, 1, 1, 1}},
      {2,
       [&](MutableOperandRange &r) {
         r.assign({Value(arg0), Value(arg0)});
       },
       {0, 1, 2, 1}},
  };
  for (const Case &c : cases) {
    // A new range is made for each case, because an edit of another group can move the start of
    // this one.
    MutableOperandRange range = seg.getGroupMutable(c.group);
    c.edit(range);
    EXPECT_EQ(seg.getProperties().operandSegmentSizes, c.sizes) << "group " << c.group;
    // Confirms that the operand list and the sizes changed together; if only one were updated,
    // their sums would no longer agree.
    EXPECT_TRUE(succeeded(verify(seg)));
  }
  // The group's values after the edits.
  auto [start, length] = seg.getODSOperandIndexAndLength(2);
  ASSERT_EQ(length, 2u);
  EXPECT_EQ(seg->getOperand(start), Value(arg0));
  // A range keeps working after its own length change.
  MutableOperandRange group1 = seg.getGroupMutable(1);
  // Each append has to use the length left by the one before: the group grows from 1 to 2 to 3
  // through the same range object.
  group1.append({Value(arg0)});
  group1.append({Value(arg1)});
  EXPECT_EQ(seg.getProperties().operandSegmentSizes, (std::array<int32_t, 4>{0, 3, 2, 1}));
  EXPECT_EQ(group1.size(), 3u);
}

TEST_F(OpSchemeTest, CreateOfUnregisteredOpClassIsFatal) {
  VextalContext other;
  OpBuilder otherBuilder(&other);
  Block otherBlock;
  otherBuilder.setInsertionPointToEnd(&otherBlock);
  Location otherLoc = otherBuilder.getUnknownLoc();
  // The new context has not loaded the dialect, so the op class has no registration there, though
  // it is registered in the fixture's context.
  EXPECT_DEATH(ConstOp::create(otherBuilder, otherLoc, otherBuilder.getI64IntegerAttr(1)),
               "building op 'tops.const' but it is not registered");
}

TEST_F(OpSchemeTest, EnsureTerminatorAddsBlockAndYield) {
  // The region starts without a block, so the call below has to add both the block and the
  // terminator.
  RegionOp op = RegionOp::create(builder, loc);
  Region &body = op->getRegion(0);
  RegionOp::ensureTerminator(body, builder, loc);
  ASSERT_TRUE(body.hasOneBlock());
  // Asserted because back() on an empty block would be undefined.
  ASSERT_FALSE(body.front().empty());
  EXPECT_TRUE(isa<YieldOp>(&body.front().back()));
  // A second call adds nothing.
  RegionOp::ensureTerminator(body, builder, loc);
  EXPECT_EQ(body.front().getOperations().size(), 1u);
  EXPECT_EQ(body.front().getTerminator(), &body.front().back());
  // The builder's insertion point is untouched.
  EXPECT_EQ(builder.getInsertionBlock(), block);
}

TEST_F(OpSchemeTest, RegistrationOrderIsKept) {
  std::vector<std::string> names;
  for (RegisteredOperationName name : getRegisteredOperations(&ctx))
    names.push_back(name.getStringRef().str());
  // The list follows registration and is not sorted: "tops.const" comes before "tops.add".
  EXPECT_EQ(names, (std::vector<std::string>{"tops.const", "tops.add", "tops.inplace",
                                             "tops.nofold", "tops.seg", "tops.region",
                                             "tops.isolated", "tops.yield", "tops.ordered"}));
  // The name and the class's TypeID are two keys to one entry, so both lookups must return the
  // same registration.
  auto byName = RegisteredOperationName::lookup("tops.seg", &ctx);
  auto byID = RegisteredOperationName::lookup(TypeID::get<SegOp>(), &ctx);
  ASSERT_TRUE(byName && byID);
  EXPECT_EQ(*byName, *byID);
  EXPECT_EQ(byName->getAttributeNames().size(), 2u);
  EXPECT_EQ(byName->getImpl()->getPropertiesTypeID(), TypeID::get<SegOp::Properties>());
  EXPECT_EQ(OperationName("tops.seg", &ctx), *byName);
  EXPECT_EQ(byName->getDialectNamespace(), "tops");
  // An unknown name gives an empty optional, so results have to be tested before use.
  EXPECT_FALSE(RegisteredOperationName::lookup("tops.missing", &ctx));
}

} // namespace

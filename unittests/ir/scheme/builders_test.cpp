//===- builders_test.cpp - Builders, create, accessors and folding --------===//

#include "scheme_fixture.h"

using namespace vextal;
using namespace vextal::test;

namespace {

using BuildersTest = SchemeTest;

// The fixture passes one source, two offsets, no sizes and three strides, and the builder derives
// the segment sizes {1, 2, 0, 3} from these group lengths. A false nofold is stored as a null
// attribute, not as an attribute holding false.
TEST_F(BuildersTest, TypedBuilderFillsRecordAndSegments) {
  SegmentedOp op = createSegmented();
  ASSERT_TRUE(op);
  EXPECT_EQ(op->getBlock(), block);
  EXPECT_EQ(op.getProperties().operandSegmentSizes, (std::array<int32_t, 4>{1, 2, 0, 3}));
  EXPECT_EQ(op.getStaticSizes(), (ArrayRef<int64_t>{4, 4}));
  EXPECT_EQ(op.getCount(), 2);
  EXPECT_FALSE(op.getNofold());
  EXPECT_FALSE(op.getNofoldAttr());

  // The boolean setter maps true to a unit attribute and false to null, so the presence of the
  // attribute is the value.
  op.setNofold(true);
  EXPECT_TRUE(op.getNofold());
  EXPECT_EQ(Attribute(op.getNofoldAttr()), UnitAttr::get(&ctx));
  op.setNofold(false);
  EXPECT_FALSE(op.getNofoldAttr());
  op.setStaticOffsets({5, 6});
  EXPECT_EQ(op.getStaticOffsets(), (ArrayRef<int64_t>{5, 6}));
}

TEST_F(BuildersTest, OwnBuilderAndBothCreateForms) {
  Location here = FileLineColLoc::get(&ctx, "f.vx", 3, 7);
  ImplicitLocOpBuilder implicit(here, builder);
  // No location is passed, so the op takes here from the implicit builder, which also keeps the
  // insertion point of the wrapped builder. Offsets are not given either, yet {0} is read back for
  // the single size.
  auto op = SegmentedOp::create(implicit, source, ArrayRef<int64_t>{8});
  ASSERT_TRUE(op);
  EXPECT_EQ(op->getLoc(), here);
  EXPECT_EQ(op->getBlock(), block);
  EXPECT_EQ(op.getStaticOffsets(), (ArrayRef<int64_t>{0}));
  EXPECT_TRUE(succeeded(op.verifyInvariants()));

  auto fold = FoldOp::create(builder, here, f32, source);
  EXPECT_EQ(fold->getLoc(), here);
  EXPECT_EQ(&block->back(), fold.getOperation());
}

TEST_F(BuildersTest, SegmentedGroupsAndMutableWriteBack) {
  SegmentedOp op = createSegmented();
  struct Case {
    // A start is the sum of the sizes before it: group 3 starts at 1 + 2 + 0 = 3. The empty group
    // 2 has the same start with length 0.
    unsigned group, start, length;
  } cases[] = {{0, 0, 1}, {1, 1, 2}, {2, 3, 0}, {3, 3, 3}};
  SegmentedOp::Adaptor adaptor(op);
  for (const Case &c : cases) {
    SCOPED_TRACE(c.group);
    EXPECT_EQ(op.getZQDOperandIndexAndLength(c.group), std::make_pair(c.start, c.length));
    // The adaptor form is told the total operand count, here 1 + 2 + 0 + 3 = 6.
    EXPECT_EQ(adaptor.getZQDOperandIndexAndLength(c.group, 6), std::make_pair(c.start, c.length));
    EXPECT_EQ(op.getZQDOperands(c.group).size(), c.length);
  }
  EXPECT_EQ(op.getSource(), source);
  EXPECT_EQ(adaptor.getSource(), source);
  // The offsets take indices 0 and 1, so the strides are indices 2 to 4 and the last of them is
  // indices[4].
  EXPECT_EQ(adaptor.getStrides()[2], indices[4]);

  MutableOperandRange sizes = op.getSizesMutable();
  EXPECT_TRUE(sizes.empty());
  EXPECT_EQ(sizes.getBeginOperandIndex(), 3u);
  // Inserts at operand 3 and writes the new length back into the record, raising group 2 from 0 to
  // 1. The strides move up by one place but keep their count.
  sizes.append(indices[5]);
  EXPECT_EQ(op.getProperties().operandSegmentSizes, (std::array<int32_t, 4>{1, 2, 1, 3}));
  EXPECT_EQ(op.getSizes()[0], indices[5]);
  EXPECT_EQ(op.getStrides().size(), 3u);
  // Removes two operands and sets group 1 to 0 without touching the other sizes.
  op.getOffsetsMutable().clear();
  EXPECT_EQ(op.getProperties().operandSegmentSizes, (std::array<int32_t, 4>{1, 0, 1, 3}));
}

TEST_F(BuildersTest, InconsistentSegmentsNeverReadPastTheOperands) {
  SegmentedOp op = createSegmented();
  // The last group claims 100 operands from index 3 on, but 6 exist, so its length is cut to 3.
  op.getProperties().operandSegmentSizes = {1, 2, 0, 100};
  EXPECT_EQ(op.getStrides().size(), 3u);
  // A negative size reads as an empty group, which leaves the single operand accessor with a null
  // value.
  op.getProperties().operandSegmentSizes = {-5, 2, 0, 3};
  EXPECT_EQ(op.getZQDOperandIndexAndLength(0), std::make_pair(0u, 0u));
  EXPECT_FALSE(op.getSource());
}

TEST_F(BuildersTest, VariadicGroupWithoutSegments) {
  auto op = InferOp::create(builder, loc, ValueRange{source, indices[0], indices[1]});
  ASSERT_TRUE(op);
  EXPECT_EQ(op.getOutput().getType(), f32); // inferred from the first operand
  // With one variadic group there are no stored sizes: the group covers all three operands.
  EXPECT_EQ(op.getZQDOperandIndexAndLength(0), std::make_pair(0u, 3u));
  EXPECT_EQ(op.getInputs().size(), 3u);

  // A null Value for the optional operand adds no operand at all.
  auto region = RegionOp::create(builder, loc, Value());
  EXPECT_EQ(region.getZQDOperandIndexAndLength(0), std::make_pair(0u, 0u));
  EXPECT_FALSE(region.getCond());
}

TEST_F(BuildersTest, GenericBuilders) {
  // Empty attribute list: no conversion, the record stays zero-filled.
  OperationState state(loc, "test.segmented");
  SegmentedOp::build(builder, state, TypeRange(f32), ValueRange(source),
                     ArrayRef<NamedAttribute>());
  auto op = cast<SegmentedOp>(builder.create(state));
  // The segment sizes stay 0 although one operand was passed: this builder does not derive them.
  // The op is inspected here, not verified.
  EXPECT_TRUE(op.getProperties() == SegmentedOp::Properties());

  // Inherent attributes in the list land in the record.
  NamedAttribute count(builder.getStringAttr("count"), builder.getI64IntegerAttr(4));
  NamedAttribute other(builder.getStringAttr("other"), builder.getI64IntegerAttr(5));
  OperationState withAttrs(loc, "test.segmented");
  SegmentedOp::build(builder, withAttrs, TypeRange(f32), ValueRange(source),
                     ArrayRef<NamedAttribute>{count, other});
  auto converted = cast<SegmentedOp>(builder.create(withAttrs));
  EXPECT_EQ(converted.getCount(), 4);
  // A name that is not a field of the record is kept as a discardable attribute.
  EXPECT_EQ(converted->getDiscardableAttrDictionary().get("other"), other.getValue());

  // Inferring generic builder with a record.
  InferOp::Properties props;
  props.tag = builder.getStringAttr("t");
  OperationState inferState(loc, "test.infer");
  // No result types are passed; the f32 result below is inferred from source.
  InferOp::build(builder, inferState, ValueRange(source), props, {});
  auto inferred = cast<InferOp>(builder.create(inferState));
  EXPECT_EQ(inferred.getTag(), std::optional<StringRef>("t"));
  EXPECT_EQ(inferred.getOutput().getType(), f32);
}

using BuildersDeathTest = BuildersTest;

// The suite name ends in DeathTest, which makes googletest run it ahead of ordinary suites. Each
// statement dies in a child process, so this process carries on to the second check.
TEST_F(BuildersDeathTest, GenericBuildersEndTheProcessOnMisuse) {
  NamedAttribute wrong(builder.getStringAttr("static_sizes"), builder.getI64IntegerAttr(1));
  EXPECT_DEATH(
      {
        OperationState state(loc, "test.segmented");
        SegmentedOp::build(builder, state, TypeRange(f32), ValueRange(source),
                           ArrayRef<NamedAttribute>{wrong});
      },
      "Property conversion failed\\.");
  // With no operands there is nothing to infer the result type from.
  EXPECT_DEATH(
      {
        OperationState state(loc, "test.infer");
        InferOp::build(builder, state, ValueRange(), ArrayRef<NamedAttribute>());
      },
      "Failed to infer result type\\(s\\)\\.");
}

TEST_F(BuildersTest, FoldHookKinds) {
  Attribute constant = builder.getI64IntegerAttr(7);
  struct Case {
    const char *kind; // null: no "fold" attribute
    bool folded;
    int appended; // 0 nothing, 1 the constant, 2 the operand
  } cases[] = {{nullptr, false, 0}, {"attr", true, 1}, {"value", true, 2}, {"in_place", true, 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.kind ? c.kind : "none");
    auto op = FoldOp::create(builder, loc, f32, source);
    if (c.kind)
      op->setAttr("fold", builder.getStringAttr(c.kind));
    SmallVector<OpFoldResult, 1> results;
    // Success with empty results means the op was changed in place, as in the in_place row. The
    // row without the attribute leaves results empty too, but reports failure.
    EXPECT_EQ(succeeded(op->fold({constant}, results)), c.folded);
    ASSERT_EQ(results.size(), c.appended ? 1u : 0u);
    if (c.appended == 1) {
      EXPECT_EQ(results[0], OpFoldResult(constant));
    } else if (c.appended == 2) {
      EXPECT_EQ(results[0], OpFoldResult(source));
    }
    // The marker attribute shows that the in_place kind, and no other row, modified the op itself.
    EXPECT_EQ(op->hasAttr("folded"), std::string(c.kind ? c.kind : "") == "in_place");
  }

  // An op without a folder does not fold.
  auto infer = InferOp::create(builder, loc, ValueRange(source));
  SmallVector<OpFoldResult, 1> results;
  EXPECT_TRUE(failed(infer->fold({Attribute()}, results)));
  EXPECT_TRUE(results.empty());
}

} // namespace

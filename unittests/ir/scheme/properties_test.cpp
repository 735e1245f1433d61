//===- properties_test.cpp - Properties records and the generic form ------===//

#include "scheme_fixture.h"

#include "vextal/ir/properties.h"

using namespace vextal;
using namespace vextal::test;

namespace {

using Props = SegmentedOp::Properties;

// Adds helpers for building records and dictionaries to the shared scheme fixture. Most tests
// below work on a bare record through static functions of SegmentedOp, without creating an op.
class PropertiesTest : public SchemeTest {
protected:
  // nofold is left null on purpose for callers: tests rely on one field being unset, and some set
  // it themselves to make a change visible.
  Props makeRecord() {
    Props p;
    p.count = builder.getI64IntegerAttr(3);
    p.static_offsets = builder.getDenseI64ArrayAttr({0, 1});
    p.static_sizes = builder.getDenseI64ArrayAttr({4, 5});
    p.operandSegmentSizes = {1, 2, 0, 3};
    return p;
  }
  DictionaryAttr dict(ArrayRef<NamedAttribute> attrs) { return DictionaryAttr::get(&ctx, attrs); }
  NamedAttribute named(StringRef name, Attribute value) {
    return NamedAttribute(builder.getStringAttr(name), value);
  }
};

// The attribute fields are listed alphabetically, but operandSegmentSizes comes last even though
// it would sort before static_offsets.
TEST_F(PropertiesTest, RecordKeepsFieldsInNameOrderThenSegments) {
  EXPECT_EQ(SegmentedOp::getAttributeNames(),
            (ArrayRef<StringRef>{"count", "nofold", "static_offsets", "static_sizes",
                                 "operandSegmentSizes"}));
  EXPECT_EQ(InferOp::getAttributeNames(), ArrayRef<StringRef>{"tag"});
  EXPECT_TRUE(FoldOp::getAttributeNames().empty());
  auto name = RegisteredOperationName::lookup("test.segmented", &ctx);
  ASSERT_TRUE(name);
  EXPECT_EQ(name->getOpPropertyByteSize(), int(sizeof(Props)));
  // An op without a record registers a property size of 0.
  EXPECT_EQ(RegisteredOperationName::lookup("test.fold", &ctx)->getOpPropertyByteSize(), 0);
}

TEST_F(PropertiesTest, LifeCycle) {
  Props record = makeRecord();
  OperationState givenState(loc, "test.segmented");
  // The record claims six operands while none are passed. That is fine here because the op's
  // storage is compared and never verified.
  SegmentedOp::build(builder, givenState, TypeRange(f32), ValueRange(), record, {});
  Operation *given = builder.create(givenState);
  ASSERT_TRUE(given);
  EXPECT_TRUE(cast<SegmentedOp>(given).getProperties() == record);

  // Without a record or attributes every field is null and every size 0.
  OperationState emptyState(loc, "test.segmented");
  SegmentedOp::build(builder, emptyState, TypeRange(f32), ValueRange(), ArrayRef<NamedAttribute>());
  auto zero = cast<SegmentedOp>(builder.create(emptyState));
  EXPECT_TRUE(zero.getProperties() == Props());

  // The comparison takes untyped storage pointers, so both ops must share this name and therefore
  // the same record type.
  OperationName name = given->getName();
  EXPECT_FALSE(
      name.compareOpProperties(given->getPropertiesStorage(), zero->getPropertiesStorage()));
  // Copies the contents, so the two ops hold equal but separate records afterwards.
  zero->copyProperties(given->getPropertiesStorage());
  EXPECT_TRUE(zero.getProperties() == record);
  EXPECT_TRUE(
      name.compareOpProperties(given->getPropertiesStorage(), zero->getPropertiesStorage()));
  // Equal records have to hash equally, or lookups keyed by the hash would miss them.
  EXPECT_EQ(size_t(given->hashProperties()), size_t(zero->hashProperties()));

  // Makes the sizes {1, 2, 1, 3} in this op alone. The sizes are plain integers, not an attribute,
  // and must still count in both comparison and hash.
  zero.getProperties().operandSegmentSizes[2] = 1;
  EXPECT_FALSE(
      name.compareOpProperties(given->getPropertiesStorage(), zero->getPropertiesStorage()));
  EXPECT_NE(size_t(given->hashProperties()), size_t(zero->hashProperties()));
}

// Two records built separately from the same values hash alike, and setting the one field that was
// null changes the hash.
TEST_F(PropertiesTest, HashFollowsEveryField) {
  Props a = makeRecord(), b = makeRecord();
  EXPECT_EQ(size_t(SegmentedOp::computePropertiesHash(a)),
            size_t(SegmentedOp::computePropertiesHash(b)));
  b.nofold = UnitAttr::get(&ctx);
  EXPECT_NE(size_t(SegmentedOp::computePropertiesHash(a)),
            size_t(SegmentedOp::computePropertiesHash(b)));
}

TEST_F(PropertiesTest, SetPropertiesFromAttr) {
  Attribute sizes12 = builder.getDenseI64ArrayAttr({1, 2});
  // An array attribute of integers is a different kind from the dense i64 array that static_sizes
  // needs, even though both hold numbers.
  Attribute wrongKind = builder.getArrayAttr({builder.getI64IntegerAttr(1)});
  Attribute segs = builder.getDenseI32ArrayAttr({1, 2, 2, 0});
  // Differs from segs so that the row with both names shows which entry was used.
  Attribute newSegs = builder.getDenseI32ArrayAttr({1, 0, 0, 0});
  struct Case {
    const char *what;
    Attribute attr;
    bool ok;
    std::string message;
    // Compared for successful rows alone; failing rows leave it empty.
    std::array<int32_t, 4> segments;
  } cases[] = {
      {"not a dictionary", sizes12, false, "expected DictionaryAttr to set properties", {}},
      {"empty dictionary", dict({}), true, "", {}},
      {"wrong field kind",
       dict({named("static_sizes", wrongKind)}),
       false,
       "Invalid attribute `static_sizes` in property conversion: " + str(wrongKind),
       {}},
      {"older segment name", dict({named("operand_segment_sizes", segs)}), true, "", {1, 2, 2, 0}},
      {"both names: the new one wins",
       dict({named("operand_segment_sizes", segs), named("operandSegmentSizes", newSegs)}),
       true,
       "",
       {1, 0, 0, 0}},
      {"segments of the wrong length",
       dict({named("operandSegmentSizes", builder.getDenseI32ArrayAttr({1, 2, 3}))}),
       false,
       "for `operandSegmentSizes`: expected array<i32> of 4 elements, but got 3",
       {}},
      {"segments of the wrong kind",
       dict({named("operandSegmentSizes", sizes12)}),
       false,
       "for `operandSegmentSizes`: expected array<i32> of 4 elements, but got " + str(sizes12),
       {}},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    DiagnosticCapture capture(&ctx);
    // A fresh record per row, so that fields a row does not mention are known to start as null or
    // 0.
    Props p;
    LogicalResult result =
        SegmentedOp::setPropertiesFromAttr(p, c.attr, [&] { return emitError(loc); });
    EXPECT_EQ(succeeded(result), c.ok);
    if (c.ok) {
      EXPECT_TRUE(capture.empty());
      EXPECT_EQ(p.operandSegmentSizes, c.segments);
    } else {
      // Comparing the whole list also requires that a failure emits exactly one diagnostic.
      EXPECT_EQ(capture.getMessages(), std::vector<std::string>{c.message});
    }
    // Without a callback the same inputs fail silently.
    Props q;
    // The null callback must change the reporting and not the outcome, so the same ok flag is
    // expected.
    EXPECT_EQ(succeeded(SegmentedOp::setPropertiesFromAttr(q, c.attr, nullptr)), c.ok);
  }
}

TEST_F(PropertiesTest, ConversionStoresFieldsAndLeavesAbsentOnesNull) {
  Props p;
  Attribute offsets = builder.getDenseI64ArrayAttr({7});
  // Two of the fields are supplied. The missing ones cause no error here and stay null, so the
  // conversion does not check for required attributes.
  ASSERT_TRUE(succeeded(SegmentedOp::setPropertiesFromAttr(
      p, dict({named("static_offsets", offsets), named("nofold", UnitAttr::get(&ctx))}), nullptr)));
  EXPECT_EQ(Attribute(p.static_offsets), offsets);
  EXPECT_TRUE(p.nofold);
  EXPECT_FALSE(p.static_sizes);
  EXPECT_FALSE(p.count);
}

TEST_F(PropertiesTest, GetPropertiesAsAttr) {
  // An unsegmented record with no field set has no dictionary.
  EXPECT_FALSE(InferOp::getPropertiesAsAttr(&ctx, InferOp::Properties()));
  InferOp::Properties tagged;
  tagged.tag = builder.getStringAttr("t");
  // The cast accepts null, because the function returns a null attribute for an unsegmented record
  // with nothing set, as checked above.
  auto taggedDict = dyn_cast_or_null<DictionaryAttr>(InferOp::getPropertiesAsAttr(&ctx, tagged));
  ASSERT_TRUE(taggedDict);
  EXPECT_EQ(taggedDict.size(), 1u);

  // A segmented one always carries its sizes.
  auto empty = dyn_cast_or_null<DictionaryAttr>(SegmentedOp::getPropertiesAsAttr(&ctx, Props()));
  ASSERT_TRUE(empty);
  // Even a zero-filled record yields one entry, the sizes {0, 0, 0, 0}, so this dictionary is
  // never null for a segmented op.
  ASSERT_EQ(empty.size(), 1u);
  EXPECT_EQ(empty.get("operandSegmentSizes"), builder.getDenseI32ArrayAttr({0, 0, 0, 0}));

  Props record = makeRecord();
  auto full = dyn_cast_or_null<DictionaryAttr>(SegmentedOp::getPropertiesAsAttr(&ctx, record));
  ASSERT_TRUE(full);
  // count, static_offsets, static_sizes and the segment sizes make 4. The unset field is left out
  // instead of being stored as null.
  EXPECT_EQ(full.size(), 4u); // no nofold
  EXPECT_FALSE(full.get("nofold"));
  // And reads back into the same record.
  Props back;
  ASSERT_TRUE(succeeded(SegmentedOp::setPropertiesFromAttr(back, full, nullptr)));
  EXPECT_TRUE(back == record);

  NamedAttrList list;
  SegmentedOp::populateInherentAttrs(&ctx, record, list);
  // Both ways of exporting a record must agree. The list is turned into a dictionary first so that
  // the two can be compared directly.
  EXPECT_EQ(DictionaryAttr(list.getDictionary(&ctx)), full);
}

TEST_F(PropertiesTest, GetInherentAttr) {
  Props record = makeRecord();
  struct Case {
    const char *name;
    // Two levels of absence are kept apart: an empty optional means the name is unknown, while a
    // null attribute inside it means a known field that is unset. Both spellings of the segment
    // name are known.
    bool found;
    Attribute value;
  } cases[] = {
      {"count", true, record.count},
      {"nofold", true, Attribute()}, // found, though unset
      {"static_sizes", true, record.static_sizes},
      {"operandSegmentSizes", true, builder.getDenseI32ArrayAttr({1, 2, 0, 3})},
      {"operand_segment_sizes", true, builder.getDenseI32ArrayAttr({1, 2, 0, 3})},
      {"sizes", false, Attribute()},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    std::optional<Attribute> got = SegmentedOp::getInherentAttr(&ctx, record, c.name);
    // Stops the test on a mismatch before the optional is read.
    ASSERT_EQ(got.has_value(), c.found);
    if (got) {
      EXPECT_EQ(*got, c.value);
    }
  }
}

// A value of the wrong kind has two different effects: an attribute field is cleared, but the
// segment sizes keep their old values. An unknown name changes nothing.
TEST_F(PropertiesTest, SetInherentAttr) {
  Attribute i64 = builder.getI64IntegerAttr(9);
  Attribute array = builder.getDenseI64ArrayAttr({3});
  struct Case {
    const char *what;
    const char *name;
    Attribute value;
    std::function<void(Props &)> expect;
  } cases[] = {
      {"field of its kind", "static_sizes", array,
       [&](Props &p) { EXPECT_EQ(Attribute(p.static_sizes), array); }},
      {"wrong kind clears", "nofold", i64, [](Props &p) { EXPECT_FALSE(p.nofold); }},
      {"null clears", "count", Attribute(), [](Props &p) { EXPECT_FALSE(p.count); }},
      {"segments of the right length", "operand_segment_sizes",
       builder.getDenseI32ArrayAttr({1, 1, 1, 1}),
       [](Props &p) {
         EXPECT_EQ(p.operandSegmentSizes, (std::array<int32_t, 4>{1, 1, 1, 1}));
       }},
      {"segments of the wrong length change nothing", "operandSegmentSizes",
       builder.getDenseI32ArrayAttr({1, 1, 1}),
       [](Props &p) {
         EXPECT_EQ(p.operandSegmentSizes, (std::array<int32_t, 4>{1, 2, 0, 3}));
       }},
      {"segments of the wrong kind change nothing", "operandSegmentSizes", array,
       [](Props &p) {
         EXPECT_EQ(p.operandSegmentSizes, (std::array<int32_t, 4>{1, 2, 0, 3}));
       }},
      {"unknown name", "other", i64,
       [&](Props &p) {
         // Rebuilds the starting record of the loop below, including nofold, so equality proves
         // that no field was touched.
         Props expected = makeRecord();
         expected.nofold = UnitAttr::get(&ctx);
         EXPECT_TRUE(p == expected);
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    Props p = makeRecord();
    // Set here because makeRecord leaves it null; without this the clearing row would pass even if
    // nothing happened.
    p.nofold = UnitAttr::get(&ctx);
    SegmentedOp::setInherentAttr(p, c.name, c.value);
    c.expect(p);
  }
}

TEST_F(PropertiesTest, VerifyInherentAttrsChecksPresentFieldsOnly) {
  DiagnosticCapture capture(&ctx);
  auto emit = [&] { return emitError(loc); };
  NamedAttrList ok;
  // The other attributes are missing from the list and still no error is expected.
  ok.append("count", builder.getI64IntegerAttr(1));
  EXPECT_TRUE(
      succeeded(SegmentedOp::verifyInherentAttrs(OperationName("test.segmented", &ctx), ok, emit)));
  NamedAttrList bad;
  // A 32-bit integer under a name that demands 64 bits, so the kind matches and the width does
  // not.
  bad.append("count", builder.getI32IntegerAttr(1));
  EXPECT_TRUE(
      failed(SegmentedOp::verifyInherentAttrs(OperationName("test.segmented", &ctx), bad, emit)));
  // The capture covers both calls, so a single message also proves that the valid list reported
  // nothing.
  EXPECT_EQ(
      capture.getMessages(),
      std::vector<std::string>{
          "attribute 'count' failed to satisfy constraint: 64-bit signless integer attribute"});
}

TEST_F(PropertiesTest, ConvertFromAttribute) {
  // The nines mark the storage so that a partial write by a failing call would show.
  std::array<int32_t, 3> storage = {9, 9, 9};
  DiagnosticCapture capture(&ctx);
  auto emit = [&] { return emitError(loc); };
  // Three ways to fail: two elements for three slots, i64 instead of i32 elements, and a null
  // attribute.
  EXPECT_TRUE(failed(convertFromAttribute(storage, builder.getDenseI32ArrayAttr({1, 2}), emit)));
  EXPECT_TRUE(failed(convertFromAttribute(storage, builder.getDenseI64ArrayAttr({1, 2, 3}), emit)));
  EXPECT_TRUE(failed(convertFromAttribute(storage, Attribute(), nullptr)));
  // Two diagnostics for three failures, since the last call passes no callback and stays silent.
  EXPECT_EQ(capture.size(), 2u);
  // Failed conversions leave the destination as it was, so a caller can keep using its old values.
  EXPECT_EQ(storage, (std::array<int32_t, 3>{9, 9, 9}));
  EXPECT_TRUE(
      succeeded(convertFromAttribute(storage, builder.getDenseI32ArrayAttr({1, 2, 3}), emit)));
  EXPECT_EQ(storage, (std::array<int32_t, 3>{1, 2, 3}));
}

} // namespace

//===- attributes_test.cpp - Builtin attribute behaviour ------------------===//

#include "vextal/ir/builder.h"
#include "vextal/ir/diagnostics.h"

#include <gtest/gtest.h>

using namespace vextal;

namespace {
// Checks how builtin attributes are created, compared and read back through a builder on a fresh
// context for each test. Values go in through the builder or a static get, and the tests then look
// at the stored value, at equality and at run-time kind. Equal content must give equal attributes,
// which is why many checks compare whole attributes. Refused input goes through getChecked, which
// returns a null attribute and reports through the emitter it is given.
class AttributesTest : public ::testing::Test {
protected:
  VextalContext ctx;
  Builder b{&ctx};
};

// In i8, 300 is 256 + 44, so the low eight bits leave 44, whose top bit is clear. Unsigned 255 has
// the same bits as -1 in i8 but reads back as 255, so getInt extends by the signedness of the
// type.
TEST_F(AttributesTest, IntegerValues) {
  struct Case {
    Type type;
    int64_t value;
    int64_t expected;
  } cases[] = {
      {b.getI8Type(), 300, 44}, // truncated to the width
      {b.getI8Type(), -1, -1},  // sign extended back by getInt
      {b.getIndexType(), INT64_MIN, INT64_MIN},
      {IntegerType::get(&ctx, 8, IntegerType::Unsigned), 255, 255},
      {IntegerType::get(&ctx, 128), -5, -5},
  };
  for (const Case &c : cases) {
    IntegerAttr attr = IntegerAttr::get(c.type, c.value);
    EXPECT_EQ(attr.getType(), c.type);
    EXPECT_EQ(attr.getInt(), c.expected);
  }
  EXPECT_EQ(b.getIndexAttr(3).getValue().getBitWidth(), 64u);
  EXPECT_TRUE(isa<TypedAttr>(b.getIndexAttr(3)));
  // Converting to Attribute first hides the static type, so the cast has to go by what the
  // attribute is at run time.
  EXPECT_EQ(cast<TypedAttr>(Attribute(b.getIndexAttr(3))).getType(), b.getIndexType());

  DiagnosticCapture diags(&ctx);
  auto emitter = [&]() { return emitError(b.getUnknownLoc()); };
  // An 8-bit value does not match i32, even though 1 would fit.
  EXPECT_FALSE(IntegerAttr::getChecked(emitter, b.getI32Type(), APInt(8, 1)));
  // Here the width matches and only the kind of type is wrong.
  EXPECT_FALSE(IntegerAttr::getChecked(emitter, b.getF32Type(), APInt(32, 1)));
  EXPECT_EQ(diags.size(), 2u);
}

TEST_F(AttributesTest, BoolIsAnI1Integer) {
  BoolAttr t = b.getBoolAttr(true);
  EXPECT_TRUE(t.getValue());
  EXPECT_FALSE(b.getBoolAttr(false).getValue());
  // A bool attribute and an i1 integer attribute with the same value are one and the same, so
  // either way of building it satisfies isa. An i32 holding 1 does not.
  EXPECT_EQ(Attribute(t), Attribute(IntegerAttr::get(b.getI1Type(), 1)));
  EXPECT_TRUE(isa<BoolAttr>(Attribute(IntegerAttr::get(b.getI1Type(), 0))));
  EXPECT_FALSE(isa<BoolAttr>(Attribute(b.getI32IntegerAttr(1))));
}

TEST_F(AttributesTest, Floats) {
  // The f16 value nearest to 0.1 is about 0.099976, which differs from the double but lies well
  // within the tolerance.
  FloatAttr half = b.getFloatAttr(b.getF16Type(), 0.1);
  // Rounded to the f16 format.
  EXPECT_NE(half.getValueAsDouble(), 0.1);
  EXPECT_NEAR(half.getValueAsDouble(), 0.1, 1e-3);
  EXPECT_EQ(b.getF64FloatAttr(2.5).getValueAsDouble(), 2.5);
  DiagnosticCapture diags(&ctx);
  auto emitter = [&]() { return emitError(b.getUnknownLoc()); };
  // The value must already be in the format of the type. A double 1.0 is refused for f32 although
  // both formats hold it exactly.
  EXPECT_FALSE(FloatAttr::getChecked(emitter, b.getF32Type(),
                                     APFloat::fromDouble(APFloat::IEEEdouble(), 1.0)));
  EXPECT_EQ(diags.size(), 1u);
}

TEST_F(AttributesTest, DictionarySortsAndLooksUp) {
  Attribute one = b.getI64IntegerAttr(1), two = b.getI64IntegerAttr(2);
  DictionaryAttr dict = b.getDictionaryAttr(
      {b.getNamedAttr("zeta", one), b.getNamedAttr("alpha", two), b.getNamedAttr("mid", one)});
  ASSERT_EQ(dict.size(), 3u);
  EXPECT_EQ(dict.getValue()[0].getNameStr(), "alpha");
  EXPECT_EQ(dict.getValue()[2].getNameStr(), "zeta");
  EXPECT_EQ(dict.get("alpha"), two);
  // A missing name gives a null attribute, not an error.
  EXPECT_FALSE(dict.get("beta"));
  EXPECT_TRUE(dict.contains("mid"));
  // Must stop here when the entry is absent, because the next line dereferences it.
  ASSERT_TRUE(dict.getNamed("zeta"));
  EXPECT_EQ(dict.getNamed("zeta")->getValue(), one);
  // Order of the input does not matter.
  EXPECT_EQ(dict, b.getDictionaryAttr({b.getNamedAttr("mid", one), b.getNamedAttr("zeta", one),
                                       b.getNamedAttr("alpha", two)}));
  // A repeated name keeps the last value.
  DictionaryAttr dup = b.getDictionaryAttr({b.getNamedAttr("k", one), b.getNamedAttr("k", two)});
  ASSERT_EQ(dup.size(), 1u);
  EXPECT_EQ(dup.get("k"), two);
  EXPECT_TRUE(b.getDictionaryAttr({}).empty());
}

TEST_F(AttributesTest, NamedAttrList) {
  Attribute one = b.getI64IntegerAttr(1), two = b.getI64IntegerAttr(2);
  NamedAttrList list;
  list.append("b", one);
  list.append("a", two);
  EXPECT_EQ(list.size(), 2u);
  EXPECT_EQ(list.get("a"), two);
  // Appended as b then a, yet iteration starts at a, so the list is ordered by name when read.
  EXPECT_EQ(list.begin()->getNameStr(), "a");

  EXPECT_EQ(list.set("b", two), one); // replaces, returns the old value
  // A null result tells the caller that the name was new.
  EXPECT_FALSE(list.set("c", one));   // adds
  EXPECT_EQ(list.size(), 3u);
  EXPECT_EQ(list.get("b"), two);

  DictionaryAttr dict = list.getDictionary(&ctx);
  EXPECT_EQ(dict.size(), 3u);
  EXPECT_EQ(list.getDictionary(&ctx), dict);

  EXPECT_EQ(list.erase("a"), two);
  EXPECT_FALSE(list.erase("a"));
  EXPECT_FALSE(list.contains("a"));
  // The dictionary must be rebuilt from the remaining b and c after an erase. The one taken
  // earlier still holds three entries and is used again below.
  EXPECT_NE(list.getDictionary(&ctx), dict);
  EXPECT_EQ(list.getDictionary(&ctx).size(), 2u);

  NamedAttrList fromDict(dict);
  EXPECT_EQ(fromDict.getDictionary(&ctx), dict);
  // Assigning drops the three entries taken from the dictionary instead of merging with them.
  fromDict.assign({b.getNamedAttr("x", one)});
  EXPECT_EQ(fromDict.size(), 1u);
  EXPECT_TRUE(fromDict.contains("x"));
}

TEST_F(AttributesTest, DenseArrays) {
  DenseI64ArrayAttr i64s = b.getDenseI64ArrayAttr({1, -2, 3});
  EXPECT_EQ(i64s.size(), 3u);
  EXPECT_EQ(i64s[1], -2);
  EXPECT_EQ(i64s.asArrayRef(), ArrayRef<int64_t>({1, -2, 3}));
  DenseI32ArrayAttr i32s = b.getDenseI32ArrayAttr({1, -2, 3});
  // The same numbers with another element type make a different attribute.
  EXPECT_NE(Attribute(i32s), Attribute(i64s));
  EXPECT_TRUE(isa<DenseI32ArrayAttr>(Attribute(i32s)));
  EXPECT_FALSE(isa<DenseI64ArrayAttr>(Attribute(i32s)));
  EXPECT_TRUE(b.getDenseI32ArrayAttr({}).empty());
  DenseF32ArrayAttr floats = DenseF32ArrayAttr::get(&ctx, {0.5f, 2.0f});
  EXPECT_EQ(floats[0], 0.5f);
  DenseI8ArrayAttr bytes = DenseI8ArrayAttr::get(&ctx, {int8_t(-1)});
  EXPECT_EQ(bytes[0], -1);
  EXPECT_EQ(DenseI16ArrayAttr::get(&ctx, {int16_t(7)})[0], 7);
  EXPECT_EQ(DenseF64ArrayAttr::get(&ctx, {1.25})[0], 1.25);
}

TEST_F(AttributesTest, SymbolRefs) {
  FlatSymbolRefAttr flat = b.getSymbolRefAttr("fn");
  EXPECT_EQ(flat.getValue(), "fn");
  // The root is the outermost name and the leaf the innermost, here mod and fn. A reference counts
  // as flat only without a nested part.
  SymbolRefAttr nested = SymbolRefAttr::get(&ctx, "mod", {flat});
  EXPECT_FALSE(isa<FlatSymbolRefAttr>(Attribute(nested)));
  EXPECT_TRUE(isa<FlatSymbolRefAttr>(Attribute(flat)));
  EXPECT_EQ(nested.getLeafReference().getValue(), "fn");
  EXPECT_EQ(nested.getRootReference().getValue(), "mod");
}

TEST_F(AttributesTest, LocationsAndTypeAttr) {
  Location loc = b.getFileLineColLoc("f.vx", 3, 7);
  auto fileLoc = dyn_cast<FileLineColLoc>(loc);
  // The accessors below need a non-null location, so a failed cast has to end the test.
  ASSERT_TRUE(fileLoc);
  EXPECT_EQ(fileLoc.getFilename().getValue(), "f.vx");
  EXPECT_EQ(fileLoc.getLine(), 3u);
  EXPECT_EQ(fileLoc.getColumn(), 7u);
  EXPECT_TRUE(isa<UnknownLoc>(b.getUnknownLoc()));
  EXPECT_TRUE(isa<LocationAttr>(Attribute(loc)));
  EXPECT_EQ(b.getTypeAttr(b.getI32Type()).getValue(), b.getI32Type());
}
} // namespace

//===- static_value_utils_test.cpp - Mixed index list helpers -------------===//

#include "vextal/utils/static_value_utils.h"

#include "utils_test_support.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/op_fold_result.h"
#include "vextal/ir/operation.h"

#include <functional>
#include <limits>

using namespace vextal;
using namespace vextal::utils_test;

namespace {

// Tests the helpers for lists that mix integer attributes with runtime values. They cover reading
// a constant out of an attribute or a value, splitting a mixed list into static numbers plus
// dynamic values and joining it again, folding constant values in place, and checking extents and
// operand counts. In the static form a marker holds the place of each dynamic entry, and values
// are matched to markers by order. Lists are mostly compared as text through describe, where %N is
// a position in the list of values handed to it.
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
constexpr int64_t kMin = std::numeric_limits<int64_t>::min();

using StaticValueTest = UtilsTest;

//===----------------------------------------------------------------------===//
// getConstantIntValue
//===----------------------------------------------------------------------===//

TEST_F(StaticValueTest, ConstantIntOfAttributes) {
  // Each row holds a factory, so its attribute is built from the fixture's builder only when the
  // row runs.
  struct Case {
    const char *name;
    std::function<Attribute(Builder &)> make;
    std::optional<int64_t> expected;
  };
  // Signedness decides how narrow integers widen: the i32 -1 stays -1, while the ui8 with all
  // eight bits set reads as 255. Width alone does not disqualify: an i128 holding 42 is read, one
  // holding 2^100 is not. The smallest int64_t is returned like any other number, even though it
  // is also the dynamic marker.
  const Case cases[] = {
      {"index", [](Builder &b) { return b.getIndexAttr(5); }, 5},
      {"index marker value", [](Builder &b) { return b.getIndexAttr(kMin); }, kMin},
      {"i64 negative", [](Builder &b) { return b.getI64IntegerAttr(-3); }, -3},
      {"i64 max", [](Builder &b) { return b.getI64IntegerAttr(kMax); }, kMax},
      {"i32 sign-extends", [](Builder &b) { return b.getI32IntegerAttr(-1); }, -1},
      {"i8", [](Builder &b) { return b.getI8IntegerAttr(100); }, 100},
      {"si16", [](Builder &b) { return b.getIntegerAttr(b.getIntegerType(16, true), -7); }, -7},
      {"ui8 zero-extends",
       [](Builder &b) { return b.getIntegerAttr(b.getIntegerType(8, false), APInt(8, 255)); }, 255},
      {"ui64 above int64 max",
       [](Builder &b) {
         // 2^63 is one more than the largest int64_t, so as an unsigned number it has no
         // representation in the result.
         return b.getIntegerAttr(b.getIntegerType(64, false), APInt(64, uint64_t(1) << 63));
       },
       std::nullopt},
      {"i128 that fits",
       [](Builder &b) { return b.getIntegerAttr(b.getIntegerType(128), APInt(128, 42)); }, 42},
      {"i128 too wide",
       [](Builder &b) { return b.getIntegerAttr(b.getIntegerType(128), APInt(128, 1).shl(100)); },
       std::nullopt},
      {"float", [](Builder &b) { return b.getF32FloatAttr(1.0f); }, std::nullopt},
      {"string", [](Builder &b) { return b.getStringAttr("4"); }, std::nullopt},
      {"unit", [](Builder &b) { return b.getUnitAttr(); }, std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Attribute attr = c.make(builder);
    EXPECT_EQ(getConstantIntValue(attr), c.expected);
    // The same attribute behind a constant operation has to give the same answer, so the value
    // path follows the same width and sign rules.
    EXPECT_EQ(getConstantIntValue(plainConstant(attr)), c.expected) << "through a constant op";
  }
  EXPECT_EQ(getConstantIntValue(OpFoldResult()), std::nullopt);
}

// For a value, the defining operation has to be constant-like. Its fold result is asked for first,
// and the "value" attribute is read only if folding produces nothing.
TEST_F(StaticValueTest, ConstantIntOfValues) {
  struct Case {
    const char *name;
    Value value;
    std::optional<int64_t> expected;
  };
  // The first row holds 7 as the fold result and 99 as the attribute, so the answer shows which
  // one was used. A fold to a unit attribute ends the search: the result is empty, not the 3
  // stored beside it. An operation without the trait is not read even though it carries an
  // integer.
  const Case cases[] = {
      {"folding constant-like op uses its fold",
       foldingConstant(indexAttr(7), /*value=*/indexAttr(99)), 7},
      {"fold result wins over value", foldingConstant(builder.getUnitAttr(), indexAttr(3)),
       std::nullopt},
      {"constant-like op that does not fold reads value",
       foldingConstant(Attribute(), indexAttr(3)), 3},
      {"constant-like op without folder reads value", plainConstant(indexAttr(-4)), -4},
      {"constant-like op of a float", plainConstant(builder.getF64FloatAttr(2.0)), std::nullopt},
      {"op without the trait", opaque(indexAttr(5)), std::nullopt},
      {"block argument", arg(), std::nullopt},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(getConstantIntValue(c.value), c.expected);
  }
}

// The predicates answer true only for a known integer. An unknown value, a null entry and the
// float 0.0 all give false, so false does not prove that the number differs.
TEST_F(StaticValueTest, ConstantPredicates) {
  Value zero = constant(0), one = constant(1), unknown = arg();
  EXPECT_TRUE(isZeroInteger(zero));
  EXPECT_TRUE(isZeroInteger(indexAttr(0)));
  EXPECT_TRUE(isZeroInteger(builder.getI64IntegerAttr(0)));
  EXPECT_FALSE(isZeroInteger(one));
  EXPECT_FALSE(isZeroInteger(unknown));
  EXPECT_FALSE(isZeroInteger(OpFoldResult()));
  EXPECT_TRUE(isOneInteger(one));
  EXPECT_TRUE(isConstantIntValue(indexAttr(-9), -9));
  EXPECT_FALSE(isConstantIntValue(builder.getF32FloatAttr(0.0f), 0));

  SmallVector<OpFoldResult> ones{indexAttr(1), one};
  EXPECT_TRUE(areAllConstantIntValue(ones, 1));
  ones.push_back(unknown);
  EXPECT_FALSE(areAllConstantIntValue(ones, 1));
  // An empty list satisfies the test for any number, so callers that need at least one entry have
  // to check the size themselves.
  EXPECT_TRUE(areAllConstantIntValue({}, 1));

  // The result is all or nothing: one unknown entry discards the constants already read.
  EXPECT_EQ(getConstantIntValues({indexAttr(2), constant(3)}), (SmallVector<int64_t>{2, 3}));
  EXPECT_EQ(getConstantIntValues({indexAttr(2), unknown}), std::nullopt);
}

// Constant values turn into their attribute and the rest stay values, including the result of an
// operation that merely carries an attribute without being constant-like.
TEST_F(StaticValueTest, AsOpFoldResult) {
  Value c = constant(3), floatConst = plainConstant(builder.getF32FloatAttr(1.5f)), a = arg(),
        o = opaque(indexAttr(1));
  EXPECT_EQ(getAsOpFoldResult(c), OpFoldResult(indexAttr(3)));
  // Any constant attribute, not only integers.
  EXPECT_EQ(getAsOpFoldResult(floatConst), OpFoldResult(builder.getF32FloatAttr(1.5f)));
  EXPECT_EQ(getAsOpFoldResult(a), OpFoldResult(a));
  EXPECT_EQ(getAsOpFoldResult(o), OpFoldResult(o));
  SmallVector<Value> values{c, a};
  // The constant prints as its number. The argument prints as %1 because it is the second entry of
  // the list used for numbering.
  EXPECT_EQ(describe(getAsOpFoldResult(ValueRange(values)), values), "3,%1");

  // The marker number becomes an ordinary index attribute here and is not treated as a dynamic
  // entry.
  EXPECT_EQ(getAsIndexOpFoldResult(&ctx, kMin), OpFoldResult(indexAttr(kMin)));
  EXPECT_EQ(describe(getAsIndexOpFoldResult(&ctx, ArrayRef<int64_t>{0, -1})), "0,-1");
}

TEST_F(StaticValueTest, ValueOrCreateConstantIndexOp) {
  // The helper creates operations named arith.constant, so the context is told to accept
  // operations of dialects that are not registered.
  ctx.allowUnregisteredDialects();
  Value a = arg();
  EXPECT_EQ(getValueOrCreateConstantIndexOp(builder, loc(), a), a);

  // Taken before the creating calls, so the later counts show exactly how many operations were
  // inserted.
  size_t before = std::distance(block.begin(), block.end());
  Value first = getValueOrCreateConstantIndexOp(builder, loc(), builder.getI64IntegerAttr(7));
  Value second = getValueOrCreateConstantIndexOp(builder, loc(), indexAttr(7));
  ASSERT_TRUE(first && second);
  EXPECT_NE(first, second) << "one op per call";
  EXPECT_EQ(size_t(std::distance(block.begin(), block.end())), before + 2);
  Operation *op = first.getDefiningOp();
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(op->getName().getStringRef(), "arith.constant");
  // The attribute was given as i64 but is stored as an index, matching the result type checked
  // next.
  EXPECT_EQ(op->getAttr("value"), Attribute(indexAttr(7)));
  EXPECT_EQ(first.getType(), index());

  // Nothing is created for entries without an integer.
  EXPECT_FALSE(getValueOrCreateConstantIndexOp(builder, loc(), builder.getF32FloatAttr(1.0f)));
  EXPECT_FALSE(getValueOrCreateConstantIndexOp(builder, loc(), OpFoldResult()));
  EXPECT_EQ(size_t(std::distance(block.begin(), block.end())), before + 2);

  SmallVector<Value> values =
      getValueOrCreateConstantIndexOp(builder, loc(), {OpFoldResult(a), indexAttr(0)});
  ASSERT_EQ(values.size(), 2u);
  EXPECT_EQ(values[0], a);
  EXPECT_EQ(getConstantIntValue(values[1].getDefiningOp()->getAttr("value")), 0);
}

//===----------------------------------------------------------------------===//
// Mixed lists
//===----------------------------------------------------------------------===//

TEST_F(StaticValueTest, GetMixedValues) {
  // Each marker takes the next value in order, and each other number becomes an index attribute.
  // The two inputs need not agree in length.
  struct Case {
    std::vector<int64_t> statics;
    unsigned numValues;
    const char *expected;
  };
  // {kDyn, 3, kDyn} with two values gives "%0,3,%1": the static 3 uses up no value. A marker with
  // no value left becomes a null entry, and values beyond the last marker are dropped without an
  // error.
  const Case cases[] = {
      {{}, 0, ""},                     // rank 0
      {{4}, 0, "4"},                   //
      {{kDyn}, 1, "%0"},               //
      {{kDyn, 3, kDyn}, 2, "%0,3,%1"}, // markers take values in order
      {{0, 1}, 0, "0,1"},              // zero and unit extents stay static
      {{kDyn, kDyn}, 1, "%0,null"},    // a marker without a value
      {{2}, 1, "2"},                   // surplus values are ignored
      {{-1, kMax}, 0, "-1,9223372036854775807"},
  };
  for (const Case &c : cases) {
    SmallVector<Value> values;
    for (unsigned i = 0; i < c.numValues; ++i)
      values.push_back(arg());
    SmallVector<OpFoldResult> mixed = getMixedValues(c.statics, values, &ctx);
    EXPECT_EQ(describe(mixed, values), c.expected);
    for (OpFoldResult ofr : mixed)
      if (ofr.isAttribute()) {
        EXPECT_EQ(cast<IntegerAttr>(ofr.getAttribute()).getType(), index());
      }
  }
  // This overload takes a builder in place of the context. With no values at all, the marker again
  // yields a null entry.
  Builder b(&ctx);
  EXPECT_EQ(describe(getMixedValues({kDyn, 5}, ValueRange(), b)), "null,5");
}

// Splits a mixed list into numbers and values. A constant value is kept as a value, since
// splitting does not fold.
TEST_F(StaticValueTest, DecomposeAndDispatch) {
  Value a = arg(), c = constant(8);
  struct Case {
    const char *name;
    std::vector<OpFoldResult> mixed;
    std::vector<int64_t> statics;
    std::vector<Value> values;
  };
  // A float attribute, a null entry or an integer too wide leaves a marker but adds no value, so
  // there can be more markers than values. Joining {kDyn, kDyn} with {a} again would give the
  // first marker a, although it belonged to the second. Only lists of values and integers that fit
  // survive the round trip.
  const Case cases[] = {
      {"empty", {}, {}, {}},
      {"index and i64 attributes", {indexAttr(3), builder.getI64IntegerAttr(-1)}, {3, -1}, {}},
      {"value", {a}, {kDyn}, {a}},
      {"a constant value stays dynamic", {indexAttr(2), c}, {2, kDyn}, {c}},
      {"non-integer attribute is a marker without value",
       {builder.getF32FloatAttr(1.0f), a},
       {kDyn, kDyn},
       {a}},
      {"null is a marker without value", {OpFoldResult()}, {kDyn}, {}},
      {"integer too wide",
       {builder.getIntegerAttr(builder.getIntegerType(128), APInt(128, 1).shl(90))},
       {kDyn},
       {}},
  };
  for (const Case &cs : cases) {
    SCOPED_TRACE(cs.name);
    auto [statics, values] = decomposeMixedValues(cs.mixed);
    EXPECT_EQ(std::vector<int64_t>(statics.begin(), statics.end()), cs.statics);
    EXPECT_EQ(std::vector<Value>(values.begin(), values.end()), cs.values);

    // dispatch appends to what is already there.
    SmallVector<Value> dyn{a};
    // Seeding both outputs with one entry shows that earlier contents are kept, hence the + 1 in
    // the size checks.
    SmallVector<int64_t> stat{42};
    dispatchIndexOpFoldResults(cs.mixed, dyn, stat);
    ASSERT_EQ(stat.size(), cs.statics.size() + 1);
    EXPECT_EQ(stat[0], 42);
    EXPECT_EQ(dyn.size(), cs.values.size() + 1);
  }
}

// Counts the markers before idx, leaving out idx itself. For a marker, that count is its position
// in the list of dynamic values: in {kDyn, 1, kDyn} the marker at 2 has one before it and so owns
// value 1.
TEST_F(StaticValueTest, NumDynamicEntriesUpToIdx) {
  struct Case {
    std::vector<int64_t> statics;
    unsigned idx;
    unsigned expected;
  };
  const Case cases[] = {
      {{}, 0, 0},
      {{}, 5, 0},
      {{kDyn, 1, kDyn}, 0, 0},
      {{kDyn, 1, kDyn}, 1, 1},
      {{kDyn, 1, kDyn}, 2, 1},
      {{kDyn, 1, kDyn}, 3, 2},
      {{kDyn, 1, kDyn}, 1000, 2}, // past the end counts every marker
  };
  for (const Case &c : cases)
    EXPECT_EQ(getNumDynamicEntriesUpToIdx(c.statics, c.idx), c.expected)
        << "idx " << c.idx << " of " << c.statics.size();
}

// Turns a list of ranges into three parallel lists, one per component, with entry i of each taken
// from range i.
TEST_F(StaticValueTest, OffsetsSizesAndStrides) {
  Value a = arg();
  // The entries of a range are in the order offset, size, stride. The value sits in a different
  // component in each range, so a mix-up between components would show in the text.
  Range ranges[] = {{indexAttr(0), a, indexAttr(1)}, {a, indexAttr(4), indexAttr(2)}};
  auto [offsets, sizes, strides] = getOffsetsSizesAndStrides(ranges);
  EXPECT_EQ(describe(offsets, {a}), "0,%0");
  EXPECT_EQ(describe(sizes, {a}), "%0,4");
  EXPECT_EQ(describe(strides, {a}), "1,2");
  auto [o, s, t] = getOffsetsSizesAndStrides({});
  EXPECT_TRUE(o.empty() && s.empty() && t.empty());
}

//===----------------------------------------------------------------------===//
// Folding
//===----------------------------------------------------------------------===//

TEST_F(StaticValueTest, FoldDynamicIndexList) {
  // Selects the folding call for a row: the general one, bare or with a single flag set, or one of
  // the two wrappers for offset and size lists and for stride lists.
  enum Filter { All, NonNegative, NonZero, Offsets, Strides };
  Value a = arg();
  struct Case {
    const char *name;
    std::vector<OpFoldResult> input;
    Filter filter;
    // Success means that at least one entry was folded, not that the list is valid. An empty list
    // or one with nothing to fold reports failure and stays as it was.
    bool changed;
    const char *expected;
  };
  // Only the argument is passed for numbering, so a constant value left unfolded prints as %?. In
  // the non-negative row, -2 stays a value while 0 folds, which still counts as a change. The
  // marker number never folds, because as a static entry it would read as dynamic.
  const Case cases[] = {
      {"empty list", {}, All, false, ""},
      {"constant value folds", {constant(5), a}, All, true, "5,%0"},
      {"attributes and non-constants stay", {indexAttr(5), a}, All, false, "5,%0"},
      {"negative folds without filter", {constant(-2)}, All, true, "-2"},
      {"negative kept when only non-negative",
       {constant(-2), constant(0)},
       NonNegative,
       true,
       "%?,0"},
      {"zero kept when only non-zero", {constant(0), constant(3)}, NonZero, true, "%?,3"},
      {"marker-valued constant never folds", {constant(kMin)}, All, false, "%?"},
      {"offset/size list skips negatives", {constant(-1)}, Offsets, false, "%?"},
      {"offset/size list folds zero", {constant(0)}, Offsets, true, "0"},
      {"stride list folds zero and negatives", {constant(0), constant(-1)}, Strides, true, "0,-1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    // Folding rewrites the list in place, so each row works on its own copy.
    SmallVector<OpFoldResult> list(c.input.begin(), c.input.end());
    LogicalResult result = failure();
    switch (c.filter) {
    case All:
      result = foldDynamicIndexList(list);
      break;
    case NonNegative:
      result = foldDynamicIndexList(list, /*onlyNonNegative=*/true);
      break;
    case NonZero:
      result = foldDynamicIndexList(list, false, /*onlyNonZero=*/true);
      break;
    case Offsets:
      result = foldDynamicOffsetSizeList(list);
      break;
    case Strides:
      result = foldDynamicStrideList(list);
      break;
    }
    EXPECT_EQ(succeeded(result), c.changed);
    EXPECT_EQ(describe(list, {a}), c.expected);
    for (OpFoldResult ofr : list)
      if (ofr.isAttribute()) {
        // Folded constants have to end up as index attributes, like the entries that were
        // attributes from the start.
        EXPECT_EQ(cast<IntegerAttr>(ofr.getAttribute()).getType(), index());
      }
  }
}

// A valid entry is zero, positive or the dynamic marker. kMin + 1 is next to the marker but is
// just a negative number, so an exact comparison with the marker is needed.
TEST_F(StaticValueTest, HasValidSizesOffsets) {
  struct Case {
    std::vector<int64_t> values;
    bool valid;
  };
  const Case cases[] = {
      {{}, true}, {{0, 1, kMax}, true}, {{kDyn, 3}, true}, {{-1}, false}, {{4, kMin + 1}, false},
  };
  for (const Case &c : cases)
    EXPECT_EQ(hasValidSizesOffsets(c.values), c.valid);
}

// The number of values has to equal the number of dynamic extents in the type, neither fewer nor
// more. A static or unranked type therefore goes with no values.
TEST_F(StaticValueTest, VerifyDynamicDimensionCount) {
  // The operation only serves as the place where the error is reported, which is where the
  // 'utest.opaque' prefix in the messages comes from.
  Operation *op = opaque(indexAttr(0)).getDefiningOp();
  Type f32 = builder.getF32Type();
  struct Case {
    ShapedType type;
    unsigned numValues;
    const char *error; // null when it verifies
  };
  const Case cases[] = {
      {RankedTensorType::get({kDyn, 4, kDyn}, f32), 2, nullptr},
      {RankedTensorType::get({kDyn, 4, kDyn}, f32), 1,
       "'utest.opaque' op expected 2 dynamic size operand(s) for tensor<?x4x?xf32>, but got 1"},
      {RankedTensorType::get({}, f32), 0, nullptr},
      {RankedTensorType::get({}, f32), 1,
       "'utest.opaque' op expected 0 dynamic size operand(s) for tensor<f32>, but got 1"},
      {RankedTensorType::get({1, 0}, f32), 0, nullptr},
      {UnrankedTensorType::get(f32), 0, nullptr},
  };
  for (const Case &c : cases) {
    SmallVector<Value> values;
    for (unsigned i = 0; i < c.numValues; ++i)
      values.push_back(arg());
    // Created anew for each row, so the count of messages below covers this one call.
    DiagnosticCapture capture(&ctx);
    LogicalResult result = verifyDynamicDimensionCount(op, c.type, values);
    EXPECT_EQ(failed(result), c.error != nullptr);
    if (c.error) {
      ASSERT_EQ(capture.size(), 1u);
      EXPECT_EQ(capture.getMessages()[0], c.error);
    } else {
      EXPECT_TRUE(capture.empty());
    }
  }
}

} // namespace

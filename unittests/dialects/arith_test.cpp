//===- arith_test.cpp - arith constants, casts and wrapping folds ---------===//

#include "dialects_test_support.h"

#include "vextal/dialects/arith/arith_matchers.h"
#include "vextal/dialects/arith/arith_ops.h"
#include "vextal/ir/dense_elements.h"

namespace vextal::dialects_test {
namespace {

using arith::ConstantOp;

// Checks the arith dialect's folds, casts, overflow flags, constant materialization and printed
// names. Most tests build an op on placeholder constants and then hand the operand attributes
// under test straight to the fold helper, so the operands' own numbers play no part in the answer.
// An empty attribute in that list stands for an operand whose value is not known. Builder,
// context, parsing and captured diagnostics come from the base fixture.
class ArithTest : public DialectsTest {
protected:
  Type intType(unsigned width) {
    // Width 0 selects index, which lets the case tables name index and the integer types through
    // one plain number.
    return width == 0 ? Type(builder.getIndexType()) : Type(builder.getIntegerType(width));
  }
  Value constant(Type type, int64_t value) {
    // The attribute carries the type, so the same helper builds integer and index constants.
    return ConstantOp::create(builder, loc(), TypedAttr(IntegerAttr::get(type, value))).getResult();
  }
  /// Folds `op` with the given constant operands; the one result.
  OpFoldResult fold(Operation *op, ArrayRef<Attribute> operands) {
    SmallVector<OpFoldResult, 1> results;
    // A failed fold, and a success with any number of results but one, both become the empty
    // result. Callers can therefore test for "no fold" without looking at the status.
    if (failed(op->fold(operands, results)) || results.size() != 1)
      return {};
    return results.front();
  }
};

enum class BinOp { Add, Sub, Mul };

// The three numbers are signed 64-bit views of values of the given width. At width 8 the bit
// pattern 0x80 is therefore written as -128.
struct WrapCase {
  BinOp op;
  unsigned width; // 0 is index
  int64_t lhs, rhs, expected;
};

// Constants fold with wrap-around at the width, whatever the flags say.
TEST_F(ArithTest, IntegerFoldsWrapAtTheWidth) {
  // The rows sit at the edges of each width. At width 8, 127 + 1 = 128 wraps to -128, and 16 * 16
  // = 256 leaves 0. At width 32, 46341 * 46341 = 2147488281, just over INT32_MAX, and subtracting
  // 4294967296 gives -2147479015. The index rows wrap as 64-bit values do.
  const WrapCase cases[] = {
      {BinOp::Add, 8, 127, 1, -128},
      {BinOp::Sub, 8, -128, 1, 127},
      {BinOp::Mul, 8, 16, 16, 0},
      {BinOp::Mul, 8, -128, -1, -128},
      {BinOp::Add, 1, 1, 1, 0},
      {BinOp::Add, 32, INT32_MAX, 1, INT32_MIN},
      {BinOp::Sub, 32, INT32_MIN, 1, INT32_MAX},
      {BinOp::Mul, 32, 65536, 65536, 0},
      {BinOp::Mul, 32, 46341, 46341, -2147479015},
      {BinOp::Add, 64, INT64_MAX, 1, INT64_MIN},
      {BinOp::Sub, 64, INT64_MIN, 1, INT64_MAX},
      {BinOp::Mul, 64, INT64_MIN, -1, INT64_MIN},
      {BinOp::Mul, 64, int64_t(1) << 32, int64_t(1) << 32, 0},
      {BinOp::Add, 0, INT64_MAX, 1, INT64_MIN},
      {BinOp::Mul, 0, 3, -7, -21},
      {BinOp::Sub, 0, 5, 7, -2},
  };
  for (const WrapCase &c : cases) {
    Type type = intType(c.width);
    // Only the type of these operands matters. They are two distinct values, which keeps the x - x
    // identity out of the subtraction rows.
    Value a = constant(type, 0), b = constant(type, 0);
    Operation *op = nullptr;
    // Every row carries nsw, even those that overflow as signed numbers, and must still yield a
    // wrapped constant rather than a refused fold.
    auto flags = arith::IntegerOverflowFlags::nsw;
    switch (c.op) {
    case BinOp::Add:
      op = arith::AddIOp::create(builder, loc(), a, b, flags);
      break;
    case BinOp::Sub:
      op = arith::SubIOp::create(builder, loc(), a, b, flags);
      break;
    case BinOp::Mul:
      op = arith::MulIOp::create(builder, loc(), a, b, flags);
      break;
    }
    OpFoldResult folded = fold(op, {IntegerAttr::get(type, c.lhs), IntegerAttr::get(type, c.rhs)});
    // A fold may also answer with an existing value, or not at all. Both leave the attribute null,
    // so the assertion below ends the test before the attribute is read.
    auto attr = dyn_cast_or_null<IntegerAttr>(folded.getAttribute());
    ASSERT_TRUE(attr) << "width " << c.width << ": " << c.lhs << ", " << c.rhs;
    EXPECT_EQ(attr.getType(), type);
    // Sign extension starts from the attribute's own width, which makes an 8-bit 0x80 compare
    // equal to -128.
    EXPECT_EQ(attr.getValue().getSExtValue(), c.expected)
        << "width " << c.width << ": " << c.lhs << ", " << c.rhs;
  }
}

TEST_F(ArithTest, IntegerIdentitiesAndTensors) {
  Type i32 = intType(32);
  // x and y hold the same number but are different values, so the comparisons below can tell which
  // operand an identity returned.
  Value x = constant(i32, 9), y = constant(i32, 9);
  Attribute zero = IntegerAttr::get(i32, int64_t(0)), one = IntegerAttr::get(i32, int64_t(1));
  auto add = arith::AddIOp::create(builder, loc(), x, y);
  // x + 0 gives back the operand itself, not a constant, and the next check does the same with the
  // zero on the left.
  EXPECT_EQ(fold(add, {Attribute(), zero}).getValue(), x);
  EXPECT_EQ(fold(add, {zero, Attribute()}).getValue(), y);
  // x is defined by a constant 9, yet x + 1 does not fold, because the fold goes by the attributes
  // passed in and the one for x is empty.
  EXPECT_FALSE(fold(add, {Attribute(), one}));
  auto mul = arith::MulIOp::create(builder, loc(), x, y);
  EXPECT_EQ(fold(mul, {Attribute(), one}).getValue(), x);
  // x * 0 has a known answer even with x unknown, and it comes back as the zero attribute.
  EXPECT_EQ(fold(mul, {Attribute(), zero}).getAttribute(), zero);
  // Both operands are the same value, so the difference is zero although neither is known.
  auto sub = arith::SubIOp::create(builder, loc(), x, x);
  EXPECT_EQ(fold(sub, {Attribute(), Attribute()}).getAttribute(), zero);
  EXPECT_EQ(arith::MulIOp::create(builder, loc(), x, y, arith::IntegerOverflowFlags::nsw)
                .getOverflowFlags(),
            arith::IntegerOverflowFlags::nsw);

  auto tensor = RankedTensorType::get({2}, builder.getI8Type());
  // A zero tensor that serves only as a typed operand for the three tensor ops below.
  Value t = ConstantOp::create(builder, loc(),
                               TypedAttr(DenseElementsAttr::get(
                                   tensor, IntegerAttr::get(tensor.getElementType(), int64_t(0)))))
                .getResult();
  // Builds a tensor constant from a single element, which all positions share.
  auto splat = [&](int64_t v) {
    return DenseElementsAttr::get(tensor, IntegerAttr::get(tensor.getElementType(), v));
  };
  auto tensorAdd = arith::AddIOp::create(builder, loc(), t, t);
  // 100 + 100 = 200 does not fit in i8 and wraps to 200 - 256 = -56 in both elements.
  EXPECT_EQ(fold(tensorAdd, {splat(100), splat(100)}).getAttribute(), Attribute(splat(-56)));
  // Takes one attribute per element, so the two positions can differ and a mix-up between them
  // would show.
  auto pair = [&](int64_t a, int64_t b) {
    Type i8 = tensor.getElementType();
    return DenseElementsAttr::get(
        tensor, ArrayRef<Attribute>{IntegerAttr::get(i8, a), IntegerAttr::get(i8, b)});
  };
  auto tensorMul = arith::MulIOp::create(builder, loc(), t, t);
  // Elements combine position by position: 3 * 4 = 12, and 100 * 2 = 200 wraps to -56.
  EXPECT_EQ(fold(tensorMul, {pair(3, 100), pair(4, 2)}).getAttribute(), Attribute(pair(12, -56)));
  // A splat operand meets a non-splat one here, so its single element must be applied at both
  // positions: 3 * 2 = 6 and 100 * 2 wraps to -56.
  EXPECT_EQ(fold(tensorMul, {pair(3, 100), splat(2)}).getAttribute(), Attribute(pair(6, -56)));
  auto tensorSub = arith::SubIOp::create(builder, loc(), t, t);
  EXPECT_EQ(fold(tensorSub, {Attribute(), Attribute()}).getAttribute(), Attribute(splat(0)));
}

// value is given at the width of from, and expected is the result sign-extended from the width of
// to.
struct CastCase {
  unsigned from, to; // 0 is index
  int64_t value, expected;
};

TEST_F(ArithTest, IndexCastFoldsScalarsAndTensors) {
  // Widening extends the sign, so the single set bit of an i1 becomes -1. Narrowing keeps the low
  // bits: 2^32 + 5 cut to 32 bits is 5, and 255 cut to 8 bits is all ones, which reads as -1.
  const CastCase cases[] = {
      {32, 0, -1, -1},
      {8, 0, -128, -128},
      {0, 32, (int64_t(1) << 32) + 5, 5},
      {0, 8, 255, -1},
      {0, 64, INT64_MIN, INT64_MIN},
      {1, 0, 1, -1},
  };
  for (const CastCase &c : cases) {
    Value in = constant(intType(c.from), 0);
    auto cast = arith::IndexCastOp::create(builder, loc(), intType(c.to), in);
    auto attr = dyn_cast_or_null<IntegerAttr>(
        fold(cast, {IntegerAttr::get(intType(c.from), c.value)}).getAttribute());
    ASSERT_TRUE(attr);
    EXPECT_EQ(attr.getType(), intType(c.to));
    EXPECT_EQ(attr.getValue().getSExtValue(), c.expected) << c.from << " -> " << c.to;
  }

  auto i32Tensor = RankedTensorType::get({2}, builder.getI32Type());
  auto indexTensor = RankedTensorType::get({2}, builder.getIndexType());
  Type i32 = builder.getI32Type();
  auto source = DenseElementsAttr::get(
      i32Tensor, ArrayRef<Attribute>{IntegerAttr::get(i32, 1), IntegerAttr::get(i32, -2)});
  Value t = ConstantOp::create(builder, loc(), TypedAttr(source)).getResult();
  auto cast = arith::IndexCastOp::create(builder, loc(), Type(indexTensor), t);
  // The folds below work on attributes alone, so this is what shows that a tensor-to-tensor index
  // cast is a valid op.
  EXPECT_TRUE(succeeded(verify(cast))) << diagnostics.str();
  auto folded = dyn_cast_or_null<DenseElementsAttr>(fold(cast, {source}).getAttribute());
  ASSERT_TRUE(folded);
  EXPECT_EQ(folded.getType(), indexTensor);
  EXPECT_EQ(folded.getInt64At(0), 1);
  // The negative element shows that each element is sign-extended rather than zero-extended.
  EXPECT_EQ(folded.getInt64At(1), -2);
  auto splatSource = DenseElementsAttr::get(i32Tensor, IntegerAttr::get(i32, 7));
  auto splatFolded = dyn_cast_or_null<DenseElementsAttr>(fold(cast, {splatSource}).getAttribute());
  // A splat source must stay a splat, which is also why checking element 0 is enough.
  ASSERT_TRUE(splatFolded && splatFolded.isSplat());
  EXPECT_EQ(splatFolded.getInt64At(0), 7);
}

// nsw and nuw are bits of a one-byte record kept in the operation header;
// every way in and out still speaks of unit attributes.
TEST_F(ArithTest, OverflowFlagsAreBitsBehindUnitAttributes) {
  Value a = constant(builder.getI32Type(), 1);
  auto add = arith::AddIOp::create(builder, loc(), a, a, arith::IntegerOverflowFlags::nsw);
  Operation *op = add.getOperation();
  EXPECT_EQ(sizeof(arith::AddIOp::Properties), 1u);
  EXPECT_EQ(op->getPropertiesStorageSize(), 1u);
  auto *record = static_cast<char *>(op->getPropertiesStorage().get());
  // The record's address lies within the Operation object itself, so the flags need no allocation
  // of their own.
  EXPECT_TRUE(record >= reinterpret_cast<char *>(op) &&
              record < reinterpret_cast<char *>(op) + sizeof(Operation));

  UnitAttr unit = builder.getUnitAttr();
  EXPECT_TRUE(add.getNsw());
  EXPECT_EQ(add.getNswAttr(), unit);
  EXPECT_FALSE(add.getNuwAttr());
  EXPECT_EQ(op->getAttr("nsw"), Attribute(unit));
  // The outer optional is filled because nuw is an inherent name of this op, while the attribute
  // inside is null because the flag is not set.
  EXPECT_EQ(op->getInherentAttr("nuw"), std::optional<Attribute>(Attribute()));
  EXPECT_EQ(str(op->getPropertiesAsAttribute()), "{nsw}");

  // Setting by name: a unit attribute sets the bit, anything else clears it.
  struct Case {
    const char *name;
    Attribute value;
    const char *properties;
  };
  // The rows run in order on one op that starts as {nsw}, so each builds on the last: adding nuw
  // gives both, an integer clears nsw, a unit restores it, and a null clears nuw.
  const Case cases[] = {
      {"nuw", unit, "{nsw, nuw}"},
      {"nsw", builder.getI64IntegerAttr(1), "{nuw}"},
      {"nsw", unit, "{nsw, nuw}"},
      {"nuw", Attribute(), "{nsw}"},
  };
  for (const Case &c : cases) {
    op->setAttr(c.name, c.value);
    EXPECT_EQ(str(op->getPropertiesAsAttribute()), c.properties) << c.name;
    EXPECT_TRUE(op->getAttrDictionary().empty()) << "inherent names stay out of the dictionary";
  }
  // Only nsw is left at this point. Removing it returns the old attribute, removing it again
  // returns null, and with no bit set the whole record converts to a null attribute, not an empty
  // dictionary.
  EXPECT_EQ(add.removeNswAttr(), unit);
  EXPECT_EQ(op->removeAttr("nsw"), Attribute());
  EXPECT_FALSE(op->getPropertiesAsAttribute());

  // Records with the same bits compare and hash equal; the dictionary form
  // sets them, and a wrong kind in it is refused.
  auto other = arith::AddIOp::create(builder, loc(), a, a);
  auto emitError = [&]() { return vextal::emitError(loc()); };
  DictionaryAttr both = builder.getDictionaryAttr(
      {builder.getNamedAttr("nsw", unit), builder.getNamedAttr("nuw", unit)});
  ASSERT_TRUE(succeeded(op->setPropertiesFromAttribute(both, emitError)));
  // op now has both flags and other has none, so they must differ until other gets its two flags,
  // one through the bool setter and one through the attribute setter.
  EXPECT_FALSE(
      op->getName().compareOpProperties(op->getPropertiesStorage(), other->getPropertiesStorage()));
  other.setNsw(true);
  other.setNuwAttr(unit);
  EXPECT_TRUE(
      op->getName().compareOpProperties(op->getPropertiesStorage(), other->getPropertiesStorage()));
  EXPECT_EQ(op->hashProperties(), other->hashProperties());
  DictionaryAttr wrong =
      builder.getDictionaryAttr({builder.getNamedAttr("nuw", builder.getStringAttr("x"))});
  EXPECT_TRUE(failed(other->setPropertiesFromAttribute(wrong, emitError)));
  EXPECT_NE(diagnostics.str().find("Invalid attribute `nuw` in property conversion"),
            std::string::npos);
  // The refused conversion must leave the record as it was, so the nuw set earlier is still there.
  EXPECT_TRUE(other.getNuw());

  // A clone copies the record.
  Operation *copy = op->clone();
  EXPECT_EQ(str(copy->getPropertiesAsAttribute()), "{nsw, nuw}");
  // The clone was never inserted into a block, so no parent would delete it.
  copy->erase();
}

TEST_F(ArithTest, MaterializeAndBuildability) {
  Type index = builder.getIndexType(), i8 = builder.getI8Type(), f32 = builder.getF32Type();
  auto tensor = RankedTensorType::get({4}, f32);
  auto dense = DenseElementsAttr::get(tensor, FloatAttr::get(f32, 2.0));
  EXPECT_TRUE(ConstantOp::isBuildableWith(builder.getIndexAttr(3), index));
  // The attribute's type must equal the result type exactly. The same i64 attribute is accepted
  // for index by materializeConstant below, which converts it first.
  EXPECT_FALSE(ConstantOp::isBuildableWith(builder.getI64IntegerAttr(3), index));
  EXPECT_TRUE(ConstantOp::isBuildableWith(dense, tensor));
  EXPECT_FALSE(ConstantOp::isBuildableWith(dense, RankedTensorType::get({2, 2}, f32)));
  EXPECT_FALSE(ConstantOp::isBuildableWith(builder.getStringAttr("x"), index));
  // Attribute and result type agree here, yet the constant is refused because the integer type is
  // signed rather than signless.
  EXPECT_FALSE(
      ConstantOp::isBuildableWith(IntegerAttr::get(builder.getIntegerType(8, /*isSigned=*/true), 3),
                                  builder.getIntegerType(8, true)));

  struct Case {
    Attribute value;
    Type type;
    bool built;
  };
  // Integers are converted to the requested type when the value fits: -128 fits in i8 and 300 does
  // not. Floats and dense tensors need the exact type, so 1.5 is refused for f64 although f64
  // could hold it.
  const Case cases[] = {
      {builder.getI64IntegerAttr(42), index, true},
      {builder.getIndexAttr(-1), builder.getI32Type(), true},
      {builder.getI64IntegerAttr(300), i8, false},
      {builder.getI64IntegerAttr(-128), i8, true},
      {builder.getF32FloatAttr(1.5f), f32, true},
      {builder.getF32FloatAttr(1.5f), builder.getF64Type(), false},
      {dense, tensor, true},
      {dense, RankedTensorType::get({4}, builder.getF64Type()), false},
      {builder.getArrayAttr({}), index, false},
  };
  for (const Case &c : cases) {
    // The hook returns null when it cannot build the constant, hence the guard before the result
    // is inspected.
    Operation *op =
        ctx.getLoadedDialect("arith")->materializeConstant(builder, c.value, c.type, loc());
    EXPECT_EQ(op != nullptr, c.built) << str(c.value);
    if (op) {
      EXPECT_EQ(op->getResult(0).getType(), c.type);
      EXPECT_TRUE(succeeded(verify(op))) << diagnostics.str();
    }
  }
}

TEST_F(ArithTest, ConstantIndexOpAndMatcher) {
  auto c = arith::ConstantIndexOp::create(builder, loc(), -3);
  EXPECT_EQ(c.value(), -3);
  int64_t bound = 0;
  // The matcher writes the constant through the pointer on a match; without a pointer, as further
  // down, it only answers yes or no.
  EXPECT_TRUE(matchConstantIndex(&bound).match(c.getResult()));
  EXPECT_EQ(bound, -3);
  EXPECT_EQ(getConstantIndexValue(c.getResult()), -3);
  Value i32 = constant(builder.getI32Type(), 5);
  EXPECT_FALSE(matchConstantIndex().match(i32));
  // ConstantIndexOp is a narrower view of the constant op: an i32 constant is a ConstantOp but not
  // a ConstantIndexOp.
  EXPECT_FALSE(isa<arith::ConstantIndexOp>(i32.getDefiningOp()));
  EXPECT_TRUE(isa<ConstantOp>(i32.getDefiningOp()));
  SmallVector<OpFoldResult, 1> results;
  ASSERT_TRUE(succeeded(c->fold({}, results)));
  EXPECT_EQ(results[0].getAttribute(), Attribute(builder.getIndexAttr(-3)));
}

TEST_F(ArithTest, ConstantsSuggestTheirNames) {
  OwningOpRef<Operation *> parsed = parse(R"(
    %0 = arith.constant 0 : index
    %1 = arith.constant 4 : i32
    %2 = arith.constant -1 : index
    %3 = arith.constant true
    %4 = arith.constant false
    %5 = arith.constant 1.5 : f32
    %6 = arith.constant 0 : index
    %7 = arith.constant 7 : i64
  )");
  ASSERT_TRUE(parsed) << diagnostics.str();
  std::string text = printToString(parsed.get());
  // The numbers in the source text are not kept. Index constants get no type suffix, other
  // integers do, i1 prints as true or false, and a float becomes cst. The second index zero finds
  // c0 taken and gets _0 appended.
  for (const char *expected :
       {"%c0 = arith.constant 0 : index", "%c4_i32 = arith.constant 4 : i32",
        "%c-1 = arith.constant -1 : index", "%true = arith.constant true",
        "%false = arith.constant false", "%cst = arith.constant 1.5 : f32",
        "%c0_0 = arith.constant 0 : index", "%c7_i64 = arith.constant 7 : i64"})
    EXPECT_NE(text.find(expected), std::string::npos) << expected << " in\n" << text;
}

} // namespace
} // namespace vextal::dialects_test

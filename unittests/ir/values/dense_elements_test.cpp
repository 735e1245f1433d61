//===- dense_elements_test.cpp - Dense elements storage and access --------===//

#include "vextal/ir/builder.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/ir/diagnostics.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vextal;

namespace {
// Checks how constant tensor data is stored, read and refused. Elements enter as attributes, as
// wide numbers or as raw bytes, and are read back by flat index in the type the caller asks for. A
// tensor whose elements are all equal is kept as a single element, a splat, and several tests
// depend on that form being the same however it was built. Checked construction returns null and
// reports one error, while the raw buffer path signals refusal by its null result.
class DenseElementsTest : public ::testing::Test {
protected:
  VextalContext ctx;
  Builder b{&ctx};
  // The detour through Type lets cast turn the concrete tensor type into the general shaped view.
  ShapedType tensorOf(ArrayRef<int64_t> shape, Type element) {
    return cast<ShapedType>(Type(RankedTensorType::get(shape, element)));
  }
  // A member, so the function_ref handed to getChecked stays valid.
  std::function<InFlightDiagnostic()> emitter = [this]() { return emitError(b.getUnknownLoc()); };
};

TEST_F(DenseElementsTest, SplatStaysOneElement) {
  Type f32 = b.getF32Type();
  // A billion f32 elements would take about 4 GB if stored one by one. The splat keeps four bytes,
  // and the last index still reads that one element.
  ShapedType huge = tensorOf({1000, 1000, 1000}, f32);
  auto splat = DenseElementsAttr::get(huge, Attribute(b.getF32FloatAttr(1.0f)));
  EXPECT_TRUE(splat.isSplat());
  EXPECT_EQ(splat.getNumElements(), 1000000000);
  EXPECT_EQ(splat.getRawData().size(), 4u);
  EXPECT_EQ(splat.getValueAt<APFloat>(999999999).convertToDouble(), 1.0);
  EXPECT_EQ(splat.getSplatValue<Attribute>(), Attribute(b.getF32FloatAttr(1.0f)));

  // Equal elements collapse into a splat.
  ShapedType four = tensorOf({4}, b.getI32Type());
  Attribute seven = b.getI32IntegerAttr(7);
  auto all = DenseElementsAttr::get(four, ArrayRef<Attribute>({seven, seven, seven, seven}));
  EXPECT_TRUE(all.isSplat());
  // Four equal values and one value spread over the shape must give equal attributes, so comparing
  // attributes also compares contents.
  EXPECT_EQ(all, DenseElementsAttr::get(four, seven));

  // Resizing keeps the single element.
  auto resized = splat.resizeSplat(tensorOf({7}, f32));
  EXPECT_EQ(resized.getNumElements(), 7);
  EXPECT_EQ(resized.getRawData().size(), 4u);
}

TEST_F(DenseElementsTest, ElementAccess) {
  Type i32 = b.getI32Type();
  ShapedType type = tensorOf({2, 2}, i32);
  SmallVector<APInt, 4> values;
  // The cast turns -2 into a 64-bit pattern with the upper bits set. The last argument marks it as
  // signed, so that it stands for -2 in 32 bits.
  for (int64_t v : {1, -2, 3, 4})
    values.push_back(APInt(32, static_cast<uint64_t>(v), true));
  auto attr = DenseElementsAttr::get(type, ArrayRef<APInt>(values));
  EXPECT_FALSE(attr.isSplat());
  EXPECT_EQ(attr.getNumElements(), 4);
  // The begin and end iterators come from two separate calls, which works because both ranges view
  // the same attribute.
  std::vector<int64_t> ints(attr.getValues<int64_t>().begin(), attr.getValues<int64_t>().end());
  EXPECT_EQ(ints, (std::vector<int64_t>{1, -2, 3, 4}));
  EXPECT_EQ(attr.getValues<Attribute>()[1], Attribute(b.getI32IntegerAttr(-2)));
  EXPECT_EQ(attr.getValueAt<APInt>(3), APInt(32, 4));

  // Reshape keeps the data under another static shape of the same count.
  auto flat = attr.reshape(tensorOf({4}, i32));
  EXPECT_EQ(flat.getType(), tensorOf({4}, i32));
  EXPECT_EQ(flat.getValueAt<int64_t>(1), -2);

  // Wide integers keep every bit.
  Type i65 = IntegerType::get(&ctx, 65);
  // The smallest 65-bit value has only its top bit set, so storage that kept just 64 bits would
  // turn it into zero.
  APInt big = APInt::getSignedMinValue(65);
  auto wide = DenseElementsAttr::get(tensorOf({2}, i65), ArrayRef<APInt>({big, APInt(65, 1)}));
  EXPECT_EQ(wide.getValueAt<APInt>(0), big);
  // 65 bits round up to 9 whole bytes.
  EXPECT_EQ(wide.getElementByteSize(), 9u);

  // Index elements hold 64 bits.
  auto index =
      DenseElementsAttr::get(tensorOf({1}, b.getIndexType()), Attribute(b.getIndexAttr(-9)));
  EXPECT_EQ(index.getSplatValue<int64_t>(), -9);
}

TEST_F(DenseElementsTest, ComplexElements) {
  Type f32 = b.getF32Type();
  ShapedType type = tensorOf({2}, ComplexType::get(f32));
  // A complex element is passed as an array of two parts, real first. Two f32 parts make the 8
  // bytes per element checked below.
  Attribute first = b.getArrayAttr({b.getF32FloatAttr(1.0f), b.getF32FloatAttr(2.0f)});
  Attribute second = b.getArrayAttr({b.getF32FloatAttr(3.0f), b.getF32FloatAttr(-4.0f)});
  auto attr = DenseElementsAttr::get(type, ArrayRef<Attribute>({first, second}));
  EXPECT_EQ(attr.getElementByteSize(), 8u);
  EXPECT_EQ(attr.getValueAt<Attribute>(1), second);
  auto [re, im] = attr.getComplexAt(0);
  EXPECT_EQ(cast<FloatAttr>(re).getValueAsDouble(), 1.0);
  EXPECT_EQ(cast<FloatAttr>(im).getValueAsDouble(), 2.0);

  // An empty shape holds one element. The parts are one byte each, so reading 5 shows that the
  // second part does not pick up bits of the -1 beside it.
  ShapedType ints = tensorOf({}, ComplexType::get(b.getI8Type()));
  auto intComplex = DenseElementsAttr::get(
      ints, Attribute(b.getArrayAttr({b.getI8IntegerAttr(-1), b.getI8IntegerAttr(5)})));
  EXPECT_EQ(cast<IntegerAttr>(intComplex.getComplexAt(0).second).getInt(), 5);
}

TEST_F(DenseElementsTest, CheckedRefusals) {
  Type i32 = b.getI32Type();
  Attribute one = b.getI32IntegerAttr(1);
  // Each row should break one rule and name part of the message. One value is accepted for any
  // static shape as a splat, hence "1 or 3" for two values in a shape of three. The overflow row
  // multiplies to 2^66, beyond a signed 64-bit count, and the complex row supplies one part where
  // two are needed.
  struct Case {
    const char *name;
    ShapedType type;
    std::vector<Attribute> values;
    const char *messagePart;
  } cases[] = {
      {"count", tensorOf({3}, i32), {one, one}, "expect 1 or 3 values, but got 2"},
      {"element type", tensorOf({2}, i32), {one, b.getI64IntegerAttr(1)}, "dense element #1"},
      {"float for int", tensorOf({1}, i32), {b.getF32FloatAttr(1.0f)}, "dense element #0"},
      {"dynamic", tensorOf({ShapedType::kDynamic}, i32), {one}, "static shape"},
      {"unranked", cast<ShapedType>(Type(UnrankedTensorType::get(i32))), {one}, "static shape"},
      {"overflow", tensorOf({4294967296, 4294967296, 4}, i32), {one}, "overflows"},
      {"element kind", tensorOf({1}, b.getNoneType()), {b.getUnitAttr()}, "unsupported"},
      {"complex parts",
       tensorOf({1}, ComplexType::get(i32)),
       {b.getArrayAttr({one})},
       "dense element #0"},
  };
  for (const Case &c : cases) {
    DiagnosticCapture diags(&ctx);
    EXPECT_FALSE(DenseElementsAttr::getChecked(emitter, c.type, c.values)) << c.name;
    // Must end the test when nothing was reported, since the next line reads the first message.
    ASSERT_EQ(diags.size(), 1u) << c.name;
    EXPECT_NE(diags.getMessages()[0].find(c.messagePart), std::string::npos)
        << c.name << ": " << diags.getMessages()[0];
  }
  DiagnosticCapture diags(&ctx);
  // The number forms are checked too: an 8-bit integer is refused for i32, and a double for f32.
  EXPECT_FALSE(
      DenseElementsAttr::getChecked(emitter, tensorOf({1}, i32), ArrayRef<APInt>({APInt(8, 1)})));
  EXPECT_FALSE(DenseElementsAttr::getChecked(
      emitter, tensorOf({1}, b.getF32Type()),
      ArrayRef<APFloat>({APFloat::fromDouble(APFloat::IEEEdouble(), 1.0)})));
  EXPECT_EQ(diags.size(), 2u);
}

TEST_F(DenseElementsTest, EmptyAndRawBuffers) {
  Type i32 = b.getI32Type();
  auto empty = DenseElementsAttr::get(tensorOf({0}, i32), ArrayRef<Attribute>());
  EXPECT_TRUE(empty.empty());
  // With no element there is nothing to repeat, so an empty tensor is not a splat.
  EXPECT_FALSE(empty.isSplat());
  EXPECT_EQ(empty.getValues<int64_t>().begin(), empty.getValues<int64_t>().end());

  // Two i32 values with the lowest byte first, 1 and then 2.
  const char raw[] = {1, 0, 0, 0, 2, 0, 0, 0};
  auto fromRaw = DenseElementsAttr::getFromRawBuffer(tensorOf({2}, i32), ArrayRef<char>(raw, 8));
  ASSERT_TRUE(fromRaw);
  EXPECT_EQ(fromRaw.getValueAt<int64_t>(1), 2);
  // Three elements need 12 bytes and a splat needs 4, so 8 bytes fit neither.
  EXPECT_FALSE(DenseElementsAttr::getFromRawBuffer(tensorOf({3}, i32), ArrayRef<char>(raw, 8)));
  // Exactly one element's worth of bytes is taken as a splat for the whole shape.
  auto splat = DenseElementsAttr::getFromRawBuffer(tensorOf({5}, i32), ArrayRef<char>(raw, 4));
  ASSERT_TRUE(splat);
  EXPECT_TRUE(splat.isSplat());
  // Bits above the width of an i1 are cleared, so the value is canonical.
  const char boolRaw[] = {static_cast<char>(0xFF)};
  auto bools =
      DenseElementsAttr::getFromRawBuffer(tensorOf({1}, b.getI1Type()), ArrayRef<char>(boolRaw, 1));
  // 0xFF is reduced to its lowest bit. Without that, two attributes that both mean true would
  // compare unequal.
  EXPECT_EQ(bools,
            DenseElementsAttr::get(tensorOf({1}, b.getI1Type()), Attribute(b.getBoolAttr(true))));
}

TEST_F(DenseElementsTest, ResourceElements) {
  ShapedType type = tensorOf({4}, b.getF32Type());
  auto attr = DenseResourceElementsAttr::get(type, "blob");
  EXPECT_EQ(attr.getResourceName(), "blob");
  EXPECT_EQ(attr.getType(), type);
  // Type and name together identify the attribute, and no data has to be supplied for it.
  EXPECT_EQ(attr, DenseResourceElementsAttr::get(type, "blob"));
  EXPECT_TRUE(isa<TypedAttr>(Attribute(attr)));
}
} // namespace

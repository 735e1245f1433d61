//===- printing_test.cpp - Textual form of types and attributes -----------===//

#include "vextal/ir/asm_hooks.h"
#include "vextal/ir/builder.h"
#include "vextal/ir/dense_elements.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vextal;

namespace {
// Checks the exact text that types and attributes stream out as. The table-driven tests build
// values through the fixture's context and builder, pass them to print(), and compare the result
// with a literal string, so a change in spacing, quoting or type suffix shows up as a failure. The
// last test registers a printer for a kind of its own and goes through the same streaming path.
constexpr int64_t kDyn = ShapedType::kDynamic;

// Streams through the operator<< chosen by the static type T, which is why some callers wrap a
// concrete handle in Attribute first.
template <typename T> std::string print(T value) {
  std::string text;
  raw_string_ostream os(text);
  os << value;
  return text;
}

class PrintingTest : public ::testing::Test {
protected:
  VextalContext ctx;
  // Must stay below ctx: members are initialized in declaration order, so the context exists
  // before the builder gets its address and is destroyed after it.
  Builder b{&ctx};
  // Hands the tensor type back as a ShapedType, the handle the dense element cases build from.
  ShapedType tensorOf(ArrayRef<int64_t> shape, Type element) {
    return cast<ShapedType>(Type(RankedTensorType::get(shape, element)));
  }
};

// Signless, signed and unsigned integers differ by prefix: i, si, ui. A dynamic extent prints as
// ?, rank 0 prints no extents at all, and an unranked shape prints as *. A single function result
// stands bare, but zero or several get parentheses, and so does a single result that is itself a
// function type, so that nested arrows group clearly.
TEST_F(PrintingTest, Types) {
  Type i32 = b.getI32Type(), f32 = b.getF32Type(), i64 = b.getI64Type();
  struct Case {
    Type type;
    const char *text;
  } cases[] = {
      {b.getI1Type(), "i1"},
      {IntegerType::get(&ctx, 65), "i65"},
      {IntegerType::get(&ctx, 32, IntegerType::Signed), "si32"},
      {IntegerType::get(&ctx, 8, IntegerType::Unsigned), "ui8"},
      {b.getIndexType(), "index"},
      {b.getF16Type(), "f16"},
      {b.getBF16Type(), "bf16"},
      {f32, "f32"},
      {b.getF64Type(), "f64"},
      {ComplexType::get(f32), "complex<f32>"},
      {b.getNoneType(), "none"},
      {TokenType::get(&ctx), "token"},
      {RankedTensorType::get({4, kDyn}, f32), "tensor<4x?xf32>"},
      {RankedTensorType::get({}, f32), "tensor<f32>"},
      {RankedTensorType::get({0, 3}, i32), "tensor<0x3xi32>"},
      {UnrankedTensorType::get(f32), "tensor<*xf32>"},
      {RankedTensorType::get({4}, f32, b.getStringAttr("enc")), "tensor<4xf32, \"enc\">"},
      {RankedTensorType::get({4}, TokenType::get(&ctx)), "tensor<4xtoken>"},
      {MemRefType::get({4, kDyn}, f32), "memref<4x?xf32>"},
      {b.getFunctionType({i32, f32}, {i64}), "(i32, f32) -> i64"},
      {b.getFunctionType({}, {}), "() -> ()"},
      {b.getFunctionType({i32}, {i32, f32}), "(i32) -> (i32, f32)"},
      {b.getFunctionType({}, {b.getFunctionType({}, {})}), "() -> (() -> ())"},
  };
  // EXPECT rather than ASSERT, so one wrong row does not hide the rows after it.
  for (const Case &c : cases)
    EXPECT_EQ(print(c.type), c.text);
}

// A signless i64 drops its type, so 42 stands alone while the i32 value prints "42 : i32"; floats
// keep theirs even for f64. In strings, quotes and backslashes get a backslash, while newline and
// byte 1 become two hex digits. Dictionary entries come out sorted by name (k, flag, odd key
// prints as flag, k, odd key), and a unit value leaves just its key. Dense values nest brackets by
// shape: 2x2 gives [[1, 2], [3, 4]], 2x0 gives [[], []], and one value given for a whole tensor
// prints without brackets.
TEST_F(PrintingTest, Attributes) {
  Type i32 = b.getI32Type(), f32 = b.getF32Type();
  struct Case {
    Attribute attr;
    const char *text;
  } cases[] = {
      {b.getI64IntegerAttr(42), "42"},
      {b.getI64IntegerAttr(-7), "-7"},
      {b.getI32IntegerAttr(42), "42 : i32"},
      {b.getIndexAttr(4), "4 : index"},
      {IntegerAttr::get(IntegerType::get(&ctx, 8, IntegerType::Unsigned), 255), "255 : ui8"},
      {IntegerAttr::get(IntegerType::get(&ctx, 8, IntegerType::Signed), -1), "-1 : si8"},
      {b.getBoolAttr(true), "true"},
      {b.getBoolAttr(false), "false"},
      {b.getF32FloatAttr(1.5f), "1.5 : f32"},
      {b.getF64FloatAttr(2.0), "2.0 : f64"},
      {b.getF64FloatAttr(1e20), "1.0e+20 : f64"},
      {b.getStringAttr("str"), "\"str\""},
      {b.getStringAttr("a\"b\\c\n\x01"), "\"a\\\"b\\\\c\\0A\\01\""},
      {b.getUnitAttr(), "unit"},
      {b.getArrayAttr({b.getI64IntegerAttr(1), b.getStringAttr("x")}), "[1, \"x\"]"},
      {b.getArrayAttr({}), "[]"},
      {b.getDictionaryAttr({b.getNamedAttr("k", b.getI32IntegerAttr(1)),
                            b.getNamedAttr("flag", b.getUnitAttr()),
                            b.getNamedAttr("odd key", b.getI64IntegerAttr(2))}),
       "{flag, k = 1 : i32, \"odd key\" = 2}"},
      {b.getDictionaryAttr({}), "{}"},
      {b.getDenseI64ArrayAttr({1, 2}), "array<i64: 1, 2>"},
      {b.getDenseI32ArrayAttr({1, 0, -3}), "array<i32: 1, 0, -3>"},
      {b.getDenseI32ArrayAttr({}), "array<i32>"},
      {DenseF32ArrayAttr::get(&ctx, {0.5f}), "array<f32: 0.5>"},
      {DenseBoolArrayAttr::get(&ctx, {true, false}), "array<i1: true, false>"},
      {b.getTypeAttr(RankedTensorType::get({2}, f32)), "tensor<2xf32>"},
      {b.getSymbolRefAttr("fn"), "@fn"},
      {SymbolRefAttr::get(&ctx, "mod", {b.getSymbolRefAttr("f")}), "@mod::@f"},
      {b.getSymbolRefAttr("with space"), "@\"with space\""},
      {b.getFileLineColLoc("file.vx", 3, 7), "loc(\"file.vx\":3:7)"},
      {b.getUnknownLoc(), "loc(unknown)"},
      {DenseResourceElementsAttr::get(tensorOf({4}, f32), "blob"),
       "dense_resource<blob> : tensor<4xf32>"},
      {DenseElementsAttr::get(
           tensorOf({2, 2}, i32),
           ArrayRef<Attribute>({b.getI32IntegerAttr(1), b.getI32IntegerAttr(2),
                                b.getI32IntegerAttr(3), b.getI32IntegerAttr(4)})),
       "dense<[[1, 2], [3, 4]]> : tensor<2x2xi32>"},
      {DenseElementsAttr::get(tensorOf({4}, f32), Attribute(b.getF32FloatAttr(1.0f))),
       "dense<1.0> : tensor<4xf32>"},
      {DenseElementsAttr::get(
           tensorOf({}, ComplexType::get(f32)),
           Attribute(b.getArrayAttr({b.getF32FloatAttr(1.0f), b.getF32FloatAttr(2.0f)}))),
       "dense<(1.0, 2.0)> : tensor<complex<f32>>"},
      {DenseElementsAttr::get(tensorOf({0}, i32), ArrayRef<Attribute>()),
       "dense<[]> : tensor<0xi32>"},
      {DenseElementsAttr::get(tensorOf({2, 0}, i32), ArrayRef<Attribute>()),
       "dense<[[], []]> : tensor<2x0xi32>"},
      {DenseElementsAttr::get(tensorOf({2}, b.getI1Type()),
                              ArrayRef<Attribute>({b.getBoolAttr(true), b.getBoolAttr(false)})),
       "dense<[true, false]> : tensor<2xi1>"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(print(c.attr), c.text);

  std::string elided;
  // The string is read below while this stream is still alive and not flushed, so the characters
  // must have reached it by the time print returns.
  raw_string_ostream os(elided);
  b.getI32IntegerAttr(3).print(os, /*elideType=*/true);
  EXPECT_EQ(elided, "3");
}

// Values at the edge of 64 bits and past it: the 65-bit signed maximum is 2^64 - 1, which no
// int64_t can hold. Width 1 prints as a word, and width 64 still omits its type. For -3 at 128
// bits, the final true sign-extends the 64-bit pattern; without it the value would be 2^64 - 3.
TEST_F(PrintingTest, WideIntegers) {
  struct Case {
    unsigned width;
    APInt value;
    const char *text;
  } cases[] = {
      {1, APInt(1, 1), "true"},
      {64, APInt::getSignedMinValue(64), "-9223372036854775808"},
      {65, APInt::getSignedMaxValue(65), "18446744073709551615 : i65"},
      {65, APInt::getSignedMinValue(65), "-18446744073709551616 : i65"},
      {128, APInt::getSignedMaxValue(128), "170141183460469231731687303715884105727 : i128"},
      {128, APInt(128, static_cast<uint64_t>(-3), true), "-3 : i128"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(print(Attribute(IntegerAttr::get(IntegerType::get(&ctx, c.width), c.value))), c.text);
  // Unsigned types print the unsigned value.
  Type ui128 = IntegerType::get(&ctx, 128, IntegerType::Unsigned);
  // With all 128 bits set, a signed reading would print -1.
  EXPECT_EQ(print(Attribute(IntegerAttr::get(ui128, APInt::getMaxValue(128)))),
            "340282366920938463463374607431768211455 : ui128");
}

TEST_F(PrintingTest, ExternalKindsUseTheirPrinter) {
  struct Marker {};
  // The TypeID of the local Marker struct ties the two halves together: the printer is registered
  // under it, and the storage below is made under it.
  ctx.getAsmHooks().addTypePrinter(TypeID::get<Marker>(),
                                   [](Type, raw_ostream &os) { os << "!my.type"; });
  // Built straight from the base storage, with no concrete type class, so the text can come from
  // nothing but the registered hook.
  Type custom(ctx.getTypeUniquer().getSingleton<detail::TypeStorage>(TypeID::get<Marker>()));
  EXPECT_EQ(print(custom), "!my.type");
}
} // namespace

//===- type_attribute_test.cpp - Every type and attribute kind ------------===//

#include "parser_test_utils.h"

#include "vextal/ir/asm_hooks.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/ir/location.h"

#include <functional>

namespace vextal::testing {
namespace {

// Parses spellings of types and attributes and compares each result with the same object built
// through the C++ API. The tables hold a function instead of a finished object, because parameters
// are made before a test's fixture, and with it the context and builder, exists. A parameterized
// test parses in the fixture's context, demands that no diagnostic was captured, and then calls
// the function on the fixture's builder, so both sides come from one context. The last test adds a
// keyword parser to its context before it parses text that uses the keyword.
struct TypeCase {
  const char *text;
  std::function<Type(Builder &)> expected;
};

class TypeParse : public ParserTest, public ::testing::WithParamInterface<TypeCase> {};

TEST_P(TypeParse, MatchesApi) {
  Type parsed = parseType(GetParam().text, &ctx);
  // Checked before the comparison, so a failed parse shows its message ahead of the mismatch. A
  // diagnostic on a parse that gives the right type fails the test too.
  EXPECT_TRUE(capture.empty()) << capture.str();
  EXPECT_EQ(parsed, GetParam().expected(builder)) << GetParam().text;
}

// A named function, so that the table can list it directly for `f32` and the shaped cases can call
// it for their element type.
Type f32(Builder &b) { return b.getF32Type(); }
constexpr int64_t kDyn = ShapedType::kDynamic;

// `?` becomes kDyn and a missing dimension list gives rank 0, whereas `*` gives the unranked type.
// `tensor<0x4xi32>` has shape {0, 4}, although the lexer takes `0x4` for one hexadecimal integer,
// so the type parser has to split that token. `i16777216` is 1 << 24, the widest integer type
// accepted.
INSTANTIATE_TEST_SUITE_P(
    Cases, TypeParse,
    ::testing::Values(
        TypeCase{"i1", [](Builder &b) { return b.getI1Type(); }},
        TypeCase{"i64", [](Builder &b) { return b.getI64Type(); }},
        TypeCase{"i7", [](Builder &b) { return b.getIntegerType(7); }},
        TypeCase{"i16777216", [](Builder &b) { return b.getIntegerType(1u << 24); }},
        TypeCase{"si32",
                 [](Builder &b) {
                   return IntegerType::get(b.getContext(), 32, IntegerType::Signed);
                 }},
        TypeCase{"ui8",
                 [](Builder &b) {
                   return IntegerType::get(b.getContext(), 8, IntegerType::Unsigned);
                 }},
        TypeCase{"index", [](Builder &b) { return b.getIndexType(); }},
        TypeCase{"f16", [](Builder &b) { return b.getF16Type(); }},
        TypeCase{"bf16", [](Builder &b) { return b.getBF16Type(); }},
        TypeCase{"f32", f32},
        TypeCase{"f64", [](Builder &b) { return b.getF64Type(); }},
        TypeCase{"none", [](Builder &b) { return b.getNoneType(); }},
        TypeCase{"token", [](Builder &b) { return TokenType::get(b.getContext()); }},
        TypeCase{"complex<f32>", [](Builder &b) { return ComplexType::get(b.getF32Type()); }},
        TypeCase{"tensor<4x?xf32>",
                 [](Builder &b) { return RankedTensorType::get({4, kDyn}, f32(b)); }},
        TypeCase{"tensor<?x4x?xf32>",
                 [](Builder &b) { return RankedTensorType::get({kDyn, 4, kDyn}, f32(b)); }},
        TypeCase{"tensor<0x4xi32>",
                 [](Builder &b) { return RankedTensorType::get({0, 4}, b.getI32Type()); }},
        TypeCase{"tensor<f32>", [](Builder &b) { return RankedTensorType::get({}, f32(b)); }},
        TypeCase{"tensor<*xf32>", [](Builder &b) { return UnrankedTensorType::get(f32(b)); }},
        TypeCase{"tensor<4xtoken>",
                 [](Builder &b) {
                   return RankedTensorType::get({4}, TokenType::get(b.getContext()));
                 }},
        TypeCase{"tensor<4xf32, \"enc\">",
                 [](Builder &b) {
                   // The attribute after the comma becomes part of the type. It is a string here
                   // and a dictionary in the next case, so the parser must not expect one fixed
                   // kind.
                   return RankedTensorType::get({4}, f32(b), b.getStringAttr("enc"));
                 }},
        TypeCase{"tensor<4xf32, {a = 1}>",
                 [](Builder &b) {
                   return RankedTensorType::get(
                       {4}, f32(b),
                       b.getDictionaryAttr({b.getNamedAttr("a", b.getI64IntegerAttr(1))}));
                 }},
        TypeCase{"tensor<2xcomplex<f64>>",
                 [](Builder &b) {
                   return RankedTensorType::get({2}, ComplexType::get(b.getF64Type()));
                 }},
        TypeCase{"memref<4x?xf32>",
                 [](Builder &b) { return MemRefType::get({4, kDyn}, f32(b)); }},
        TypeCase{"(i32, f32) -> i64",
                 [](Builder &b) {
                   return b.getFunctionType({b.getI32Type(), f32(b)}, {b.getI64Type()});
                 }},
        TypeCase{"() -> ()", [](Builder &b) { return b.getFunctionType({}, {}); }},
        TypeCase{"(i32) -> (i32, i32)",
                 [](Builder &b) {
                   return b.getFunctionType({b.getI32Type()}, {b.getI32Type(), b.getI32Type()});
                 }},
        TypeCase{"(() -> ()) -> (() -> i1)", [](Builder &b) {
                   Type inner = b.getFunctionType({}, {});
                   // The outer parentheses on the right are the result list, so the single result
                   // is itself the function type `() -> i1`.
                   return b.getFunctionType({inner}, {b.getFunctionType({}, {b.getI1Type()})});
                 }}));

struct AttrCase {
  const char *text;
  std::function<Attribute(Builder &)> expected;
};

class AttributeParse : public ParserTest, public ::testing::WithParamInterface<AttrCase> {};

TEST_P(AttributeParse, MatchesApi) {
  // No type is passed, so a literal without a `: type` suffix falls back to a default: `42` to i64
  // and `1.5` to f64.
  Attribute parsed = parseAttribute(GetParam().text, &ctx);
  EXPECT_TRUE(capture.empty()) << capture.str();
  EXPECT_EQ(parsed, GetParam().expected(builder)) << GetParam().text;
}

// Takes the 32 bits as they stand, without converting a number, so a NaN keeps its exact pattern
// for the comparison.
APFloat bitsF32(uint32_t bits) { return APFloat(APFloat::IEEEsingle(), APInt(32, bits)); }

// `255 : i8` and -1 are the same eight bits, so a signless type takes the unsigned range as well
// as the signed one. The magnitude of `-9223372036854775808` is 2^63, one more than the largest
// i64, so the sign has to count when the range is judged. On a float type a hexadecimal integer
// gives the bits: `0x7FC00000 : f32` is not the number 2143289344.
INSTANTIATE_TEST_SUITE_P(
    Cases, AttributeParse,
    ::testing::Values(
        AttrCase{"42", [](Builder &b) { return b.getI64IntegerAttr(42); }},
        AttrCase{"42 : i64", [](Builder &b) { return b.getI64IntegerAttr(42); }},
        AttrCase{"-7 : i8", [](Builder &b) { return b.getI8IntegerAttr(-7); }},
        AttrCase{"255 : i8", [](Builder &b) { return b.getI8IntegerAttr(-1); }},
        AttrCase{"0xFF : ui8",
                 [](Builder &b) {
                   return b.getIntegerAttr(IntegerType::get(b.getContext(), 8, IntegerType::Unsigned),
                                           255);
                 }},
        AttrCase{"-9223372036854775808", [](Builder &b) { return b.getI64IntegerAttr(INT64_MIN); }},
        AttrCase{"3 : index", [](Builder &b) { return b.getIndexAttr(3); }},
        AttrCase{"340282366920938463463374607431768211455 : i128",
                 [](Builder &b) {
                   return b.getIntegerAttr(b.getIntegerType(128), APInt::getAllOnes(128));
                 }},
        AttrCase{"true", [](Builder &b) { return b.getBoolAttr(true); }},
        AttrCase{"false", [](Builder &b) { return b.getBoolAttr(false); }},
        AttrCase{"1.5 : f32", [](Builder &b) { return b.getF32FloatAttr(1.5f); }},
        AttrCase{"1.5", [](Builder &b) { return b.getF64FloatAttr(1.5); }},
        AttrCase{"-2.5e-3 : f64", [](Builder &b) { return b.getF64FloatAttr(-2.5e-3); }},
        AttrCase{"0x7FC00000 : f32",
                 [](Builder &b) { return b.getFloatAttr(b.getF32Type(), bitsF32(0x7FC00000)); }},
        AttrCase{"\"a\\\"b\\n\"", [](Builder &b) { return b.getStringAttr("a\"b\n"); }},
        AttrCase{"unit", [](Builder &b) { return b.getUnitAttr(); }},
        AttrCase{"[1, \"x\", []]",
                 [](Builder &b) {
                   return b.getArrayAttr(
                       {b.getI64IntegerAttr(1), b.getStringAttr("x"), b.getArrayAttr({})});
                 }},
        AttrCase{"{k = 1 : i32, flag, \"quoted name\" = \"v\"}",
                 [](Builder &b) {
                   // A key with no value, such as `flag`, stands for a unit attribute, and a
                   // quoted key may hold characters a bare identifier cannot, here a space.
                   return b.getDictionaryAttr({b.getNamedAttr("k", b.getI32IntegerAttr(1)),
                                               b.getNamedAttr("flag", b.getUnitAttr()),
                                               b.getNamedAttr("quoted name", b.getStringAttr("v"))});
                 }},
        AttrCase{"{}", [](Builder &b) { return b.getDictionaryAttr({}); }},
        AttrCase{"array<i64: 1, -2>", [](Builder &b) { return b.getDenseI64ArrayAttr({1, -2}); }},
        AttrCase{"array<i32>", [](Builder &b) { return b.getDenseI32ArrayAttr({}); }},
        AttrCase{"array<f32: 1.5, -2.0, 3>",
                 [](Builder &b) {
                   return DenseF32ArrayAttr::get(b.getContext(), {1.5f, -2.0f, 3.0f});
                 }},
        AttrCase{"array<i1: true, false, 1>",
                 [](Builder &b) {
                   return DenseBoolArrayAttr::get(b.getContext(), {true, false, true});
                 }},
        AttrCase{"dense<[[1, 2], [3, 4]]> : tensor<2x2xi32>",
                 [](Builder &b) {
                   auto type = RankedTensorType::get({2, 2}, b.getI32Type());
                   SmallVector<APInt> values;
                   // Elements go in row-major order, so the nested lists flatten to 1, 2, 3, 4.
                   for (int v = 1; v <= 4; ++v)
                     values.push_back(APInt(32, v));
                   return DenseElementsAttr::get(type, values);
                 }},
        AttrCase{"dense<1.0> : tensor<4xf32>",
                 [](Builder &b) {
                   // A single value without brackets fills the whole shape, here four elements of
                   // 1.0, and the API takes one attribute for that.
                   return DenseElementsAttr::get(RankedTensorType::get({4}, b.getF32Type()),
                                                 b.getF32FloatAttr(1.0f));
                 }},
        AttrCase{"dense<[-1, 0x7FC00000]> : tensor<2xf32>",
                 [](Builder &b) {
                   // Two rules meet in one list: decimal `-1` is converted by value, while the
                   // hexadecimal literal gives the element's bits.
                   APFloat values[] = {APFloat(-1.0f), bitsF32(0x7FC00000)};
                   return DenseElementsAttr::get(RankedTensorType::get({2}, b.getF32Type()),
                                                 ArrayRef<APFloat>(values));
                 }},
        AttrCase{"dense<(1.0, 2.0)> : tensor<complex<f32>>",
                 [](Builder &b) {
                   // A complex element is passed as an array of its real and imaginary parts. The
                   // shape is {}, so there is one element and the literal needs no square
                   // brackets.
                   Attribute value =
                       b.getArrayAttr({b.getF32FloatAttr(1.0f), b.getF32FloatAttr(2.0f)});
                   return DenseElementsAttr::get(
                       RankedTensorType::get({}, ComplexType::get(b.getF32Type())), value);
                 }},
        AttrCase{"dense<[]> : tensor<0xi32>",
                 [](Builder &b) {
                   return DenseElementsAttr::get(RankedTensorType::get({0}, b.getI32Type()),
                                                 ArrayRef<APInt>());
                 }},
        // What the printer writes for an empty tensor whose later extents
        // a list cannot spell.
        AttrCase{"dense<[]> : tensor<0x3xi32>",
                 [](Builder &b) {
                   // The literal shows no 3, so that extent has to come from the type after the
                   // colon.
                   return DenseElementsAttr::get(RankedTensorType::get({0, 3}, b.getI32Type()),
                                                 ArrayRef<APInt>());
                 }},
        AttrCase{"dense<[[], []]> : tensor<2x0x5xi8>",
                 [](Builder &b) {
                   // Two inner lists match the leading 2 and are empty for the 0, which leaves no
                   // place to write the 5. 2 * 0 * 5 is 0 elements, hence the empty value list.
                   return DenseElementsAttr::get(RankedTensorType::get({2, 0, 5}, b.getI8Type()),
                                                 ArrayRef<APInt>());
                 }},
        AttrCase{"dense<[(1, -2), (0x7F, 3)]> : tensor<2xcomplex<i8>>",
                 [](Builder &b) {
                   Type i8 = b.getI8Type();
                   auto pair = [&](int64_t re, int64_t im) -> Attribute {
                     return b.getArrayAttr({b.getIntegerAttr(i8, re), b.getIntegerAttr(i8, im)});
                   };
                   // For an integer element `0x7F` is a plain number, 127, unlike the bit patterns
                   // of the float cases.
                   return DenseElementsAttr::get(
                       RankedTensorType::get({2}, ComplexType::get(i8)),
                       ArrayRef<Attribute>({pair(1, -2), pair(127, 3)}));
                 }},
        AttrCase{"dense<[true, false]> : tensor<2xi1>",
                 [](Builder &b) {
                   APInt values[] = {APInt(1, 1), APInt(1, 0)};
                   return DenseElementsAttr::get(RankedTensorType::get({2}, b.getI1Type()),
                                                 ArrayRef<APInt>(values));
                 }},
        AttrCase{"dense<\"0x01000000FFFFFFFF\"> : tensor<2xi32>",
                 [](Builder &b) {
                   // The string holds raw element bytes, four per i32, least significant first: 01
                   // 00 00 00 is 1 and FF FF FF FF is ~0u. Read the other way round, the first
                   // element would be 16777216.
                   APInt values[] = {APInt(32, 1), APInt(32, ~0u)};
                   return DenseElementsAttr::get(RankedTensorType::get({2}, b.getI32Type()),
                                                 ArrayRef<APInt>(values));
                 }},
        AttrCase{"dense_resource<blob1> : tensor<4xf32>",
                 [](Builder &b) {
                   return DenseResourceElementsAttr::get(
                       RankedTensorType::get({4}, b.getF32Type()), "blob1");
                 }},
        AttrCase{"@sym", [](Builder &b) { return b.getSymbolRefAttr("sym"); }},
        AttrCase{"@\"with space\"", [](Builder &b) { return b.getSymbolRefAttr("with space"); }},
        AttrCase{"@outer::@inner",
                 [](Builder &b) {
                   // The first name is the root and the names after it form a list, so
                   // `@outer::@inner` has one nested reference.
                   return SymbolRefAttr::get(b.getContext(), "outer",
                                             {FlatSymbolRefAttr::get(b.getContext(), "inner")});
                 }},
        AttrCase{"tensor<4xf32>",
                 [](Builder &b) {
                   return b.getTypeAttr(RankedTensorType::get({4}, b.getF32Type()));
                 }},
        AttrCase{"(i32) -> ()",
                 [](Builder &b) { return b.getTypeAttr(b.getFunctionType({b.getI32Type()}, {})); }},
        AttrCase{"loc(\"f.vx\":3:7)",
                 [](Builder &b) { return b.getFileLineColLoc("f.vx", 3, 7); }},
        AttrCase{"loc(unknown)", [](Builder &b) { return b.getUnknownLoc(); }}));

TEST_F(ParserTest, KeywordAttributeParserIsCalled) {
  // A dialect kind plugs in by keyword; here `wrap<attr>` yields an array.
  ctx.getAsmHooks().addAttributeKeywordParser(
      "ptest_wrap", [](AsmParser &parser, Type) -> Attribute {
        Attribute inner;
        // The keyword is already consumed when the callback runs, so it starts at `<`. A step
        // converts to true on failure and `||` stops at the first one; the null attribute then
        // stands for the failed parse.
        if (parser.parseLess() || parser.parseAttribute(inner) || parser.parseGreater())
          return {};
        return parser.getBuilder().getArrayAttr({inner});
      });
  // `3` becomes an i64 attribute, the callback wraps it in one array and the brackets add another.
  // Nesting the keyword in a list also checks that parsing goes on with the `]` after the callback
  // returns.
  EXPECT_EQ(parseAttribute("[ptest_wrap<3>]", &ctx),
            builder.getArrayAttr({builder.getArrayAttr({builder.getI64IntegerAttr(3)})}));
  EXPECT_TRUE(capture.empty()) << capture.str();
}

} // namespace
} // namespace vextal::testing

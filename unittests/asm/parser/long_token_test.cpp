//===- long_token_test.cpp - Million-character tokens of every kind -------===//
//
// Each case feeds one token of about 10^6 characters and checks its value or
// the located error. Nothing is timed: reading any of them the slow way
// (again for every part of it, or a digit at a time over the whole value)
// takes minutes, so a quadratic step shows as a test that does not finish.
//
//===----------------------------------------------------------------------===//

#include "parser_test_utils.h"

#include "vextal/ir/dense_elements.h"

#include <functional>

namespace vextal::testing {
namespace {

constexpr size_t kLength = 1000000;

/// `"test.op"() {a = <attr>} : () -> ()`; the attribute starts at column 18.
std::string withAttribute(const std::string &attr) {
  return "\"test.op\"() {a = " + attr + "} : () -> ()";
}

/// A digit string of `n` digits cycling through 1..9.
std::string digits(size_t n) {
  std::string text(n, '0');
  for (size_t i = 0; i < n; ++i)
    text[i] = static_cast<char>('1' + i % 9);
  return text;
}

class LongTokens : public ParserTest {
protected:
  /// The attribute `a` of the parsed op, null (with a failure) when the
  /// text does not parse.
  Attribute parseAttr(const std::string &attr) {
    capture.clear();
    module = parse(withAttribute(attr));
    EXPECT_TRUE(module) << capture.str().substr(0, 300);
    return module ? firstOp(module.get()).getAttr("a") : Attribute();
  }
  std::string attrError(const std::string &attr) { return parseError(withAttribute(attr)); }

  OwningOpRef<Operation *> module;
};

TEST_F(LongTokens, IntegerLiterals) {
  // Too wide for the type: refused from the digit count, at the literal.
  std::string decimal = digits(kLength);
  EXPECT_EQ(attrError(decimal + " : i64"), "1:18: integer constant out of range for type i64");
  EXPECT_EQ(attrError(decimal), "1:18: integer constant out of range for type i64");
  EXPECT_EQ(attrError("-" + decimal + " : si32"),
            "1:18: integer constant out of range for type si32");
  EXPECT_EQ(attrError("0x" + std::string(kLength, 'f') + " : i64"),
            "1:18: integer constant out of range for type i64");
  // Leading zeros do not count.
  auto small = dyn_cast_or_null<IntegerAttr>(parseAttr(std::string(kLength, '0') + "42 : i8"));
  ASSERT_TRUE(small);
  EXPECT_EQ(small.getValue().getZExtValue(), 42u);

  // Wide enough: the value, in linear time for hexadecimal.
  unsigned hexWidth = 4 * (kLength - 2);
  auto hex = dyn_cast_or_null<IntegerAttr>(
      parseAttr("0x" + std::string(kLength - 2, 'F') + " : i" + std::to_string(hexWidth)));
  ASSERT_TRUE(hex);
  EXPECT_TRUE(hex.getValue().isAllOnes());

  // Decimal: words of the value as a reference big-integer library computes
  // them.
  auto wide = dyn_cast_or_null<IntegerAttr>(parseAttr(digits(kLength / 4) + " : i830480"));
  ASSERT_TRUE(wide);
  const APInt &value = wide.getValue();
  EXPECT_EQ(value.getActiveBits(), 830480u);
  EXPECT_EQ(value.getRawData()[0], 3648389815422988039u);
  EXPECT_EQ(value.getRawData()[100], 7161787538171198205u);
  EXPECT_EQ(value.getRawData()[12000], 12473594440099497230u);
}

TEST_F(LongTokens, FloatLiterals) {
  auto value = dyn_cast_or_null<FloatAttr>(parseAttr("1." + std::string(kLength, '1') + " : f64"));
  ASSERT_TRUE(value);
  EXPECT_EQ(value.getValueAsDouble(), 1.1111111111111112);
  EXPECT_EQ(attrError(digits(kLength) + ".5 : f32"),
            "1:18: floating point value out of range for type f32");
  EXPECT_EQ(attrError("1.0e" + digits(kLength) + " : f64"),
            "1:18: floating point value out of range for type f64");
  auto tiny = dyn_cast_or_null<FloatAttr>(parseAttr("1.0e-" + digits(kLength) + " : f64"));
  ASSERT_TRUE(tiny);
  EXPECT_EQ(tiny.getValueAsDouble(), 0.0);
}

TEST_F(LongTokens, DimensionLists) {
  size_t rank = kLength / 2;
  // One run of `2x2x...`: a `?` would end the identifier the lexer sees.
  std::string shape;
  for (size_t i = 0; i + 1 < rank; ++i)
    shape += "2x";
  shape += "?x";
  auto type = dyn_cast_or_null<TypeAttr>(parseAttr("tensor<" + shape + "f32>"));
  ASSERT_TRUE(type);
  auto tensor = cast<RankedTensorType>(type.getValue());
  ASSERT_EQ(tensor.getRank(), static_cast<int64_t>(rank));
  EXPECT_EQ(tensor.getDimSize(0), 2);
  EXPECT_TRUE(tensor.isDynamicDim(rank - 1));

  // One extent of a million digits, and one `0x` that lexes as hexadecimal.
  EXPECT_EQ(attrError("tensor<4x" + digits(kLength) + "xf32>"),
            "1:27: dimension size is too large");
  auto hexLooking = dyn_cast_or_null<TypeAttr>(parseAttr("tensor<" + shape + "0x4xf32>"));
  ASSERT_TRUE(hexLooking);
  EXPECT_EQ(cast<RankedTensorType>(hexLooking.getValue()).getRank(),
            static_cast<int64_t>(rank + 2));
}

TEST_F(LongTokens, StringsAndIdentifiers) {
  auto plain = dyn_cast_or_null<StringAttr>(parseAttr("\"" + std::string(kLength, 'a') + "\""));
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain.getValue().size(), kLength);
  std::string escapes;
  for (size_t i = 0; i < kLength / 3; ++i)
    escapes += "\\41";
  auto decoded = dyn_cast_or_null<StringAttr>(parseAttr("\"" + escapes + "\""));
  ASSERT_TRUE(decoded);
  EXPECT_EQ(decoded.getValue().str(), std::string(kLength / 3, 'A'));
  EXPECT_EQ(attrError("\"" + std::string(kLength, 'a')), "1:18: expected '\"' in string literal");

  std::string name(kLength, 'n');
  auto symbol = dyn_cast_or_null<FlatSymbolRefAttr>(parseAttr("@" + name));
  ASSERT_TRUE(symbol);
  EXPECT_EQ(symbol.getValue().size(), kLength);

  capture.clear();
  OwningOpRef<Operation *> named =
      parse("%" + name + " = \"test.def\"() : () -> i32\n\"test.use\"(%" + name + ") {" + name +
            "} : (i32) -> ()");
  ASSERT_TRUE(named) << capture.str().substr(0, 300);
  Operation &use = *std::next(named->getRegion(0).front().begin());
  EXPECT_TRUE(use.hasAttr(name));

  EXPECT_EQ(parseError("\"test.op\"() : () -> i" + std::string(kLength, '1')).substr(0, 58),
            "1:21: integer bitwidth must be in [1, 16777216], but got 1");
}

TEST_F(LongTokens, DenseLiterals) {
  size_t count = kLength / 3;
  std::string list;
  for (size_t i = 0; i < count; ++i)
    list += (i ? ", " : "") + std::to_string(i % 10);
  auto ints = dyn_cast_or_null<DenseElementsAttr>(
      parseAttr("dense<[" + list + "]> : tensor<" + std::to_string(count) + "xi8>"));
  ASSERT_TRUE(ints);
  EXPECT_EQ(ints.getNumElements(), static_cast<int64_t>(count));
  EXPECT_EQ(ints.getAPIntAt(count - 1).getZExtValue(), (count - 1) % 10);

  auto floats = dyn_cast_or_null<DenseElementsAttr>(
      parseAttr("dense<[" + list + "]> : tensor<" + std::to_string(count) + "xf32>"));
  ASSERT_TRUE(floats);
  EXPECT_EQ(floats.getAPFloatAt(count - 2).convertToFloat(), float((count - 2) % 10));

  std::string hex = "0x";
  for (size_t i = 0; i < kLength / 2; ++i)
    hex += i % 2 ? "01" : "FF";
  auto bytes = dyn_cast_or_null<DenseElementsAttr>(
      parseAttr("dense<\"" + hex + "\"> : tensor<" + std::to_string(kLength / 2) + "xi8>"));
  ASSERT_TRUE(bytes);
  EXPECT_EQ(bytes.getAPIntAt(1).getZExtValue(), 1u);

  // A fault deep in the literal is reported at its element.
  EXPECT_EQ(attrError("dense<[" + list + ", 300]> : tensor<" + std::to_string(count + 1) + "xi8>"),
            "1:" + std::to_string(18 + 7 + list.size() + 2) +
                ": integer constant out of range for type i8");
}

} // namespace
} // namespace vextal::testing

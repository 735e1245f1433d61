//===- affine_map_test.cpp - Maps, their attribute and its syntax ---------===//

#include "dialects_test_support.h"

#include "vextal/dialects/affine/affine_map.h"

namespace vextal::dialects_test {
namespace {

// Checks affine maps as values and as attributes: building and querying them, composing and
// substituting, folding over constant operands, and parsing and printing. Most tests parse a map
// from text, apply one operation and compare the printed result, in which dimensions and symbols
// carry the names d0, s0 and so on. The last test feeds the parser bad input and checks the first
// message it reports.
TEST_F(DialectsTest, MapConstructionAndQueries) {
  AffineMap constant = getConstantAffineMap(0, &ctx);
  EXPECT_TRUE(constant.isSingleConstant());
  EXPECT_EQ(constant.getSingleConstantResult(), 0);
  EXPECT_EQ(str(constant), "() -> (0)");
  EXPECT_TRUE(AffineMap::getMultiDimIdentityMap(2, &ctx).isIdentity());
  // Empty maps need no context.
  AffineMap empty = AffineMap::get(3, 0, ArrayRef<AffineExpr>());
  EXPECT_EQ(empty.getNumDims(), 3u);
  EXPECT_EQ(empty.getContext(), nullptr);
  EXPECT_EQ(str(empty), "(d0, d1, d2) -> ()");

  AffineExpr d0, d2, s1;
  d0 = getAffineDimExpr(0, &ctx);
  d2 = getAffineDimExpr(2, &ctx);
  s1 = getAffineSymbolExpr(1, &ctx);
  // The counts come from the highest position used plus one: d2 gives 3 dimensions and s1 gives 2
  // symbols, although d1 and s0 do not occur.
  AffineMap inferred = AffineMap::inferFromExprList({d0 + d2 + s1}, &ctx);
  EXPECT_EQ(inferred.getNumDims(), 3u);
  EXPECT_EQ(inferred.getNumSymbols(), 2u);

  // d2 does not exist in a map with one dimension. The checked form reports that through the
  // callback and returns failure.
  FailureOr<AffineMap> bad =
      AffineMap::getChecked([&] { return emitError(loc()); }, 1, 0, {d2}, &ctx);
  EXPECT_TRUE(failed(bad));
  EXPECT_EQ(diagnostics.size(), 1u);
}

TEST_F(DialectsTest, MapComposition) {
  std::optional<AffineMap> outer = parseMap("(d0, d1)[s0] -> (d0 + d1 * s0)");
  std::optional<AffineMap> inner = parseMap("(d0)[s0] -> (d0 floordiv 2, d0 + s0)");
  ASSERT_TRUE(outer && inner);
  // The inner map runs first and its results replace the outer dimensions: d0 becomes d0 floordiv
  // 2 and d1 becomes d0 + s0. The inner symbols keep their positions, so the outer s0 moves up to
  // s1.
  AffineMap composed = outer->compose(*inner);
  EXPECT_EQ(str(composed), "(d0)[s0, s1] -> (d0 floordiv 2 + (d0 + s0) * s1)");

  std::optional<AffineMap> shifted = parseMap("(d0, d1) -> (d0 * 2 + d1)");
  ASSERT_TRUE(shifted);
  // d0 becomes 3 and d1 becomes s0, so d0 * 2 + d1 turns into s0 + 6. The last two arguments give
  // the new map no dimensions and one symbol.
  AffineMap replaced = shifted->replaceDimsAndSymbols(
      {getAffineConstantExpr(3, &ctx), getAffineSymbolExpr(0, &ctx)}, {}, 0, 1);
  EXPECT_EQ(str(replaced), "()[s0] -> (s0 + 6)");
}

TEST_F(DialectsTest, MapConstantFold) {
  std::optional<AffineMap> map = parseMap("(d0)[s0] -> (d0 floordiv s0, d0 mod s0)");
  ASSERT_TRUE(map);
  Type i64 = builder.getI64Type();
  SmallVector<Attribute, 2> results;
  // -7 floordiv 3 is -3 and -7 mod 3 is 2. The results have index type even though one operand is
  // an i64.
  ASSERT_TRUE(succeeded(
      map->constantFold({builder.getIndexAttr(-7), IntegerAttr::get(i64, int64_t(3))}, results)));
  EXPECT_EQ(str(results[0]), "-3 : index");
  EXPECT_EQ(str(results[1]), "2 : index");
  results.clear();
  EXPECT_TRUE(
      failed(map->constantFold({builder.getIndexAttr(7), builder.getIndexAttr(0)}, results)))
      << "division by zero must not fold";
  // A null attribute stands for an operand that is not constant. The next call passes one operand
  // where the map needs two.
  EXPECT_TRUE(failed(map->constantFold({builder.getIndexAttr(7), Attribute()}, results)));
  EXPECT_TRUE(failed(map->constantFold({builder.getIndexAttr(7)}, results)));
}

TEST_F(DialectsTest, MapAttributeRoundTripsAndUniques) {
  Attribute attr = parseAttribute("affine_map<(i)[n] -> (i + n)>", &ctx);
  ASSERT_TRUE(isa_and_nonnull<AffineMapAttr>(attr)) << diagnostics.str();
  EXPECT_EQ(str(attr), "affine_map<(d0)[s0] -> (d0 + s0)>");
  EXPECT_EQ(parseAttribute(str(attr), &ctx), attr);
  EXPECT_EQ(AffineMapAttr::get(cast<AffineMapAttr>(attr).getValue()), attr);
  // A map without results has no context to offer, so this form of get takes it as an argument.
  EXPECT_EQ(str(AffineMapAttr::get(&ctx, AffineMap::get(0, 0, ArrayRef<AffineExpr>()))),
            "affine_map<() -> ()>");
}

struct BadMapCase {
  std::string text;
  const char *message;
};

TEST_F(DialectsTest, MalformedMapsAreReported) {
  std::string deep = "(d0) -> (" + std::string(200, '(') + "d0" + std::string(200, ')') + ")";
  // 5000 additions need no nesting, so this input reaches the limit on operators and not the one
  // on depth.
  std::string wide = "(d0) -> (d0";
  for (int i = 0; i < 5000; ++i)
    wide += " + d0";
  wide += ")";
  // 9223372036854775808 is one above the largest 64-bit value, and -9223372036854775809 one below
  // the smallest.
  const BadMapCase cases[] = {
      {"(d0) -> (d1)", "use of undeclared identifier 'd1'"},
      {"(d0, d0) -> (d0)", "redefinition of identifier 'd0'"},
      {"(d0) -> (d0 +)", "expected affine expression"},
      {"(mod) -> (0)", "'mod' is an operator, not an identifier"},
      {"(d0) -> (d0 * 9223372036854775808)", "affine constant does not fit in 64 bits"},
      {"(d0) -> (-9223372036854775809)", "affine constant does not fit in 64 bits"},
      {"(d0) (d0)", "expected '->'"},
      {deep, "affine expression nested too deeply"},
      {wide, "affine expression has more than 4096 operators"},
  };
  for (const BadMapCase &c : cases) {
    // Drops the messages of the row before, so that front() belongs to this row.
    diagnostics.clear();
    EXPECT_FALSE(parseMap(c.text)) << c.text;
    ASSERT_FALSE(diagnostics.empty()) << c.text;
    EXPECT_NE(diagnostics.getMessages().front().find(c.message), std::string::npos)
        << c.text.substr(0, 60) << ": " << diagnostics.str();
  }
}

} // namespace
} // namespace vextal::dialects_test

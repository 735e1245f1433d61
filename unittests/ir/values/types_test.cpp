//===- types_test.cpp - Builtin type queries and checked construction -----===//

#include "vextal/ir/builder.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/diagnostics.h"

#include <gtest/gtest.h>

#include <functional>

using namespace vextal;

namespace {
// Checks the queries on builtin types and the rules for building them. Types with equal parts
// compare equal, so most results are checked by comparing with a type built another way. Checked
// construction returns a null type and reports one error through the shared emitter, while the
// plain getters serve for input known to be valid. Shaped types get the most attention: dynamic
// dimensions, unknown rank, cloning and element counts that do not fit in 64 bits.
constexpr int64_t kDyn = ShapedType::kDynamic;

class TypesTest : public ::testing::Test {
protected:
  VextalContext ctx;
  Builder b{&ctx};
  // A member, so the function_ref handed to getChecked stays valid.
  std::function<InFlightDiagnostic()> emitter = [this]() { return emitError(b.getUnknownLoc()); };
};

TEST_F(TypesTest, ScalarPredicates) {
  Type si8 = IntegerType::get(&ctx, 8, IntegerType::Signed);
  Type ui8 = IntegerType::get(&ctx, 8, IntegerType::Unsigned);
  Type i8 = b.getI8Type();
  // Signless, signed and unsigned integers of one width are three separate types. Asking for an
  // integer of width 8 without naming a sign also accepts si8.
  EXPECT_TRUE(i8.isSignlessInteger() && i8.isInteger(8) && !i8.isSignedInteger());
  EXPECT_TRUE(si8.isSignedInteger() && !si8.isSignlessInteger() && si8.isInteger(8));
  EXPECT_TRUE(ui8.isUnsignedInteger(8) && !ui8.isUnsignedInteger(16));
  EXPECT_NE(si8, i8);
  EXPECT_TRUE(b.getIndexType().isIndex() && b.getIndexType().isIntOrIndex());
  // Index counts as an integer-like type in one predicate but not in this one, so code that
  // handles index must ask for it.
  EXPECT_FALSE(b.getIndexType().isIntOrFloat());

  struct FloatCase {
    Type type;
    unsigned width;
  } floats[] = {
      {b.getF16Type(), 16}, {b.getBF16Type(), 16}, {b.getF32Type(), 32}, {b.getF64Type(), 64}};
  for (const FloatCase &c : floats) {
    EXPECT_TRUE(isa<FloatType>(c.type));
    EXPECT_TRUE(c.type.isIntOrFloat());
    EXPECT_EQ(c.type.getIntOrFloatBitWidth(), c.width);
    // The width given by the type has to agree with that of its number format.
    EXPECT_EQ(APFloat::getSizeInBits(cast<FloatType>(c.type).getFloatSemantics()), c.width);
  }
  // Both are 16 bits wide, so width alone cannot tell them apart.
  EXPECT_NE(b.getF16Type(), b.getBF16Type());
  EXPECT_TRUE(b.getF16Type().isF16() && b.getBF16Type().isBF16());
  EXPECT_EQ(IntegerType::get(&ctx, 1000).getIntOrFloatBitWidth(), 1000u);
  EXPECT_FALSE(isa<FloatType>(b.getI32Type()));
  EXPECT_TRUE(isa<TokenType>(TokenType::get(&ctx)));
}

TEST_F(TypesTest, IntegerWidthChecked) {
  // Both ends of the valid range are tested with their neighbours: 0 fails and 1 passes, kMaxWidth
  // passes and one more fails.
  struct Case {
    unsigned width;
    bool valid;
  } cases[] = {{0, false},
               {1, true},
               {65, true},
               {IntegerType::kMaxWidth, true},
               {IntegerType::kMaxWidth + 1, false}};
  for (const Case &c : cases) {
    DiagnosticCapture diags(&ctx);
    IntegerType type = IntegerType::getChecked(emitter, &ctx, c.width);
    EXPECT_EQ(static_cast<bool>(type), c.valid) << c.width;
    EXPECT_EQ(diags.size(), c.valid ? 0u : 1u) << c.width;
    if (!c.valid) {
      // The message should contain the rejected width, so that a user can find the mistake.
      EXPECT_NE(diags.getMessages()[0].find(std::to_string(c.width)), std::string::npos);
    }
  }
  // An empty callback reports nothing but still refuses.
  DiagnosticCapture diags(&ctx);
  EXPECT_FALSE(IntegerType::getChecked(EmitErrorFn(), &ctx, 0));
  EXPECT_TRUE(diags.empty());
}

TEST_F(TypesTest, RankedTensorChecked) {
  Type f32 = b.getF32Type();
  Type fn = b.getFunctionType({}, {});
  Type tensor = RankedTensorType::get({2}, f32);
  // Only the exact dynamic marker stands for an unknown size. Neither -1 nor the value next to the
  // marker is accepted, which would go unnoticed if any negative number were allowed. Functions
  // and tensors are refused as elements, while tokens and memrefs are allowed.
  struct Case {
    std::vector<int64_t> shape;
    Type element;
    bool valid;
  } cases[] = {
      {{4, kDyn}, f32, true},
      {{0}, f32, true},
      {{-1}, f32, false},
      {{3, kDyn + 1}, f32, false},
      {{4}, fn, false},
      {{4}, tensor, false},
      {{4}, TokenType::get(&ctx), true},
      {{4}, MemRefType::get({2}, f32), true},
  };
  for (const Case &c : cases) {
    DiagnosticCapture diags(&ctx);
    RankedTensorType type = RankedTensorType::getChecked(emitter, c.shape, c.element);
    EXPECT_EQ(static_cast<bool>(type), c.valid);
    EXPECT_EQ(diags.size(), c.valid ? 0u : 1u);
    // A refused type is null, so its shape is read only for valid rows.
    if (c.valid) {
      EXPECT_EQ(type.getShape(), ArrayRef<int64_t>(c.shape));
    }
  }
  DiagnosticCapture diags(&ctx);
  // The unranked form also refuses a function as its element, and complex numbers do not take
  // index parts.
  EXPECT_FALSE(UnrankedTensorType::getChecked(emitter, fn));
  EXPECT_FALSE(ComplexType::getChecked(emitter, b.getIndexType()));
  EXPECT_EQ(diags.size(), 2u);
}

TEST_F(TypesTest, ShapedQueries) {
  Type f32 = b.getF32Type();
  auto ranked = cast<ShapedType>(Type(RankedTensorType::get({4, kDyn, 2, kDyn}, f32)));
  EXPECT_TRUE(ranked.hasRank());
  EXPECT_EQ(ranked.getRank(), 4);
  EXPECT_EQ(ranked.getNumDynamicDims(), 2);
  // Counts only the dynamic dimensions before this one. In 4, ?, 2, ? dimension 3 is the second
  // dynamic one, so its index is 1.
  EXPECT_EQ(ranked.getDynamicDimIndex(3), 1u);
  EXPECT_TRUE(ranked.isDynamicDim(1));
  EXPECT_FALSE(ranked.hasStaticShape());
  // A dynamic size leaves the count unknown, which is returned as no value and not as an error.
  EXPECT_EQ(ranked.tryGetNumElements(), std::nullopt);
  EXPECT_TRUE(isa<TensorType>(ranked));

  auto unranked = cast<ShapedType>(Type(UnrankedTensorType::get(f32)));
  EXPECT_FALSE(unranked.hasRank());
  EXPECT_FALSE(unranked.hasStaticShape());
  EXPECT_TRUE(isa<TensorType>(unranked) && !isa<RankedTensorType>(unranked));

  auto memref = cast<ShapedType>(Type(MemRefType::get({3}, f32)));
  // A memref has a shape but is not a tensor, so code that accepts shaped types must not assume a
  // tensor.
  EXPECT_FALSE(isa<TensorType>(memref));
  EXPECT_EQ(memref.getNumElements(), 3);
  EXPECT_FALSE(isa<ShapedType>(f32));

  // Rank 0 holds one element.
  EXPECT_EQ(cast<ShapedType>(Type(RankedTensorType::get({}, f32))).getNumElements(), 1);
}

TEST_F(TypesTest, CloneKeepsKindAndEncoding) {
  Type f32 = b.getF32Type();
  Attribute enc = b.getStringAttr("enc");
  auto ranked = RankedTensorType::get({4}, f32, enc);
  // The encoding is part of the type's identity.
  EXPECT_NE(ranked, RankedTensorType::get({4}, f32));
  // Changing the shape keeps the element type and encoding, and changing the element type keeps
  // the encoding as well.
  ShapedType reshaped = cast<ShapedType>(Type(ranked)).clone({2, 2});
  EXPECT_EQ(reshaped, RankedTensorType::get({2, 2}, f32, enc));
  EXPECT_EQ(ranked.clone(b.getI32Type()).getEncoding(), enc);
  EXPECT_EQ(ranked.dropEncoding(), RankedTensorType::get({4}, f32));

  auto unranked = cast<ShapedType>(Type(UnrankedTensorType::get(f32)));
  // Giving a shape to an unranked tensor makes it ranked, while changing only its element type
  // leaves it unranked.
  EXPECT_EQ(unranked.clone({3}), RankedTensorType::get({3}, f32));
  EXPECT_EQ(unranked.clone(b.getI8Type()), UnrankedTensorType::get(b.getI8Type()));
  auto memref = cast<ShapedType>(Type(MemRefType::get({3}, f32)));
  EXPECT_EQ(memref.clone({5}), MemRefType::get({5}, f32));
}

TEST_F(TypesTest, ElementCountOverflowIsReported) {
  Type i8 = b.getI8Type();
  // The product is 2^32 * 2^32 * 4 = 2^66, which does not fit in a signed 64-bit count. The try
  // form returns no value, and the checked form also reports the reason.
  auto huge = cast<ShapedType>(Type(RankedTensorType::get({4294967296, 4294967296, 4}, i8)));
  EXPECT_EQ(huge.tryGetNumElements(), std::nullopt);
  DiagnosticCapture diags(&ctx);
  EXPECT_TRUE(failed(huge.getNumElementsChecked(emitter)));
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_NE(diags.getMessages()[0].find("overflows"), std::string::npos);

  // The largest count that fits still works.
  auto big = cast<ShapedType>(Type(RankedTensorType::get({INT64_MAX}, i8)));
  EXPECT_EQ(big.tryGetNumElements(), INT64_MAX);
  EXPECT_EQ(ShapedType::tryGetNumElements({INT64_MAX, 2}), std::nullopt);
  // A zero dimension makes the count 0 even beside the largest size, so this is not an overflow.
  EXPECT_EQ(ShapedType::tryGetNumElements({INT64_MAX, 0}), 0);
}

TEST_F(TypesTest, FunctionType) {
  Type i32 = b.getI32Type(), f32 = b.getF32Type();
  FunctionType fn = b.getFunctionType({i32, f32}, {f32});
  EXPECT_EQ(fn.getNumInputs(), 2u);
  EXPECT_EQ(fn.getInput(1), f32);
  EXPECT_EQ(fn.getResults(), ArrayRef<Type>(f32));
  // Both list i32, f32, f32 in that order and differ only in where the inputs end, so the split
  // must be part of the identity.
  EXPECT_NE(fn, b.getFunctionType({i32}, {f32, f32}));
  EXPECT_EQ(fn, b.getFunctionType({i32, f32}, {f32}));
}

TEST_F(TypesTest, OpaquePointerAndDenseMap) {
  Type t = b.getI32Type();
  EXPECT_EQ(Type::getFromOpaquePointer(t.getAsOpaquePointer()), t);
  DenseMap<Type, int> map;
  map[t] = 1;
  map[b.getF32Type()] = 2;
  // The key is built anew, yet the lookup finds the entry stored under the builder's i32, because
  // equal types compare and hash alike.
  EXPECT_EQ(map.lookup(IntegerType::get(&ctx, 32)), 1);
  DenseMap<RankedTensorType, int> tensors;
  // Concrete type classes work as keys too, not just the general Type.
  tensors[RankedTensorType::get({1}, t)] = 3;
  EXPECT_EQ(tensors.lookup(RankedTensorType::get({1}, t)), 3);
}
} // namespace

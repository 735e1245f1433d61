//===- complex_test.cpp - complex.constant and its materialisation --------===//

#include "dialects_test_support.h"

#include "vextal/dialects/complex/complex_ops.h"

namespace vextal::dialects_test {
namespace {

// Checks which attribute and type pairs can form a complex.constant, and that the dialect's
// materialisation hook agrees with the op's own test on each row. Every op that gets built is
// verified and folded back to the attribute it came from. The built ops stay in the module, which
// affects the name printed for the constant created at the end.
TEST_F(DialectsTest, ComplexConstantBuildability) {
  Type f32 = builder.getF32Type(), i16 = builder.getI16Type();
  Type cf32 = ComplexType::get(f32), ci16 = ComplexType::get(i16);
  Attribute one = builder.getF32FloatAttr(1.0f), two = builder.getF32FloatAttr(2.0f);
  struct Case {
    Attribute value;
    Type type;
    bool buildable;
  };
  // A buildable value is an array of exactly two numbers, real part then imaginary part, both of
  // the complex type's element type. One f32 beside one f64 is refused, as are i16 parts for
  // complex<f32>, a lone float and a null attribute.
  const Case cases[] = {
      {builder.getArrayAttr({one, two}), cf32, true},
      {builder.getArrayAttr({IntegerAttr::get(i16, 1), IntegerAttr::get(i16, -2)}), ci16, true},
      {builder.getArrayAttr({one}), cf32, false},
      {builder.getArrayAttr({one, two, one}), cf32, false},
      {builder.getArrayAttr({one, builder.getF64FloatAttr(2.0)}), cf32, false},
      {builder.getArrayAttr({IntegerAttr::get(i16, 1), IntegerAttr::get(i16, -2)}), cf32, false},
      {builder.getArrayAttr({one, two}), f32, false},
      {builder.getArrayAttr({builder.getStringAttr("a"), two}), cf32, false},
      {one, cf32, false},
      {Attribute(), cf32, false},
  };
  Dialect *dialect = ctx.getLoadedDialect("complex");
  for (const Case &c : cases) {
    // The null row has nothing to print, so the failure message substitutes a word for it.
    EXPECT_EQ(complex::ConstantOp::isBuildableWith(c.value, c.type), c.buildable)
        << (c.value ? str(c.value) : "null");
    Operation *op = dialect->materializeConstant(builder, c.value, c.type, loc());
    EXPECT_EQ(op != nullptr, c.buildable);
    if (op) {
      EXPECT_TRUE(succeeded(verify(op))) << diagnostics.str();
      SmallVector<OpFoldResult, 1> folded;
      ASSERT_TRUE(succeeded(op->fold({}, folded)));
      EXPECT_EQ(folded[0].getAttribute(), c.value);
    }
  }
  // The suffix expected below depends on the two buildable rows above; another such row would
  // shift it.
  auto created =
      complex::ConstantOp::create(builder, loc(), cf32, builder.getArrayAttr({one, two}));
  // Earlier constants took %cst and %cst_0.
  EXPECT_EQ(printToString(created),
            "%cst_1 = complex.constant [1.0 : f32, 2.0 : f32] : complex<f32>\n");
}

} // namespace
} // namespace vextal::dialects_test

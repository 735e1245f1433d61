//===- matchers_test.cpp - Constant and op matchers -----------------------===//

#include "unittests/rewrite/test_support.h"

#include "vextal/rewrite/matchers.h"

namespace vextal::rewrite_test {
namespace {

// Tries the constant and op matchers on a fixed set of values. SetUp parses one function and
// collects the operands of its rwtest.use, so the tests pick their subjects by position in
// `values`. Nothing is rewritten: the tests only ask whether a pattern matches and what it binds.
class MatchersTest : public RewriteTest {
protected:
  void SetUp() override {
    module = parse(R"(
func.func @f(%x: i32) {
  %zero = "rwtest.constant"() <{value = 0 : i32}> : () -> i32
  %one = "rwtest.constant"() <{value = 1 : index}> : () -> index
  %splat = "rwtest.constant"() <{value = dense<1> : tensor<4xi8>}> : () -> tensor<4xi8>
  %vec = "rwtest.constant"() <{value = dense<[1, 2]> : tensor<2xi8>}> : () -> tensor<2xi8>
  %str = "rwtest.constant"() <{value = "s"}> : () -> i32
  %sum = "rwtest.add"(%x, %zero) : (i32, i32) -> i32
  "rwtest.use"(%zero, %one, %splat, %vec, %str, %sum) : (i32, index, tensor<4xi8>, tensor<2xi8>, i32, i32) -> ()
  func.return
})");
    ASSERT_TRUE(module);
    Operation *use = find(module.get(), "rwtest.use");
    // The operand order of rwtest.use fixes the indices the tests rely on, so a new operand
    // belongs at the end.
    for (Value v : use->getOperands())
      values.push_back(v);
    arg = find(module.get(), "func.func")->getRegion(0).front().getArgument(0);
  }

  OwningOpRef<Operation *> module;
  SmallVector<Value, 6> values; // zero, one, splat, vec, str, sum
  Value arg;
};

TEST_F(MatchersTest, ConstantBindsItsAttribute) {
  Attribute attr;
  EXPECT_TRUE(matchPattern(values[0], m_Constant(&attr)));
  EXPECT_EQ(cast<IntegerAttr>(attr).getInt(), 0);
  IntegerAttr intAttr;
  // The type of the bound variable narrows the match: a string constant does not fit an
  // IntegerAttr, though it matches when nothing is bound.
  EXPECT_FALSE(matchPattern(values[4], m_Constant(&intAttr)));
  EXPECT_TRUE(matchPattern(values[4], m_Constant()));
  // x + 0 would fold to x, but the matcher looks only at the defining op, which is an add.
  EXPECT_FALSE(matchPattern(values[5], m_Constant()));
  EXPECT_FALSE(matchPattern(arg, m_Constant()));
  EXPECT_FALSE(matchPattern(Value(), m_Constant()));
}

TEST_F(MatchersTest, IntegerConstants) {
  struct Case {
    unsigned index;
    bool isInt, isZero, isOne;
  };
  const Case cases[] = {
      {0, true, true, false},   // 0 : i32
      {1, true, false, true},   // 1 : index
      {2, true, false, true},   // splat of 1
      {3, false, false, false}, // not a splat
      {4, false, false, false}, // a string
      {5, false, false, false}, // not a constant
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.index);
    APInt value;
    EXPECT_EQ(matchPattern(values[c.index], m_ConstantInt(&value)), c.isInt);
    EXPECT_EQ(matchPattern(values[c.index], m_Zero()), c.isZero);
    EXPECT_EQ(matchPattern(values[c.index], m_One()), c.isOne);
  }
  APInt one;
  ASSERT_TRUE(matchPattern(values[2], m_ConstantInt(&one)));
  // The width comes from the splat's element type, i8.
  EXPECT_EQ(one.getBitWidth(), 8u);
}

TEST_F(MatchersTest, OpTrees) {
  Operation *sum = values[5].getDefiningOp();
  EXPECT_TRUE(matchPattern(sum, m_Op<rwtest::AddOp>()));
  EXPECT_FALSE(matchPattern(sum, m_Op<rwtest::MulOp>()));
  // Operand matchers apply by position: %x to the first, %zero to the second.
  EXPECT_TRUE(matchPattern(sum, m_Op<rwtest::AddOp>(m_Val(arg), m_Zero())));
  EXPECT_TRUE(matchPattern(values[5], m_Op<rwtest::AddOp>(m_Any(), m_Constant())));
  // The swapped order fails, as operands are not tried the other way round.
  EXPECT_FALSE(matchPattern(sum, m_Op<rwtest::AddOp>(m_Constant(), m_Any())));
  // One matcher for two operands is a mismatch, not a prefix match.
  EXPECT_FALSE(matchPattern(sum, m_Op<rwtest::AddOp>(m_Any())));
}

} // namespace
} // namespace vextal::rewrite_test

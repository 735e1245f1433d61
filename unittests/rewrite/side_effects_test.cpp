//===- side_effects_test.cpp - Memory effects, speculation, deadness ------===//

#include "unittests/rewrite/test_support.h"

#include "vextal/interfaces/side_effect_interfaces.h"

namespace vextal::rewrite_test {
namespace {

// One op and the three answers expected for it. The flags are separate because an op can be
// removable in itself and still be kept alive by its uses.
struct DeadCase {
  // Becomes the suffix of the test's name, so it must be unique and made of letters, digits or
  // underscores.
  const char *name;
  /// A function body; the op examined is the first named `opName`.
  const char *body;
  const char *opName;
  // Takes current uses into account, unlike `wouldBeDead`. `UsedAdd` shows the difference: false
  // here because %s is read, true there.
  bool triviallyDead;
  bool wouldBeDead;
  bool memoryEffectFree;
};

// Region ops are judged by what they contain: a pure body leaves them removable, while a store or
// an op with unknown effects at any depth does not. `Terminator` has an empty body because the op
// examined is the `func.return` that the test itself appends.
const DeadCase kDeadCases[] = {
    {"UnusedConstant", R"(%c = "rwtest.constant"() <{value = 1 : i32}> : () -> i32)",
     "rwtest.constant", true, true, true},
    {"UsedAdd", R"(%s = "rwtest.add"(%x, %x) : (i32, i32) -> i32
                   "rwtest.use"(%s) : (i32) -> ())",
     "rwtest.add", false, true, true},
    {"StoreWrites", R"("rwtest.store"(%x) : (i32) -> ())", "rwtest.store", false, false, false},
    {"NoInterfaceUnknownEffects", R"("rwtest.use"(%x) : (i32) -> ())", "rwtest.use", false, false,
     false},
    {"RecursiveWithPureBody", R"("rwtest.region"() ({
        %s = "rwtest.add"(%x, %x) : (i32, i32) -> i32
      }) : () -> ())",
     "rwtest.region", true, true, true},
    {"RecursiveWithStore", R"("rwtest.region"() ({
        "rwtest.store"(%x) : (i32) -> ()
      }) : () -> ())",
     "rwtest.region", false, false, false},
    {"RecursiveWithUnknownNested", R"("rwtest.region"() ({
        "rwtest.region"() ({ "rwtest.use"(%x) : (i32) -> () }) : () -> ()
      }) : () -> ())",
     "rwtest.region", false, false, false},
    {"Terminator", "", "func.return", false, false, false},
};

class DeadnessTest : public RewriteTest, public ::testing::WithParamInterface<DeadCase> {};

TEST_P(DeadnessTest, Classifies) {
  const DeadCase &c = GetParam();
  std::string text = std::string("func.func @f(%x: i32) {\n") + c.body + "\n  func.return\n}\n";
  OwningOpRef<Operation *> module = parse(text);
  ASSERT_TRUE(module);
  // For nested regions this finds the outermost one, which is the op the row describes.
  Operation *op = find(module.get(), c.opName);
  ASSERT_NE(op, nullptr);
  EXPECT_EQ(isOpTriviallyDead(op), c.triviallyDead);
  EXPECT_EQ(wouldOpBeTriviallyDead(op), c.wouldBeDead);
  EXPECT_EQ(isMemoryEffectFree(op), c.memoryEffectFree);
}

// The lambda replaces numeric suffixes with the row's name, giving for example
// `Ops/DeadnessTest.Classifies/UsedAdd`.
INSTANTIATE_TEST_SUITE_P(Ops, DeadnessTest, ::testing::ValuesIn(kDeadCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(RewriteTest, UnregisteredOpIsNeverDead) {
  // Must precede the parse, since no loaded dialect defines `other.thing`.
  context.allowUnregisteredDialects(true);
  OwningOpRef<Operation *> module = parse(R"(%0 = "other.thing"() : () -> i32)");
  ASSERT_TRUE(module);
  Operation *op = find(module.get(), "other.thing");
  ASSERT_NE(op, nullptr);
  // The result has no uses, yet the op must stay: nothing is known about its effects.
  EXPECT_FALSE(isOpTriviallyDead(op));
}

TEST_F(RewriteTest, EffectsAndSpeculation) {
  OwningOpRef<Operation *> module = parse(R"(
func.func @f(%x: i32) {
  "rwtest.store"(%x) : (i32) -> ()
  %s = "rwtest.spec"(%x) : (i32) -> i32
  %a = "rwtest.add"(%x, %x) : (i32, i32) -> i32
  %c = "rwtest.constant"() <{value = 1 : i32}> : () -> i32
  func.return
})");
  ASSERT_TRUE(module);
  auto store = cast<MemoryEffectOpInterface>(find(module.get(), "rwtest.store"));
  SmallVector<EffectInstance, 2> effects;
  store.getEffects(effects);
  // Fatal because the next lines read `effects[0]`.
  ASSERT_EQ(effects.size(), 1u);
  EXPECT_EQ(effects[0].getEffect(), MemoryEffects::Kind::Write);
  // The write is tied to the operand, not just to the op as a whole.
  EXPECT_EQ(effects[0].getValue(), store->getOperand(0));
  EXPECT_TRUE(store.onlyHasEffect(MemoryEffects::Kind::Write));
  EXPECT_FALSE(store.hasEffect(MemoryEffects::Kind::Read));

  // Speculatable through the trait; no interface means not speculatable.
  EXPECT_TRUE(isSpeculatable(find(module.get(), "rwtest.spec")));
  // Purity needs both halves: no memory effects and being speculatable. `rwtest.constant` below
  // has the first, as the table shows, but not the second; `rwtest.spec` has the second but not
  // the first.
  EXPECT_TRUE(isPure(find(module.get(), "rwtest.add")));
  EXPECT_FALSE(isSpeculatable(find(module.get(), "rwtest.constant")));
  // spec has no memory-effect interface: its effects are unknown.
  EXPECT_FALSE(isPure(find(module.get(), "rwtest.spec")));
}

} // namespace
} // namespace vextal::rewrite_test

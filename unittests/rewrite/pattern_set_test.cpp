//===- pattern_set_test.cpp - Patterns, sets and their index --------------===//

#include "unittests/rewrite/test_support.h"

#include "test/lib/rewrite_test/rewrite_test_patterns.h"
#include "vextal/rewrite/pattern_applicator.h"
#include "vextal/rewrite/pattern_set.h"

/// A pattern class in no namespace.
struct GlobalPattern : public vextal::OpRewritePattern<vextal::rwtest::FlipOp> {
  using OpRewritePattern::OpRewritePattern;
  // Parameters stay unnamed because the body never looks at the op; these tests inspect a
  // pattern's name, root and benefit and never run a rewrite.
  vextal::LogicalResult matchAndRewrite(vextal::rwtest::FlipOp,
                                        vextal::PatternRewriter &) const override {
    return vextal::failure();
  }
};

namespace vextal::rewrite_test {
namespace {

// Takes its benefit as a constructor argument, so one class can be added several times at
// different priorities.
struct LocalPattern : public OpRewritePattern<rwtest::FlipOp> {
  LocalPattern(VextalContext *context, PatternBenefit benefit)
      : OpRewritePattern(context, benefit) {}
  LogicalResult matchAndRewrite(rwtest::FlipOp, PatternRewriter &) const override {
    return failure();
  }
};

/// A file-local template, instantiated with an op class and with itself.
template <typename T> struct LocalTemplate : public OpRewritePattern<rwtest::FlipOp> {
  using OpRewritePattern::OpRewritePattern;
  // T is not used in the body and serves just to vary the class name, which is why even int works
  // as an argument.
  LogicalResult matchAndRewrite(rwtest::FlipOp, PatternRewriter &) const override {
    return failure();
  }
};

/// Any op with one result, at benefit 3.
struct AnyOpPattern : public RewritePattern {
  // The tag stands in place of a root op name and gives the pattern root kind Any.
  explicit AnyOpPattern(VextalContext *context) : RewritePattern(MatchAnyOpTypeTag(), 3, context) {}
  LogicalResult matchAndRewrite(Operation *, PatternRewriter &) const override { return failure(); }
};

class PatternSetTest : public RewriteTest {};

TEST_F(PatternSetTest, DebugNamesAreDerivedFromTheClass) {
  // The set is filled in the order the expected names are listed, since the loop below reads the
  // patterns back in insertion order.
  RewritePatternSet set(&context);
  set.add<rwtest::FlipToFlop, rwtest::PickTwo>(&context);
  set.add<LocalPattern>(&context, PatternBenefit(1));
  set.add<LocalTemplate<rwtest::FlipOp>>(&context);
  set.add<LocalTemplate<LocalTemplate<rwtest::FlopOp>>>(&context);
  set.add<GlobalPattern>(&context);
  // Built outside add<T>: handed over whole, or never put in a set.
  set.add(std::make_unique<LocalTemplate<int>>(&context));
  // Lives on the stack and never enters a set, so its name cannot depend on registration.
  GlobalPattern direct(&context);
  std::vector<std::string> names;
  for (const std::unique_ptr<RewritePattern> &pattern : set.getNativePatterns())
    names.push_back(pattern->getDebugName().str());
  // Appended last, which is why GlobalPattern ends the expected list a second time.
  names.push_back(direct.getDebugName().str());
  // A file-local class is named from its anonymous namespace on, whatever
  // encloses it; a class in no namespace by its name alone.
  EXPECT_EQ(names, (std::vector<std::string>{
                       "vextal::rwtest::FlipToFlop",
                       "vextal::rwtest::PickTwo",
                       "(anonymous namespace)::LocalPattern",
                       "(anonymous namespace)::LocalTemplate<vextal::rwtest::FlipOp>",
                       "(anonymous namespace)::LocalTemplate<(anonymous "
                       "namespace)::LocalTemplate<vextal::rwtest::FlopOp>>",
                       "GlobalPattern",
                       "(anonymous namespace)::LocalTemplate<int>",
                       "GlobalPattern",
                   }));
  EXPECT_EQ(set.getContext(), &context);
}

// The rule applies to each qualified name by itself, template arguments included. In
// a::D<a::(anonymous namespace)::E, ...> the outer a:: stays, because D has no anonymous namespace
// in its own path, while the a:: before E is dropped. Repeated anonymous namespaces collapse into
// one, and "> >" closes up to ">>".
TEST_F(PatternSetTest, TypeNamesNormalizeAlike) {
  struct Case {
    const char *demangled;
    const char *name;
  } cases[] = {
      {"Plain", "Plain"},
      {"a::b::(anonymous namespace)::X", "(anonymous namespace)::X"},
      {"(anonymous namespace)::X<a::B<a::C> >", "(anonymous namespace)::X<a::B<a::C>>"},
      {"a::D<a::(anonymous namespace)::E, b::(anonymous namespace)::F<G> >",
       "a::D<(anonymous namespace)::E, (anonymous namespace)::F<G>>"},
      {"a::(anonymous namespace)::(anonymous namespace)::X", "(anonymous namespace)::X"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(detail::normalizeTypeName(c.demangled), c.name) << c.demangled;
}

// The root kind decides which accessor holds a value: a pattern rooted at an op has a root name,
// one rooted at an interface has an interface ID and no name.
TEST_F(PatternSetTest, RootKinds) {
  rwtest::FlipToFlop named(&context);
  EXPECT_EQ(named.getRootKind(), Pattern::RootKind::OperationName);
  EXPECT_EQ(named.getRootKindName()->getStringRef(), "rwtest.flip");
  EXPECT_EQ(named.getBenefit(), PatternBenefit(1));
  rwtest::ForwardSpeculatable iface(&context);
  EXPECT_EQ(iface.getRootKind(), Pattern::RootKind::Interface);
  EXPECT_EQ(*iface.getRootInterfaceID(), ConditionallySpeculatable::getInterfaceID());
  EXPECT_FALSE(iface.getRootKindName());
  // Ranks below even a benefit of 0, so it cannot be confused with a merely low priority.
  EXPECT_TRUE(PatternBenefit::impossibleToMatch() < PatternBenefit(0));
}

// Six patterns go in and four stay: the impossible one and the one labelled noisy are dropped.
// That leaves two on rwtest.flip, the interface pattern and PickOne.
TEST_F(PatternSetTest, FrozenSetIndexesByRootAndFilters) {
  RewritePatternSet set(&context);
  set.add<LocalPattern>(&context, PatternBenefit(1));
  set.add<LocalPattern>(&context, PatternBenefit(5));
  set.add<LocalPattern>(&context, PatternBenefit::impossibleToMatch());
  set.add<rwtest::ForwardSpeculatable>(&context);
  set.addWithLabel<rwtest::FlopToFlip>({"noisy"}, &context);
  set.add<rwtest::PickOne>(&context);
  // Moves the set's patterns out, so set must not be used after this. The disabled string matches
  // a label here, whereas the enabled string further down matches a debug name.
  FrozenRewritePatternSet frozen(std::move(set), /*disabled=*/{"noisy"});
  EXPECT_EQ(frozen.size(), 4u);
  ArrayRef<FrozenRewritePatternSet::Entry> flips =
      frozen.getOpSpecificPatterns(OperationName("rwtest.flip", &context));
  ASSERT_EQ(flips.size(), 2u);
  // Added as 1 then 5, but indexed with the highest benefit first.
  EXPECT_EQ(flips[0].pattern->getBenefit(), PatternBenefit(5));
  EXPECT_EQ(flips[1].pattern->getBenefit(), PatternBenefit(1));
  // FlopToFlip was the pattern for this root, and it was filtered out.
  EXPECT_TRUE(frozen.getOpSpecificPatterns(OperationName("rwtest.flop", &context)).empty());
  // Patterns without a root op name are kept apart from the per-op index; here that is the
  // interface pattern.
  ASSERT_EQ(frozen.getOtherPatterns().size(), 1u);

  RewritePatternSet only(&context);
  only.add<rwtest::PickOne, rwtest::PickTwo>(&context);
  // A non-empty enabled list keeps just what it names, so PickTwo goes. The set above passed no
  // such list and lost nothing by it.
  FrozenRewritePatternSet enabled(std::move(only), {}, /*enabled=*/{"vextal::rwtest::PickOne"});
  EXPECT_EQ(enabled.size(), 1u);
}

TEST_F(PatternSetTest, ApplicatorMergesRootsByBenefitThenOrder) {
  // One op that the interface pattern applies to and one that it does not, so the two lookups
  // below merge different groups.
  OwningOpRef<Operation *> module = parse(R"(
func.func @f(%x: i32) {
  %a = "rwtest.spec"(%x) : (i32) -> i32
  %b = "rwtest.flip"(%x) : (i32) -> i32
  func.return
})");
  ASSERT_TRUE(module);
  RewritePatternSet set(&context);
  set.add<LocalPattern>(&context, PatternBenefit(1));
  set.add<rwtest::ForwardSpeculatable>(&context); // benefit 1, interface
  set.add<LocalPattern>(&context, PatternBenefit(2));
  set.add<AnyOpPattern>(&context); // benefit 3, any op
  FrozenRewritePatternSet frozen(std::move(set));
  // Built over the frozen set, which is declared first and therefore outlives it.
  PatternApplicator applicator(frozen);

  // An ArrayRef owns nothing, so the applicator has to stay alive while the result is read.
  ArrayRef<const RewritePattern *> forSpec =
      applicator.getPatternsFor(find(module.get(), "rwtest.spec"));
  // ASSERT, because the lines below index into the list. The flip patterns are absent, leaving the
  // any-op pattern at 3 ahead of the interface one at 1.
  ASSERT_EQ(forSpec.size(), 2u);
  EXPECT_EQ(forSpec[0]->getRootKind(), Pattern::RootKind::Any);
  EXPECT_EQ(forSpec[1]->getRootKind(), Pattern::RootKind::Interface);

  ArrayRef<const RewritePattern *> forFlip =
      applicator.getPatternsFor(find(module.get(), "rwtest.flip"));
  // Any-op and named patterns are merged into one list by falling benefit, 3, 2, 1, although they
  // were added as 1, 2, 3.
  ASSERT_EQ(forFlip.size(), 3u);
  EXPECT_EQ(forFlip[0]->getBenefit(), PatternBenefit(3));
  EXPECT_EQ(forFlip[1]->getBenefit(), PatternBenefit(2));
  EXPECT_EQ(forFlip[2]->getBenefit(), PatternBenefit(1));
  // The interface pattern does not apply to rwtest.flip.
  EXPECT_EQ(forFlip[2]->getRootKind(), Pattern::RootKind::OperationName);
}

} // namespace
} // namespace vextal::rewrite_test

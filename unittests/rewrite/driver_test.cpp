//===- driver_test.cpp - The greedy driver and the canonicaliser ----------===//

#include "unittests/rewrite/test_support.h"

#include "test/lib/rewrite_test/rewrite_test_patterns.h"
#include "vextal/rewrite/canonicalizer.h"
#include "vextal/rewrite/greedy_driver.h"
#include "vextal/rewrite/pattern_set.h"

#include <string>
#include <vector>

namespace vextal::rewrite_test {
namespace {

// Canonicalises small functions parsed from text, then checks the rewritten IR, the result record
// and the trace. Most tests go through `canonicalize`, which forces tracing on; those about limits
// also call the greedy driver directly to see its failure status. Folded values are read back from
// the operands of the return, since the op that first produced them may be gone. `trace` holds
// only the latest `canonicalize` run, while `diagnostics` has to be cleared by a test that counts
// messages over several runs.
class DriverTest : public RewriteTest {
protected:
  /// Canonicalises `module`, capturing the trace.
  GreedyRewriteResult canonicalize(Operation *module, CanonicalizerOptions options = {}) {
    trace.clear();
    raw_string_ostream os(trace);
    // `options` is a copy, so the pointer to the local stream never reaches the caller, who may
    // reuse its own options after this stream is gone.
    options.traceRewrites = true;
    options.traceStream = &os;
    GreedyRewriteResult result;
    // Success is expected even when the rewriting does not converge; that shows only in
    // `result.converged`, which the caller has to check.
    EXPECT_TRUE(succeeded(runCanonicalizer(module, options, &result)));
    // Text still buffered in the stream would be missing from `trace` when a test searches it.
    os.flush();
    return result;
  }
  /// The integer held by the constant that `value` comes from.
  static std::optional<int64_t> constantValue(Value value) {
    // A block argument has no defining op, so the cast must accept null. The caller then gets
    // nullopt, which compares unequal to any expected number instead of crashing.
    auto constant = dyn_cast_or_null<rwtest::ConstantOp>(value.getDefiningOp());
    if (!constant)
      return std::nullopt;
    auto attr = dyn_cast<IntegerAttr>(constant.getValueAttr());
    return attr ? std::optional<int64_t>(attr.getInt()) : std::nullopt;
  }
  /// The operand of the function's return.
  static Value returned(Operation *module, unsigned index = 0) {
    return find(module, "func.return")->getOperand(index);
  }

  std::string trace;
};

TEST_F(DriverTest, FoldsToOneConstantHoistedToTheFunctionEntry) {
  OwningOpRef<Operation *> module = parse(R"(
func.func @f(%x: i32) -> (i32, i32) {
  "rwtest.region"() ({
    %c1 = "rwtest.constant"() <{value = 1 : i32}> : () -> i32
    %c2 = "rwtest.constant"() <{value = 2 : i32}> : () -> i32
    %s = "rwtest.add"(%c1, %c2) : (i32, i32) -> i32
    "rwtest.use"(%s) : (i32) -> ()
  }) : () -> ()
  %c3 = "rwtest.constant"() <{value = 3 : i32}> : () -> i32
  %c0 = "rwtest.constant"() <{value = 0 : i32}> : () -> i32
  %a = "rwtest.add"(%x, %c0) : (i32, i32) -> i32
  %b = "rwtest.add"(%c3, %c0) : (i32, i32) -> i32
  func.return %a, %b : i32, i32
})");
  ASSERT_TRUE(module);
  GreedyRewriteResult result = canonicalize(module.get());
  EXPECT_TRUE(result.converged);
  EXPECT_TRUE(result.changed);
  // x + 0 is x; the sum 1 + 2 and the existing 3 are one constant, placed
  // first in the function; the dead inputs are gone.
  EXPECT_EQ(returned(module.get(), 0),
            find(module.get(), "func.func")->getRegion(0).front().getArgument(0));
  EXPECT_EQ(count(module.get(), "rwtest.constant"), 1u);
  EXPECT_EQ(count(module.get(), "rwtest.add"), 0u);
  Block &entry = find(module.get(), "func.func")->getRegion(0).front();
  EXPECT_EQ(&entry.front(), returned(module.get(), 1).getDefiningOp());
  EXPECT_EQ(constantValue(returned(module.get(), 1)), 3);
  // This use sits inside rwtest.region, which is not isolated, so its operand may be the constant
  // defined outside, in the function's entry block.
  Operation *use = find(module.get(), "rwtest.use");
  EXPECT_EQ(use->getOperand(0), returned(module.get(), 1));
  EXPECT_TRUE(diagnostics.empty());
}

TEST_F(DriverTest, ConstantsStayInTheirIsolatedRegion) {
  OwningOpRef<Operation *> module = parse(R"(
func.func @f() -> i32 {
  "rwtest.isolated"() ({
    %c4 = "rwtest.constant"() <{value = 4 : i32}> : () -> i32
    "rwtest.use"(%c4) : (i32) -> ()
  }) : () -> ()
  %c4 = "rwtest.constant"() <{value = 4 : i32}> : () -> i32
  func.return %c4 : i32
})");
  ASSERT_TRUE(module);
  EXPECT_TRUE(canonicalize(module.get()).converged);
  // One per isolating region: they must not be merged across it.
  EXPECT_EQ(count(module.get(), "rwtest.constant"), 2u);
  Operation *isolated = find(module.get(), "rwtest.isolated");
  // The count alone would not show where the two constants are. The operand's parent region shows
  // that the inner use reads the constant of its own isolated body.
  EXPECT_EQ(find(isolated, "rwtest.use")->getOperand(0).getParentRegion(), &isolated->getRegion(0));
}

TEST_F(DriverTest, InPlaceFoldKeepsTheOp) {
  OwningOpRef<Operation *> module = parse(R"(
func.func @f(%x: i32) -> i32 {
  %c5 = "rwtest.constant"() <{value = 5 : i32}> : () -> i32
  %m = "rwtest.mul"(%c5, %x) : (i32, i32) -> i32
  func.return %m : i32
})");
  ASSERT_TRUE(module);
  // Taken before the run so that the op's identity can be compared afterwards. The ASSERT on it
  // must come before any use of `mul`, which would dangle if the op had been replaced. Here 5 * x
  // has to become x * 5 within the same op.
  Operation *mul = find(module.get(), "rwtest.mul");
  GreedyRewriteResult result = canonicalize(module.get());
  EXPECT_TRUE(result.converged);
  EXPECT_TRUE(result.changed);
  // Same op, operands swapped.
  ASSERT_EQ(find(module.get(), "rwtest.mul"), mul);
  EXPECT_EQ(returned(module.get()), mul->getResult(0));
  EXPECT_TRUE(isa<BlockArgument>(mul->getOperand(0)));
  EXPECT_EQ(constantValue(mul->getOperand(1)), 5);
}

TEST_F(DriverTest, ErasesDeadOpsOnly) {
  OwningOpRef<Operation *> module = parse(R"(
func.func @f(%x: i32) {
  %dead = "rwtest.add"(%x, %x) : (i32, i32) -> i32
  %kept = "rwtest.add"(%x, %x) : (i32, i32) -> i32
  %unknown = "rwtest.spec"(%x) : (i32) -> i32
  "rwtest.store"(%kept) : (i32) -> ()
  "rwtest.region"() ({
    %inner = "rwtest.add"(%x, %x) : (i32, i32) -> i32
  }) : () -> ()
  func.return
})");
  ASSERT_TRUE(module);
  EXPECT_TRUE(canonicalize(module.get()).converged);
  // Of three adds only %kept is left, because the store uses it. %dead has no user, and %inner
  // goes together with its region op.
  EXPECT_EQ(count(module.get(), "rwtest.add"), 1u);
  EXPECT_EQ(count(module.get(), "rwtest.store"), 1u);
  // No memory-effect interface: its effects are unknown, so it stays.
  EXPECT_EQ(count(module.get(), "rwtest.spec"), 1u);
  // Its body has no effect: the whole region op is dead.
  EXPECT_EQ(count(module.get(), "rwtest.region"), 0u);
}

// One row of the benefit test: the patterns switched off, the constant that should replace
// rwtest.pick, and the full name of the pattern that the trace should report.
struct BenefitCase {
  const char *name;
  std::vector<std::string> disabled;
  int64_t expected;
  const char *applied;
};

class BenefitTest : public DriverTest, public ::testing::WithParamInterface<BenefitCase> {};

TEST_P(BenefitTest, HigherBenefitThenEarlierPattern) {
  OwningOpRef<Operation *> module = parse(R"(
func.func @f() -> i32 {
  %p = "rwtest.pick"() : () -> i32
  func.return %p : i32
})");
  ASSERT_TRUE(module);
  CanonicalizerOptions options;
  options.disabledPatterns = GetParam().disabled;
  EXPECT_TRUE(canonicalize(module.get(), options).converged);
  // Each pick pattern leaves a different number behind, so the returned constant tells which one
  // ran. The trace then confirms it by name.
  EXPECT_EQ(constantValue(returned(module.get())), GetParam().expected);
  EXPECT_NE(trace.find(std::string("applied '") + GetParam().applied + "' to 'rwtest.pick'"),
            std::string::npos)
      << trace;
}

// PickOne has benefit 1; PickTwo and PickThree have 2 and were added in
// that order.
const BenefitCase kBenefitCases[] = {
    {"All", {}, 2, "vextal::rwtest::PickTwo"},
    {"WithoutTwo", {"vextal::rwtest::PickTwo"}, 3, "vextal::rwtest::PickThree"},
    {"OnlyOne",
     {"vextal::rwtest::PickTwo", "vextal::rwtest::PickThree"},
     1,
     "vextal::rwtest::PickOne"},
};
// The row's name becomes the test's suffix, so it has to be unique and made of letters, digits or
// underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(Picks, BenefitTest, ::testing::ValuesIn(kBenefitCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(DriverTest, FightingPatternsStopWithoutConverging) {
  OwningOpRef<Operation *> module = parse(R"(
func.func @f(%x: i32) -> i32 {
  %y = "rwtest.flip"(%x) : (i32) -> i32
  func.return %y : i32
})");
  ASSERT_TRUE(module);
  struct Case {
    int64_t maxIterations;
    int64_t maxNumRewrites;
  };
  // All rows must end at the rewrite limit, not the round limit. The first makes 100 rewrites in
  // at most 10 rounds on a single op, so a round has to go on with the ops its own rewrites
  // create. The last sets only a round limit and leaves the rewrite limit to the driver.
  const Case cases[] = {
      {10, 100},
      {GreedyRewriteConfig::kNoLimit, 1000},
      {3, GreedyRewriteConfig::kAutomatic},
  };
  // The module is shared by the runs: each starts from whichever of the two ops the previous run
  // left, and the patterns fight from either one.
  for (const Case &c : cases) {
    CanonicalizerOptions options;
    options.config.maxIterations = c.maxIterations;
    options.config.maxNumRewrites = c.maxNumRewrites;
    // Messages pile up across runs, and the check below expects exactly one from this run.
    diagnostics.clear();
    GreedyRewriteResult result = canonicalize(module.get(), options);
    EXPECT_FALSE(result.converged);
    EXPECT_TRUE(result.hitRewriteLimit);
    // Only an explicit limit, such as 100 or 1000, can be compared with the exact count.
    if (c.maxNumRewrites >= 0) {
      EXPECT_EQ(result.numRewrites, c.maxNumRewrites);
    }
    // Reported as a warning, not an error.
    ASSERT_EQ(diagnostics.size(), 1u);
    EXPECT_NE(diagnostics[0].find("did not converge"), std::string::npos) << diagnostics[0];
    // Still a valid function: one of the pair feeds the return.
    Operation *def = returned(module.get()).getDefiningOp();
    ASSERT_NE(def, nullptr);
    EXPECT_TRUE((isa<rwtest::FlipOp, rwtest::FlopOp>(def)));
  }

  // Through the API the result says so too.
  RewritePatternSet patterns(&context);
  patterns.add<rwtest::FlipToFlop, rwtest::FlopToFlip>(&context);
  FrozenRewritePatternSet frozen(std::move(patterns));
  GreedyRewriteConfig config;
  config.maxNumRewrites = 50;
  GreedyRewriteResult result;
  // Unlike `runCanonicalizer`, which succeeds above on the same fight, the driver itself returns
  // failure when it does not converge.
  EXPECT_TRUE(failed(applyPatternsGreedily(module.get(), frozen, config, &result)));
  EXPECT_FALSE(result.converged);
  EXPECT_EQ(result.numRewrites, 50);
}

TEST_F(DriverTest, RoundLimitStopsPatternsThatNeedMoreRounds) {
  // A round that changed something cannot show a fixed point: with one
  // round allowed the driver reports that it did not converge.
  OwningOpRef<Operation *> module = parse(R"(
func.func @f(%x: i32) -> i32 {
  %c1 = "rwtest.constant"() <{value = 1 : i32}> : () -> i32
  %m = "rwtest.mul"(%c1, %x) : (i32, i32) -> i32
  func.return %m : i32
})");
  ASSERT_TRUE(module);
  // The set stays empty, so the changes come from the driver's own folding and not from a pattern.
  RewritePatternSet patterns(&context);
  FrozenRewritePatternSet frozen(std::move(patterns));
  GreedyRewriteConfig config;
  config.maxIterations = 1;
  GreedyRewriteResult result;
  EXPECT_TRUE(failed(applyPatternsGreedily(module.get(), frozen, config, &result)));
  EXPECT_TRUE(result.changed);
  EXPECT_EQ(result.numIterations, 1);
  // 1 * x became x * 1, then x;
  // a second call confirms the fixed point.
  EXPECT_TRUE(succeeded(applyPatternsGreedily(module.get(), frozen, {}, &result)));
  EXPECT_TRUE(isa<BlockArgument>(returned(module.get())));
}

TEST_F(DriverTest, FailureReasonReachesOnlyTheListener) {
  OwningOpRef<Operation *> module = parse(R"(
func.func @f(%x: i32) -> i32 {
  %y = "rwtest.marked"(%x) : (i32) -> i32
  func.return %y : i32
})");
  ASSERT_TRUE(module);
  std::string before = print(module.get());
  RecordingListener listener;
  CanonicalizerOptions options;
  options.config.listener = &listener;
  GreedyRewriteResult result = canonicalize(module.get(), options);
  EXPECT_TRUE(result.converged);
  EXPECT_FALSE(result.changed);
  // Nothing changed in the first round, so that round already proves the fixed point and no second
  // one is needed.
  EXPECT_EQ(result.numIterations, 1);
  // The test's listener and the trace are both active in this run, and each must receive the
  // reason; neither may displace the other.
  EXPECT_EQ(listener.reasons, std::vector<std::string>{"no 'marker' attribute"});
  EXPECT_TRUE(diagnostics.empty());
  // The failing pattern left the IR as it was.
  EXPECT_EQ(print(module.get()), before);
  // The location stands between "at " and the reason, so the line is checked in two pieces that do
  // not depend on how the location prints.
  EXPECT_NE(trace.find("match failure in 'vextal::rwtest::ForwardMarked' on 'rwtest.marked' at "),
            std::string::npos)
      << trace;
  EXPECT_NE(trace.find(": no 'marker' attribute\n"), std::string::npos) << trace;
}

TEST_F(DriverTest, ReasonsAreBuiltOnlyForAListener) {
  OwningOpRef<Operation *> module = parse(R"(
func.func @f(%x: i32) -> i64 {
  %y = "rwtest.marked"(%x) {marker} : (i32) -> i64
  func.return %y : i64
})");
  ASSERT_TRUE(module);
  RecordingListener listener;
  CanonicalizerOptions options;
  options.config.listener = &listener;
  // With the marker present the pattern gets past the check that fails in the previous test and
  // stops at the next one, i32 against i64.
  canonicalize(module.get(), options);
  EXPECT_EQ(listener.reasons,
            std::vector<std::string>{"operand type i32 differs from result type i64"});
  // Without any listener the reason goes nowhere, silently.
  options.config.listener = nullptr;
  // `canonicalize` would switch tracing back on, so this run calls `runCanonicalizer` directly.
  options.traceRewrites = false;
  GreedyRewriteResult result;
  EXPECT_TRUE(succeeded(runCanonicalizer(module.get(), options, &result)));
  EXPECT_TRUE(diagnostics.empty());
}

TEST_F(DriverTest, InterfaceRootedPatternMatchesEveryImplementingOp) {
  OwningOpRef<Operation *> module = parse(R"(
func.func @f(%x: i32) -> (i32, i32, i32) {
  %a = "rwtest.spec"(%x) {forward} : (i32) -> i32
  %b = "rwtest.add"(%x, %x) {forward} : (i32, i32) -> i32
  %c = "rwtest.spec"(%x) : (i32) -> i32
  func.return %a, %b, %c : i32, i32, i32
})");
  ASSERT_TRUE(module);
  EXPECT_TRUE(canonicalize(module.get()).converged);
  Operation *ret = find(module.get(), "func.return");
  EXPECT_TRUE(isa<BlockArgument>(ret->getOperand(0)));
  // x + x does not fold to x, so only the forwarding pattern can have put the argument here. The
  // third op lacks `forward` and stays.
  EXPECT_TRUE(isa<BlockArgument>(ret->getOperand(1)));
  EXPECT_TRUE(isa<rwtest::SpecOp>(ret->getOperand(2).getDefiningOp()));
  EXPECT_NE(trace.find("applied 'vextal::rwtest::ForwardSpeculatable' to 'rwtest.add'"),
            std::string::npos)
      << trace;
}

TEST_F(DriverTest, UnregisteredOpsAreLeftAlone) {
  // Has to come before the parse, as the text uses ops of a dialect that is not registered.
  context.allowUnregisteredDialects(true);
  OwningOpRef<Operation *> module = parse(R"(
func.func @f(%x: i32) -> i32 {
  %u = "other.op"(%x) : (i32) -> i32
  %c0 = "rwtest.constant"() <{value = 0 : i32}> : () -> i32
  %s = "rwtest.add"(%u, %c0) : (i32, i32) -> i32
  "other.sink"() : () -> ()
  func.return %s : i32
})");
  ASSERT_TRUE(module);
  EXPECT_TRUE(canonicalize(module.get()).converged);
  EXPECT_EQ(count(module.get(), "other.op"), 1u);
  // It has no results and so no users, yet it must not be erased as dead, since nothing is known
  // about its effects.
  EXPECT_EQ(count(module.get(), "other.sink"), 1u);
  // %u + 0 folds to %u, so the return now reads the unregistered op directly.
  EXPECT_EQ(returned(module.get()).getDefiningOp()->getName().getStringRef(), "other.op");
}

TEST_F(DriverTest, BottomUpTraversalReachesTheSameResult) {
  OwningOpRef<Operation *> module = parse(R"(
func.func @f(%x: i32) -> i32 {
  %c2 = "rwtest.constant"() <{value = 2 : i32}> : () -> i32
  %c3 = "rwtest.constant"() <{value = 3 : i32}> : () -> i32
  %p = "rwtest.mul"(%c2, %c3) : (i32, i32) -> i32
  %s = "rwtest.add"(%p, %p) : (i32, i32) -> i32
  func.return %s : i32
})");
  ASSERT_TRUE(module);
  CanonicalizerOptions options;
  // Starting from the users, the add comes up before its operand is a constant, so it has to be
  // visited again after the product folds.
  options.config.useTopDownTraversal = false;
  EXPECT_TRUE(canonicalize(module.get(), options).converged);
  // 2 * 3 gives 6 and 6 + 6 gives 12. The constants 2, 3 and 6 lose their users on the way, which
  // leaves one.
  EXPECT_EQ(constantValue(returned(module.get())), 12);
  EXPECT_EQ(count(module.get(), "rwtest.constant"), 1u);
}

} // namespace
} // namespace vextal::rewrite_test

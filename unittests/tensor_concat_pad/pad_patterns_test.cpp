//===- pad_patterns_test.cpp - Each pad pattern alone keeps IR valid ------===//
//
// The canonicaliser runs the patterns together, so one pattern's guard can
// hide behind another's rewrite. Here each pattern runs alone, without
// folding, on IR where its rewrite would not verify or would contradict a
// static extent; the result must verify and show what the pattern did.
//
//===----------------------------------------------------------------------===//

#include "tensor/tensor_ops.h"
#include "unittests/tensor/tensor_test_fixture.h"
#include "vextal/ir/verifier.h"
#include "vextal/rewrite/greedy_driver.h"
#include "vextal/rewrite/pattern_set.h"
#include "vextal/support/raw_ostream.h"

#include <algorithm>
#include <string>
#include <vector>

namespace vextal::tensor {
namespace {

struct PatternCase {
  const char *pattern;
  const char *body;        // of @f(%x: tensor<4xf32>, %m: tensor<8x8xf32>, %v: f32)
  const char *result;      // what @f returns
  const char *expected;    // a line of the result, or "" when nothing changes
  const char *reason = ""; // the match-failure reason given, if any
};

const PatternCase kCases[] = {
    // 0 + 4 + 0 is no valid cast to 5.
    {"FoldStaticZeroPadding", R"(
  %c0 = arith.constant 0 : index
  %0 = tensor.pad %x low[%c0] high[0] {
  ^bb0(%i: index):
    tensor.yield %v : f32
  } : tensor<4xf32> to tensor<5xf32>)",
     "%0 : tensor<5xf32>", ""},
    // 2 + 4 + 0 is not 10.
    {"FoldStaticPadding", R"(
  %c2 = arith.constant 2 : index
  %0 = tensor.pad %x low[%c2] high[0] {
  ^bb0(%i: index):
    tensor.yield %v : f32
  } : tensor<4xf32> to tensor<10xf32>)",
     "%0 : tensor<10xf32>", ""},
    // The cast's source fixes 1 + 4 + 2 = 7, not 10.
    {"FoldSourceTensorCast", R"(
  %c = tensor.cast %x : tensor<4xf32> to tensor<?xf32>
  %0 = tensor.pad %c low[1] high[2] {
  ^bb0(%i: index):
    tensor.yield %v : f32
  } : tensor<?xf32> to tensor<10xf32>)",
     "%0 : tensor<10xf32>", ""},
    // The inner constant operand becomes a static amount of the merged pad:
    // its type gets the extent 7, behind a cast back.
    {"FoldConsecutiveConstantPadding", R"(
  %c1 = arith.constant 1 : index
  %0 = tensor.pad %x low[%c1] high[0] {
  ^bb0(%i: index):
    tensor.yield %v : f32
  } : tensor<4xf32> to tensor<?xf32>
  %1 = tensor.pad %0 low[0] high[2] {
  ^bb0(%i: index):
    tensor.yield %v : f32
  } : tensor<?xf32> to tensor<?xf32>)",
     "%1 : tensor<?xf32>", "} : tensor<4xf32> to tensor<7xf32>"},
    // Merged, the amounts give 7 where the outer pad claims 11.
    {"FoldConsecutiveConstantPadding", R"(
  %c1 = arith.constant 1 : index
  %0 = tensor.pad %x low[%c1] high[0] {
  ^bb0(%i: index):
    tensor.yield %v : f32
  } : tensor<4xf32> to tensor<9xf32>
  %1 = tensor.pad %0 low[0] high[2] {
  ^bb0(%i: index):
    tensor.yield %v : f32
  } : tensor<9xf32> to tensor<11xf32>)",
     "%1 : tensor<11xf32>", "", "merged pad would contradict the result type"},
    // The outer slice's size 8 is a constant operand, so its type is
    // dynamic; the merged pad of a 6x6 slice is 8x8, behind a cast.
    {"FoldOrthogonalPaddings", R"(
  %c8 = arith.constant 8 : index
  %zero = arith.constant 0.0 : f32
  %0 = tensor.extract_slice %m[0, 0] [6, 8] [1, 1] : tensor<8x8xf32> to tensor<6x8xf32>
  %1 = tensor.pad %0 low[0, 0] high[2, 0] {
  ^bb0(%i: index, %j: index):
    tensor.yield %zero : f32
  } : tensor<6x8xf32> to tensor<8x8xf32>
  %2 = tensor.extract_slice %1[0, 1] [%c8, 6] [1, 1] : tensor<8x8xf32> to tensor<?x6xf32>
  %3 = tensor.pad %2 low[0, 0] high[0, 2] {
  ^bb0(%i: index, %j: index):
    tensor.yield %zero : f32
  } : tensor<?x6xf32> to tensor<?x8xf32>)",
     "%3 : tensor<?x8xf32>", "} : tensor<6x6xf32> to tensor<8x8xf32>"},
    // The same, but the outer pad claims 9 rows where the merge gives 8.
    {"FoldOrthogonalPaddings", R"(
  %c8 = arith.constant 8 : index
  %zero = arith.constant 0.0 : f32
  %0 = tensor.extract_slice %m[0, 0] [6, 8] [1, 1] : tensor<8x8xf32> to tensor<6x8xf32>
  %1 = tensor.pad %0 low[0, 0] high[2, 0] {
  ^bb0(%i: index, %j: index):
    tensor.yield %zero : f32
  } : tensor<6x8xf32> to tensor<8x8xf32>
  %2 = tensor.extract_slice %1[0, 1] [%c8, 6] [1, 1] : tensor<8x8xf32> to tensor<?x6xf32>
  %3 = tensor.pad %2 low[0, 0] high[0, 2] {
  ^bb0(%i: index, %j: index):
    tensor.yield %zero : f32
  } : tensor<?x6xf32> to tensor<9x8xf32>)",
     "%3 : tensor<9x8xf32>", "", "merged pad would contradict the result type"},
};

/// Keeps the match-failure reasons it hears of.
struct ReasonRecorder : public RewriterBase::Listener {
  void notifyMatchFailure(Location, function_ref<void(Diagnostic &)> reason) override {
    Diagnostic diag(UnknownLoc::get(context), DiagnosticSeverity::Remark);
    reason(diag);
    reasons.push_back(diag.str());
  }
  VextalContext *context = nullptr;
  std::vector<std::string> reasons;
};

class PadPatternTest : public TensorTest, public ::testing::WithParamInterface<PatternCase> {
protected:
  /// Applies the pad pattern whose name ends in `name`, alone and without
  /// folding.
  void applyAlone(Operation *root, StringRef name) {
    RewritePatternSet patterns(&context);
    PadOp::getCanonicalizationPatterns(patterns, &context);
    std::vector<std::string> enabled;
    for (const std::unique_ptr<RewritePattern> &pattern : patterns.getNativePatterns())
      if (StringRef(pattern->getDebugName()).ends_with(name))
        enabled.push_back(pattern->getDebugName().str());
    ASSERT_EQ(enabled.size(), 1u) << name.str();
    GreedyRewriteConfig config;
    config.enableFolding = false;
    recorder.context = &context;
    config.listener = &recorder;
    (void)applyPatternsGreedily(root, FrozenRewritePatternSet(std::move(patterns), {}, enabled),
                                config);
  }

  ReasonRecorder recorder;
};

std::string print(Operation *op) {
  std::string text;
  raw_string_ostream os(text);
  op->print(os);
  return os.str();
}

TEST_P(PadPatternTest, KeepsIRValid) {
  const PatternCase &c = GetParam();
  std::string result = c.result;
  std::string text = "func.func @f(%x: tensor<4xf32>, %m: tensor<8x8xf32>, %v: f32) -> " +
                     result.substr(result.find(": ") + 2) + " {" + c.body + "\n  func.return " +
                     result + "\n}\n";
  OwningOpRef<Operation *> module = parse(text);
  ASSERT_TRUE(module);
  std::string before = print(module.get());
  applyAlone(module.get(), c.pattern);
  EXPECT_TRUE(succeeded(verify(module.get()))) << print(module.get());
  std::string after = print(module.get());
  if (*c.expected == 0)
    EXPECT_EQ(after, before);
  else
    EXPECT_NE(after.find(c.expected), std::string::npos) << after;
  // The patterns of single pads decline without a reason.
  if (*c.reason == 0 && *c.expected == 0) {
    EXPECT_TRUE(recorder.reasons.empty());
  } else if (*c.reason != 0) {
    EXPECT_NE(std::find(recorder.reasons.begin(), recorder.reasons.end(), c.reason),
              recorder.reasons.end());
  }
}

INSTANTIATE_TEST_SUITE_P(Patterns, PadPatternTest, ::testing::ValuesIn(kCases));

} // namespace
} // namespace vextal::tensor

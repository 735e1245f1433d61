//===- bench_tensor_concat_pad.cpp - Pad and concat throughput ------------===//
//
// A function of groups of five ops, each group feeding the next: a pad with
// a constant amount operand (made static by the canonicaliser), a pad of it
// with the same padding value (merged into one), their two yields, and a
// concatenation with a static tensor (whose extent the inputs learn). The
// counter per_op must stay flat across sizes.
//
//===----------------------------------------------------------------------===//

#include "bench/common/bench_helpers.h"
#include "bench/common/ir_generator.h"
#include "bench/common/opt_context.h"
#include "vextal/rewrite/canonicalizer.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using namespace vextal;

constexpr int64_t kOpsPerGroup = 5;

std::string makeModule(int64_t numOps) {
  std::string text = "func.func @f(%x: tensor<?x?xf32>, %y: tensor<4x8xf32>, %v: f32) -> "
                     "tensor<?x?xf32> {\n  %c1 = arith.constant 1 : index\n";
  std::string value = "%x";
  for (int64_t g = 0; g * kOpsPerGroup < numOps; ++g) {
    std::string s = std::to_string(g);
    text += "  %p" + s + " = tensor.pad " + value +
            " low[%c1, 0] high[0, 0] {\n  ^bb0(%i: index, %j: index):\n    tensor.yield %v : "
            "f32\n  } : tensor<?x?xf32> to tensor<?x?xf32>\n";
    text += "  %q" + s + " = tensor.pad %p" + s +
            " low[0, 0] high[1, 0] {\n  ^bb0(%i: index, %j: index):\n    tensor.yield %v : "
            "f32\n  } : tensor<?x?xf32> to tensor<?x?xf32>\n";
    text += "  %cat" + s + " = tensor.concat dim(0) %q" + s +
            ", %y : (tensor<?x?xf32>, tensor<4x8xf32>) -> tensor<?x?xf32>\n";
    value = "%cat" + s;
  }
  text += "  func.return " + value + " : tensor<?x?xf32>\n}\n";
  return text;
}

void setSecondsPerOp(benchmark::State &state) {
  state.counters["per_op"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}

void BM_Parse(benchmark::State &state) {
  auto context = bench::makeOptContext();
  bench::runParseBenchmark(state, context.get(), makeModule(state.range(0)));
  setSecondsPerOp(state);
}

void BM_Verify(benchmark::State &state) {
  auto context = bench::makeOptContext();
  OwningOpRef<Operation *> module =
      bench::parseBenchInput(context.get(), makeModule(state.range(0)));
  bench::runVerifyBenchmark(state, module.get());
  setSecondsPerOp(state);
}

void BM_Canonicalize(benchmark::State &state) {
  auto context = bench::makeOptContext();
  std::string text = makeModule(state.range(0));
  OwningOpRef<Operation *> module = bench::parseBenchInput(context.get(), text);
  bench::timeEachIteration(
      state,
      [&] {
        GreedyRewriteResult result;
        if (failed(runCanonicalizer(module.get(), CanonicalizerOptions(), &result)) ||
            !result.converged)
          state.SkipWithError("canonicalization did not converge");
      },
      [&] { module = bench::parseBenchInput(context.get(), text); });
  bench::setOpsPerSecond(state);
  setSecondsPerOp(state);
}

void sizes(benchmark::internal::Benchmark *b) {
  for (int64_t n : {1000, 10000, 100000})
    b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}
void sizesManualTime(benchmark::internal::Benchmark *b) {
  sizes(b);
  b->UseManualTime();
}

BENCHMARK(BM_Parse)->Apply(sizesManualTime);
BENCHMARK(BM_Verify)->Apply(sizes);
BENCHMARK(BM_Canonicalize)->Apply(sizesManualTime);

} // namespace

BENCHMARK_MAIN();

//===- bench_tensor_reshape.cpp - Reshape op throughput -------------------===//
//
// A function whose body is a chain of N reshapes (10^3 to 10^5), each
// reshaping the one before: an expansion with a dynamic output-shape value,
// then a collapse back to the source type (which folds), and so on. The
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

std::string makeChain(int64_t numOps) {
  std::string text = "func.func @chain(%t: tensor<?x4xf32>, %n: index) -> tensor<?x2x4xf32> {\n";
  std::string prev = "%t";
  for (int64_t k = 0; k < numOps; ++k) {
    std::string value = "%v" + std::to_string(k);
    if (k % 2 == 0)
      text += "  " + value + " = tensor.expand_shape " + prev +
              " [[0, 1], [2]] output_shape [%n, 2, 4] : tensor<?x4xf32> into tensor<?x2x4xf32>\n";
    else
      text += "  " + value + " = tensor.collapse_shape " + prev +
              " [[0, 1], [2]] : tensor<?x2x4xf32> into tensor<?x4xf32>\n";
    prev = value;
  }
  // An even count ends on a collapse: expand once more for the result type.
  if (numOps % 2 == 0)
    text += "  %last = tensor.expand_shape " + prev +
            " [[0, 1], [2]] output_shape [%n, 2, 4] : tensor<?x4xf32> into tensor<?x2x4xf32>\n";
  text += "  func.return " + std::string(numOps % 2 == 0 ? "%last" : prev) +
          " : tensor<?x2x4xf32>\n}\n";
  return text;
}

/// Seconds per op, printed with an SI prefix.
void setPerOp(benchmark::State &state) {
  state.counters["per_op"] = benchmark::Counter(static_cast<double>(state.range(0)),
                                                benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}

void BM_Parse(benchmark::State &state) {
  auto context = bench::makeOptContext();
  bench::runParseBenchmark(state, context.get(), makeChain(state.range(0)));
  setPerOp(state);
}

void BM_Verify(benchmark::State &state) {
  auto context = bench::makeOptContext();
  OwningOpRef<Operation *> module =
      bench::parseBenchInput(context.get(), makeChain(state.range(0)));
  bench::runVerifyBenchmark(state, module.get());
  setPerOp(state);
}

void BM_Canonicalize(benchmark::State &state) {
  auto context = bench::makeOptContext();
  std::string text = makeChain(state.range(0));
  OwningOpRef<Operation *> module = bench::parseBenchInput(context.get(), text);
  CanonicalizerOptions options;
  bench::timeEachIteration(
      state,
      [&] {
        GreedyRewriteResult result;
        if (failed(runCanonicalizer(module.get(), options, &result)) || !result.converged)
          state.SkipWithError("canonicalization did not converge");
      },
      // A fresh chain for the next iteration.
      [&] { module = bench::parseBenchInput(context.get(), text); });
  bench::setOpsPerSecond(state);
  setPerOp(state);
}

void chainSizes(benchmark::internal::Benchmark *b) {
  for (int64_t n : {1000, 10000, 100000})
    b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

void chainSizesManualTime(benchmark::internal::Benchmark *b) {
  chainSizes(b);
  b->UseManualTime();
}

} // namespace

BENCHMARK(BM_Parse)->Apply(chainSizesManualTime);
BENCHMARK(BM_Verify)->Apply(chainSizes);
BENCHMARK(BM_Canonicalize)->Apply(chainSizesManualTime);

BENCHMARK_MAIN();

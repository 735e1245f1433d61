//===- bench_text.cpp - Parse, verify and print throughput ----------------===//
//
// One func.func of N two-operand generic ops, N from 10^3 to 10^6. The
// items/s counter is ops per second; the time per op should not grow with N.

#include "bench/common/bench_helpers.h"
#include "bench/common/ir_generator.h"
#include "bench/common/opt_context.h"
#include "vextal/ir/context.h"
#include "vextal/ir/operation.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {
using namespace vextal;

void BM_Parse(benchmark::State &state) {
  auto context = bench::makeOptContext();
  bench::runParseBenchmark(state, context.get(),
                           bench::generateOpChain(static_cast<size_t>(state.range(0))));
}

void BM_Verify(benchmark::State &state) {
  auto context = bench::makeOptContext();
  OwningOpRef<Operation *> module = bench::parseBenchInput(
      context.get(), bench::generateOpChain(static_cast<size_t>(state.range(0))));
  bench::runVerifyBenchmark(state, module.get());
}

void BM_Print(benchmark::State &state) {
  auto context = bench::makeOptContext();
  OwningOpRef<Operation *> module = bench::parseBenchInput(
      context.get(), bench::generateOpChain(static_cast<size_t>(state.range(0))));
  std::string out;
  bench::runPrintBenchmark(state, module.get(), out);
}

void sizes(benchmark::internal::Benchmark *b) {
  for (int64_t n : {1000, 10000, 100000, 1000000})
    b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Parse)->Apply(sizes);
BENCHMARK(BM_Verify)->Apply(sizes);
BENCHMARK(BM_Print)->Apply(sizes);

} // namespace

BENCHMARK_MAIN();

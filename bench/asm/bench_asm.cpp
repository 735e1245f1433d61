//===- bench_asm.cpp - Parse, verify and print throughput of the asm layer ===//
//
// One isolated function-like op whose body holds N generic ops
//   %k = "test.op"(%a, %b) : (i32, i32) -> i32
// each using the two values defined before it, N from 10^3 to 10^6. Items/s
// is ops per second; the time per op should not grow with N.
//
//===----------------------------------------------------------------------===//

#include "bench/common/bench_helpers.h"
#include "bench/common/ir_generator.h"
#include "vextal/asm/printer.h"
#include "vextal/ir/context.h"
#include "vextal/ir/operation.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {
using namespace vextal;

std::string generateChain(size_t numOps) {
  bench::OpChainOptions options;
  options.genericWrapper = true;
  return bench::generateOpChain(numOps, options);
}

OwningOpRef<Operation *> parseChain(VextalContext &context, const std::string &text) {
  return bench::parseBenchInput(&context, text);
}

void BM_Parse(benchmark::State &state) {
  VextalContext context;
  context.allowUnregisteredDialects();
  bench::runParseBenchmark(state, &context, generateChain(static_cast<size_t>(state.range(0))));
}

void BM_Verify(benchmark::State &state) {
  VextalContext context;
  context.allowUnregisteredDialects();
  OwningOpRef<Operation *> module =
      parseChain(context, generateChain(static_cast<size_t>(state.range(0))));
  bench::runVerifyBenchmark(state, module.get());
}

void BM_Print(benchmark::State &state) {
  VextalContext context;
  context.allowUnregisteredDialects();
  OwningOpRef<Operation *> module =
      parseChain(context, generateChain(static_cast<size_t>(state.range(0))));
  std::string out;
  // One print outside the timing sizes the output string.
  {
    raw_string_ostream os(out);
    printOperation(module.get(), os);
  }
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

//===- bench_asm.cpp - Parse, verify and print throughput of the asm layer ===//
//
// One isolated function-like op whose body holds N generic ops
//   %k = "test.op"(%a, %b) : (i32, i32) -> i32
// each using the two values defined before it, N from 10^3 to 10^6. Items/s
// is ops per second; the time per op should not grow with N.
//
//===----------------------------------------------------------------------===//

#include "vextal/asm/parser.h"
#include "vextal/asm/printer.h"
#include "vextal/ir/context.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/verifier.h"

#include <benchmark/benchmark.h>

#include <string>

namespace {
using namespace vextal;

void appendValue(std::string &out, size_t index) {
  // Values 0 and 1 are the block arguments; op k defines %k.
  if (index < 2) {
    out += index == 0 ? "%arg0" : "%arg1";
    return;
  }
  out += '%';
  out += std::to_string(index - 2);
}

std::string generateChain(size_t numOps) {
  std::string out;
  out.reserve(numOps * 48 + 128);
  out += "\"bench.func\"() ({\n^bb0(%arg0: i32, %arg1: i32):\n";
  for (size_t k = 0; k < numOps; ++k) {
    out += "  %";
    out += std::to_string(k);
    out += " = \"test.op\"(";
    appendValue(out, k);
    out += ", ";
    appendValue(out, k + 1);
    out += ") : (i32, i32) -> i32\n";
  }
  out += "  \"bench.return\"(";
  appendValue(out, numOps + 1);
  out += ") : (i32) -> ()\n}) : () -> ()\n";
  return out;
}

OwningOpRef<Operation *> parseChain(VextalContext &context, const std::string &text) {
  ParserConfig config(&context, /*registerSourceLines=*/false);
  OwningOpRef<Operation *> module = parseSourceString(text, config, "bench.vx");
  if (!module)
    report_fatal_error("benchmark input does not parse");
  return module;
}

void setOpsPerSecond(benchmark::State &state) {
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Parse(benchmark::State &state) {
  VextalContext context;
  context.allowUnregisteredDialects();
  std::string text = generateChain(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    OwningOpRef<Operation *> module = parseChain(context, text);
    benchmark::DoNotOptimize(module.get());
    // Destroying the IR is not parsing.
    state.PauseTiming();
    module = nullptr;
    state.ResumeTiming();
  }
  setOpsPerSecond(state);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_Verify(benchmark::State &state) {
  VextalContext context;
  context.allowUnregisteredDialects();
  OwningOpRef<Operation *> module =
      parseChain(context, generateChain(static_cast<size_t>(state.range(0))));
  for (auto _ : state) {
    if (failed(verify(module.get())))
      state.SkipWithError("benchmark input does not verify");
  }
  setOpsPerSecond(state);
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
  for (auto _ : state) {
    out.clear();
    {
      raw_string_ostream os(out);
      printOperation(module.get(), os);
    }
    benchmark::DoNotOptimize(out.data());
  }
  setOpsPerSecond(state);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.size()));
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

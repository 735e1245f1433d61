//===- bench_text.cpp - Parse, verify and print throughput ----------------===//
//
// One func.func of N two-operand generic ops, N from 10^3 to 10^6. The
// items/s counter is ops per second; the time per op should not grow with N.

#include "bench/text/ir_generator.h"
#include "tools/vextal-opt/register_dialects.h"
#include "vextal/asm/parser.h"
#include "vextal/asm/printer.h"
#include "vextal/ir/context.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/dialect_registry.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/verifier.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {
using namespace vextal;

std::unique_ptr<VextalContext> makeContext() {
  DialectRegistry registry;
  registerOptDialects(registry);
  auto context = std::make_unique<VextalContext>(registry);
  context->loadAllAvailableDialects();
  // "test.op" is a generic filler op, not a registered one.
  context->allowUnregisteredDialects();
  return context;
}

OwningOpRef<Operation *> parseChain(VextalContext *context, const std::string &text) {
  ParserConfig config(context, /*registerSourceLines=*/false);
  OwningOpRef<Operation *> module = parseSourceString(text, config, "bench.vx");
  if (!module)
    report_fatal_error("benchmark input does not parse");
  return module;
}

void setOpsPerSecond(benchmark::State &state) {
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Parse(benchmark::State &state) {
  auto context = makeContext();
  std::string text = bench::generateOpChain(static_cast<size_t>(state.range(0)));
  for (auto _ : state) {
    OwningOpRef<Operation *> module = parseChain(context.get(), text);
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
  auto context = makeContext();
  OwningOpRef<Operation *> module =
      parseChain(context.get(), bench::generateOpChain(static_cast<size_t>(state.range(0))));
  for (auto _ : state) {
    if (failed(verify(module.get())))
      state.SkipWithError("benchmark input does not verify");
  }
  setOpsPerSecond(state);
}

void BM_Print(benchmark::State &state) {
  auto context = makeContext();
  OwningOpRef<Operation *> module =
      parseChain(context.get(), bench::generateOpChain(static_cast<size_t>(state.range(0))));
  std::string out;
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

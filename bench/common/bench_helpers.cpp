//===- bench_helpers.cpp - Timing loops shared by the benchmarks ----------===//

#include "bench/common/bench_helpers.h"

#include "bench/common/ir_generator.h"
#include "vextal/asm/printer.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/verifier.h"

namespace vextal::bench {

// Each size is ten times the one before, so a cost per op that grows with the input shows up as
// falling items/s from one size to the next.
void opCountSizes(benchmark::internal::Benchmark *b) {
  for (int64_t n : {1000, 10000, 100000, 1000000})
    b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

void opCountSizesManualTime(benchmark::internal::Benchmark *b) {
  opCountSizes(b);
  b->UseManualTime();
}

void runParseBenchmark(benchmark::State &state, VextalContext *context, const std::string &text) {
  // One untimed parse first, as the many iterations at the small sizes have:
  // otherwise the single iteration at 10^6 times the system handing out
  // fresh pages (a first touch costs about 1 ms per MiB on this machine)
  // rather than the parser.
  parseBenchInput(context, text);
  OwningOpRef<Operation *> module;
  timeEachIteration(
      state,
      [&] {
        module = parseBenchInput(context, text);
        benchmark::DoNotOptimize(module.get());
      },
      // Destroying the IR is not parsing.
      [&] { module = nullptr; });
  setOpsPerSecond(state);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void runVerifyBenchmark(benchmark::State &state, Operation *module) {
  for (auto _ : state) {
    if (failed(verify(module)))
      state.SkipWithError("benchmark input does not verify");
  }
  setOpsPerSecond(state);
}

void runPrintBenchmark(benchmark::State &state, Operation *module, std::string &out) {
  for (auto _ : state) {
    // clear() keeps the buffer in practice, so later iterations print into memory already
    // allocated. The inner scope ends the stream before the text is read.
    out.clear();
    {
      raw_string_ostream os(out);
      printOperation(module, os);
    }
    benchmark::DoNotOptimize(out.data());
  }
  setOpsPerSecond(state);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(out.size()));
}

} // namespace vextal::bench

//===- bench_helpers.h - Timing loops shared by the benchmarks --*- C++ -*-===//
//
// Each benchmark's argument is its op count, so items/s is ops per second.

#ifndef VEXTAL_BENCH_COMMON_BENCH_HELPERS_H
#define VEXTAL_BENCH_COMMON_BENCH_HELPERS_H

#include <benchmark/benchmark.h>

#include <string>

namespace vextal {
class Operation;
class VextalContext;
} // namespace vextal

namespace vextal::bench {

/// Items/s as ops per second, with the op count as the benchmark argument.
inline void setOpsPerSecond(benchmark::State &state) {
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

/// Times parsing `text` after one untimed parse; destroying the IR is left
/// out.
void runParseBenchmark(benchmark::State &state, VextalContext *context, const std::string &text);

/// Times verifying `module`.
void runVerifyBenchmark(benchmark::State &state, Operation *module);

/// Times printing `module` into `out` (cleared first on each iteration).
void runPrintBenchmark(benchmark::State &state, Operation *module, std::string &out);

/// The op counts the text benchmarks run at, 10^3 to 10^6, reported in
/// milliseconds: `BENCHMARK(BM_Parse)->Apply(bench::opCountSizes);`.
void opCountSizes(benchmark::internal::Benchmark *b);

} // namespace vextal::bench

#endif // VEXTAL_BENCH_COMMON_BENCH_HELPERS_H

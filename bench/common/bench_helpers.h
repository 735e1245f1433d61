//===- bench_helpers.h - Timing loops shared by the benchmarks --*- C++ -*-===//
//
// Each benchmark's argument is its op count, so items/s is ops per second.

#ifndef VEXTAL_BENCH_COMMON_BENCH_HELPERS_H
#define VEXTAL_BENCH_COMMON_BENCH_HELPERS_H

#include <benchmark/benchmark.h>

#include <chrono>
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

/// Times `work` alone on each iteration, then runs `untimed` (destroying
/// what `work` made). Pausing the timer instead costs two system calls for
/// the thread's clock on each iteration, some of which land in the time:
/// at a thousand ops that is a few percent of what is measured. The
/// benchmark must be registered with UseManualTime().
template <typename WorkFn, typename UntimedFn>
void timeEachIteration(benchmark::State &state, WorkFn work, UntimedFn untimed) {
  for (auto _ : state) {
    auto start = std::chrono::steady_clock::now();
    work();
    auto stop = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
    untimed();
  }
}

/// Times parsing `text` after one untimed parse; destroying the IR is left
/// out (manual time, see timeEachIteration).
void runParseBenchmark(benchmark::State &state, VextalContext *context, const std::string &text);

/// Times verifying `module`.
void runVerifyBenchmark(benchmark::State &state, Operation *module);

/// Times printing `module` into `out` (cleared first on each iteration).
void runPrintBenchmark(benchmark::State &state, Operation *module, std::string &out);

/// The op counts the text benchmarks run at, 10^3 to 10^6, reported in
/// milliseconds: `BENCHMARK(BM_Parse)->Apply(bench::opCountSizes);`.
void opCountSizes(benchmark::internal::Benchmark *b);
/// The same for benchmarks timed by timeEachIteration.
void opCountSizesManualTime(benchmark::internal::Benchmark *b);

} // namespace vextal::bench

#endif // VEXTAL_BENCH_COMMON_BENCH_HELPERS_H

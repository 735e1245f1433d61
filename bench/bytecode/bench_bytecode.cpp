//===- bench_bytecode.cpp - Bytecode write and read throughput ------------===//
//
// One func.func of N ops, N from 10^3 to 10^6: each op takes the two values
// defined before it, has a result, a location of its own and, every fourth,
// an attribute. items/s is ops per second. BM_ParseText reads the same
// module from its text, for comparison with BM_ReadBytecode, and
// BM_PrintText writes it as text, for comparison with BM_WriteBytecode.

#include "bench/common/bench_helpers.h"
#include "bench/common/ir_generator.h"
#include "bench/common/opt_context.h"
#include "vextal/asm/parser.h"
#include "vextal/bytecode/bytecode_reader.h"
#include "vextal/bytecode/bytecode_writer.h"
#include "vextal/ir/block.h"
#include "vextal/ir/context.h"
#include "vextal/ir/operation.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {
using namespace vextal;
using bench::setOpsPerSecond;

std::string generateModule(int64_t numOps) {
  bench::OpChainOptions options;
  options.funcName = "bench";
  options.valuePrefix = "v";
  options.tagEvery = 4;
  return bench::generateOpChain(static_cast<size_t>(numOps), options);
}

std::string writeModule(Operation *module) {
  std::string bytes;
  raw_string_ostream os(bytes);
  if (failed(writeBytecode(module, os)))
    report_fatal_error("benchmark module does not write");
  os.flush();
  return bytes;
}

void BM_ParseText(benchmark::State &state) {
  auto context = bench::makeOptContext();
  bench::runParseBenchmark(state, context.get(), generateModule(state.range(0)));
}

void BM_ReadBytecode(benchmark::State &state) {
  auto context = bench::makeOptContext();
  std::string bytes =
      writeModule(bench::parseBenchInput(context.get(), generateModule(state.range(0))).get());
  ParserConfig config(context.get(), /*registerSourceLines=*/false);
  OwningOpRef<Operation *> module;
  bench::timeEachIteration(
      state,
      [&] {
        module = readBytecode(bytes, config, "bench.vxbc");
        benchmark::DoNotOptimize(module.get());
      },
      [&] {
        if (!module)
          state.SkipWithError("bytecode does not read");
        module = nullptr;
      });
  setOpsPerSecond(state);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_WriteBytecode(benchmark::State &state) {
  auto context = bench::makeOptContext();
  OwningOpRef<Operation *> module =
      bench::parseBenchInput(context.get(), generateModule(state.range(0)));
  std::string bytes;
  for (auto _ : state) {
    bytes.clear();
    raw_string_ostream os(bytes);
    if (failed(writeBytecode(module.get(), os)))
      state.SkipWithError("module does not write");
    os.flush();
    benchmark::DoNotOptimize(bytes.data());
  }
  setOpsPerSecond(state);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_PrintText(benchmark::State &state) {
  auto context = bench::makeOptContext();
  OwningOpRef<Operation *> module =
      bench::parseBenchInput(context.get(), generateModule(state.range(0)));
  std::string text;
  bench::runPrintBenchmark(state, module.get(), text);
}

BENCHMARK(BM_ParseText)->Apply(bench::opCountSizesManualTime);
BENCHMARK(BM_ReadBytecode)->Apply(bench::opCountSizesManualTime);
BENCHMARK(BM_WriteBytecode)->Apply(bench::opCountSizes);
BENCHMARK(BM_PrintText)->Apply(bench::opCountSizes);

} // namespace

BENCHMARK_MAIN();

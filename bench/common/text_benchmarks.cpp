//===- text_benchmarks.cpp - Parse, verify and print of an op chain -------===//

#include "bench/common/text_benchmarks.h"

#include "bench/common/bench_helpers.h"
#include "vextal/asm/printer.h"
#include "vextal/ir/context.h"
#include "vextal/ir/operation.h"

#include <benchmark/benchmark.h>

#include <string>

namespace vextal::bench {

namespace {
// Registers the parse, verify and print benchmarks for one configuration and runs what was
// registered. Each body makes its own context and generates its text from the op count in
// state.range(0) before handing over to the timing loops of bench_helpers. Registration has to
// precede the run, so a program with several configurations registers each one and then calls
// runRegisteredBenchmarks once.
std::string generateChain(const TextBenchmarkConfig &config, const benchmark::State &state) {
  return generateOpChain(static_cast<size_t>(state.range(0)), config.chain);
}
} // namespace

void registerTextBenchmarks(const TextBenchmarkConfig &config) {
  auto name = [&](const char *base) { return base + config.nameSuffix; };
  // The configuration is captured by value because the body runs after this function has returned.
  benchmark::RegisterBenchmark(name("BM_Parse").c_str(), [config](benchmark::State &state) {
    std::unique_ptr<VextalContext> context = config.makeContext();
    runParseBenchmark(state, context.get(), generateChain(config, state));
  })->Apply(opCountSizesManualTime);
  benchmark::RegisterBenchmark(name("BM_Verify").c_str(), [config](benchmark::State &state) {
    std::unique_ptr<VextalContext> context = config.makeContext();
    OwningOpRef<Operation *> module = parseBenchInput(context.get(), generateChain(config, state));
    runVerifyBenchmark(state, module.get());
  })->Apply(opCountSizes);
  benchmark::RegisterBenchmark(name("BM_Print").c_str(), [config](benchmark::State &state) {
    std::unique_ptr<VextalContext> context = config.makeContext();
    OwningOpRef<Operation *> module = parseBenchInput(context.get(), generateChain(config, state));
    std::string out;
    // The stream closes before timing starts. runPrintBenchmark clears the string but its capacity
    // stays, so the first timed print need not grow it.
    if (config.presizeOutput) {
      raw_string_ostream os(out);
      printOperation(module.get(), os);
    }
    runPrintBenchmark(state, module.get(), out);
  })->Apply(opCountSizes);
}

int runRegisteredBenchmarks(int argc, char **argv) {
  benchmark::Initialize(&argc, argv);
  // Initialize has removed the flags it knows from argv, so anything left is an unknown argument
  // and nothing is run.
  if (benchmark::ReportUnrecognizedArguments(argc, argv))
    return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

int runTextBenchmarks(int argc, char **argv, const TextBenchmarkConfig &config) {
  registerTextBenchmarks(config);
  return runRegisteredBenchmarks(argc, argv);
}

} // namespace vextal::bench

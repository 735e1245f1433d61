//===- text_benchmarks.h - Parse, verify and print of an op chain -*- C++ -*-===//
//
// The text benchmarks differ only in the context they parse in and the
// shape of the generated chain; the three timed steps are defined here once.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_BENCH_COMMON_TEXT_BENCHMARKS_H
#define VEXTAL_BENCH_COMMON_TEXT_BENCHMARKS_H

#include "bench/common/ir_generator.h"

#include <functional>
#include <memory>
#include <string>

namespace vextal {
class VextalContext;
} // namespace vextal

namespace vextal::bench {

struct TextBenchmarkConfig {
  /// A fresh context for each benchmark run.
  std::function<std::unique_ptr<VextalContext>()> makeContext;
  OpChainOptions chain;
  /// Prints once before timing so the output string is already sized.
  bool presizeOutput = false;
  /// Ends the benchmark names (BM_Parse<suffix>), so one program may
  /// register several configurations.
  std::string nameSuffix;
};

/// Registers BM_Parse, BM_Verify and BM_Print at the op counts of
/// opCountSizes.
void registerTextBenchmarks(const TextBenchmarkConfig &config);
/// Runs the registered benchmarks selected on the command line.
int runRegisteredBenchmarks(int argc, char **argv);
/// Both for one configuration.
int runTextBenchmarks(int argc, char **argv, const TextBenchmarkConfig &config);

} // namespace vextal::bench

#endif // VEXTAL_BENCH_COMMON_TEXT_BENCHMARKS_H

//===- bench_asm.cpp - Parse, verify and print throughput of the asm layer ===//
//
// One isolated function-like op whose body holds N generic ops
//   %k = "test.op"(%a, %b) : (i32, i32) -> i32
// each using the two values defined before it, N from 10^3 to 10^6. Items/s
// is ops per second; the time per op should not grow with N.
//
//===----------------------------------------------------------------------===//

#include "bench/common/text_benchmarks.h"
#include "vextal/ir/context.h"

#include <memory>

int main(int argc, char **argv) {
  using namespace vextal;
  bench::TextBenchmarkConfig config;
  config.makeContext = [] {
    auto context = std::make_unique<VextalContext>();
    context->allowUnregisteredDialects();
    return context;
  };
  config.chain.genericWrapper = true;
  // One print outside the timing sizes the output string.
  config.presizeOutput = true;
  return bench::runTextBenchmarks(argc, argv, config);
}

//===- bench_text.cpp - Parse, verify and print throughput ----------------===//
//
// One func.func of N two-operand generic ops, N from 10^3 to 10^6. The
// items/s counter is ops per second; the time per op should not grow with N.

#include "bench/common/opt_context.h"
#include "bench/common/text_benchmarks.h"

int main(int argc, char **argv) {
  vextal::bench::TextBenchmarkConfig config;
  config.makeContext = vextal::bench::makeOptContext;
  return vextal::bench::runTextBenchmarks(argc, argv, config);
}

//===- bench_text.cpp - Parse, verify and print throughput ----------------===//
//
// One func.func of N two-operand ops, N from 10^3 to 10^6: generic "test.op"s
// (BM_Parse, BM_Verify, BM_Print), and arith ops in their custom form, as
// vextal-opt reads them (BM_ParseArith, BM_VerifyArith, BM_PrintArith). The
// items/s counter is ops per second; the time per op should not grow with N.

#include "bench/common/opt_context.h"
#include "bench/common/text_benchmarks.h"

int main(int argc, char **argv) {
  using namespace vextal;
  bench::TextBenchmarkConfig generic;
  generic.makeContext = bench::makeOptContext;
  bench::registerTextBenchmarks(generic);

  bench::TextBenchmarkConfig arith = generic;
  arith.chain.arithOps = true;
  arith.nameSuffix = "Arith";
  bench::registerTextBenchmarks(arith);
  return bench::runRegisteredBenchmarks(argc, argv);
}

//===- bench_canonicalize.cpp - Canonicalising generated modules ----------===//
//
// A function of N ops (10^3 to 10^6): a pool of 16 constants, then pairs
// `%w = rwtest.mul %ci, %cj` (folds to a constant) and `%v' = rwtest.add %v,
// %w` (does not fold), so half the ops fold and their constants are
// deduplicated. The counter per_op must stay flat across sizes (measured on
// modules in a fresh context; the variant on reused memory shows what the
// allocator's reuse order costs).
//
//===----------------------------------------------------------------------===//

#include "test/lib/rewrite_test/rewrite_test_ops.h"
#include "vextal/dialects/builtin/builtin_dialect.h"
#include "vextal/dialects/builtin/builtin_ops.h"
#include "vextal/dialects/func/func_dialect.h"
#include "vextal/dialects/func/func_ops.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/rewrite/canonicalizer.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>

using namespace vextal;

namespace {
constexpr int64_t kPoolSize = 16;

/// Builds the function into a new module; returns the module.
Operation *buildModule(VextalContext &ctx, int64_t numOps) {
  Location loc = UnknownLoc::get(&ctx);
  Type i32 = IntegerType::get(&ctx, 32);
  ModuleOp module = ModuleOp::create(loc);
  OpBuilder b(module.getBody(), module.getBody()->end());
  OperationState funcState(loc, func::FuncOp::getOperationName());
  funcState.addAttribute("sym_name", StringAttr::get(&ctx, "f"));
  funcState.addAttribute("function_type", TypeAttr::get(FunctionType::get(&ctx, {i32}, {i32})));
  funcState.addRegion();
  Operation *func = b.create(funcState);
  Block *body = &func->getRegion(0).emplaceBlock();
  Value v = body->addArgument(i32, loc);
  b.setInsertionPointToEnd(body);
  SmallVector<Value, kPoolSize> pool;
  for (int64_t i = 0; i != kPoolSize; ++i)
    pool.push_back(
        rwtest::ConstantOp::create(b, loc, i32, IntegerAttr::get(i32, i + 1)).getOutput());
  for (int64_t i = 0; 2 * i + kPoolSize < numOps; ++i) {
    Value w =
        rwtest::MulOp::create(b, loc, i32, pool[i % kPoolSize], pool[(i / kPoolSize) % kPoolSize])
            .getOutput();
    v = rwtest::AddOp::create(b, loc, i32, v, w).getOutput();
  }
  OperationState ret(loc, func::ReturnOp::getOperationName());
  ret.addOperands(v);
  b.create(ret);
  return module.getOperation();
}

std::unique_ptr<VextalContext> makeContext() {
  auto ctx = std::make_unique<VextalContext>();
  ctx->getOrLoadDialect<BuiltinDialect>();
  ctx->getOrLoadDialect<func::FuncDialect>();
  ctx->getOrLoadDialect<rwtest::RewriteTestDialect>();
  return ctx;
}

/// Canonicalises a new module of state.range(0) ops per iteration. With
/// `freshContext` each module is built in a new context, so its ops sit in
/// memory in creation order (as after parsing a file); without, the modules
/// reuse the memory their predecessors freed, in the order the allocator
/// hands it back, which scatters them more the more iterations ran.
void runCanonicalize(benchmark::State &state, bool freshContext) {
  const int64_t numOps = state.range(0);
  CanonicalizerOptions options;
  std::unique_ptr<VextalContext> ctx = makeContext();
  for (auto _ : state) {
    state.PauseTiming();
    if (freshContext)
      ctx = makeContext();
    Operation *module = buildModule(*ctx, numOps);
    state.ResumeTiming();
    GreedyRewriteResult result;
    if (failed(runCanonicalizer(module, options, &result)) || !result.converged) {
      state.SkipWithError("canonicalization did not converge");
      break;
    }
    state.PauseTiming();
    module->erase();
    state.ResumeTiming();
  }
  // Seconds per op (printed with an SI prefix, e.g. "800ns").
  state.counters["per_op"] = benchmark::Counter(static_cast<double>(numOps),
                                                benchmark::Counter::kIsIterationInvariantRate |
                                                    benchmark::Counter::kInvert);
}

void BM_Canonicalize(benchmark::State &state) { runCanonicalize(state, /*freshContext=*/true); }
void BM_CanonicalizeReusedMemory(benchmark::State &state) {
  runCanonicalize(state, /*freshContext=*/false);
}
} // namespace

BENCHMARK(BM_Canonicalize)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CanonicalizeReusedMemory)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

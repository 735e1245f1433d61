//===- bench_op_create.cpp - Creating and erasing small operations --------===//
//
// Creates 10^6 operations with one result and two operands in a block, then
// erases them, newest first (so every erased op has no users left).
//
//===----------------------------------------------------------------------===//

#include "vextal/ir/builder.h"
#include "vextal/ir/operation.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace vextal;

static void BM_CreateEraseOps(benchmark::State &state) {
  VextalContext ctx;
  ctx.allowUnregisteredDialects();
  Builder builder(&ctx);
  Location loc = builder.getUnknownLoc();
  Type i32 = builder.getI32Type();
  OperationName name("bench.add", &ctx);
  Region region;
  Block &block = region.emplaceBlock();
  Value lhs = block.addArgument(i32, loc);
  Value rhs = block.addArgument(i32, loc);
  const auto count = static_cast<size_t>(state.range(0));
  std::vector<Operation *> ops;
  ops.reserve(count);
  DictionaryAttr noAttrs = DictionaryAttr::get(&ctx);

  for (auto _ : state) {
    Value a = lhs, b = rhs;
    for (size_t i = 0; i != count; ++i) {
      Value operands[] = {a, b};
      Operation *op =
          Operation::create(loc, name, TypeRange(i32), ValueRange(operands), noAttrs, nullptr, 0);
      block.push_back(op);
      ops.push_back(op);
      // Chain the values so use lists stay short and realistic.
      b = a;
      a = op->getResult(0);
    }
    for (size_t i = count; i-- != 0;)
      ops[i]->erase();
    ops.clear();
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_CreateEraseOps)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

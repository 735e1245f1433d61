//===- bench_op_memory.cpp - Context memory of a parsed simple op ---------===//
//
// Parses a function of N chained `arith.addi` ops (two operands, one result,
// a file location each) and reports, from the counters of the context's
// allocators, the bytes each op added: the operation itself, the attributes
// (its location), types and the file location table.
//
//===----------------------------------------------------------------------===//

#include "bench/common/opt_context.h"
#include "vextal/asm/parser.h"
#include "vextal/ir/context_impl.h"
#include "vextal/ir/operation.h"
#include "vextal/support/error_handling.h"

#include <benchmark/benchmark.h>

#include <string>

using namespace vextal;

static std::string generateAddChain(size_t numOps) {
  std::string text = "func.func @f(%a: i64, %b: i64) -> i64 {\n";
  std::string lhs = "%a", rhs = "%b";
  for (size_t i = 0; i != numOps; ++i) {
    std::string result = "%v" + std::to_string(i);
    text += "  " + result + " = arith.addi " + lhs + ", " + rhs + " : i64\n";
    lhs = rhs;
    rhs = result;
  }
  text += "  func.return " + rhs + " : i64\n}\n";
  return text;
}

static void BM_ContextBytesPerAddOp(benchmark::State &state) {
  const auto count = static_cast<size_t>(state.range(0));
  std::string text = generateAddChain(count);
  detail::ContextMemoryUse before, after;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<VextalContext> context = bench::makeOptContext();
    before = detail::getContextMemoryUse(context.get());
    state.ResumeTiming();
    OwningOpRef<Operation *> module = parseSourceString(
        text, ParserConfig(context.get(), /*registerSourceLines=*/false), "chain.vx");
    if (!module)
      report_fatal_error("the add chain does not parse");
    state.PauseTiming();
    after = detail::getContextMemoryUse(context.get());
    module = nullptr;
    context.reset();
    state.ResumeTiming();
  }
  auto perOp = [&](size_t afterBytes, size_t beforeBytes) {
    return double(afterBytes - beforeBytes) / double(count);
  };
  state.counters["bytes/op"] = perOp(after.total(), before.total());
  state.counters["op"] = perOp(after.operations, before.operations);
  state.counters["attrs"] = perOp(after.attributes, before.attributes);
  state.counters["types"] = perOp(after.types, before.types);
  state.counters["loc_table"] = perOp(after.fileLocationTable, before.fileLocationTable);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}
BENCHMARK(BM_ContextBytesPerAddOp)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

//===- bench_op_memory.cpp - Context memory of a parsed simple op ---------===//
//
// Parses a function of N chained `arith.addi` ops (two operands, one result,
// a file location each), or reads the same function from bytecode, and
// reports, from the counters of the context's allocators, the bytes each op
// added: the operation itself, the attributes (its location), types and the
// file location table.
//
//===----------------------------------------------------------------------===//

#include "bench/common/opt_context.h"
#include "vextal/asm/parser.h"
#include "vextal/bytecode/bytecode_reader.h"
#include "vextal/bytecode/bytecode_writer.h"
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

static OwningOpRef<Operation *> parseChain(const std::string &text, VextalContext *context) {
  OwningOpRef<Operation *> module =
      parseSourceString(text, ParserConfig(context, /*registerSourceLines=*/false), "chain.vx");
  if (!module)
    report_fatal_error("the add chain does not parse");
  return module;
}

/// The add chain's module from `input`: text, or bytecode when `fromBytecode`.
static void reportBytesPerAddOp(benchmark::State &state, const std::string &input,
                                bool fromBytecode) {
  const auto count = static_cast<size_t>(state.range(0));
  detail::ContextMemoryUse before, after;
  for (auto _ : state) {
    state.PauseTiming();
    std::unique_ptr<VextalContext> context = bench::makeOptContext();
    before = detail::getContextMemoryUse(context.get());
    state.ResumeTiming();
    OwningOpRef<Operation *> module =
        fromBytecode ? readBytecode(input, ParserConfig(context.get(), false), "chain.vxbc")
                     : parseChain(input, context.get());
    if (!module)
      report_fatal_error("the add chain does not read");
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

static void BM_ContextBytesPerAddOp(benchmark::State &state) {
  reportBytesPerAddOp(state, generateAddChain(static_cast<size_t>(state.range(0))), false);
}
BENCHMARK(BM_ContextBytesPerAddOp)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond);

static void BM_ContextBytesPerAddOpFromBytecode(benchmark::State &state) {
  std::unique_ptr<VextalContext> context = bench::makeOptContext();
  OwningOpRef<Operation *> module =
      parseChain(generateAddChain(static_cast<size_t>(state.range(0))), context.get());
  std::string bytes;
  raw_string_ostream os(bytes);
  if (failed(writeBytecode(module.get(), os)))
    report_fatal_error("the add chain does not write");
  os.flush();
  reportBytesPerAddOp(state, bytes, true);
}
BENCHMARK(BM_ContextBytesPerAddOpFromBytecode)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();

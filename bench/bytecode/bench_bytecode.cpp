//===- bench_bytecode.cpp - Bytecode write and read throughput ------------===//
//
// One func.func of N ops, N from 10^3 to 10^6: each op takes the two values
// defined before it, has a result, a location of its own and, every fourth,
// an attribute. items/s is ops per second. BM_ParseText reads the same
// module from its text, for comparison with BM_ReadBytecode.

#include "tools/vextal-opt/register_dialects.h"
#include "vextal/asm/parser.h"
#include "vextal/bytecode/bytecode_reader.h"
#include "vextal/bytecode/bytecode_writer.h"
#include "vextal/ir/block.h"
#include "vextal/ir/context.h"
#include "vextal/ir/dialect_registry.h"
#include "vextal/ir/operation.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {
using namespace vextal;

std::string generateModule(int64_t numOps) {
  std::string text = "func.func @bench(%arg0: i32, %arg1: i32) -> i32 {\n";
  text.reserve(static_cast<size_t>(numOps) * 64);
  std::string prev = "%arg0", last = "%arg1";
  for (int64_t i = 0; i < numOps; ++i) {
    std::string name = "%v" + std::to_string(i);
    text += "  " + name + " = \"test.op\"(" + prev + ", " + last + ")";
    if (i % 4 == 0)
      text += " {tag = " + std::to_string(i % 16) + " : i32}";
    text += " : (i32, i32) -> i32\n";
    prev = last;
    last = name;
  }
  text += "  func.return " + last + " : i32\n}\n";
  return text;
}

std::unique_ptr<VextalContext> makeContext() {
  DialectRegistry registry;
  registerOptDialects(registry);
  auto context = std::make_unique<VextalContext>(registry);
  context->loadAllAvailableDialects();
  context->allowUnregisteredDialects();
  return context;
}

OwningOpRef<Operation *> parseText(VextalContext *context, const std::string &text) {
  ParserConfig config(context, /*registerSourceLines=*/false);
  OwningOpRef<Operation *> module = parseSourceString(text, config, "bench.vx");
  if (!module)
    report_fatal_error("benchmark input does not parse");
  return module;
}

std::string writeModule(Operation *module) {
  std::string bytes;
  raw_string_ostream os(bytes);
  if (failed(writeBytecode(module, os)))
    report_fatal_error("benchmark module does not write");
  os.flush();
  return bytes;
}

void setOpsPerSecond(benchmark::State &state) {
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_ParseText(benchmark::State &state) {
  auto context = makeContext();
  std::string text = generateModule(state.range(0));
  for (auto _ : state) {
    OwningOpRef<Operation *> module = parseText(context.get(), text);
    benchmark::DoNotOptimize(module.get());
    state.PauseTiming();
    module = nullptr;
    state.ResumeTiming();
  }
  setOpsPerSecond(state);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_ReadBytecode(benchmark::State &state) {
  auto context = makeContext();
  std::string bytes = writeModule(parseText(context.get(), generateModule(state.range(0))).get());
  ParserConfig config(context.get(), /*registerSourceLines=*/false);
  for (auto _ : state) {
    OwningOpRef<Operation *> module = readBytecode(bytes, config, "bench.vxbc");
    if (!module)
      state.SkipWithError("bytecode does not read");
    benchmark::DoNotOptimize(module.get());
    state.PauseTiming();
    module = nullptr;
    state.ResumeTiming();
  }
  setOpsPerSecond(state);
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes.size()));
}

void BM_WriteBytecode(benchmark::State &state) {
  auto context = makeContext();
  OwningOpRef<Operation *> module = parseText(context.get(), generateModule(state.range(0)));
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

BENCHMARK(BM_ParseText)->RangeMultiplier(10)->Range(1000, 1000000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ReadBytecode)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WriteBytecode)
    ->RangeMultiplier(10)
    ->Range(1000, 1000000)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

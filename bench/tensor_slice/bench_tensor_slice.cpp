//===- bench_tensor_slice.cpp - Slice op throughput -----------------------===//
//
// A function of N groups of four ops: a dynamic extract, a rank-reducing
// extract, an insert of it, and an extract whose offset is an index
// constant (work for the canonicaliser).
//
//===----------------------------------------------------------------------===//

#include "tensor/slice_ops.h"
#include "tensor/tensor_dialect.h"
#include "test/lib/slice_test/slice_test.h"
#include "test/lib/test_dialect.h"
#include "vextal/asm/parser.h"
#include "vextal/dialects/builtin/builtin_dialect.h"
#include "vextal/dialects/func/func_dialect.h"
#include "vextal/ir/context.h"
#include "vextal/ir/dialect_registry.h"
#include "vextal/ir/verifier.h"
#include "vextal/rewrite/canonicalizer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace vextal;

// Builds the text of one function with 4 * groups slice ops, plus one constant and the return. The
// group number is appended to each result name to keep the names unique.
std::string makeModule(int64_t groups) {
  std::string text = "func.func @f(%t: tensor<64x?xf32>, %d: tensor<64x64xf32>, %i: index, "
                     "%n: index) -> tensor<64x64xf32> {\n  %c2 = arith.constant 2 : index\n";
  // Names the tensor the next insert writes into. It starts as the argument %d and moves to each
  // insert's result, so group 1 inserts into %r0 and the inserts form one chain through the
  // function.
  std::string dest = "%d";
  for (int64_t g = 0; g < groups; ++g) {
    std::string s = std::to_string(g);
    text += "  %a" + s +
            " = tensor.extract_slice %t[%i, 0] [4, %n] [1, 1] : tensor<64x?xf32> to "
            "tensor<4x?xf32>\n";
    // The 1x8 slice drops its unit dimension to become tensor<8xf32>; the insert below takes that
    // value and puts it back as a 1x8 slice.
    text += "  %b" + s +
            " = tensor.extract_slice %t[0, 0] [1, 8] [1, 1] : tensor<64x?xf32> to "
            "tensor<8xf32>\n";
    text += "  %r" + s + " = tensor.insert_slice %b" + s + " into " + dest +
            "[%i, 0] [1, 8] [1, 1] : tensor<8xf32> into tensor<64x64xf32>\n";
    // The offset %c2 is an SSA operand although its value is known, whereas the sizes are already
    // literals, so the offset is what is left to fold.
    text += "  %e" + s +
            " = tensor.extract_slice %t[%c2, 0] [4, 8] [1, 1] : tensor<64x?xf32> to "
            "tensor<4x8xf32>\n";
    dest = "%r" + s;
  }
  // Returns the end of the insert chain, which keeps every %b and %r in use, while the %a and %e
  // results have no users. With zero groups this returns %d itself.
  text += "  func.return " + dest + " : tensor<64x64xf32>\n}\n";
  return text;
}

// The registry must be filled before the context is constructed from it. Unlike makeOptContext,
// this does not allow unregistered dialects, so an op added to makeModule needs its dialect
// provided here.
std::unique_ptr<VextalContext> makeContext() {
  DialectRegistry registry;
  test::registerSliceTestOps(registry);
  auto context = std::make_unique<VextalContext>(registry);
  context->getOrLoadDialect<BuiltinDialect>();
  context->getOrLoadDialect<func::FuncDialect>();
  context->getOrLoadDialect<test::TestDialect>();
  context->getOrLoadDialect<tensor::TensorDialect>();
  return context;
}

void BM_Parse(benchmark::State &state) {
  // The argument counts ops and a group holds four, so 1000 becomes 250 groups. Arguments should
  // stay multiples of 4, or items/s would count ops that were not generated.
  std::string text = makeModule(state.range(0) / 4);
  auto context = makeContext();
  for (auto _ : state) {
    OwningOpRef<Operation *> module =
        parseSourceString(text, ParserConfig(context.get(), /*registerSourceLines=*/false));
    benchmark::DoNotOptimize(module.get());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Verify(benchmark::State &state) {
  auto context = makeContext();
  // Parsed once, outside the loop, since the same module can be verified again in each iteration.
  OwningOpRef<Operation *> module = parseSourceString(
      makeModule(state.range(0) / 4), ParserConfig(context.get(), /*registerSourceLines=*/false));
  for (auto _ : state)
    benchmark::DoNotOptimize(succeeded(verify(module.get())));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_Canonicalize(benchmark::State &state) {
  std::string text = makeModule(state.range(0) / 4);
  auto context = makeContext();
  for (auto _ : state) {
    // Canonicalising rewrites the module in place, so each iteration needs a freshly parsed one;
    // the pause keeps that parse out of the result.
    state.PauseTiming();
    OwningOpRef<Operation *> module =
        parseSourceString(text, ParserConfig(context.get(), /*registerSourceLines=*/false));
    state.ResumeTiming();
    benchmark::DoNotOptimize(succeeded(runCanonicalizer(module.get(), CanonicalizerOptions())));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(BM_Parse)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Verify)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Canonicalize)->Arg(1000)->Arg(100000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

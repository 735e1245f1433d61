//===- bench_tensor_element.cpp - Element op throughput -------------------===//
//
// A function of N/8 groups of eight element ops, each group taking the
// previous group's value: a dynamic splat, an insert into it and an extract
// at the same index, a from_elements and an extract from it, a generate
// (with its yield) and an extract from it. The canonicaliser folds every
// extract and then erases the rest.
//
//===----------------------------------------------------------------------===//

#include "bench/common/bench_helpers.h"
#include "tensor/tensor_dialect.h"
#include "vextal/asm/parser.h"
#include "vextal/dialects/builtin/builtin_dialect.h"
#include "vextal/dialects/func/func_dialect.h"
#include "vextal/ir/context.h"
#include "vextal/ir/verifier.h"
#include "vextal/rewrite/canonicalizer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <string>

namespace {

using namespace vextal;

// Times parsing, verifying and canonicalising a generated function of tensor element ops.
// makeModule produces the text for an op count, and each benchmark parses it in a context of its
// own. Canonicalising changes the module, so that benchmark keeps the text and parses it again
// between iterations. The group size ties the requested count to the number of groups written,
// which is what makes items/s mean ops per second.
constexpr int64_t kOpsPerGroup = 8;

std::string makeModule(int64_t ops) {
  std::string text = "func.func @f(%v: f32, %n: index) -> f32 {\n"
                     "  %c0 = arith.constant 0 : index\n"
                     "  %c1 = arith.constant 1 : index\n";
  std::string value = "%v";
  // The division drops a remainder: 1000 ops give 125 groups, while fewer than 8 give none and the
  // function returns %v directly. The constants and the return are not counted.
  for (int64_t g = 0; g < ops / kOpsPerGroup; ++g) {
    std::string s = std::to_string(g);
    text += "  %s" + s + " = tensor.splat " + value + "[%n] : tensor<?xf32>\n";
    // The extract below reads the index just written, so %a equals the group's input value.
    text += "  %r" + s + " = tensor.insert " + value + " into %s" + s + "[%c1] : tensor<?xf32>\n";
    text += "  %a" + s + " = tensor.extract %r" + s + "[%c1] : tensor<?xf32>\n";
    // Element 1 is the input value, so the extract at %c1 gives that value and not %a.
    text += "  %l" + s + " = tensor.from_elements %a" + s + ", " + value + " : tensor<2xf32>\n";
    text += "  %b" + s + " = tensor.extract %l" + s + "[%c1] : tensor<2xf32>\n";
    // The body ignores %i and yields %b for every index, so the extract at %c0 equals %b. The
    // yield counts as one of the eight ops.
    text += "  %g" + s + " = tensor.generate %n {\n  ^bb0(%i: index):\n    tensor.yield %b" + s +
            " : f32\n  } : tensor<?xf32>\n";
    text += "  %e" + s + " = tensor.extract %g" + s + "[%c0] : tensor<?xf32>\n";
    // Feeds this group's result to the next one. Since each group passes its input through
    // unchanged, the folded chain leads back to %v.
    value = "%e" + s;
  }
  text += "  func.return " + value + " : f32\n}\n";
  return text;
}

std::unique_ptr<VextalContext> makeContext() {
  auto context = std::make_unique<VextalContext>();
  context->getOrLoadDialect<BuiltinDialect>();
  context->getOrLoadDialect<func::FuncDialect>();
  context->getOrLoadDialect<tensor::TensorDialect>();
  return context;
}

OwningOpRef<Operation *> parseModule(VextalContext *context, const std::string &text) {
  return parseSourceString(text, ParserConfig(context, /*registerSourceLines=*/false));
}

// All three counts are multiples of 8, so no op is lost to the rounding in makeModule.
void sizes(benchmark::internal::Benchmark *b) {
  for (int64_t n : {1000, 10000, 100000})
    b->Arg(n);
  b->Unit(benchmark::kMillisecond);
}

void BM_Parse(benchmark::State &state) {
  auto context = makeContext();
  bench::runParseBenchmark(state, context.get(), makeModule(state.range(0)));
}

void BM_Verify(benchmark::State &state) {
  auto context = makeContext();
  OwningOpRef<Operation *> module = parseModule(context.get(), makeModule(state.range(0)));
  bench::runVerifyBenchmark(state, module.get());
}

void BM_Canonicalize(benchmark::State &state) {
  std::string text = makeModule(state.range(0));
  auto context = makeContext();
  OwningOpRef<Operation *> module = parseModule(context.get(), text);
  // A second run on the same module would time IR that is already folded, so the untimed step
  // replaces it with a newly parsed one.
  bench::timeEachIteration(
      state,
      [&] {
        if (failed(runCanonicalizer(module.get(), CanonicalizerOptions())))
          state.SkipWithError("canonicalisation failed");
      },
      [&] { module = parseModule(context.get(), text); });
  bench::setOpsPerSecond(state);
}

// Manual time is needed because runParseBenchmark reports its own iteration times; the library's
// timer would also count destroying the IR.
BENCHMARK(BM_Parse)->Apply(sizes)->UseManualTime();
BENCHMARK(BM_Verify)->Apply(sizes);
BENCHMARK(BM_Canonicalize)->Apply(sizes)->UseManualTime();

} // namespace

BENCHMARK_MAIN();

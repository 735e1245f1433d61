//===- bench_tokens.cpp - Reading one long token of each kind -------------===//
//
// An attribute that is one token of 10^4 to 10^7 characters (a dense literal
// counts as one), parsed on its own. Reading is linear when bytes_per_second
// stays flat across the sizes. Decimal integers short enough for a type to
// hold them are the exception: their value takes about n^1.6 (they stop at
// 10^6 digits here); longer ones, like those too wide for the type given,
// are refused from their length.
//
// BM_PrintDecimalInteger prints such an integer back; it grows as its
// parse does.
//
// The dense literals also report heap_per_byte: the most heap the parse held
// at once, per byte of text, the parser's copy of the text included.
//
//===----------------------------------------------------------------------===//

#include "bench/tokens/heap_counter.h"
#include "vextal/asm/parser.h"
#include "vextal/ir/context.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/support/raw_ostream.h"

#include <benchmark/benchmark.h>

#include <functional>
#include <string>

using namespace vextal;

namespace {

/// `n` digits cycling through 1..9.
std::string digits(size_t n) {
  std::string text(n, '0');
  for (size_t i = 0; i < n; ++i)
    text[i] = static_cast<char>('1' + i % 9);
  return text;
}

/// About `n` characters of a dense list of `element`s with their last
/// character cycling through 0..9, and its element count.
std::string denseList(size_t n, const std::string &element, size_t &count) {
  count = n / (element.size() + 2) + 1;
  std::string text = "dense<[";
  text.reserve(n + 64);
  for (size_t i = 0; i < count; ++i) {
    if (i)
      text += ", ";
    text += element;
    // Not all equal: a splat would store one element.
    text.back() = static_cast<char>('0' + i % 10);
  }
  return text + "]>";
}

using MakeText = std::function<std::string(size_t)>;

void runTokenBenchmark(benchmark::State &state, const MakeText &make, bool measureHeap) {
  std::string text = make(static_cast<size_t>(state.range(0)));
  VextalContext context;
  ScopedDiagnosticHandler quiet(&context, [](Diagnostic &) {});
  double heapPerByte = 0;
  for (auto _ : state) {
    size_t before = bench::getHeapInUse();
    bench::resetHeapPeak();
    benchmark::DoNotOptimize(parseAttribute(text, &context));
    heapPerByte = double(bench::getHeapPeak() - before) / double(text.size());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
  if (measureHeap)
    state.counters["heap_per_byte"] = heapPerByte;
}

void registerToken(const char *name, MakeText make, size_t largest = 10000000,
                   bool measureHeap = false) {
  benchmark::internal::Benchmark *b =
      benchmark::RegisterBenchmark(name, [make, measureHeap](benchmark::State &state) {
        runTokenBenchmark(state, make, measureHeap);
      });
  for (size_t n = 10000; n <= largest; n *= 10)
    b->Arg(static_cast<int64_t>(n));
  b->Unit(benchmark::kMillisecond);
}

void BM_PrintDecimalInteger(benchmark::State &state) {
  size_t n = static_cast<size_t>(state.range(0));
  VextalContext context;
  Attribute attr =
      parseAttribute(digits(n) + " : i" + std::to_string(n * 3322 / 1000 + 2), &context);
  if (!attr)
    state.SkipWithError("the integer does not parse");
  std::string printed;
  for (auto _ : state) {
    printed.clear();
    raw_string_ostream os(printed);
    attr.print(os);
    os.flush();
    benchmark::DoNotOptimize(printed.data());
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(n));
}
BENCHMARK(BM_PrintDecimalInteger)
    ->Arg(10000)
    ->Arg(100000)
    ->Arg(1000000)
    ->Unit(benchmark::kMillisecond);

void registerAll() {
  registerToken("BM_DecimalTooWideForItsType", [](size_t n) { return digits(n) + " : i64"; });
  registerToken(
      "BM_DecimalInteger",
      [](size_t n) { return digits(n) + " : i" + std::to_string(n * 3322 / 1000 + 2); }, 1000000);
  registerToken(
      "BM_HexInteger",
      [](size_t n) { return "0x" + std::string(n, 'F') + " : i" + std::to_string(4 * n); },
      1000000);
  registerToken("BM_HexTooWideForItsType",
                [](size_t n) { return "0x" + std::string(n, 'F') + " : i64"; });
  registerToken("BM_Float", [](size_t n) { return "1." + digits(n) + " : f64"; });
  registerToken("BM_String", [](size_t n) { return "\"" + std::string(n, 's') + "\""; });
  registerToken("BM_Symbol", [](size_t n) { return "@" + std::string(n, 's'); });
  registerToken("BM_DimensionList", [](size_t n) {
    std::string shape = "tensor<";
    for (size_t i = 0; i < n / 2; ++i)
      shape += "2x";
    return shape + "f32>";
  });
  auto dense = [](const char *element, const char *type) {
    return [element, type](size_t n) {
      size_t count;
      std::string list = denseList(n, element, count);
      return list + " : tensor<" + std::to_string(count) + "x" + type + ">";
    };
  };
  registerToken("BM_DenseI8", dense("1", "i8"), 10000000, /*measureHeap=*/true);
  registerToken("BM_DenseI32", dense("100000", "i32"), 10000000, /*measureHeap=*/true);
  registerToken("BM_DenseF32", dense("1.5", "f32"), 10000000, /*measureHeap=*/true);
  registerToken(
      "BM_DenseHex",
      [](size_t n) {
        std::string hex = "dense<\"0x";
        for (size_t i = 0; i < n / 2; ++i)
          hex += i % 2 ? "01" : "FF";
        return hex + "\"> : tensor<" + std::to_string(n / 2) + "xi8>";
      },
      10000000, /*measureHeap=*/true);
}

[[maybe_unused]] const bool registered = (registerAll(), true);

} // namespace

BENCHMARK_MAIN();

//===- bench_uniquing.cpp - Cost of getting uniqued types and attributes --===//

#include "vextal/ir/builder.h"

#include <benchmark/benchmark.h>

#include <vector>

using namespace vextal;

namespace {
constexpr int kShapes = 1000;
constexpr int kGetsPerIteration = 1000000;

std::vector<std::vector<int64_t>> makeShapes() {
  std::vector<std::vector<int64_t>> shapes;
  // The first and last extents are the digits of i split at the tens, so no two shapes are equal:
  // i = 237 gives {8, dynamic, 24}.
  for (int i = 0; i < kShapes; ++i)
    shapes.push_back({i % 10 + 1, ShapedType::kDynamic, i / 10 + 1});
  return shapes;
}

/// 10^6 gets of existing RankedTensorTypes over 10^3 distinct shapes: the
/// lookup path (hash, shared lock, probe), no allocation.
void BM_RankedTensorGet(benchmark::State &state) {
  VextalContext ctx;
  Type f32 = Float32Type::get(&ctx);
  std::vector<std::vector<int64_t>> shapes = makeShapes();
  // Creates every type before timing starts, so the loop below finds each one already there. Each
  // iteration then asks for every shape 1000 times.
  for (const std::vector<int64_t> &shape : shapes)
    RankedTensorType::get(shape, f32);
  for (auto _ : state) {
    for (int i = 0; i < kGetsPerIteration; ++i)
      benchmark::DoNotOptimize(RankedTensorType::get(shapes[i % kShapes], f32));
  }
  state.SetItemsProcessed(state.iterations() * kGetsPerIteration);
}
BENCHMARK(BM_RankedTensorGet)->Unit(benchmark::kMillisecond);

/// The same from several threads at once, to show lookups do not contend.
void BM_RankedTensorGetThreaded(benchmark::State &state) {
  static VextalContext *ctx = nullptr;
  static std::vector<std::vector<int64_t>> shapes;
  // Every thread runs this whole function, so thread 0 alone sets up the shared statics. The
  // others may not touch them until the timing loop starts, which waits for all threads.
  if (state.thread_index() == 0) {
    ctx = new VextalContext();
    shapes = makeShapes();
  }
  Type f32;
  for (auto _ : state) {
    // Read inside the loop because ctx may still be null in the other threads before the loop's
    // starting barrier.
    f32 = Float32Type::get(ctx);
    // 7 shares no factor with 1000, so the stride still reaches every shape, 100 times each per
    // iteration, in an order other than creation order.
    for (int i = 0; i < kGetsPerIteration / 10; ++i)
      benchmark::DoNotOptimize(RankedTensorType::get(shapes[(i * 7) % kShapes], f32));
  }
  state.SetItemsProcessed(state.iterations() * (kGetsPerIteration / 10));
  // The loop's end is a barrier too, so no thread is still using the context when it is deleted.
  if (state.thread_index() == 0) {
    delete ctx;
    ctx = nullptr;
  }
}
BENCHMARK(BM_RankedTensorGetThreaded)->Threads(1)->Threads(4)->Unit(benchmark::kMillisecond);

/// First creation of distinct types: hashing, exclusive lock, allocation.
void BM_RankedTensorCreate(benchmark::State &state) {
  std::vector<std::vector<int64_t>> shapes = makeShapes();
  for (auto _ : state) {
    // A new context per iteration makes every get a first creation; its setup and teardown fall
    // within the measured time.
    VextalContext ctx;
    Type f32 = Float32Type::get(&ctx);
    for (const std::vector<int64_t> &shape : shapes)
      benchmark::DoNotOptimize(RankedTensorType::get(shape, f32));
  }
  state.SetItemsProcessed(state.iterations() * kShapes);
}
BENCHMARK(BM_RankedTensorCreate);

void BM_IntegerAttrGet(benchmark::State &state) {
  VextalContext ctx;
  Type index = IndexType::get(&ctx);
  for (auto _ : state) {
    for (int64_t i = 0; i < 1000; ++i)
      benchmark::DoNotOptimize(IntegerAttr::get(index, i));
  }
  state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_IntegerAttrGet);
} // namespace

BENCHMARK_MAIN();

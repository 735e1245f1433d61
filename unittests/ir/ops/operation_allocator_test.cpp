//===- operation_allocator_test.cpp - The context's operation memory ------===//

#include "test_ops.h"

#include "vextal/ir/context_impl.h"
#include "vextal/ir/operation_allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

using namespace vextal;
using namespace tops;
using vextal::detail::OperationAllocator;

namespace {

// Sizes at, below and above class boundaries and the pooled limit.
constexpr size_t kSizes[] = {1, 15, 16, 17, 64, 160, 1000, 1024, 1025, 4096};

TEST(OperationAllocatorTest, BlocksAreAlignedDistinctAndWritable) {
  OperationAllocator allocator;
  std::vector<std::pair<unsigned char *, size_t>> blocks;
  for (int round = 0; round < 50; ++round)
    for (size_t size : kSizes) {
      auto *block = static_cast<unsigned char *>(allocator.allocate(size));
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u) << size;
      std::memset(block, round & 0xff, size);
      blocks.push_back({block, size});
    }
  // No block overlaps another: each still holds its own pattern.
  for (size_t i = 0; i < blocks.size(); ++i) {
    auto [block, size] = blocks[i];
    unsigned char expected = static_cast<unsigned char>(i / std::size(kSizes));
    for (size_t b = 0; b < size; ++b)
      ASSERT_EQ(block[b], expected) << "block " << i << " byte " << b;
  }
  for (auto [block, size] : blocks)
    allocator.deallocate(block, size);
}

TEST(OperationAllocatorTest, FreedBlocksAreReused) {
  OperationAllocator allocator;
  std::vector<void *> blocks(20000);
  size_t reservedAfterFirstRound = 0;
  for (int round = 0; round < 5; ++round) {
    for (void *&block : blocks)
      block = allocator.allocate(160);
    for (void *block : blocks)
      allocator.deallocate(block, 160);
    if (round == 0)
      reservedAfterFirstRound = allocator.getReservedBytes();
    EXPECT_EQ(allocator.getReservedBytes(), reservedAfterFirstRound) << "round " << round;
  }
}

TEST(OperationAllocatorTest, ThreadsShareOneAllocator) {
  OperationAllocator allocator;
  std::vector<std::thread> threads;
  std::vector<bool> clean(8, false);
  for (unsigned t = 0; t < 8; ++t)
    threads.emplace_back([&allocator, &clean, t] {
      std::vector<uint64_t *> mine;
      bool ok = true;
      for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 500; ++i) {
          auto *block = static_cast<uint64_t *>(allocator.allocate(48));
          block[0] = block[5] = t * 1000003u + unsigned(i);
          mine.push_back(block);
        }
        for (size_t i = 0; i < mine.size(); ++i)
          ok &= mine[i][0] == t * 1000003u + i && mine[i][5] == mine[i][0];
        for (uint64_t *block : mine)
          allocator.deallocate(block, 48);
        mine.clear();
      }
      clean[t] = ok;
    });
  for (std::thread &thread : threads)
    thread.join();
  for (unsigned t = 0; t < 8; ++t)
    EXPECT_TRUE(clean[t]) << "thread " << t;
}

TEST(OperationAllocatorTest, ErasedOperationsGiveTheirMemoryBack) {
  VextalContext ctx;
  ctx.getOrLoadDialect<TestOpsDialect>();
  OpBuilder builder(&ctx);
  Location loc = builder.getUnknownLoc();
  Region region;
  Block *block = &region.emplaceBlock();
  BlockArgument arg = block->addArgument(builder.getI32Type(), loc);
  builder.setInsertionPointToEnd(block);
  OperationAllocator &allocator = ctx.getImpl().operationAllocator;
  size_t reserved = 0;
  for (int round = 0; round < 4; ++round) {
    Value last = arg;
    for (int i = 0; i < 10000; ++i)
      last = AddOp::create(builder, loc, last, arg);
    while (!block->empty())
      block->back().erase();
    if (round == 0)
      reserved = allocator.getReservedBytes();
    EXPECT_EQ(allocator.getReservedBytes(), reserved) << "round " << round;
  }
}

} // namespace

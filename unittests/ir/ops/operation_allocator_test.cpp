//===- operation_allocator_test.cpp - The context's operation memory ------===//

#include "test_ops.h"

#include "vextal/ir/context_impl.h"
#include "vextal/ir/operation_allocator.h"

#include <gtest/gtest.h>

#include <barrier>
#include <cstdint>
#include <cstring>
#include <optional>
#include <thread>
#include <vector>

using namespace vextal;
using namespace tops;
using vextal::detail::OperationAllocator;

namespace {

// Sizes at, below and above class boundaries and the pooled limit.
constexpr size_t kSizes[] = {1, 7, 8, 9, 15, 16, 17, 64, 152, 160, 1000, 1024, 1025, 4096};

// Writes the round number into 700 blocks (50 rounds of 14 sizes) and frees none until every byte
// has been read back, so memory handed out again in a later round would lose its earlier pattern.
TEST(OperationAllocatorTest, BlocksAreAlignedDistinctAndWritable) {
  OperationAllocator allocator;
  std::vector<std::pair<unsigned char *, size_t>> blocks;
  for (int round = 0; round < 50; ++round)
    for (size_t size : kSizes) {
      auto *block = static_cast<unsigned char *>(allocator.allocate(size));
      EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 8, 0u) << size;
      std::memset(block, round & 0xff, size);
      blocks.push_back({block, size});
    }
  // No block overlaps another: each still holds its own pattern.
  for (size_t i = 0; i < blocks.size(); ++i) {
    auto [block, size] = blocks[i];
    // Blocks were pushed in order, 14 per round, so the index gives the round back: block 30 was
    // filled in round 30 / 14 = 2.
    unsigned char expected = static_cast<unsigned char>(i / std::size(kSizes));
    for (size_t b = 0; b < size; ++b)
      ASSERT_EQ(block[b], expected) << "block " << i << " byte " << b;
  }
  for (auto [block, size] : blocks)
    allocator.deallocate(block, size);
}

// Round 0 sets the mark with 20000 live blocks of 160 bytes. Rounds 1 to 4 ask for the same amount
// after everything was freed, so any growth means freed blocks were not handed out again.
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
  // Not vector<bool>: its elements share words, and each thread writes one.
  std::vector<char> clean(8, false);
  for (unsigned t = 0; t < 8; ++t)
    threads.emplace_back([&allocator, &clean, t] {
      std::vector<uint64_t *> mine;
      bool ok = true;
      for (int round = 0; round < 20; ++round) {
        for (int i = 0; i < 500; ++i) {
          auto *block = static_cast<uint64_t *>(allocator.allocate(48));
          // The first and last of the six words in a 48-byte block. Since i stays below 500, the
          // value differs between all live blocks of all threads: thread 2 with i = 5 writes
          // 2000011.
          block[0] = block[5] = t * 1000003u + unsigned(i);
          mine.push_back(block);
        }
        for (size_t i = 0; i < mine.size(); ++i)
          ok &= mine[i][0] == t * 1000003u + i && mine[i][5] == mine[i][0];
        for (uint64_t *block : mine)
          allocator.deallocate(block, 48);
        // Restarting from empty keeps the index in `mine` equal to the i each block was filled
        // with, and drops pointers that were just freed.
        mine.clear();
      }
      clean[t] = ok;
    });
  for (std::thread &thread : threads)
    thread.join();
  for (unsigned t = 0; t < 8; ++t)
    EXPECT_TRUE(clean[t]) << "thread " << t;
}

/// Allocates `count` blocks of mixed sizes, each filled with its own
/// pattern; `check` reports whether every block still holds it.
class PatternedBlocks {
public:
  // The seed shifts the size sequence as well as the pattern: with seed 1, block 0 has 7 bytes
  // filled with 8 and block 1 has 8 bytes filled with 39. No destructor gives the blocks back, so
  // users end with freeFrom(0).
  PatternedBlocks(OperationAllocator &allocator, size_t count, unsigned seed)
      : allocator(allocator) {
    for (size_t i = 0; i < count; ++i) {
      size_t size = kSizes[(i + seed) % std::size(kSizes)];
      auto *block = static_cast<unsigned char *>(allocator.allocate(size));
      std::memset(block, pattern(i, seed), size);
      blocks.push_back({block, size});
    }
    this->seed = seed;
  }
  // A block's pattern depends on its position, which freeFrom leaves unchanged for the blocks it
  // keeps, so this also works after a partial free. With no blocks left the result is true.
  bool check() const {
    for (size_t i = 0; i < blocks.size(); ++i)
      for (size_t b = 0; b < blocks[i].second; ++b)
        if (blocks[i].first[b] != pattern(i, seed))
          return false;
    return true;
  }
  /// Frees the blocks from `begin` on.
  void freeFrom(size_t begin) {
    for (size_t i = begin; i < blocks.size(); ++i)
      allocator.deallocate(blocks[i].first, blocks[i].second);
    // `begin` must not exceed the current count, as resize would then add null entries. Calling
    // again with the same value frees nothing more.
    blocks.resize(begin);
  }

private:
  // 31 is odd, so 256 blocks in a row get 256 different bytes; the cast keeps the low eight bits.
  // Block 10 with seed 2 gives 310 + 14 + 1 = 325, stored as 69.
  static unsigned char pattern(size_t i, unsigned seed) {
    return static_cast<unsigned char>(i * 31 + seed * 7 + 1);
  }
  OperationAllocator &allocator;
  std::vector<std::pair<unsigned char *, size_t>> blocks;
  unsigned seed;
};

TEST(OperationAllocatorTest, BatchScopesReuseAndGiveBackMemory) {
  OperationAllocator allocator;
  size_t reserved = 0;
  for (unsigned round = 0; round < 4; ++round) {
    PatternedBlocks outside(allocator, 3000, round);
    // Declared outside the scope's braces so that blocks allocated under the scope are still live,
    // and still checked and freed, after it ends.
    std::optional<PatternedBlocks> survivors;
    {
      OperationAllocator::BatchScope scope(allocator);
      EXPECT_EQ(OperationAllocator::BatchScope::getActive(&allocator), &scope);
      // Freed into the scope, reused by it, then fresh memory.
      outside.freeFrom(1000);
      PatternedBlocks inside(allocator, 6000, round + 1);
      inside.freeFrom(3000);
      PatternedBlocks again(allocator, 3000, round + 2);
      EXPECT_TRUE(outside.check() && inside.check() && again.check()) << "round " << round;
      again.freeFrom(0);
      survivors.emplace(std::move(inside));
    }
    EXPECT_EQ(OperationAllocator::BatchScope::getActive(&allocator), nullptr);
    EXPECT_TRUE(outside.check() && survivors->check()) << "round " << round;
    survivors->freeFrom(0);
    outside.freeFrom(0);
    if (round == 0)
      reserved = allocator.getReservedBytes();
    EXPECT_EQ(allocator.getReservedBytes(), reserved) << "round " << round;
  }
}

TEST(OperationAllocatorTest, OnlyTheInnermostScopeOfItsOwnAllocatorIsUsed) {
  OperationAllocator first, second;
  OperationAllocator::BatchScope outer(first);
  {
    OperationAllocator::BatchScope inner(second);
    EXPECT_EQ(OperationAllocator::BatchScope::getActive(&second), &inner);
    // `first` takes its shared path while another allocator's scope is innermost.
    EXPECT_EQ(OperationAllocator::BatchScope::getActive(&first), nullptr);
    PatternedBlocks a(first, 2000, 1), b(second, 2000, 2);
    EXPECT_TRUE(a.check() && b.check());
    a.freeFrom(0);
    b.freeFrom(0);
  }
  // Destroying `inner` makes `outer` active again, so `c` below is allocated and freed while it is
  // in force.
  EXPECT_EQ(OperationAllocator::BatchScope::getActive(&first), &outer);
  EXPECT_EQ(OperationAllocator::BatchScope::getActive(&second), nullptr);
  PatternedBlocks c(first, 2000, 3);
  EXPECT_TRUE(c.check());
  c.freeFrom(0);
}

TEST(OperationAllocatorTest, ScopedAndSharedThreadsShareOneAllocator) {
  OperationAllocator allocator;
  constexpr unsigned kThreads = 8;
  constexpr size_t kBlocksEach = 1000;
  std::vector<std::thread> threads;
  std::vector<char> clean(kThreads, false);
  // Every thread holds its blocks at once, so the peak is known.
  std::barrier allHold(kThreads);
  for (unsigned t = 0; t < kThreads; ++t)
    threads.emplace_back([&, t] {
      // Odd threads keep one scope open for all five rounds, even ones use none. The optional
      // lives in the lambda, so the scope ends on the thread that opened it, before join returns.
      std::optional<OperationAllocator::BatchScope> scope;
      if (t % 2)
        scope.emplace(allocator);
      bool ok = true;
      for (unsigned round = 0; round < 5; ++round) {
        // Rounds stay below 16, so the seed is different for each thread and round: thread 3 in
        // round 2 uses 50.
        PatternedBlocks blocks(allocator, kBlocksEach, t * 16 + round);
        // Each of the eight threads has to arrive once per round; one leaving the loop early would
        // block the others forever.
        allHold.arrive_and_wait();
        ok &= blocks.check();
        blocks.freeFrom(0);
      }
      clean[t] = ok;
    });
  for (std::thread &thread : threads)
    thread.join();
  for (unsigned t = 0; t < kThreads; ++t)
    EXPECT_TRUE(clean[t]) << "thread " << t;
  // The scopes gave everything back: the same peak needs no new memory.
  size_t reserved = allocator.getReservedBytes();
  PatternedBlocks all(allocator, kThreads * kBlocksEach, 0);
  EXPECT_TRUE(all.check());
  EXPECT_EQ(allocator.getReservedBytes(), reserved);
  all.freeFrom(0);
}

TEST(OperationAllocatorTest, OnlyLargeAllocatorsMapPagesAheadOnAThread) {
#if defined(VEXTAL_OPS_USE_MALLOC)
  GTEST_SKIP() << "sanitizer builds take every block from malloc";
#endif
  OperationAllocator allocator;
  PatternedBlocks small(allocator, 1000, 1);
  EXPECT_FALSE(allocator.hasBackgroundPopulator());
  // About 7 MiB: the chunks reach the populated size.
  PatternedBlocks large(allocator, 40000, 2);
  EXPECT_TRUE(allocator.hasBackgroundPopulator());
  // Switching population off also ends the populator that is already there, and the 40000 blocks
  // that follow do not bring it back.
  allocator.enableBackgroundPopulation(false);
  EXPECT_FALSE(allocator.hasBackgroundPopulator());
  PatternedBlocks more(allocator, 40000, 3);
  EXPECT_FALSE(allocator.hasBackgroundPopulator());
  allocator.enableBackgroundPopulation(true);
  PatternedBlocks last(allocator, 80000, 4);
  EXPECT_TRUE(allocator.hasBackgroundPopulator());
  // Mapping pages ahead never touches what was written.
  EXPECT_TRUE(small.check());
  EXPECT_TRUE(large.check());
  EXPECT_TRUE(more.check());
  EXPECT_TRUE(last.check());
  // Pointers, because a list of the objects themselves would hold copies, and freeFrom would leave
  // the originals pointing at freed blocks.
  for (PatternedBlocks *blocks : {&small, &large, &more, &last})
    blocks->freeFrom(0);
}

TEST(OperationAllocatorTest, ContextWithoutThreadsMapsNoPagesAhead) {
#if defined(VEXTAL_OPS_USE_MALLOC)
  GTEST_SKIP() << "sanitizer builds take every block from malloc";
#endif
  VextalContext ctx;
  // Has to come before the large allocation, since 40000 such blocks are enough to start a
  // populator in the test above.
  ctx.disableMultithreading();
  OperationAllocator &allocator = ctx.getImpl().operationAllocator;
  PatternedBlocks large(allocator, 40000, 5);
  EXPECT_FALSE(allocator.hasBackgroundPopulator());
  ctx.enableMultithreading();
  PatternedBlocks more(allocator, 80000, 6);
  EXPECT_TRUE(allocator.hasBackgroundPopulator());
  EXPECT_TRUE(large.check());
  EXPECT_TRUE(more.check());
  large.freeFrom(0);
  more.freeFrom(0);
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
    // Each add uses the result of the one before, so only the last has no uses, and erasing from
    // the back never removes a value that is still in use.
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

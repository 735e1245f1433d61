//===- block_chunks.cpp - The ops of a large block on several threads -----===//

#include "vextal/ir/block_chunks.h"

#include "vextal/ir/block.h"
#include "vextal/ir/operation.h"
#include "vextal/support/thread_pool.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>

namespace vextal {

size_t getNumBlockChunks(Block &block, size_t opsPerChunk) {
  return (block.getOperations().size() + opsPerChunk - 1) / opsPerChunk;
}

void forEachBlockChunk(ThreadPool &pool, Block &block, size_t opsPerChunk,
                       function_ref<void(size_t chunk, Operation *first, size_t count)> body,
                       function_ref<void(size_t chunk, Operation *first)> atChunkStart) {
  size_t numOps = block.getOperations().size();
  size_t numChunks = getNumBlockChunks(block, opsPerChunk);
  if (numChunks == 0)
    return;
  // Finding where each chunk starts is a walk along the list, dependent
  // loads that cost about a quarter of verifying the ops: the first task
  // walks and publishes the starts while the others work on the chunks
  // found so far.
  // verify 1e6 ops, 8 threads: walk first 29.9 ms, walk alongside 15.8 ms (bench_text
  // BM_VerifyArith)
  std::unique_ptr<std::atomic<Operation *>[]> starts(new std::atomic<Operation *>[numChunks]);
  for (size_t chunk = 0; chunk != numChunks; ++chunk)
    starts[chunk].store(nullptr, std::memory_order_relaxed);
  auto publishStarts = [&] {
    size_t index = 0;
    for (Operation &op : block) {
      if (index % opsPerChunk == 0) {
        if (atChunkStart)
          atChunkStart(index / opsPerChunk, &op);
        starts[index / opsPerChunk].store(&op, std::memory_order_release);
        starts[index / opsPerChunk].notify_all();
      }
      ++index;
    }
  };
  // Task 0 is taken first, by whichever thread, so a waiting chunk always
  // has a walker ahead of it.
  pool.parallelFor(numChunks + 1, [&](size_t task) {
    if (task == 0) {
      publishStarts();
      return;
    }
    size_t chunk = task - 1;
    // Sleeping rather than spinning: on a busy machine a spinning thread
    // takes the core the walker needs.
    Operation *first;
    for (unsigned spins = 0; !(first = starts[chunk].load(std::memory_order_acquire)); ++spins) {
      if (spins < 256) {
        std::this_thread::yield();
        continue;
      }
      starts[chunk].wait(nullptr, std::memory_order_acquire);
    }
    body(chunk, first, std::min(opsPerChunk, numOps - chunk * opsPerChunk));
  });
}

} // namespace vextal

//===- operation_allocator.cpp - Memory for a context's operations --------===//

#include "vextal/ir/operation_allocator.h"

#include "vextal/support/allocator.h"
#include "vextal/support/error_handling.h"
#include "vextal/support/imports.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vextal::detail {

namespace {
constexpr size_t kFirstChunkSize = size_t(64) << 10;
constexpr size_t kMaxChunkSize = size_t(64) << 20;

void *mallocOrDie(size_t size) {
  void *ptr = std::malloc(size);
  if (!ptr)
    report_fatal_error("out of memory creating an operation");
  return ptr;
}
} // namespace

OperationAllocator::~OperationAllocator() {
  for (const Chunk &chunk : chunks)
    freeChunk(chunk.base, chunk.size);
}

void OperationAllocator::lock() const {
  while (locked.exchange(true, std::memory_order_acquire)) {
    while (locked.load(std::memory_order_relaxed))
      std::this_thread::yield();
  }
}

void OperationAllocator::addChunk(size_t size) {
  size_t chunkSize = nextChunkSize ? nextChunkSize : kFirstChunkSize;
  while (chunkSize < size)
    chunkSize *= 2;
  void *base = allocateChunk(chunkSize);
  chunks.push_back({base, chunkSize});
  bumpCur = static_cast<char *>(base);
  bumpEnd = bumpCur + chunkSize;
  nextChunkSize = chunkSize < kMaxChunkSize ? chunkSize * 2 : kMaxChunkSize;
}

/// A run is filled soon after it is carved: mapping its pages in one call
/// costs less than a fault on each of them.
static void prefault(char *run, size_t size) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  constexpr uintptr_t kPage = 4096;
  constexpr size_t kMinPrefault = size_t(64) << 10;
  if (size < kMinPrefault)
    return;
  uintptr_t begin = (reinterpret_cast<uintptr_t>(run) + kPage - 1) & ~(kPage - 1);
  uintptr_t end = (reinterpret_cast<uintptr_t>(run) + size) & ~(kPage - 1);
  // Only advice: a kernel without it faults the pages in one by one.
  if (end > begin)
    madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
#else
  (void)run;
  (void)size;
#endif
}

void *OperationAllocator::allocateUnpooled(size_t size) { return mallocOrDie(size); }

void OperationAllocator::deallocateUnpooled(void *ptr) { std::free(ptr); }

void *OperationAllocator::allocateShared(size_t sizeClass, size_t rounded) {
  lock();
  pooledBytesInUse += rounded;
  void *result;
  if (FreeBlock *block = freeLists[sizeClass]) {
    freeLists[sizeClass] = block->next;
    result = block;
  } else {
    size_t size;
    result = takeRun(rounded, rounded, size);
  }
  unlock();
  return result;
}

void OperationAllocator::deallocateShared(size_t sizeClass, void *ptr) {
  auto *block = static_cast<FreeBlock *>(ptr);
  lock();
  pooledBytesInUse -= (sizeClass + 1) * kGranule;
  pushFree(sizeClass, block);
  unlock();
}

void OperationAllocator::releaseRange(char *begin, char *end) {
  while (begin != end) {
    size_t size = std::min<size_t>(size_t(end - begin), kMaxPooledSize);
    pushFree(size / kGranule - 1, reinterpret_cast<FreeBlock *>(begin));
    begin += size;
  }
}

char *OperationAllocator::takeRun(size_t wanted, size_t atLeast, size_t &size) {
  size_t left = size_t(bumpEnd - bumpCur);
  if (left < atLeast) {
    // The chunk's tail still serves the shared lists.
    releaseRange(bumpCur, bumpEnd);
    addChunk(wanted);
    left = size_t(bumpEnd - bumpCur);
  }
  size = std::min(wanted, left);
  char *run = bumpCur;
  bumpCur += size;
  prefault(run, size);
  return run;
}

//===----------------------------------------------------------------------===//
// BatchScope
//===----------------------------------------------------------------------===//

namespace {
constexpr size_t kFirstRunSize = size_t(4) << 10;
constexpr size_t kMaxRunSize = size_t(256) << 10;
} // namespace

constinit thread_local OperationAllocator::BatchScope *OperationAllocator::BatchScope::active =
    nullptr;

OperationAllocator::BatchScope::BatchScope(OperationAllocator &allocator)
    : owner(&allocator), outer(active), nextRunSize(kFirstRunSize) {
  active = this;
}

OperationAllocator::BatchScope::~BatchScope() {
  active = outer;
  owner->lock();
  owner->pooledBytesInUse += bytesInUseDelta;
  for (size_t sizeClass = 0; sizeClass != kNumClasses; ++sizeClass) {
    FreeBlock *head = heads[sizeClass];
    if (!head)
      continue;
    tails[sizeClass]->next = owner->freeLists[sizeClass];
    if (!owner->freeLists[sizeClass])
      owner->freeTails[sizeClass] = tails[sizeClass];
    owner->freeLists[sizeClass] = head;
  }
  // A run carved last from the current chunk goes back to its bump range.
  if (runCur != runEnd && owner->bumpCur == runEnd && !owner->chunks.empty() &&
      runCur >= static_cast<char *>(owner->chunks.back().base))
    owner->bumpCur = runCur;
  else
    owner->releaseRange(runCur, runEnd);
  owner->unlock();
}

void *OperationAllocator::BatchScope::refill(size_t sizeClass, size_t rounded) {
  owner->lock();
  void *result;
  if (FreeBlock *block = owner->freeLists[sizeClass]) {
    heads[sizeClass] = block->next;
    tails[sizeClass] = owner->freeTails[sizeClass];
    owner->freeLists[sizeClass] = nullptr;
    result = block;
  } else {
    // What is left of the run is shorter than this block.
    owner->releaseRange(runCur, runEnd);
    size_t size;
    runCur = owner->takeRun(std::max(nextRunSize, rounded), rounded, size);
    runEnd = runCur + size;
    nextRunSize = std::min(nextRunSize * 2, kMaxRunSize);
    result = runCur;
    runCur += rounded;
  }
  owner->unlock();
  return result;
}

size_t OperationAllocator::getBytesInUse() const {
  lock();
  size_t pooled = pooledBytesInUse;
  unlock();
  return pooled + unpooledBytesInUse.load(std::memory_order_relaxed);
}

size_t OperationAllocator::getReservedBytes() const {
  lock();
  size_t total = 0;
  for (const Chunk &chunk : chunks)
    total += chunk.size;
  unlock();
  return total;
}

} // namespace vextal::detail

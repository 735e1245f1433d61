//===- operation_allocator.h - Memory for a context's operations -*- C++ -*-===//
//
// Operations are created in bulk (a parsed file, a rewritten function) and
// mostly die together. Each context hands out their memory from large chunks
// by size class and keeps freed blocks for reuse: ops created one after the
// other sit next to each other in memory, and the pages of a run handed to a
// batch scope are mapped in one call rather than faulted in one by one. Once
// the chunks are large, a thread of the allocator maps the pages of the
// current chunk a bounded window ahead of the bump pointer, so that the thread
// creating ops finds them present. The chunks go back to the system with the
// context, which every op must not outlive.
//
// Sanitizer builds use malloc and free, so that a use after free of an
// operation stays visible.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_OPERATION_ALLOCATOR_H
#define VEXTAL_IR_OPERATION_ALLOCATOR_H

#include <atomic>
#include <cstddef>
#include <memory>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#define VEXTAL_OPS_USE_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXTAL_OPS_USE_MALLOC 1
#endif
#endif

namespace vextal::detail {

class PagePopulator;

class OperationAllocator {
public:
  OperationAllocator();
  OperationAllocator(const OperationAllocator &) = delete;
  OperationAllocator &operator=(const OperationAllocator &) = delete;
  ~OperationAllocator();

  /// `size` bytes aligned to 8 (operations and their properties need no
  /// more). Aborts when out of memory.
  inline void *allocate(size_t size);
  /// Gives back a block of `allocate(size)`.
  inline void deallocate(void *ptr, size_t size);

  /// Bytes the chunks hold (whether handed out or not).
  size_t getReservedBytes() const;
  /// Bytes handed out and not given back (blocks rounded to their class),
  /// without those of batch scopes that are still alive.
  size_t getBytesInUse() const;

  /// Whether large chunks are mapped ahead on a thread (on by default; the
  /// context turns it off with multithreading). Turning it off stops the
  /// thread.
  void enableBackgroundPopulation(bool enable);
  /// Whether the background thread runs (for tests).
  bool hasBackgroundPopulator() const;

  class BatchScope;

private:
  /// Sizes round to 8 rather than 16: a common op (one result, two operands,
  /// two words of properties) takes 168 bytes, not 176.
  static constexpr size_t kGranule = 8;
  /// Larger blocks (ops with many operands or results) come from malloc.
  static constexpr size_t kMaxPooledSize = 1024;
  static constexpr size_t kNumClasses = kMaxPooledSize / kGranule;

  static size_t roundUp(size_t size) { return (size + kGranule - 1) & ~(kGranule - 1); }
  static bool isPooled(size_t rounded) { return rounded != 0 && rounded <= kMaxPooledSize; }
  void *allocateShared(size_t sizeClass, size_t rounded);
  void deallocateShared(size_t sizeClass, void *ptr);
  static void *allocateUnpooled(size_t size);
  static void deallocateUnpooled(void *ptr);

  struct FreeBlock {
    FreeBlock *next;
  };
  struct Chunk {
    void *base;
    size_t size;
  };

  /// A new chunk large enough for `size`; the bump range moves to it.
  void addChunk(size_t size);
  /// Requires the lock. Asks the populator for the window ahead of bumpCur.
  void populateAhead();
  /// Requires the lock. Cuts [begin, end) into free blocks.
  void releaseRange(char *begin, char *end);
  /// Requires the lock. Fresh memory of `wanted` bytes or, when the chunk
  /// has less left but at least `atLeast`, what it has left.
  char *takeRun(size_t wanted, size_t atLeast, size_t &size);
  /// Requires the lock.
  void pushFree(size_t sizeClass, FreeBlock *block) {
    block->next = freeLists[sizeClass];
    if (!freeLists[sizeClass])
      freeTails[sizeClass] = block;
    freeLists[sizeClass] = block;
  }

  /// Ops may be created on several threads at once; the critical sections
  /// are a few instructions long, so a spin lock is cheaper than a mutex.
  void lock() const;
  void unlock() const { locked.store(false, std::memory_order_release); }

  mutable std::atomic<bool> locked{false};
  FreeBlock *freeLists[kNumClasses] = {};
  /// The last block of each list, so that a scope takes or returns a whole
  /// list at once.
  FreeBlock *freeTails[kNumClasses] = {};
  char *bumpCur = nullptr;
  char *bumpEnd = nullptr;
  size_t nextChunkSize = 0;
  std::vector<Chunk> chunks;
  /// Requires the lock. The end of what the populator was asked to map in
  /// the current chunk, and the bump position at which to ask for more
  /// (bumpEnd when the chunk is not populated ahead).
  char *populatedEnd = nullptr;
  char *populateMark = nullptr;
  bool backgroundPopulation = true;
  std::unique_ptr<PagePopulator> populator;
  /// Requires the lock: pooled bytes in use.
  size_t pooledBytesInUse = 0;
  std::atomic<size_t> unpooledBytesInUse{0};
};

/// Reading a bytecode file creates many ops on one thread. While a scope
/// lives, the allocations and frees of its thread in its allocator use
/// private free lists and a private run of fresh memory, so that they take
/// no lock and issue no atomic operation; the lock is taken only to refill.
/// Refilling takes a class's whole shared free list, so freed blocks keep
/// being reused; whatever is left goes back when the scope ends. Scopes
/// nest; only the innermost one is used, and only for its own allocator,
/// which must outlive it.
class OperationAllocator::BatchScope {
public:
  explicit BatchScope(OperationAllocator &allocator);
  BatchScope(const BatchScope &) = delete;
  BatchScope &operator=(const BatchScope &) = delete;
  ~BatchScope();

  /// The innermost scope of this thread when it serves `allocator`.
  static BatchScope *getActive(const OperationAllocator *allocator) {
    BatchScope *scope = active;
    return scope && scope->owner == allocator ? scope : nullptr;
  }

  void *allocate(size_t sizeClass, size_t rounded) {
    bytesInUseDelta += rounded;
    if (FreeBlock *block = heads[sizeClass]) {
      // Freed blocks are rarely in cache: fetching the next one now hides
      // the miss on its link and on the op's stores behind this op's work.
      FreeBlock *next = block->next;
      __builtin_prefetch(next, 1);
      heads[sizeClass] = next;
      return block;
    }
    if (size_t(runEnd - runCur) >= rounded) {
      void *result = runCur;
      runCur += rounded;
      return result;
    }
    return refill(sizeClass, rounded);
  }
  void deallocate(size_t sizeClass, void *ptr) {
    bytesInUseDelta -= (sizeClass + 1) * kGranule;
    auto *block = static_cast<FreeBlock *>(ptr);
    block->next = heads[sizeClass];
    if (!heads[sizeClass])
      tails[sizeClass] = block;
    heads[sizeClass] = block;
  }

private:
  void *refill(size_t sizeClass, size_t rounded);

  static constinit thread_local BatchScope *active;

  OperationAllocator *owner;
  BatchScope *outer;
  FreeBlock *heads[kNumClasses] = {};
  FreeBlock *tails[kNumClasses] = {};
  char *runCur = nullptr;
  char *runEnd = nullptr;
  size_t nextRunSize;
  /// Added to the owner's count when the scope ends (wraps when the scope
  /// frees more than it allocates).
  size_t bytesInUseDelta = 0;
};

#if defined(VEXTAL_OPS_USE_MALLOC)
void *OperationAllocator::allocate(size_t size) {
  unpooledBytesInUse.fetch_add(size, std::memory_order_relaxed);
  return allocateUnpooled(size);
}
void OperationAllocator::deallocate(void *ptr, size_t size) {
  unpooledBytesInUse.fetch_sub(size, std::memory_order_relaxed);
  deallocateUnpooled(ptr);
}
#else
void *OperationAllocator::allocate(size_t size) {
  size_t rounded = roundUp(size);
  if (!isPooled(rounded)) {
    unpooledBytesInUse.fetch_add(size, std::memory_order_relaxed);
    return allocateUnpooled(size);
  }
  size_t sizeClass = rounded / kGranule - 1;
  if (BatchScope *scope = BatchScope::getActive(this))
    return scope->allocate(sizeClass, rounded);
  return allocateShared(sizeClass, rounded);
}

void OperationAllocator::deallocate(void *ptr, size_t size) {
  size_t rounded = roundUp(size);
  if (!isPooled(rounded)) {
    unpooledBytesInUse.fetch_sub(size, std::memory_order_relaxed);
    return deallocateUnpooled(ptr);
  }
  size_t sizeClass = rounded / kGranule - 1;
  if (BatchScope *scope = BatchScope::getActive(this))
    return scope->deallocate(sizeClass, ptr);
  deallocateShared(sizeClass, ptr);
}
#endif

} // namespace vextal::detail

#endif // VEXTAL_IR_OPERATION_ALLOCATOR_H

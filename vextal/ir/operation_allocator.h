//===- operation_allocator.h - Memory for a context's operations -*- C++ -*-===//
//
// Operations are created in bulk (a parsed file, a rewritten function) and
// mostly die together. Each context hands out their memory from large chunks
// by size class and keeps freed blocks for reuse: ops created one after the
// other sit next to each other in memory, and a module of a million ops costs
// a few hundred huge-page faults instead of one fault per 4 KiB. The chunks
// go back to the system with the context, which every op must not outlive.
//
// Sanitizer builds use malloc and free, so that a use after free of an
// operation stays visible.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_OPERATION_ALLOCATOR_H
#define VEXTAL_IR_OPERATION_ALLOCATOR_H

#include <atomic>
#include <cstddef>
#include <vector>

namespace vextal::detail {

class OperationAllocator {
public:
  OperationAllocator() = default;
  OperationAllocator(const OperationAllocator &) = delete;
  OperationAllocator &operator=(const OperationAllocator &) = delete;
  ~OperationAllocator();

  /// `size` bytes aligned to 16. Aborts when out of memory.
  void *allocate(size_t size);
  /// Gives back a block of `allocate(size)`.
  void deallocate(void *ptr, size_t size);

  /// Bytes the chunks hold (whether handed out or not).
  size_t getReservedBytes() const;

private:
  static constexpr size_t kGranule = 16;
  /// Larger blocks (ops with many operands or results) come from malloc.
  static constexpr size_t kMaxPooledSize = 1024;
  static constexpr size_t kNumClasses = kMaxPooledSize / kGranule;

  struct FreeBlock {
    FreeBlock *next;
  };
  struct Chunk {
    void *base;
    size_t size;
  };

  /// A new chunk large enough for `size`; the bump range moves to it.
  void addChunk(size_t size);

  /// Ops may be created on several threads at once; the critical sections
  /// are a few instructions long, so a spin lock is cheaper than a mutex.
  void lock() const;
  void unlock() const { locked.store(false, std::memory_order_release); }

  mutable std::atomic<bool> locked{false};
  FreeBlock *freeLists[kNumClasses] = {};
  char *bumpCur = nullptr;
  char *bumpEnd = nullptr;
  size_t nextChunkSize = 0;
  std::vector<Chunk> chunks;
};

} // namespace vextal::detail

#endif // VEXTAL_IR_OPERATION_ALLOCATOR_H

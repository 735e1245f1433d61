//===- allocator.h - Bump pointer allocator ---------------------*- C++ -*-===//
//
// BumpPtrAllocator hands out memory from large slabs by advancing a pointer.
// Individual deallocation is a no-op; everything is freed together by Reset()
// or the destructor. Destructors of objects placed in it are not run. Not
// thread-safe.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_ALLOCATOR_H
#define VEXTAL_SUPPORT_ALLOCATOR_H

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rimbor {

/// Memory for an allocator's slab of `size` bytes, aligned to 16; aborts when
/// out of memory. Slabs of kHugeChunkSize or more are mapped on their own,
/// aligned to it, and go back to the system when freed. They get no
/// transparent-huge-page advice: with the kernel's default defrag setting
/// the advice makes page faults compact memory synchronously, and a
/// million-op module then took anywhere from 0.3 s to 0.9 s to read.
void *allocateChunk(size_t size);
/// Frees a chunk of allocateChunk(size).
void freeChunk(void *chunk, size_t size);
inline constexpr size_t kHugeChunkSize = size_t(2) << 20;

class BumpPtrAllocator {
public:
  BumpPtrAllocator() = default;
  BumpPtrAllocator(const BumpPtrAllocator &) = delete;
  BumpPtrAllocator &operator=(const BumpPtrAllocator &) = delete;
  BumpPtrAllocator(BumpPtrAllocator &&other) noexcept;
  BumpPtrAllocator &operator=(BumpPtrAllocator &&other) noexcept;
  ~BumpPtrAllocator();

  /// `size` bytes aligned to `alignment` (a power of two). Aborts when out of
  /// memory or on a size that overflows.
  void *Allocate(size_t size, size_t alignment) {
    assert(alignment && (alignment & (alignment - 1)) == 0 && "alignment must be a power of 2");
    bytesAllocated += size;
    uintptr_t aligned = (uintptr_t(cur) + alignment - 1) & ~uintptr_t(alignment - 1);
    if (cur && aligned <= uintptr_t(end) && size <= uintptr_t(end) - aligned) {
      cur = reinterpret_cast<char *>(aligned + size);
      return reinterpret_cast<void *>(aligned);
    }
    return allocateSlow(size, alignment);
  }

  /// Space for `count` objects of type T (not constructed).
  template <typename T> T *Allocate(size_t count = 1) {
    if (count > SIZE_MAX / sizeof(T))
      reportOverflow();
    return static_cast<T *>(Allocate(count * sizeof(T), alignof(T)));
  }

  void Deallocate(const void *, size_t) {}

  /// Frees every slab but the first, which is kept for reuse.
  void Reset();

  /// Bytes in slabs owned by this allocator.
  size_t getTotalMemory() const;
  /// Bytes requested so far (without alignment padding).
  size_t getBytesAllocated() const { return bytesAllocated; }

private:
  [[noreturn]] static void reportOverflow();
  void *allocateSlow(size_t size, size_t alignment);
  size_t nextSlabSize() const;

  struct Slab {
    char *memory;
    size_t size;
  };

  char *cur = nullptr;
  char *end = nullptr;
  std::vector<Slab> slabs;
  /// Slabs for single oversized requests.
  std::vector<Slab> customSlabs;
  size_t bytesAllocated = 0;
};

} // namespace rimbor

#endif // VEXTAL_SUPPORT_ALLOCATOR_H

//===- allocator.cpp - Bump pointer allocator -----------------------------===//

#include "vextal/support/allocator.h"

#include "vextal/support/error_handling.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace rimbor {

#if defined(__linux__)
/// `size` bytes (a multiple of kHugeChunkSize) at a kHugeChunkSize boundary.
static void *mapHugeChunk(size_t size) {
  // One extra kHugeChunkSize guarantees an aligned stretch of `size` bytes wherever the kernel
  // places the mapping. For 2 MiB, a 4 MiB mapping that starts at 3 MiB has its aligned address at
  // 4 MiB, so 1 MiB is unmapped in front and 1 MiB behind.
  size_t padded = size + kHugeChunkSize;
  void *raw = mmap(nullptr, padded, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED)
    return nullptr;
  auto start = reinterpret_cast<uintptr_t>(raw);
  uintptr_t aligned = (start + kHugeChunkSize - 1) & ~uintptr_t(kHugeChunkSize - 1);
  if (aligned != start)
    munmap(raw, aligned - start);
  if (uintptr_t tail = start + padded - (aligned + size))
    munmap(reinterpret_cast<void *>(aligned + size), tail);
  return reinterpret_cast<void *>(aligned);
}

// freeChunk repeats this test to choose between munmap and free, so a chunk has to be freed with
// the size it was allocated with. A size such as 3 MiB is not a multiple and goes to malloc.
static bool isHugeChunk(size_t size) {
  return size >= kHugeChunkSize && size % kHugeChunkSize == 0;
}
#endif

void *allocateChunk(size_t size) {
  void *memory = nullptr;
#if defined(__linux__)
  if (isHugeChunk(size))
    memory = mapHugeChunk(size);
  else
#endif
    memory = std::malloc(size);
  if (!memory)
    report_fatal_error("out of memory");
  return memory;
}

void freeChunk(void *chunk, size_t size) {
#if defined(__linux__)
  if (isHugeChunk(size)) {
    munmap(chunk, size);
    return;
  }
#endif
  std::free(chunk);
}

static constexpr size_t kFirstSlabSize = 4096;
/// Slab size doubles every this many slabs, to keep the slab count small;
/// a large arena reaches huge-page slabs after about 8 MiB.
static constexpr size_t kSlabsPerDoubling = 4;
// Caps the slab size at 4096 << 12 = 16 MiB, reached once there are 48 slabs.
static constexpr size_t kMaxSlabShift = 12;

static char *allocateMemory(size_t size) { return static_cast<char *>(allocateChunk(size)); }

BumpPtrAllocator::BumpPtrAllocator(BumpPtrAllocator &&other) noexcept
    : cur(other.cur), end(other.end), slabs(std::move(other.slabs)),
      customSlabs(std::move(other.customSlabs)), bytesAllocated(other.bytesAllocated) {
  // The source stays usable as an empty allocator: its null `cur` sends the next Allocate to
  // allocateSlow.
  other.cur = other.end = nullptr;
  other.slabs.clear();
  other.customSlabs.clear();
  other.bytesAllocated = 0;
}

BumpPtrAllocator &BumpPtrAllocator::operator=(BumpPtrAllocator &&other) noexcept {
  if (this != &other) {
    // Frees this arena's own slabs first, which ends the life of everything handed out from them.
    this->~BumpPtrAllocator();
    new (this) BumpPtrAllocator(std::move(other));
  }
  return *this;
}

BumpPtrAllocator::~BumpPtrAllocator() {
  for (Slab &slab : slabs)
    freeChunk(slab.memory, slab.size);
  for (Slab &slab : customSlabs)
    freeChunk(slab.memory, slab.size);
}

void BumpPtrAllocator::reportOverflow() { report_fatal_error("allocation size overflow"); }

size_t BumpPtrAllocator::nextSlabSize() const {
  // Custom slabs do not count towards the growth. With 5 slabs the shift is 1 and the next slab
  // has 8192 bytes.
  size_t shift = std::min(slabs.size() / kSlabsPerDoubling, kMaxSlabShift);
  return kFirstSlabSize << shift;
}

void *BumpPtrAllocator::allocateSlow(size_t size, size_t alignment) {
  if (size > SIZE_MAX - alignment)
    reportOverflow();
  size_t padded = size + alignment - 1;
  size_t slabSize = nextSlabSize();
  if (padded > slabSize) {
    // Too large to share a slab: give it its own.
    char *memory = allocateMemory(padded);
    // `cur` and `end` are left alone, so the room left in the current slab still serves later
    // requests.
    customSlabs.push_back({memory, padded});
    uintptr_t aligned = (uintptr_t(memory) + alignment - 1) & ~uintptr_t(alignment - 1);
    return reinterpret_cast<void *>(aligned);
  }
  // Whatever remained in the previous slab stays unused. `padded` fits in the new one, so aligning
  // and then adding `size` cannot run past `end`.
  char *memory = allocateMemory(slabSize);
  slabs.push_back({memory, slabSize});
  cur = memory;
  end = memory + slabSize;
  uintptr_t aligned = (uintptr_t(cur) + alignment - 1) & ~uintptr_t(alignment - 1);
  cur = reinterpret_cast<char *>(aligned + size);
  return reinterpret_cast<void *>(aligned);
}

void BumpPtrAllocator::Reset() {
  for (Slab &slab : customSlabs)
    freeChunk(slab.memory, slab.size);
  customSlabs.clear();
  bytesAllocated = 0;
  // Without a slab, `cur` and `end` are already null.
  if (slabs.empty())
    return;
  for (size_t i = 1; i < slabs.size(); ++i)
    freeChunk(slabs[i].memory, slabs[i].size);
  // Dropping to one slab also makes nextSlabSize start again from the smallest size.
  slabs.resize(1);
  cur = slabs.front().memory;
  end = cur + slabs.front().size;
}

size_t BumpPtrAllocator::getTotalMemory() const {
  size_t total = 0;
  for (const Slab &slab : slabs)
    total += slab.size;
  for (const Slab &slab : customSlabs)
    total += slab.size;
  return total;
}

} // namespace rimbor

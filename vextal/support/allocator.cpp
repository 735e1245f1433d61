//===- allocator.cpp - Bump pointer allocator -----------------------------===//

#include "vextal/support/allocator.h"

#include "vextal/support/error_handling.h"

#include <algorithm>
#include <cstdlib>
#include <new>
#include <utility>

namespace rimbor {

static constexpr size_t kFirstSlabSize = 4096;
/// Slab size doubles every this many slabs, to keep the slab count small.
static constexpr size_t kSlabsPerDoubling = 64;
// Caps a slab at 4096 << 20 bytes, which is 4 GiB.
static constexpr size_t kMaxSlabShift = 20;

static char *allocateMemory(size_t size) {
  void *memory = std::malloc(size);
  if (!memory)
    report_fatal_error("out of memory");
  return static_cast<char *>(memory);
}

BumpPtrAllocator::BumpPtrAllocator(BumpPtrAllocator &&other) noexcept
    : cur(other.cur), end(other.end), slabs(std::move(other.slabs)),
      customSlabs(std::move(other.customSlabs)), bytesAllocated(other.bytesAllocated) {
  // Leaves other empty but usable: its destructor frees nothing, and its next Allocate finds cur
  // null and takes the slow path.
  other.cur = other.end = nullptr;
  other.slabs.clear();
  other.customSlabs.clear();
  other.bytesAllocated = 0;
}

BumpPtrAllocator &BumpPtrAllocator::operator=(BumpPtrAllocator &&other) noexcept {
  if (this != &other) {
    // Frees the slabs held so far, then rebuilds the object in place. The move constructor is
    // noexcept, so no exception can leave it destroyed.
    this->~BumpPtrAllocator();
    new (this) BumpPtrAllocator(std::move(other));
  }
  return *this;
}

BumpPtrAllocator::~BumpPtrAllocator() {
  for (Slab &slab : slabs)
    std::free(slab.memory);
  for (Slab &slab : customSlabs)
    std::free(slab.memory);
}

void BumpPtrAllocator::reportOverflow() { report_fatal_error("allocation size overflow"); }

size_t BumpPtrAllocator::nextSlabSize() const {
  // The first 64 slabs have 4096 bytes, the next 64 have 8192. Custom slabs do not count.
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
    // cur and end stay as they are, so the current slab goes on serving small requests. With a
    // first slab of 4096 bytes, 5000 bytes aligned to 8 need up to 5007 and land here.
    customSlabs.push_back({memory, padded});
    uintptr_t aligned = (uintptr_t(memory) + alignment - 1) & ~uintptr_t(alignment - 1);
    return reinterpret_cast<void *>(aligned);
  }
  char *memory = allocateMemory(slabSize);
  slabs.push_back({memory, slabSize});
  // The unused tail of the previous slab is given up. The request fits without another check,
  // because padded includes the worst-case alignment gap.
  cur = memory;
  end = memory + slabSize;
  uintptr_t aligned = (uintptr_t(cur) + alignment - 1) & ~uintptr_t(alignment - 1);
  cur = reinterpret_cast<char *>(aligned + size);
  return reinterpret_cast<void *>(aligned);
}

// Every pointer handed out before becomes invalid, including those into the first slab, which is
// filled again from its start.
void BumpPtrAllocator::Reset() {
  for (Slab &slab : customSlabs)
    std::free(slab.memory);
  customSlabs.clear();
  bytesAllocated = 0;
  if (slabs.empty())
    return;
  for (size_t i = 1; i < slabs.size(); ++i)
    std::free(slabs[i].memory);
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

//===- heap_counter.cpp - Bytes held through operator new -----------------===//

#include "bench/tokens/heap_counter.h"

#include <malloc.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace {
// Counts the usable size of blocks handed out by the replaced operators, adding it on allocation
// and taking it off on release, while a separate peak follows the total upwards. To measure a
// stretch of work, reset the peak just before it and read the peak after.
std::atomic<size_t> inUse{0};
std::atomic<size_t> peak{0};

void *allocate(size_t size) {
  // malloc(0) may return null, which the check below would take for exhausted memory.
  void *p = std::malloc(size ? size : 1);
  if (!p)
    throw std::bad_alloc();
  size_t now =
      inUse.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p);
  size_t old = peak.load(std::memory_order_relaxed);
  // A failed exchange reloads old, so the loop stops once another thread has stored an equal or
  // higher peak.
  while (now > old && !peak.compare_exchange_weak(old, now, std::memory_order_relaxed)) {
  }
  return p;
}

void release(void *p) {
  if (!p)
    return;
  inUse.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
  std::free(p);
}
} // namespace

void *operator new(size_t size) { return allocate(size); }
void *operator new[](size_t size) { return allocate(size); }
void operator delete(void *p) noexcept { release(p); }
void operator delete[](void *p) noexcept { release(p); }
void operator delete(void *p, size_t) noexcept { release(p); }
void operator delete[](void *p, size_t) noexcept { release(p); }

namespace vextal::bench {

size_t getHeapInUse() { return inUse.load(std::memory_order_relaxed); }
size_t getHeapPeak() { return peak.load(std::memory_order_relaxed); }
void resetHeapPeak() { peak.store(inUse.load(std::memory_order_relaxed)); }

} // namespace vextal::bench

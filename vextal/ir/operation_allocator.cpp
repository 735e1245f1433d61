//===- operation_allocator.cpp - Memory for a context's operations --------===//

#include "vextal/ir/operation_allocator.h"

#include "vextal/support/allocator.h"
#include "vextal/support/error_handling.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <cstdlib>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#define VEXTAL_OPS_USE_MALLOC 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define VEXTAL_OPS_USE_MALLOC 1
#endif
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
  // From 2 MiB on, chunks are huge pages.
  void *base = allocateChunk(chunkSize);
  chunks.push_back({base, chunkSize});
  bumpCur = static_cast<char *>(base);
  bumpEnd = bumpCur + chunkSize;
  nextChunkSize = chunkSize < kMaxChunkSize ? chunkSize * 2 : kMaxChunkSize;
}

void *OperationAllocator::allocate(size_t size) {
#if defined(VEXTAL_OPS_USE_MALLOC)
  return mallocOrDie(size);
#else
  size_t rounded = (size + kGranule - 1) & ~(kGranule - 1);
  if (rounded > kMaxPooledSize || rounded == 0)
    return mallocOrDie(size);
  size_t sizeClass = rounded / kGranule - 1;
  lock();
  void *result;
  if (FreeBlock *block = freeLists[sizeClass]) {
    freeLists[sizeClass] = block->next;
    result = block;
  } else {
    // The tail of a chunk too short for this block is left unused: it is
    // at most kMaxPooledSize bytes of a chunk of 64 KiB or more.
    if (size_t(bumpEnd - bumpCur) < rounded)
      addChunk(rounded);
    result = bumpCur;
    bumpCur += rounded;
  }
  unlock();
  return result;
#endif
}

void OperationAllocator::deallocate(void *ptr, size_t size) {
#if defined(VEXTAL_OPS_USE_MALLOC)
  (void)size;
  std::free(ptr);
#else
  size_t rounded = (size + kGranule - 1) & ~(kGranule - 1);
  if (rounded > kMaxPooledSize || rounded == 0) {
    std::free(ptr);
    return;
  }
  auto *block = static_cast<FreeBlock *>(ptr);
  lock();
  block->next = freeLists[rounded / kGranule - 1];
  freeLists[rounded / kGranule - 1] = block;
  unlock();
#endif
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

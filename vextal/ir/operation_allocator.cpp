//===- operation_allocator.cpp - Memory for a context's operations --------===//

#include "vextal/ir/operation_allocator.h"

#include "vextal/support/allocator.h"
#include "vextal/support/error_handling.h"
#include "vextal/support/imports.h"

#include <algorithm>
#include <condition_variable>
#include <cstdint>
#include <cstdlib>
#include <mutex>
#include <thread>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace vextal::detail {

namespace {
constexpr size_t kFirstChunkSize = size_t(64) << 10;
constexpr size_t kMaxChunkSize = size_t(64) << 20;
/// Chunks from this size on are populated ahead: a context gets its
/// populator thread only after about 2 MiB of ops (some 12,000).
constexpr size_t kMinPopulatedChunk = size_t(2) << 20;
/// How far ahead of the bump pointer pages are mapped: the most memory
/// mapped and not yet used. The populator is asked again each half window.
// vextal-opt 1e6 ops text -> text: 86.9k -> 43k page faults, 0.50 -> 0.46 s, peak +3.5 MiB
constexpr size_t kPopulateWindow = size_t(4) << 20;
constexpr uintptr_t kPageSize = 4096;

void *mallocOrDie(size_t size) {
  void *ptr = std::malloc(size);
  if (!ptr)
    report_fatal_error("out of memory creating an operation");
  return ptr;
}
} // namespace

/// Maps the whole pages inside [begin, end) for writing; false when the
/// kernel cannot. Safe while other threads write there: the kernel only
/// fills in the page tables.
static bool populatePages(char *begin, char *end) {
#if defined(__linux__) && defined(MADV_POPULATE_WRITE)
  uintptr_t first = (reinterpret_cast<uintptr_t>(begin) + kPageSize - 1) & ~(kPageSize - 1);
  uintptr_t last = reinterpret_cast<uintptr_t>(end) & ~(kPageSize - 1);
  if (last <= first)
    return true;
  return madvise(reinterpret_cast<void *>(first), last - first, MADV_POPULATE_WRITE) == 0;
#else
  (void)begin;
  (void)end;
  return false;
#endif
}

/// The thread that maps pages ahead of the allocator. It maps one requested
/// range at a time; a newer request replaces one not yet started (the bump
/// pointer has moved on, or to another chunk).
class PagePopulator {
public:
  PagePopulator() : thread([this] { run(); }) {}
  PagePopulator(const PagePopulator &) = delete;
  PagePopulator &operator=(const PagePopulator &) = delete;
  ~PagePopulator() {
    {
      std::lock_guard<std::mutex> lock(mutex);
      stopping = true;
    }
    wake.notify_one();
    thread.join();
  }

  void request(char *begin, char *end) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      pendingBegin = begin;
      pendingEnd = end;
    }
    wake.notify_one();
  }

private:
  void run() {
    std::unique_lock<std::mutex> lock(mutex);
    for (;;) {
      wake.wait(lock, [&] { return stopping || pendingBegin != pendingEnd; });
      if (stopping)
        return;
      char *begin = pendingBegin, *end = pendingEnd;
      pendingBegin = pendingEnd = nullptr;
      lock.unlock();
      // A kernel without the advice faults the pages in on first touch.
      bool mapped = populatePages(begin, end);
      lock.lock();
      if (!mapped)
        stopping = true;
    }
  }

  std::mutex mutex;
  std::condition_variable wake;
  char *pendingBegin = nullptr;
  char *pendingEnd = nullptr;
  bool stopping = false;
  // Last: it starts running once the fields above are initialised.
  std::thread thread;
};

OperationAllocator::OperationAllocator() = default;

OperationAllocator::~OperationAllocator() {
  // The populator may still be mapping pages of a chunk.
  populator.reset();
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
  bool populate = backgroundPopulation && chunkSize >= kMinPopulatedChunk;
  populatedEnd = bumpCur;
  populateMark = populate ? bumpCur : bumpEnd;
}

void OperationAllocator::populateAhead() {
  char *end = bumpEnd - bumpCur > ptrdiff_t(kPopulateWindow) ? bumpCur + kPopulateWindow : bumpEnd;
  char *begin = std::max(populatedEnd, bumpCur);
  // Creating the thread under the lock happens once per context.
  if (!populator)
    populator = std::make_unique<PagePopulator>();
  populator->request(begin, end);
  populatedEnd = end;
  populateMark = end == bumpEnd ? bumpEnd : end - kPopulateWindow / 2;
}

void OperationAllocator::enableBackgroundPopulation(bool enable) {
  std::unique_ptr<PagePopulator> stopped;
  lock();
  backgroundPopulation = enable;
  if (!enable) {
    populateMark = bumpEnd;
    stopped = std::move(populator);
  }
  unlock();
  // Joined outside the lock: the thread never takes it, but others may wait.
}

bool OperationAllocator::hasBackgroundPopulator() const {
  lock();
  bool running = populator != nullptr;
  unlock();
  return running;
}

/// A run is filled soon after it is carved: mapping its pages in one call
/// costs less than a fault on each of them.
static void prefault(char *run, size_t size) {
  constexpr size_t kMinPrefault = size_t(64) << 10;
  if (size >= kMinPrefault)
    (void)populatePages(run, run + size);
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
  if (bumpCur > populateMark)
    populateAhead();
  // What the populator was asked for is mapped or being mapped.
  if (run + size > populatedEnd)
    prefault(std::max(run, populatedEnd), size_t(run + size - std::max(run, populatedEnd)));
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

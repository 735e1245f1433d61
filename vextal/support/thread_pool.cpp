//===- thread_pool.cpp - A small pool for data-parallel loops -------------===//

#include "vextal/support/thread_pool.h"

#include <algorithm>

namespace rimbor {

// Spreads a loop over threads that claim indices from one shared atomic counter. parallelFor
// publishes the loop under the mutex, wakes the workers, takes indices itself, then waits until
// each worker has checked in.
ThreadPool::ThreadPool(unsigned numThreads) : numThreads(std::max(numThreads, 1u)) {}

ThreadPool::~ThreadPool() {
  {
    std::lock_guard<std::mutex> lock(mutex);
    stopping = true;
  }
  workAvailable.notify_all();
  for (std::thread &worker : workers)
    worker.join();
}

unsigned ThreadPool::getDefaultNumThreads() {
  unsigned hardware = std::thread::hardware_concurrency();
  // hardware_concurrency() may return 0 when the count is unknown, which becomes 1 here; 16
  // becomes 4.
  return std::clamp(hardware, 1u, kMaxDefaultThreads);
}

void ThreadPool::startWorkers() {
  // Only the thread holding `busy` touches the list (and the destructor).
  if (!workers.empty())
    return;
  workers.reserve(numThreads - 1);
  for (unsigned i = 1; i < numThreads; ++i)
    workers.emplace_back([this] { runWorker(); });
}

void ThreadPool::runIterations() {
  // Each thread's last fetch overshoots: 10 iterations on 3 threads leave the counter at 13.
  for (size_t i = nextIndex.fetch_add(1, std::memory_order_relaxed); i < loopCount;
       i = nextIndex.fetch_add(1, std::memory_order_relaxed))
    loopBody(i);
}

void ThreadPool::runWorker() {
  // Starting at 0 lets a new worker join the first loop (generation 1) even if it missed the
  // notification.
  unsigned long seen = 0;
  std::unique_lock<std::mutex> lock(mutex);
  for (;;) {
    workAvailable.wait(lock, [&] { return stopping || generation != seen; });
    if (stopping)
      return;
    seen = generation;
    lock.unlock();
    runIterations();
    lock.lock();
    if (--pendingWorkers == 0)
      workFinished.notify_one();
  }
}

void ThreadPool::parallelFor(size_t count, function_ref<void(size_t)> body) {
  if (count == 0)
    return;
  // The exchange comes last so that short loops never claim `busy`; if it returns true, another
  // loop owns the flag and this path must not clear it.
  if (count == 1 || numThreads == 1 || busy.exchange(true, std::memory_order_acquire)) {
    for (size_t i = 0; i != count; ++i)
      body(i);
    return;
  }
  startWorkers();
  {
    std::lock_guard<std::mutex> lock(mutex);
    loopBody = body;
    loopCount = count;
    nextIndex.store(0, std::memory_order_relaxed);
    pendingWorkers = unsigned(workers.size());
    ++generation;
  }
  workAvailable.notify_all();
  runIterations();
  {
    // Every worker must be done with this loop's body before it goes away.
    std::unique_lock<std::mutex> lock(mutex);
    workFinished.wait(lock, [&] { return pendingWorkers == 0; });
  }
  busy.store(false, std::memory_order_release);
}

} // namespace rimbor

//===- thread_pool.h - A small pool for data-parallel loops ------*- C++ -*-===//
//
// ThreadPool runs the iterations of one loop at a time on a few threads, the
// calling thread among them. It serves work that splits into independent
// pieces (verifying or printing the ops of a large block): the caller hands
// out indices, each thread takes the next one until none is left, and the
// call returns when every iteration has finished. The worker threads start
// on the first loop that needs them and stop with the pool.
//
// A loop started while the pool already runs one (from one of its
// iterations, or from another thread) runs on its calling thread alone, so
// nesting never deadlocks and never oversubscribes the machine.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_THREAD_POOL_H
#define VEXTAL_SUPPORT_THREAD_POOL_H

#include "vextal/support/function_ref.h"

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <mutex>
#include <thread>
#include <vector>

namespace rimbor {

class ThreadPool {
public:
  /// A pool of `numThreads` threads counting the caller: it starts
  /// `numThreads - 1` workers when first needed. One means no worker.
  explicit ThreadPool(unsigned numThreads = getDefaultNumThreads());
  ThreadPool(const ThreadPool &) = delete;
  ThreadPool &operator=(const ThreadPool &) = delete;
  ~ThreadPool();

  /// The hardware's threads, at least one and at most kMaxDefaultThreads.
  static unsigned getDefaultNumThreads();
  /// Beyond this many, the loops this pool serves gain little (verifying is
  /// bound by the walk along the block, printing by naming before it), and
  /// on a loaded machine each thread more is one more that may be preempted
  /// holding a chunk the others wait for.
  // vextal-opt 1e6 ops text -> text, load 25 on 15 cores: 8 threads 0.48 s, 4 threads 0.45-0.48 s
  static constexpr unsigned kMaxDefaultThreads = 4;

  unsigned getNumThreads() const { return numThreads; }

  /// Calls `body(i)` for every i in [0, count), spread over the pool's
  /// threads, and returns when all calls returned. Indices are taken in
  /// increasing order; which thread runs which is unspecified. Runs every
  /// call on this thread when the pool is busy or has no worker.
  void parallelFor(size_t count, function_ref<void(size_t)> body);

private:
  void startWorkers();
  void runWorker();
  /// Takes indices of the current loop until none is left.
  void runIterations();

  const unsigned numThreads;
  /// Set while a loop runs: a second loop runs on its own thread.
  std::atomic<bool> busy{false};

  std::mutex mutex;
  std::condition_variable workAvailable;
  std::condition_variable workFinished;
  std::vector<std::thread> workers;
  bool stopping = false;
  /// Bumped for each loop, so that a worker joins each loop once.
  unsigned long generation = 0;
  /// Workers that have not yet finished the current loop.
  unsigned pendingWorkers = 0;

  // The current loop: written under `mutex` before workers are woken.
  function_ref<void(size_t)> loopBody;
  size_t loopCount = 0;
  std::atomic<size_t> nextIndex{0};
};

} // namespace rimbor

#endif // VEXTAL_SUPPORT_THREAD_POOL_H

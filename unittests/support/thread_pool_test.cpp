//===- thread_pool_test.cpp - Data-parallel loops on a small pool ---------===//

#include "vextal/support/thread_pool.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <set>
#include <thread>
#include <vector>

using rimbor::ThreadPool;

namespace {

/// Runs a loop of `count` iterations and checks that each ran exactly once.
void expectEachIndexOnce(ThreadPool &pool, size_t count) {
  std::vector<std::atomic<unsigned>> runs(count);
  pool.parallelFor(count, [&](size_t i) { runs[i].fetch_add(1); });
  for (size_t i = 0; i < count; ++i)
    ASSERT_EQ(runs[i].load(), 1u) << "index " << i << " of " << count;
}

TEST(ThreadPoolTest, EveryIndexRunsOnce) {
  struct Case {
    unsigned threads;
    size_t count;
  };
  // No worker, fewer iterations than threads, many more, and an empty loop.
  const Case cases[] = {{1, 100}, {4, 0}, {4, 1}, {4, 3}, {4, 10000}, {8, 257}};
  for (const Case &c : cases) {
    ThreadPool pool(c.threads);
    EXPECT_EQ(pool.getNumThreads(), c.threads);
    // A pool runs many loops one after the other.
    for (int round = 0; round < 20; ++round)
      expectEachIndexOnce(pool, c.count);
  }
}

TEST(ThreadPoolTest, LoopsSpreadOverThreadsAndReturnWhenAllFinished) {
  ThreadPool pool(4);
  std::mutex mutex;
  std::set<std::thread::id> seen;
  std::atomic<size_t> finished{0};
  pool.parallelFor(64, [&](size_t) {
    {
      std::lock_guard<std::mutex> lock(mutex);
      seen.insert(std::this_thread::get_id());
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    finished.fetch_add(1);
  });
  EXPECT_EQ(finished.load(), 64u);
  EXPECT_GT(seen.size(), 1u);
  EXPECT_LE(seen.size(), 4u);
}

TEST(ThreadPoolTest, NestedAndConcurrentLoopsRunOnTheirCaller) {
  ThreadPool pool(4);
  std::atomic<size_t> inner{0};
  pool.parallelFor(8, [&](size_t) {
    std::thread::id outer = std::this_thread::get_id();
    pool.parallelFor(16, [&](size_t) {
      EXPECT_EQ(std::this_thread::get_id(), outer);
      inner.fetch_add(1);
    });
  });
  EXPECT_EQ(inner.load(), 8u * 16u);

  // Two threads sharing one pool: both loops complete, whichever gets it.
  std::vector<std::thread> callers;
  for (int t = 0; t < 2; ++t)
    callers.emplace_back([&] {
      for (int round = 0; round < 50; ++round)
        expectEachIndexOnce(pool, 500);
    });
  for (std::thread &caller : callers)
    caller.join();
}

TEST(ThreadPoolTest, DefaultSizeIsBounded) {
  unsigned threads = ThreadPool::getDefaultNumThreads();
  EXPECT_GE(threads, 1u);
  EXPECT_LE(threads, ThreadPool::kMaxDefaultThreads);
}

} // namespace

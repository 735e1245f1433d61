//===- run_together.h - Threads released at one moment ----------*- C++ -*-===//
//
// Tests of thread-safe uniquing start their threads behind one gate, so that
// the creations they race really overlap.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_UNITTESTS_IR_VALUES_RUN_TOGETHER_H
#define VEXTAL_UNITTESTS_IR_VALUES_RUN_TOGETHER_H

#include <atomic>
#include <thread>
#include <vector>

namespace vextal::test {

/// Runs `body(t)` for t in [0, count) on threads that start together, and
/// waits for all of them.
template <typename Body> void runTogether(unsigned count, Body body) {
  std::atomic<bool> go{false};
  std::vector<std::thread> threads;
  for (unsigned t = 0; t < count; ++t)
    threads.emplace_back([&go, &body, t] {
      while (!go.load())
        std::this_thread::yield();
      body(t);
    });
  go = true;
  for (std::thread &thread : threads)
    thread.join();
}

} // namespace vextal::test

#endif // VEXTAL_UNITTESTS_IR_VALUES_RUN_TOGETHER_H

//===- scope_exit_test.cpp - ScopeExit ------------------------------------===//

#include "vextal/support/scope_exit.h"

#include <gtest/gtest.h>

using namespace rimbor;

namespace {

/// Returns early when `early`, else releases the guard or not.
void run(int &calls, bool early, bool release) {
  ScopeExit guard([&] { ++calls; });
  if (early)
    return;
  if (release)
    guard.release();
}

TEST(ScopeExit, RunsOnEveryExitUnlessReleased) {
  struct Case {
    bool early, release;
    int calls;
  } cases[] = {{true, false, 1}, {false, false, 1}, {false, true, 0}};
  for (const Case &c : cases) {
    int calls = 0;
    run(calls, c.early, c.release);
    EXPECT_EQ(calls, c.calls) << c.early << c.release;
  }
}

} // namespace

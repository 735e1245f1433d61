//===- scope_exit.h - Run a callable when a scope ends ----------*- C++ -*-===//
//
// Clean-up that every early return of a function needs, written once:
//
//   ScopeExit dropRegions([&] { ... });
//   ...                      // any return runs it
//   dropRegions.release();   // the success path keeps what was built
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_SCOPE_EXIT_H
#define VEXTAL_SUPPORT_SCOPE_EXIT_H

#include <utility>

namespace rimbor {

template <typename Callable> class [[nodiscard]] ScopeExit {
public:
  explicit ScopeExit(Callable callable) : callable(std::move(callable)) {}
  ScopeExit(const ScopeExit &) = delete;
  ScopeExit &operator=(const ScopeExit &) = delete;
  ~ScopeExit() {
    if (engaged)
      callable();
  }

  /// The callable will not run.
  void release() { engaged = false; }

private:
  Callable callable;
  bool engaged = true;
};

} // namespace rimbor

#endif // VEXTAL_SUPPORT_SCOPE_EXIT_H

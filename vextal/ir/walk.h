//===- walk.h - Pre- and post-order traversal of nested IR -------*- C++ -*-===//
//
// `op->walk(callback)` visits `op` and every operation nested in it. The
// callback takes an Operation*, or an op class / op interface (only matching
// operations are visited), or a Region* or Block*. It returns void or a
// WalkResult: `interrupt()` stops the walk, `skip()` (pre-order) does not
// enter the current operation's regions. The walk reads the next element
// before calling the callback, so erasing the visited operation (post-order)
// is safe.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_WALK_H
#define VEXTAL_IR_WALK_H

#include "vextal/support/imports.h"

#include <type_traits>
#include <utility>

namespace vextal {
class Block;
class Operation;
class Region;

enum class WalkOrder { PreOrder, PostOrder };

class WalkResult {
public:
  enum ResultEnum { Interrupt, Advance, Skip };
  WalkResult(ResultEnum result = Advance) : result(result) {}
  /// A failed LogicalResult interrupts.
  WalkResult(LogicalResult result) : result(failed(result) ? Interrupt : Advance) {}

  static WalkResult interrupt() { return {Interrupt}; }
  static WalkResult advance() { return {Advance}; }
  static WalkResult skip() { return {Skip}; }

  bool wasInterrupted() const { return result == Interrupt; }
  bool wasSkipped() const { return result == Skip; }
  friend bool operator==(WalkResult a, WalkResult b) { return a.result == b.result; }
  friend bool operator!=(WalkResult a, WalkResult b) { return a.result != b.result; }

private:
  ResultEnum result;
};

namespace detail {
WalkResult walkOperations(Operation *op, function_ref<WalkResult(Operation *)> callback,
                          WalkOrder order);
WalkResult walkRegions(Operation *op, function_ref<WalkResult(Region *)> callback, WalkOrder order);
WalkResult walkBlocks(Operation *op, function_ref<WalkResult(Block *)> callback, WalkOrder order);

template <typename FnT> struct FirstArg;
template <typename R, typename A, typename... Rest> struct FirstArg<R (*)(A, Rest...)> {
  using type = A;
  using result = R;
};
template <typename R, typename C, typename A, typename... Rest>
struct FirstArg<R (C::*)(A, Rest...)> {
  using type = A;
  using result = R;
};
template <typename R, typename C, typename A, typename... Rest>
struct FirstArg<R (C::*)(A, Rest...) const> {
  using type = A;
  using result = R;
};
template <typename FnT>
requires requires { &std::decay_t<FnT>::operator(); }
struct FirstArg<FnT> : FirstArg<decltype(&std::decay_t<FnT>::operator())> {};

/// Turns the user callback into one over Operation* (or Region*/Block*)
/// returning WalkResult.
template <WalkOrder Order, typename RootT, typename FnT> auto walk(RootT *root, FnT &&callback) {
  using Arg = typename FirstArg<std::decay_t<FnT>>::type;
  using Ret = typename FirstArg<std::decay_t<FnT>>::result;
  constexpr bool returnsVoid = std::is_void_v<Ret>;
  auto wrap = [&](auto value) -> WalkResult {
    if constexpr (returnsVoid) {
      callback(value);
      return WalkResult::advance();
    } else {
      return callback(value);
    }
  };
  WalkResult result;
  if constexpr (std::is_same_v<Arg, Region *>) {
    result = root->walkImplRegions([&](Region *r) { return wrap(r); }, Order);
  } else if constexpr (std::is_same_v<Arg, Block *>) {
    result = root->walkImplBlocks([&](Block *b) { return wrap(b); }, Order);
  } else if constexpr (std::is_same_v<Arg, Operation *>) {
    result = root->walkImplOps([&](Operation *op) { return wrap(op); }, Order);
  } else {
    // An op class or interface: visit only the operations it matches.
    result = root->walkImplOps(
        [&](Operation *op) -> WalkResult {
          if (auto derived = dyn_cast<std::decay_t<Arg>>(op))
            return wrap(derived);
          return WalkResult::advance();
        },
        Order);
  }
  if constexpr (returnsVoid)
    return;
  else
    return result;
}
} // namespace detail

} // namespace vextal

#endif // VEXTAL_IR_WALK_H

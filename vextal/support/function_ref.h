//===- function_ref.h - Callable references ---------------------*- C++ -*-===//
//
// function_ref<R(A...)> is a non-owning reference to a callable: two words,
// no allocation. It must not outlive the callable it was built from. It may be
// empty (built from nullptr or default-constructed); test it before calling.
//
// unique_function<R(A...)> owns a move-only callable, storing small ones
// inline.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_FUNCTION_REF_H
#define VEXTAL_SUPPORT_FUNCTION_REF_H

#include <cassert>
#include <cstddef>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace rimbor {

// Type-erases callables behind two wrappers that pair stored state with function pointers made for
// the concrete type. function_ref keeps the callable's address and one thunk, invoke.
// unique_function keeps the callable itself, inline or on the heap, and a pointer to a static Ops
// table that can call, move and destroy it. In both, a null function or table pointer means empty,
// and calling an empty wrapper is caught only by an assert.
template <typename Fn> class function_ref;

// A function pointer is referenced through the pointer object, not through the function's own
// address, so that pointer object must stay alive for as long as the reference is called.
template <typename R, typename... Args> class function_ref<R(Args...)> {
public:
  function_ref() = default;
  function_ref(std::nullptr_t) {}

  template <typename Callable>
  requires(!std::is_same_v<std::remove_cvref_t<Callable>, function_ref> &&
           std::is_invocable_r_v<R, Callable &, Args...>) function_ref(Callable &&callable)
      : callback(&invoke<std::remove_reference_t<Callable>>),
        object(const_cast<void *>(static_cast<const void *>(std::addressof(callable)))) {
    if constexpr (std::is_pointer_v<std::remove_cvref_t<Callable>> ||
                  std::is_member_pointer_v<std::remove_cvref_t<Callable>>) {
      // A null function pointer gives an empty reference.
      if (!callable)
        callback = nullptr;
    }
  }

  R operator()(Args... args) const {
    assert(callback && "calling an empty function_ref");
    return callback(object, std::forward<Args>(args)...);
  }

  explicit operator bool() const { return callback != nullptr; }

private:
  // Restores the type erased by the constructor, which picks this thunk for the same Callable
  // whose address it stores in object. Constness is part of Callable, so a const callable is still
  // invoked as const.
  template <typename Callable> static R invoke(void *object, Args... args) {
    return std::invoke(*static_cast<Callable *>(object), std::forward<Args>(args)...);
  }

  R (*callback)(void *, Args...) = nullptr;
  void *object = nullptr;
};

template <typename Fn> class unique_function;

template <typename R, typename... Args> class unique_function<R(Args...)> {
  // Room for three pointers, 24 bytes on a 64-bit target: a lambda capturing three pointers by
  // value is stored inline, one capturing four goes to the heap.
  static constexpr size_t kInlineSize = 3 * sizeof(void *);
  static constexpr size_t kInlineAlign = alignof(std::max_align_t);

  // One static table exists per callable type and storage kind. A null relocate marks heap
  // storage, and isInline() relies on that.
  struct Ops {
    R (*call)(void *, Args &&...);
    /// Move-constructs into `to` and destroys `from`.
    void (*relocate)(void *to, void *from);
    void (*destroy)(void *);
  };

  // A type whose move may throw goes to the heap, since an exception while relocating it inside
  // the noexcept move operations would terminate the program.
  template <typename F>
  static constexpr bool
      fitsInline = sizeof(F) <= kInlineSize &&
                   alignof(F) <= kInlineAlign &&std::is_nothrow_move_constructible_v<F>;

public:
  unique_function() = default;
  unique_function(std::nullptr_t) {}
  unique_function(const unique_function &) = delete;
  unique_function &operator=(const unique_function &) = delete;

  unique_function(unique_function &&other) noexcept { moveFrom(other); }
  unique_function &operator=(unique_function &&other) noexcept {
    // Without this check a self-move would destroy the callable before moving from it.
    if (this != &other) {
      reset();
      moveFrom(other);
    }
    return *this;
  }
  ~unique_function() { reset(); }

  template <typename Callable>
  requires(!std::is_same_v<std::remove_cvref_t<Callable>, unique_function> &&
           std::is_invocable_r_v<R, std::decay_t<Callable> &, Args...>)
      unique_function(Callable &&callable) {
    using F = std::decay_t<Callable>;
    // A null pointer leaves ops null, so the wrapper tests false instead of holding something that
    // cannot be called.
    if constexpr (std::is_pointer_v<F> || std::is_member_pointer_v<F>) {
      if (!callable)
        return;
    }
    if constexpr (fitsInline<F>) {
      ::new (static_cast<void *>(storage.inlineBytes)) F(std::forward<Callable>(callable));
      ops = &inlineOps<F>;
    } else {
      storage.heap = new F(std::forward<Callable>(callable));
      ops = &heapOps<F>;
    }
  }

  // The call is const but reaches the target as non-const, so a mutable lambda can change its own
  // state through a const wrapper.
  R operator()(Args... args) const {
    assert(ops && "calling an empty unique_function");
    return ops->call(const_cast<unique_function *>(this)->target(), std::forward<Args>(args)...);
  }

  explicit operator bool() const { return ops != nullptr; }

private:
  void *target() {
    return ops == nullptr ? nullptr
           : isInline()   ? static_cast<void *>(storage.inlineBytes)
                          : storage.heap;
  }
  bool isInline() const { return ops && ops->relocate != nullptr; }

  void reset() {
    if (!ops)
      return;
    ops->destroy(target());
    ops = nullptr;
  }

  // Requires this object to be empty; a live callable would be overwritten without being
  // destroyed. Leaves other empty, so its destructor has nothing to free.
  void moveFrom(unique_function &other) {
    if (!other.ops)
      return;
    if (other.isInline())
      other.ops->relocate(storage.inlineBytes, other.storage.inlineBytes);
    else
      storage.heap = other.storage.heap;
    ops = other.ops;
    other.ops = nullptr;
  }

  template <typename F> static R callImpl(void *target, Args &&...args) {
    return std::invoke(*static_cast<F *>(target), std::forward<Args>(args)...);
  }

  template <typename F>
  static constexpr Ops inlineOps = {&callImpl<F>,
                                    [](void *to, void *from) {
                                      ::new (to) F(std::move(*static_cast<F *>(from)));
                                      static_cast<F *>(from)->~F();
                                    },
                                    [](void *target) { static_cast<F *>(target)->~F(); }};

  // Heap-held callables move by pointer, so relocate stays null.
  template <typename F>
  static constexpr Ops heapOps = {&callImpl<F>, nullptr,
                                  [](void *target) { delete static_cast<F *>(target); }};

  union Storage {
    alignas(kInlineAlign) unsigned char inlineBytes[kInlineSize];
    void *heap;
  } storage;
  const Ops *ops = nullptr;
};

} // namespace rimbor

#endif // VEXTAL_SUPPORT_FUNCTION_REF_H

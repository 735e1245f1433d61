//===- casting.h - isa, cast and dyn_cast -----------------------*- C++ -*-===//
//
// Checked conversions within a class hierarchy without RTTI.
//
// A class opts in with `static bool classof(const Base *)` (pointer
// hierarchies) or, for value handles such as types and attributes,
// `static bool classof(Base)` plus an explicit conversion from the base handle.
// Anything else can specialise CastInfo<To, From>.
//
//   isa<A, B>(x)        x is an A or a B (x must not be null)
//   cast<A>(x)          x as an A; asserts that it is one
//   dyn_cast<A>(x)      x as an A, or null (nullptr / a null handle)
//   *_or_null / *_if_present variants also accept a null x
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_CASTING_H
#define VEXTAL_SUPPORT_CASTING_H

#include <cassert>
#include <memory>
#include <type_traits>
#include <utility>

namespace rimbor {

namespace detail {
/// `To` derives from the pointee (or class) `From`: casting yields a pointer or
/// reference rather than a new handle.
template <typename To, typename From>
constexpr bool isHierarchyCast =
    std::is_class_v<To> &&std::is_base_of_v<std::remove_cv_t<From>, To>;

template <typename From> bool isPresent(const From &value) {
  if constexpr (std::is_pointer_v<From>)
    return value != nullptr;
  else if constexpr (std::is_constructible_v<bool, const From &>)
    return static_cast<bool>(value);
  else
    return true;
}
} // namespace detail

/// How to test for and perform a cast from `From` (the argument type without
/// reference and top-level const) to `To`.
template <typename To, typename From, typename Enable = void> struct CastInfo {
  // Value handles and references into class hierarchies.
  static bool isPossible(const From &from) {
    if constexpr (std::is_base_of_v<To, From>)
      return true; // Upcasts always succeed.
    else if constexpr (std::is_constructible_v<To, const From &>)
      return To::classof(from);
    else
      return To::classof(&from);
  }
  static decltype(auto) doCast(const From &from) {
    if constexpr (std::is_constructible_v<To, const From &>)
      return static_cast<To>(from);
    else
      return static_cast<const To &>(from);
  }
};

template <typename To, typename From> struct CastInfo<To, From *, void> {
  using Pointee = From;
  static bool isPossible(From *from) {
    if constexpr (std::is_base_of_v<To, std::remove_cv_t<From>>)
      return true;
    else
      return To::classof(from);
  }
  static auto doCast(From *from) {
    if constexpr (detail::isHierarchyCast<To, From> ||
                  std::is_base_of_v<To, std::remove_cv_t<From>>) {
      // Keep the constness of the argument.
      using Result = std::conditional_t<std::is_const_v<From>, const To *, To *>;
      return static_cast<Result>(from);
    } else {
      // A handle wrapping the pointer (e.g. an op class over Operation *).
      return To(from);
    }
  }
};

namespace detail {
template <typename To, typename Arg>
using CastInfoFor = CastInfo<To, std::remove_cv_t<std::remove_reference_t<Arg>>>;

template <typename Info, typename Arg>
constexpr bool returnsReference =
    std::is_reference_v<decltype(Info::doCast(std::declval<const Arg &>()))>;
} // namespace detail

template <typename To, typename From> [[nodiscard]] bool isa(const From &from) {
  assert(detail::isPresent(from) && "isa<> used on a null value");
  return detail::CastInfoFor<To, From>::isPossible(from);
}

template <typename First, typename Second, typename... Rest, typename From>
[[nodiscard]] bool isa(const From &from) {
  return isa<First>(from) || isa<Second, Rest...>(from);
}

template <typename... To, typename From> [[nodiscard]] bool isa_and_nonnull(const From &from) {
  return detail::isPresent(from) && isa<To...>(from);
}
template <typename... To, typename From> [[nodiscard]] bool isa_and_present(const From &from) {
  return isa_and_nonnull<To...>(from);
}

template <typename To, typename From> [[nodiscard]] decltype(auto) cast(From &&from) {
  using Info = detail::CastInfoFor<To, From>;
  using Arg = std::remove_cv_t<std::remove_reference_t<From>>;
  assert(isa<To>(from) && "cast<Ty>() argument of incompatible type");
  if constexpr (detail::returnsReference<Info, Arg>) {
    static_assert(std::is_lvalue_reference_v<From>, "cannot cast a temporary to a reference");
    if constexpr (std::is_const_v<std::remove_reference_t<From>>)
      return Info::doCast(from);
    else
      return const_cast<To &>(Info::doCast(from));
  } else {
    return Info::doCast(from);
  }
}

template <typename To, typename From> [[nodiscard]] auto dyn_cast(const From &from) {
  using Info = detail::CastInfoFor<To, From>;
  static_assert(!detail::returnsReference<Info, From>,
                "dyn_cast of a reference: take the address and use a pointer");
  using Result = decltype(Info::doCast(from));
  if (!isa<To>(from))
    return Result{};
  return Info::doCast(from);
}

template <typename To, typename From> [[nodiscard]] auto cast_or_null(const From &from) {
  using Info = detail::CastInfoFor<To, From>;
  using Result = decltype(Info::doCast(from));
  if (!detail::isPresent(from))
    return Result{};
  assert(isa<To>(from) && "cast_or_null<Ty>() argument of incompatible type");
  return Info::doCast(from);
}

template <typename To, typename From> [[nodiscard]] auto dyn_cast_or_null(const From &from) {
  using Info = detail::CastInfoFor<To, From>;
  using Result = decltype(Info::doCast(from));
  if (!detail::isPresent(from))
    return Result{};
  return dyn_cast<To>(from);
}

template <typename To, typename From> [[nodiscard]] auto cast_if_present(const From &from) {
  return cast_or_null<To>(from);
}
template <typename To, typename From> [[nodiscard]] auto dyn_cast_if_present(const From &from) {
  return dyn_cast_or_null<To>(from);
}

} // namespace rimbor

#endif // VEXTAL_SUPPORT_CASTING_H

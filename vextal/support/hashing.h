//===- hashing.h - Hash codes and hash combination --------------*- C++ -*-===//
//
// hash_value() overloads produce a hash_code for a single value; hash_combine()
// folds several values and hash_combine_range() folds a sequence. User types
// opt in by declaring `hash_code hash_value(const T &)` in their namespace, which
// is then found through argument-dependent lookup.
//
// Hashes are deterministic across runs (no per-process seed) so that output
// order that depends on hashing is reproducible.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_HASHING_H
#define VEXTAL_SUPPORT_HASHING_H

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace rimbor {

/// An opaque hash value; convertible to size_t.
class hash_code {
public:
  hash_code() = default;
  hash_code(size_t value) : value(value) {}

  operator size_t() const { return value; }

  friend bool operator==(hash_code lhs, hash_code rhs) { return lhs.value == rhs.value; }
  friend bool operator!=(hash_code lhs, hash_code rhs) { return lhs.value != rhs.value; }

  /// A hash_code hashes to itself.
  friend size_t hash_value(hash_code code) { return code.value; }

private:
  size_t value = 0;
};

namespace hashing_detail {

/// Final avalanche step: every input bit affects every output bit.
constexpr uint64_t mix64(uint64_t x) {
  x ^= x >> 33;
  x *= 0xff51afd7ed558ccdULL;
  x ^= x >> 33;
  x *= 0xc4ceb9fe1a85ec53ULL;
  x ^= x >> 33;
  return x;
}

constexpr uint64_t kSeed = 0x9e3779b97f4a7c15ULL;

/// Order-dependent combination of a running state with one more hash.
constexpr uint64_t combine(uint64_t state, uint64_t value) {
  return mix64(state ^ (value + kSeed + (state << 6) + (state >> 2)));
}

/// Hashes a byte string (8 bytes at a time).
uint64_t hashBytes(const void *data, size_t size);

} // namespace hashing_detail

/// Integers, enums and characters.
template <typename T>
requires(std::is_integral_v<T> || std::is_enum_v<T>) hash_code hash_value(T value) {
  return hash_code(static_cast<size_t>(
      hashing_detail::mix64(static_cast<uint64_t>(value) + hashing_detail::kSeed)));
}

/// Pointers hash by address.
template <typename T> hash_code hash_value(const T *ptr) {
  return hash_value(reinterpret_cast<uintptr_t>(ptr));
}

inline hash_code hash_value(std::nullptr_t) { return hash_value(uintptr_t(0)); }

/// Floating point values hash by bit pattern (so 0.0 and -0.0 differ, like ==
/// on their bits).
inline hash_code hash_value(double value) { return hash_value(std::bit_cast<uint64_t>(value)); }
inline hash_code hash_value(float value) { return hash_value(std::bit_cast<uint32_t>(value)); }

inline hash_code hash_value(std::string_view str) {
  return hash_code(static_cast<size_t>(hashing_detail::hashBytes(str.data(), str.size())));
}
inline hash_code hash_value(const std::string &str) { return hash_value(std::string_view(str)); }

template <typename A, typename B> hash_code hash_value(const std::pair<A, B> &pair);
template <typename... Ts> hash_code hash_value(const std::tuple<Ts...> &tuple);
template <typename T> hash_code hash_value(const std::optional<T> &value);

namespace hashing_detail {
/// Hashes one value through overloads visible here or found by ADL.
template <typename T> uint64_t hashOne(const T &value) {
  return static_cast<size_t>(hash_value(value));
}
} // namespace hashing_detail

/// Combines the hashes of all arguments, in order. The combination of no values
/// is a constant.
template <typename... Ts> hash_code hash_combine(const Ts &...args) {
  uint64_t state = hashing_detail::kSeed;
  ((state = hashing_detail::combine(state, hashing_detail::hashOne(args))), ...);
  return hash_code(static_cast<size_t>(state));
}

/// Combines the hashes of the elements of [first, last), in order. Contiguous
/// integer ranges are hashed as raw bytes for speed; equal element sequences
/// still hash equally whenever both ranges are contiguous.
template <typename It> hash_code hash_combine_range(It first, It last) {
  using T = std::remove_cv_t<typename std::iterator_traits<It>::value_type>;
  if constexpr (std::contiguous_iterator<It> && std::is_integral_v<T> && !std::is_same_v<T, bool>) {
    size_t count = static_cast<size_t>(last - first);
    const T *data = count ? std::to_address(first) : nullptr;
    uint64_t bytes = hashing_detail::hashBytes(data, count * sizeof(T));
    return hash_code(static_cast<size_t>(hashing_detail::combine(hashing_detail::kSeed, bytes)));
  } else {
    uint64_t state = hashing_detail::kSeed;
    uint64_t count = 0;
    for (; first != last; ++first, ++count)
      state = hashing_detail::combine(state, hashing_detail::hashOne(*first));
    return hash_code(static_cast<size_t>(hashing_detail::combine(state, count)));
  }
}

template <typename A, typename B> hash_code hash_value(const std::pair<A, B> &pair) {
  return hash_combine(pair.first, pair.second);
}

template <typename... Ts> hash_code hash_value(const std::tuple<Ts...> &tuple) {
  return std::apply([](const Ts &...elems) { return hash_combine(elems...); }, tuple);
}

template <typename T> hash_code hash_value(const std::optional<T> &value) {
  return value ? hash_combine(true, *value) : hash_combine(false);
}

} // namespace rimbor

#endif // VEXTAL_SUPPORT_HASHING_H

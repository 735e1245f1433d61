//===- dense_map_info.h - Key traits for DenseMap ---------------*- C++ -*-===//
//
// DenseMapInfo<T> tells the open-addressing containers how to hash and compare
// keys and which two reserved values mark empty and erased (tombstone) buckets.
// These two values are never valid keys.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_DENSE_MAP_INFO_H
#define VEXTAL_SUPPORT_DENSE_MAP_INFO_H

#include "vextal/support/hashing.h"
#include "vextal/support/string_ref.h"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <type_traits>
#include <utility>

namespace rimbor {

template <typename T, typename Enable = void> struct DenseMapInfo {
  // No default: a key type must provide its own traits.
  static_assert(sizeof(T) == 0, "DenseMapInfo is not specialised for this key type");
};

namespace detail {
/// Cheap mixing for word-sized keys (multiply then fold the high half down).
constexpr unsigned mixWord(uint64_t value) {
  value *= 0x9e3779b97f4a7c15ULL;
  return static_cast<unsigned>(value ^ (value >> 32));
}
} // namespace detail

/// Pointers: the reserved values are high, suitably aligned addresses.
template <typename T> struct DenseMapInfo<T *> {
  static constexpr uintptr_t kLowBits = 12;
  static T *getEmptyKey() { return reinterpret_cast<T *>(uintptr_t(-1) << kLowBits); }
  static T *getTombstoneKey() { return reinterpret_cast<T *>(uintptr_t(-2) << kLowBits); }
  static unsigned getHashValue(const T *ptr) {
    return detail::mixWord(reinterpret_cast<uintptr_t>(ptr));
  }
  static bool isEqual(const T *lhs, const T *rhs) { return lhs == rhs; }
};

/// Integers: the two largest values (unsigned) or the largest and smallest
/// (signed) are reserved.
template <typename T>
struct DenseMapInfo<T, std::enable_if_t<std::is_integral_v<T> && !std::is_same_v<T, bool>>> {
  static constexpr T getEmptyKey() { return std::numeric_limits<T>::max(); }
  static constexpr T getTombstoneKey() {
    if constexpr (std::is_signed_v<T>)
      return std::numeric_limits<T>::min();
    else
      return std::numeric_limits<T>::max() - 1;
  }
  static unsigned getHashValue(T value) { return detail::mixWord(static_cast<uint64_t>(value)); }
  static bool isEqual(T lhs, T rhs) { return lhs == rhs; }
};

/// Enums use the traits of their underlying type.
template <typename T> struct DenseMapInfo<T, std::enable_if_t<std::is_enum_v<T>>> {
  using Underlying = std::underlying_type_t<T>;
  using Base = DenseMapInfo<Underlying>;
  static constexpr T getEmptyKey() { return static_cast<T>(Base::getEmptyKey()); }
  static constexpr T getTombstoneKey() { return static_cast<T>(Base::getTombstoneKey()); }
  static unsigned getHashValue(T value) {
    return Base::getHashValue(static_cast<Underlying>(value));
  }
  static bool isEqual(T lhs, T rhs) { return lhs == rhs; }
};

/// StringRef: reserved values have impossible data pointers, so they never
/// equal a real string even of the same length.
template <> struct DenseMapInfo<StringRef> {
  static StringRef getEmptyKey() {
    return StringRef(reinterpret_cast<const char *>(~uintptr_t(0)), 0);
  }
  static StringRef getTombstoneKey() {
    return StringRef(reinterpret_cast<const char *>(~uintptr_t(1)), 0);
  }
  static unsigned getHashValue(StringRef value) {
    return static_cast<unsigned>(static_cast<size_t>(hash_value(value)));
  }
  static bool isEqual(StringRef lhs, StringRef rhs) {
    if (isReserved(rhs) || isReserved(lhs))
      return lhs.data() == rhs.data();
    return lhs == rhs;
  }

private:
  static bool isReserved(StringRef value) {
    return value.data() == getEmptyKey().data() || value.data() == getTombstoneKey().data();
  }
};

template <typename A, typename B> struct DenseMapInfo<std::pair<A, B>> {
  using First = DenseMapInfo<A>;
  using Second = DenseMapInfo<B>;
  static std::pair<A, B> getEmptyKey() { return {First::getEmptyKey(), Second::getEmptyKey()}; }
  static std::pair<A, B> getTombstoneKey() {
    return {First::getTombstoneKey(), Second::getTombstoneKey()};
  }
  static unsigned getHashValue(const std::pair<A, B> &value) {
    uint64_t h = (uint64_t(First::getHashValue(value.first)) << 32) |
                 uint64_t(Second::getHashValue(value.second));
    return static_cast<unsigned>(hashing_detail::mix64(h));
  }
  static bool isEqual(const std::pair<A, B> &lhs, const std::pair<A, B> &rhs) {
    return First::isEqual(lhs.first, rhs.first) && Second::isEqual(lhs.second, rhs.second);
  }
};

} // namespace rimbor

#endif // VEXTAL_SUPPORT_DENSE_MAP_INFO_H

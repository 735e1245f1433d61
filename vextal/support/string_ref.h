//===- string_ref.h - Non-owning string reference ---------------*- C++ -*-===//
//
// StringRef is a pointer and a length. It does not own its characters and is
// not null terminated. Interoperates with std::string_view.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_STRING_REF_H
#define VEXTAL_SUPPORT_STRING_REF_H

#include "vextal/support/hashing.h"

#include <algorithm>
#include <cassert>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

namespace rimbor {

class StringRef {
public:
  static constexpr size_t npos = ~size_t(0);

  using iterator = const char *;
  using const_iterator = const char *;
  using value_type = char;
  using size_type = size_t;

  constexpr StringRef() = default;
  StringRef(std::nullptr_t) = delete;
  /// A null pointer gives an empty reference.
  constexpr StringRef(const char *str)
      : ptr(str), len(str ? std::char_traits<char>::length(str) : 0) {}
  constexpr StringRef(const char *data, size_t length) : ptr(data), len(length) {}
  StringRef(const std::string &str) : ptr(str.data()), len(str.size()) {}
  constexpr StringRef(std::string_view str) : ptr(str.data()), len(str.size()) {}

  constexpr operator std::string_view() const { return std::string_view(ptr, len); }

  constexpr const char *data() const { return ptr; }
  constexpr size_t size() const { return len; }
  constexpr bool empty() const { return len == 0; }
  constexpr const char *begin() const { return ptr; }
  constexpr const char *end() const { return ptr + len; }

  char front() const {
    assert(!empty() && "front() of empty StringRef");
    return ptr[0];
  }
  char back() const {
    assert(!empty() && "back() of empty StringRef");
    return ptr[len - 1];
  }
  char operator[](size_t index) const {
    assert(index < len && "StringRef index out of range");
    return ptr[index];
  }

  std::string str() const { return std::string(ptr, len); }
  explicit operator std::string() const { return str(); }

  bool equals(StringRef other) const { return compare(other) == 0; }
  bool equals_insensitive(StringRef other) const;
  /// Three-way comparison of the bytes as unsigned characters: <0, 0 or >0.
  int compare(StringRef other) const {
    size_t n = std::min(len, other.len);
    if (n) {
      if (int r = std::memcmp(ptr, other.ptr, n))
        return r < 0 ? -1 : 1;
    }
    return len == other.len ? 0 : (len < other.len ? -1 : 1);
  }

  bool starts_with(StringRef prefix) const {
    return len >= prefix.len && (prefix.len == 0 || std::memcmp(ptr, prefix.ptr, prefix.len) == 0);
  }
  bool starts_with(char c) const { return len && ptr[0] == c; }
  bool ends_with(StringRef suffix) const {
    return len >= suffix.len &&
           (suffix.len == 0 || std::memcmp(end() - suffix.len, suffix.ptr, suffix.len) == 0);
  }
  bool ends_with(char c) const { return len && ptr[len - 1] == c; }

  size_t find(char c, size_t from = 0) const {
    if (from >= len)
      return npos;
    const void *hit = std::memchr(ptr + from, c, len - from);
    return hit ? static_cast<size_t>(static_cast<const char *>(hit) - ptr) : npos;
  }
  size_t find(StringRef needle, size_t from = 0) const {
    return std::string_view(*this).find(std::string_view(needle), from);
  }
  size_t rfind(char c, size_t from = npos) const { return std::string_view(*this).rfind(c, from); }
  size_t rfind(StringRef needle) const {
    return std::string_view(*this).rfind(std::string_view(needle));
  }
  size_t find_first_of(StringRef chars, size_t from = 0) const {
    return std::string_view(*this).find_first_of(std::string_view(chars), from);
  }
  size_t find_first_not_of(StringRef chars, size_t from = 0) const {
    return std::string_view(*this).find_first_not_of(std::string_view(chars), from);
  }
  size_t find_last_of(StringRef chars, size_t from = npos) const {
    return std::string_view(*this).find_last_of(std::string_view(chars), from);
  }
  size_t find_last_not_of(StringRef chars, size_t from = npos) const {
    return std::string_view(*this).find_last_not_of(std::string_view(chars), from);
  }
  bool contains(StringRef needle) const { return find(needle) != npos; }
  bool contains(char c) const { return find(c) != npos; }
  size_t count(char c) const { return static_cast<size_t>(std::count(begin(), end(), c)); }

  /// Substring starting at `start` (clamped to the end) of at most `n` chars.
  constexpr StringRef substr(size_t start, size_t n = npos) const {
    start = std::min(start, len);
    return StringRef(ptr + start, std::min(n, len - start));
  }
  /// Characters in [start, end), both clamped.
  constexpr StringRef slice(size_t start, size_t endIndex) const {
    start = std::min(start, len);
    endIndex = std::clamp(endIndex, start, len);
    return StringRef(ptr + start, endIndex - start);
  }
  StringRef drop_front(size_t n = 1) const {
    assert(n <= len && "dropping more than the StringRef holds");
    return substr(n);
  }
  StringRef drop_back(size_t n = 1) const {
    assert(n <= len && "dropping more than the StringRef holds");
    return substr(0, len - n);
  }
  StringRef take_front(size_t n = 1) const { return substr(0, n); }
  StringRef take_back(size_t n = 1) const { return n >= len ? *this : substr(len - n); }
  template <typename Pred> StringRef take_while(Pred pred) const {
    size_t i = 0;
    while (i < len && pred(ptr[i]))
      ++i;
    return substr(0, i);
  }
  template <typename Pred> StringRef drop_while(Pred pred) const {
    size_t i = 0;
    while (i < len && pred(ptr[i]))
      ++i;
    return substr(i);
  }

  /// Drops `prefix` if present; returns whether it was.
  bool consume_front(StringRef prefix) {
    if (!starts_with(prefix))
      return false;
    *this = substr(prefix.size());
    return true;
  }
  bool consume_back(StringRef suffix) {
    if (!ends_with(suffix))
      return false;
    *this = substr(0, len - suffix.size());
    return true;
  }

  /// Splits at the first `separator`; the second half is empty if not found.
  std::pair<StringRef, StringRef> split(char separator) const {
    size_t pos = find(separator);
    if (pos == npos)
      return {*this, StringRef()};
    return {slice(0, pos), substr(pos + 1)};
  }
  std::pair<StringRef, StringRef> split(StringRef separator) const {
    size_t pos = find(separator);
    if (pos == npos)
      return {*this, StringRef()};
    return {slice(0, pos), substr(pos + separator.size())};
  }
  /// Splits at the last `separator`.
  std::pair<StringRef, StringRef> rsplit(char separator) const {
    size_t pos = rfind(separator);
    if (pos == npos)
      return {*this, StringRef()};
    return {slice(0, pos), substr(pos + 1)};
  }

  StringRef ltrim(StringRef chars = " \t\n\v\f\r") const {
    return substr(std::min(len, find_first_not_of(chars)));
  }
  StringRef rtrim(StringRef chars = " \t\n\v\f\r") const {
    size_t last = find_last_not_of(chars);
    return last == npos ? substr(0, 0) : substr(0, last + 1);
  }
  StringRef trim(StringRef chars = " \t\n\v\f\r") const { return ltrim(chars).rtrim(chars); }

  std::string lower() const;
  std::string upper() const;

  /// Parses a leading integer in `radix` (0 detects 0x, 0b, 0o and a leading
  /// 0 for octal), drops it from this reference and stores it in `out`. Signed
  /// types accept a leading '-'. Returns true on error (no digits, or the value
  /// does not fit T); then neither this reference nor `out` changes.
  template <typename T>
  requires std::is_integral_v<T>
  bool consumeInteger(unsigned radix, T &out) {
    StringRef rest = *this;
    if constexpr (std::is_signed_v<T>) {
      bool negative = rest.consume_front("-");
      uint64_t magnitude;
      if (rest.consumeUnsigned(radix, magnitude))
        return true;
      using U = std::make_unsigned_t<T>;
      uint64_t limit = negative ? uint64_t(U(std::numeric_limits<T>::max())) + 1
                                : uint64_t(std::numeric_limits<T>::max());
      if (magnitude > limit)
        return true;
      // Negate in the unsigned domain to avoid signed overflow at the minimum.
      out = negative ? static_cast<T>(U(0) - static_cast<U>(magnitude)) : static_cast<T>(magnitude);
    } else {
      uint64_t value;
      if (rest.consumeUnsigned(radix, value) || value > uint64_t(std::numeric_limits<T>::max()))
        return true;
      out = static_cast<T>(value);
    }
    *this = rest;
    return false;
  }

  /// Like consumeInteger, but the whole string must be the integer. Returns
  /// true on error.
  template <typename T>
  requires std::is_integral_v<T>
  bool getAsInteger(unsigned radix, T &out) const {
    StringRef rest = *this;
    T value;
    if (rest.consumeInteger(radix, value) || !rest.empty())
      return true;
    out = value;
    return false;
  }

  /// Parses the whole string as a floating point number. Returns true on
  /// error. With `allowInexact` false, values that overflow or underflow are
  /// refused.
  bool getAsDouble(double &out, bool allowInexact = true) const;

  friend bool operator==(StringRef lhs, StringRef rhs) {
    return lhs.len == rhs.len && (lhs.len == 0 || std::memcmp(lhs.ptr, rhs.ptr, lhs.len) == 0);
  }
  friend std::strong_ordering operator<=>(StringRef lhs, StringRef rhs) {
    return lhs.compare(rhs) <=> 0;
  }

private:
  /// Unsigned parse into 64 bits; true on error. Consumes on success.
  bool consumeUnsigned(unsigned radix, uint64_t &out);

  const char *ptr = nullptr;
  size_t len = 0;
};

inline hash_code hash_value(StringRef str) {
  return hash_code(static_cast<size_t>(hashing_detail::hashBytes(str.data(), str.size())));
}

inline std::string &operator+=(std::string &lhs, StringRef rhs) {
  return lhs.append(rhs.data(), rhs.size());
}
inline std::string operator+(StringRef lhs, StringRef rhs) {
  std::string result;
  result.reserve(lhs.size() + rhs.size());
  result.append(lhs.data(), lhs.size());
  result.append(rhs.data(), rhs.size());
  return result;
}

} // namespace rimbor

template <> struct std::hash<rimbor::StringRef> {
  size_t operator()(rimbor::StringRef str) const { return rimbor::hash_value(str); }
};

#endif // VEXTAL_SUPPORT_STRING_REF_H

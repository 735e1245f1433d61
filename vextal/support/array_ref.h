//===- array_ref.h - Non-owning array references ----------------*- C++ -*-===//
//
// ArrayRef<T> is a read-only view of contiguous elements (pointer and length);
// MutableArrayRef<T> also allows writing them. Neither owns its elements: an
// ArrayRef built from a temporary (e.g. an initializer list) must not outlive
// the full expression.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_ARRAY_REF_H
#define VEXTAL_SUPPORT_ARRAY_REF_H

#include "vextal/support/hashing.h"
#include "vextal/support/small_vector.h"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <optional>
#include <type_traits>
#include <vector>

namespace rimbor {

// Carries a pointer and a length through calls in place of a concrete container type. The
// constructors reduce each source, from a single element to a whole vector, to those two fields,
// and the trimming methods go through slice(), which asserts the range and returns a new view over
// the same storage. MutableArrayRef adds no fields: its constructors take writable sources, the
// base stores them as const, and data() casts the const away again for the other accessors. The
// deduction guides let callers leave out T, and hash_value() works on the elements.
template <typename T> class [[nodiscard]] ArrayRef {
public:
  using value_type = T;
  using pointer = const T *;
  using const_pointer = const T *;
  using reference = const T &;
  using const_reference = const T &;
  using iterator = const T *;
  using const_iterator = const T *;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = reverse_iterator;
  using size_type = size_t;
  using difference_type = ptrdiff_t;

  constexpr ArrayRef() = default;
  constexpr ArrayRef(std::nullopt_t) {}
  /// A single element.
  constexpr ArrayRef(const T &element) : ptr(&element), len(1) {}
  constexpr ArrayRef(const T *data, size_t length) : ptr(data), len(length) {}
  // first must not be past last: a negative difference would turn into a huge unsigned length.
  constexpr ArrayRef(const T *first, const T *last) : ptr(first), len(size_t(last - first)) {}
  // Captures the buffer the vector has now; if the vector reallocates later, the view still points
  // at the old one.
  ArrayRef(const SmallVectorImpl<T> &vec) : ptr(vec.data()), len(vec.size()) {}
  template <typename A> ArrayRef(const std::vector<T, A> &vec) : ptr(vec.data()), len(vec.size()) {}
  template <size_t N> constexpr ArrayRef(const std::array<T, N> &arr) : ptr(arr.data()), len(N) {}
  // The whole array counts, so ArrayRef<char>("ab") has size 3, including the terminating null.
  template <size_t N> constexpr ArrayRef(const T (&arr)[N]) : ptr(arr), len(N) {}
  constexpr ArrayRef(const std::initializer_list<T> &list) : ptr(dataOf(list)), len(list.size()) {}
  /// ArrayRef<U *> converts to ArrayRef<const U *>.
  template <typename U>
  requires(std::is_pointer_v<T> &&std::is_pointer_v<U> && !std::is_same_v<T, U> &&
           std::is_convertible_v<U const *, T const *>) ArrayRef(const ArrayRef<U> &other)
      : ptr(reinterpret_cast<const T *>(other.data())), len(other.size()) {}

  constexpr const T *data() const { return ptr; }
  constexpr size_t size() const { return len; }
  constexpr bool empty() const { return len == 0; }
  constexpr iterator begin() const { return ptr; }
  constexpr iterator end() const { return ptr + len; }
  reverse_iterator rbegin() const { return reverse_iterator(end()); }
  reverse_iterator rend() const { return reverse_iterator(begin()); }

  const T &front() const {
    assert(!empty() && "front() of empty ArrayRef");
    return ptr[0];
  }
  const T &back() const {
    assert(!empty() && "back() of empty ArrayRef");
    return ptr[len - 1];
  }
  const T &operator[](size_t index) const {
    assert(index < len && "ArrayRef index out of range");
    return ptr[index];
  }

  bool equals(ArrayRef other) const {
    // The lengths are compared first because std::equal gets no end for other and would read past
    // a shorter one.
    return len == other.len && std::equal(begin(), end(), other.begin());
  }

  /// Elements [start, start + n).
  ArrayRef slice(size_t start, size_t n) const {
    // Written as n <= len - start because start + n could wrap around; testing start first keeps
    // the subtraction from wrapping. With len 5 and start 3, n may be 0 to 2; start == len is
    // allowed with n == 0.
    assert(start <= len && n <= len - start && "slice out of range");
    return ArrayRef(ptr + start, n);
  }
  // For start > len the subtraction wraps, but slice() asserts on start before it looks at the
  // length.
  ArrayRef slice(size_t start) const { return slice(start, len - start); }
  ArrayRef drop_front(size_t n = 1) const {
    assert(n <= len && "dropping more than the ArrayRef holds");
    return slice(n);
  }
  ArrayRef drop_back(size_t n = 1) const {
    assert(n <= len && "dropping more than the ArrayRef holds");
    return slice(0, len - n);
  }
  // Unlike the drop methods, the take methods clamp: asking for more than the view holds returns
  // all of it.
  ArrayRef take_front(size_t n = 1) const { return n >= len ? *this : slice(0, n); }
  // With 5 elements, take_back(2) becomes drop_front(3).
  ArrayRef take_back(size_t n = 1) const { return n >= len ? *this : drop_front(len - n); }
  // Stops at the first element that fails pred, even if later ones pass. For 2, 4, 5, 6 and a test
  // for even numbers this gives 2, 4, and drop_while() gives 5, 6.
  template <typename Pred> ArrayRef take_while(Pred pred) const {
    return ArrayRef(begin(), std::find_if_not(begin(), end(), pred));
  }
  template <typename Pred> ArrayRef drop_while(Pred pred) const {
    return ArrayRef(std::find_if_not(begin(), end(), pred), end());
  }

  std::vector<T> vec() const { return std::vector<T>(begin(), end()); }
  operator std::vector<T>() const { return vec(); }

  // As a non-template friend taking values, this lets a container on one side convert when the
  // other side is already an ArrayRef.
  friend bool operator==(ArrayRef lhs, ArrayRef rhs) { return lhs.equals(rhs); }

private:
  // An empty list gives a null pointer, the same state as a default-constructed view.
  static constexpr const T *dataOf(const std::initializer_list<T> &list) {
    return list.size() ? list.begin() : nullptr;
  }

  const T *ptr = nullptr;
  size_t len = 0;
};

// Constness is shallow: the accessors are const yet return T &, so a const MutableArrayRef still
// permits writes. Methods not redeclared here, such as take_while(), return a read-only ArrayRef.
template <typename T> class [[nodiscard]] MutableArrayRef : public ArrayRef<T> {
public:
  using iterator = T *;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using reference = T &;
  using pointer = T *;

  constexpr MutableArrayRef() = default;
  constexpr MutableArrayRef(std::nullopt_t) {}
  constexpr MutableArrayRef(T &element) : ArrayRef<T>(element) {}
  constexpr MutableArrayRef(T *data, size_t length) : ArrayRef<T>(data, length) {}
  constexpr MutableArrayRef(T *first, T *last) : ArrayRef<T>(first, last) {}
  MutableArrayRef(SmallVectorImpl<T> &vec) : ArrayRef<T>(vec) {}
  template <typename A> MutableArrayRef(std::vector<T, A> &vec) : ArrayRef<T>(vec) {}
  template <size_t N> constexpr MutableArrayRef(std::array<T, N> &arr) : ArrayRef<T>(arr) {}
  template <size_t N> constexpr MutableArrayRef(T (&arr)[N]) : ArrayRef<T>(arr) {}

  // The cast relies on the constructors having received non-const elements.
  T *data() const { return const_cast<T *>(ArrayRef<T>::data()); }
  iterator begin() const { return data(); }
  iterator end() const { return data() + this->size(); }
  reverse_iterator rbegin() const { return reverse_iterator(end()); }
  reverse_iterator rend() const { return reverse_iterator(begin()); }

  T &front() const {
    assert(!this->empty() && "front() of empty MutableArrayRef");
    return data()[0];
  }
  T &back() const {
    assert(!this->empty() && "back() of empty MutableArrayRef");
    return data()[this->size() - 1];
  }
  T &operator[](size_t index) const {
    assert(index < this->size() && "MutableArrayRef index out of range");
    return data()[index];
  }

  // Redeclared, like the drop and take methods below, because the base version would return an
  // ArrayRef and lose write access.
  MutableArrayRef slice(size_t start, size_t n) const {
    assert(start <= this->size() && n <= this->size() - start && "slice out of range");
    return MutableArrayRef(data() + start, n);
  }
  MutableArrayRef slice(size_t start) const { return slice(start, this->size() - start); }
  MutableArrayRef drop_front(size_t n = 1) const {
    assert(n <= this->size() && "dropping more than the MutableArrayRef holds");
    return slice(n);
  }
  MutableArrayRef drop_back(size_t n = 1) const {
    assert(n <= this->size() && "dropping more than the MutableArrayRef holds");
    return slice(0, this->size() - n);
  }
  MutableArrayRef take_front(size_t n = 1) const { return n >= this->size() ? *this : slice(0, n); }
  MutableArrayRef take_back(size_t n = 1) const {
    return n >= this->size() ? *this : drop_front(this->size() - n);
  }
};

template <typename T> ArrayRef(const T &) -> ArrayRef<T>;
template <typename T> ArrayRef(const T *, size_t) -> ArrayRef<T>;
template <typename T> ArrayRef(const T *, const T *) -> ArrayRef<T>;
template <typename T> ArrayRef(const SmallVectorImpl<T> &) -> ArrayRef<T>;
// Without a guide naming SmallVector itself, the catch-all const T & guide would match exactly and
// produce a view of one SmallVector instead of its elements.
template <typename T, unsigned N> ArrayRef(const SmallVector<T, N> &) -> ArrayRef<T>;
template <typename T, typename A> ArrayRef(const std::vector<T, A> &) -> ArrayRef<T>;
template <typename T, size_t N> ArrayRef(const std::array<T, N> &) -> ArrayRef<T>;
template <typename T, size_t N> ArrayRef(const T (&)[N]) -> ArrayRef<T>;

template <typename T> MutableArrayRef(T &) -> MutableArrayRef<T>;
template <typename T> MutableArrayRef(T *, size_t) -> MutableArrayRef<T>;
template <typename T> MutableArrayRef(SmallVectorImpl<T> &) -> MutableArrayRef<T>;
template <typename T, unsigned N> MutableArrayRef(SmallVector<T, N> &) -> MutableArrayRef<T>;
template <typename T, typename A> MutableArrayRef(std::vector<T, A> &) -> MutableArrayRef<T>;
template <typename T, size_t N> MutableArrayRef(std::array<T, N> &) -> MutableArrayRef<T>;
template <typename T, size_t N> MutableArrayRef(T (&)[N]) -> MutableArrayRef<T>;

// Hashes the elements rather than the pointer, so equal sequences stored at different addresses
// feed the same values to the hash.
template <typename T> hash_code hash_value(ArrayRef<T> array) {
  return hash_combine_range(array.begin(), array.end());
}

} // namespace rimbor

#endif // VEXTAL_SUPPORT_ARRAY_REF_H

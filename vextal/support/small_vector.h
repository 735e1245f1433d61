//===- small_vector.h - Vector with inline storage --------------*- C++ -*-===//
//
// SmallVector<T, N> keeps up to N elements inside the object and moves to the
// heap beyond that. Code that does not care about N takes SmallVectorImpl<T>&.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_SMALL_VECTOR_H
#define VEXTAL_SUPPORT_SMALL_VECTOR_H

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <iterator>
#include <limits>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace rimbor {

namespace detail {
/// Reports a vector that would need more than size_t elements and aborts.
[[noreturn]] void reportSmallVectorOverflow();
/// malloc/realloc that abort on failure.
void *safeMalloc(size_t bytes);
// Every heap buffer here is released with std::free, so the memory these return has to come from
// the malloc family, not from operator new.
void *safeRealloc(void *ptr, size_t bytes);

/// Fields common to every SmallVector; kept standard-layout so the offset of
/// the inline buffer after it can be computed for any element type.
struct SmallVectorHeader {
  // Points at the inline buffer or at a malloc block. Untyped, so the header looks the same for
  // every element type.
  void *beginX;
  size_t size;
  // Counted in elements, not bytes. Starts as the inline count N and becomes 0 once another vector
  // has taken over the heap buffer.
  size_t capacity;
};

// Never holds elements; it only mirrors how the inline buffer follows the header so that offsetof
// can find it. With 8-byte pointers and size_t the header takes 24 bytes, so a type aligned to 16
// starts at offset 32, not 24.
template <typename T> struct SmallVectorLayout {
  SmallVectorHeader header;
  alignas(T) char firstElement[sizeof(T)];
};
} // namespace detail

template <typename T, unsigned N> class SmallVector;

// The part of SmallVector that does not depend on N. Slots [0, size) hold live objects and slots
// [size, capacity) are raw memory, so code must construct into the latter and may assign only to
// the former. The inline buffer is not a member: its address is computed from `this`, which is
// valid only because the constructor is protected and the object is always the base of a
// SmallVector.
template <typename T> class SmallVectorImpl {
  // Such elements may be relocated by copying bytes, which lets growTo() use realloc.
  static constexpr bool kTrivial = std::is_trivially_copyable_v<T>;

public:
  using value_type = T;
  using size_type = size_t;
  using difference_type = ptrdiff_t;
  using reference = T &;
  using const_reference = const T &;
  using pointer = T *;
  using const_pointer = const T *;
  using iterator = T *;
  using const_iterator = const T *;
  using reverse_iterator = std::reverse_iterator<iterator>;
  using const_reverse_iterator = std::reverse_iterator<const_iterator>;

  SmallVectorImpl(const SmallVectorImpl &) = delete;

  // Not virtual: destroy the object through its SmallVector type, or the element destructors do
  // not run.
  ~SmallVectorImpl() {
    // The derived SmallVector destroys elements; only the heap buffer is ours.
    if (!isSmall())
      std::free(header.beginX);
  }

  iterator begin() { return static_cast<T *>(header.beginX); }
  const_iterator begin() const { return static_cast<const T *>(header.beginX); }
  iterator end() { return begin() + header.size; }
  const_iterator end() const { return begin() + header.size; }
  reverse_iterator rbegin() { return reverse_iterator(end()); }
  const_reverse_iterator rbegin() const { return const_reverse_iterator(end()); }
  reverse_iterator rend() { return reverse_iterator(begin()); }
  const_reverse_iterator rend() const { return const_reverse_iterator(begin()); }

  size_t size() const { return header.size; }
  size_t capacity() const { return header.capacity; }
  bool empty() const { return header.size == 0; }
  // Keeps size * sizeof(T) within size_t, so the byte counts passed to malloc and realloc cannot
  // wrap.
  static constexpr size_t max_size() { return std::numeric_limits<size_t>::max() / sizeof(T); }
  T *data() { return begin(); }
  const T *data() const { return begin(); }

  T &operator[](size_t index) {
    assert(index < size() && "SmallVector index out of range");
    return begin()[index];
  }
  const T &operator[](size_t index) const {
    assert(index < size() && "SmallVector index out of range");
    return begin()[index];
  }
  T &front() {
    assert(!empty());
    return begin()[0];
  }
  const T &front() const {
    assert(!empty());
    return begin()[0];
  }
  T &back() {
    assert(!empty());
    return end()[-1];
  }
  const T &back() const {
    assert(!empty());
    return end()[-1];
  }

  // `v.push_back(v[0])` works even when the vector is full, because emplace_back() builds the new
  // element before the old buffer is released.
  void push_back(const T &value) { emplace_back(value); }
  void push_back(T &&value) { emplace_back(std::move(value)); }

  template <typename... Args> T &emplace_back(Args &&...args) {
    if (header.size < header.capacity) {
      T *slot = end();
      ::new ((void *)slot) T(std::forward<Args>(args)...);
      // Counted only after construction, so a throwing constructor leaves the vector as it was.
      ++header.size;
      return *slot;
    }
    // The arguments may refer into this vector: build the new element in the
    // new buffer before the old one goes away.
    return growAndEmplace(header.size, std::forward<Args>(args)...);
  }

  void pop_back() {
    assert(!empty() && "pop_back on empty SmallVector");
    // With the size lowered first, end() is the address of the element to destroy.
    --header.size;
    end()->~T();
  }
  T pop_back_val() {
    T result = std::move(back());
    pop_back();
    return result;
  }

  // Keeps the buffer and its capacity for reuse.
  void clear() {
    destroyRange(begin(), end());
    header.size = 0;
  }

  /// Drops elements past `n`.
  void truncate(size_t n) {
    assert(n <= size() && "truncate cannot grow");
    destroyRange(begin() + n, end());
    header.size = n;
  }

  // New elements are value-initialised, so a vector of int grows with zeros.
  void resize(size_t n) {
    if (n <= size())
      return truncate(n);
    reserve(n);
    for (T *it = end(), *stop = begin() + n; it != stop; ++it)
      ::new ((void *)it) T();
    header.size = n;
  }
  void resize(size_t n, const T &value) {
    if (n <= size())
      return truncate(n);
    append(n - size(), value);
  }

  // May allocate more than asked, since growth at least doubles: reserve(5) at capacity 4 gives 9.
  // Any growth invalidates iterators and references.
  void reserve(size_t n) {
    if (n > capacity())
      growTo(n);
  }

  // Appends without insert(end(), ...): g++ -O1 takes the unused inline
  // storage that end() points at for a read of uninitialised memory.
  template <typename It>
  requires std::input_iterator<It>
  void append(It first, It last) {
    if constexpr (std::is_pointer_v<It>) {
      // reserve() could release the buffer the pointers read from, so the piece is copied out
      // first. The move iterators passed on are not pointers, so the second call skips this test.
      // Only raw pointers are tested; a range given through another iterator type must not come
      // from this vector.
      if (first != last && isInside(&*first)) {
        SmallVector<T, 0> copy(first, last);
        return append(std::make_move_iterator(copy.begin()), std::make_move_iterator(copy.end()));
      }
    }
    // Multi-pass iterators can be counted first, which allows a single reserve(). Single-pass
    // input can be read only once and is appended element by element.
    if constexpr (std::forward_iterator<It>) {
      size_t oldSize = size();
      size_t count = static_cast<size_t>(std::distance(first, last));
      reserve(checkedAdd(oldSize, count));
      std::uninitialized_copy(first, last, begin() + oldSize);
      header.size = oldSize + count;
    } else {
      for (; first != last; ++first)
        emplace_back(*first);
    }
  }
  void append(size_t count, const T &value) {
    // Not through insert(end(), ...): g++ -O2 takes a pointer to the unused
    // inline storage for a read of uninitialised memory.
    if (isInside(&value)) {
      // `value` would dangle if reserve() moved the elements; the copy lies outside the vector, so
      // the recursion ends there.
      T copy(value);
      return append(count, copy);
    }
    size_t oldSize = size();
    reserve(checkedAdd(oldSize, count));
    std::uninitialized_fill_n(end(), count, value);
    header.size = oldSize + count;
  }
  void append(std::initializer_list<T> list) { append(list.begin(), list.end()); }
  template <typename Range> void append_range(const Range &range) {
    append(std::begin(range), std::end(range));
  }

  void assign(size_t count, const T &value) {
    // clear() would destroy `value` before it is read, so it is copied first.
    if (isInside(&value)) {
      T copy(value);
      clear();
      append(count, copy);
      return;
    }
    clear();
    append(count, value);
  }
  template <typename It>
  requires std::input_iterator<It>
  void assign(It first, It last) {
    if constexpr (std::is_pointer_v<It>) {
      if (first != last && isInside(first)) {
        // Assigning a piece of ourselves: shift it down in place.
        size_t offset = static_cast<size_t>(first - begin());
        size_t count = static_cast<size_t>(last - first);
        std::move(begin() + offset, begin() + offset + count, begin());
        truncate(count);
        return;
      }
    }
    clear();
    append(first, last);
  }
  void assign(std::initializer_list<T> list) { assign(list.begin(), list.end()); }

  // Moves the tail down one place and destroys the moved-from last slot. The result points at the
  // element that followed the erased one, or equals end().
  iterator erase(const_iterator pos) {
    assert(pos >= begin() && pos < end() && "erase outside the vector");
    T *where = const_cast<T *>(pos);
    std::move(where + 1, end(), where);
    pop_back();
    return where;
  }
  iterator erase(const_iterator first, const_iterator last) {
    assert(first >= begin() && first <= last && last <= end() && "erase outside the vector");
    T *from = const_cast<T *>(first);
    // Erasing [1, 3) from {a, b, c, d, e} moves d and e to slots 1 and 2. newEnd is then slot 3,
    // slots 3 and 4 are destroyed, and the size becomes 3.
    T *newEnd = std::move(const_cast<T *>(last), end(), from);
    destroyRange(newEnd, end());
    header.size = static_cast<size_t>(newEnd - begin());
    return from;
  }

  iterator insert(const_iterator pos, const T &value) { return insertOne(pos, value); }
  iterator insert(const_iterator pos, T &&value) { return insertOne(pos, std::move(value)); }
  template <typename... Args> iterator emplace(const_iterator pos, Args &&...args) {
    size_t index = static_cast<size_t>(pos - begin());
    // At the end nothing shifts, so the element is built in place without a temporary.
    if (index == size()) {
      emplace_back(std::forward<Args>(args)...);
      return begin() + index;
    }
    // Construct first: the arguments may refer to elements that shift.
    return insertOne(pos, T(std::forward<Args>(args)...));
  }

  iterator insert(const_iterator pos, size_t count, const T &value) {
    assert(pos >= begin() && pos <= end() && "insert outside the vector");
    // Kept as an index because growth replaces the buffer and leaves `pos` dangling.
    size_t index = static_cast<size_t>(pos - begin());
    if (count == 0)
      return begin() + index;
    if (isInside(&value)) {
      T copy(value);
      return insert(begin() + index, count, copy);
    }
    size_t oldSize = size();
    reserve(checkedAdd(oldSize, count));
    std::uninitialized_fill_n(end(), count, value);
    header.size = oldSize + count;
    // The new elements were added at the end and are now rotated into place. Inserting x, y at
    // index 1 of {a, b, c} first gives {a, b, c, x, y}, then {a, x, y, b, c}.
    std::rotate(begin() + index, begin() + oldSize, end());
    return begin() + index;
  }

  template <typename It>
  requires std::input_iterator<It> iterator insert(const_iterator pos, It first, It last) {
    assert(pos >= begin() && pos <= end() && "insert outside the vector");
    size_t index = static_cast<size_t>(pos - begin());
    if constexpr (std::is_pointer_v<It>) {
      if (first != last && isInside(&*first)) {
        // The source is part of this vector and may move while we grow.
        SmallVector<T, 0> copy(first, last);
        return insert(begin() + index, std::make_move_iterator(copy.begin()),
                      std::make_move_iterator(copy.end()));
      }
    }
    // Marks where the new elements begin, for the rotate below; the single-pass branch changes
    // size() as it goes.
    size_t oldSize = size();
    if constexpr (std::forward_iterator<It>) {
      size_t count = static_cast<size_t>(std::distance(first, last));
      reserve(checkedAdd(oldSize, count));
      std::uninitialized_copy(first, last, end());
      header.size = oldSize + count;
    } else {
      for (; first != last; ++first)
        emplace_back(*first);
    }
    std::rotate(begin() + index, begin() + oldSize, end());
    return begin() + index;
  }
  iterator insert(const_iterator pos, std::initializer_list<T> list) {
    return insert(pos, list.begin(), list.end());
  }

  void swap(SmallVectorImpl &other) {
    if (this == &other)
      return;
    // Heap buffers can change owner by exchanging headers, without touching an element. Inline
    // elements are tied to their object, so if either side is inline the elements themselves have
    // to move.
    if (!isSmall() && !other.isSmall()) {
      std::swap(header.beginX, other.header.beginX);
      std::swap(header.size, other.header.size);
      std::swap(header.capacity, other.header.capacity);
      return;
    }
    SmallVectorImpl &shorter = size() < other.size() ? *this : other;
    SmallVectorImpl &longer = size() < other.size() ? other : *this;
    longer.reserve(shorter.size());
    shorter.reserve(longer.size());
    size_t common = shorter.size();
    // For sizes 2 and 5, two pairs are swapped, the other three elements move to the shorter
    // vector, and the longer one is cut to 2.
    for (size_t i = 0; i < common; ++i)
      std::swap((*this)[i], other[i]);
    shorter.append(std::make_move_iterator(longer.begin() + common),
                   std::make_move_iterator(longer.end()));
    longer.truncate(common);
  }

  SmallVectorImpl &operator=(const SmallVectorImpl &other) {
    if (this != &other)
      assign(other.begin(), other.end());
    return *this;
  }

  // Leaves `other` empty in both paths. The two vectors may have different inline counts, as
  // neither path relies on N.
  SmallVectorImpl &operator=(SmallVectorImpl &&other) {
    if (this == &other)
      return *this;
    if (!other.isSmall()) {
      // Steal the heap buffer.
      destroyRange(begin(), end());
      if (!isSmall())
        std::free(header.beginX);
      // Takes pointer, size and capacity together. `other` must be reset right after, or both
      // destructors would free the same block.
      header = other.header;
      other.resetToSmall();
      return *this;
    }
    size_t otherSize = other.size();
    size_t common = std::min(size(), otherSize);
    // Live slots are assigned and raw slots constructed. Moving five elements into a vector of two
    // assigns two and constructs three.
    std::move(other.begin(), other.begin() + common, begin());
    if (size() > otherSize) {
      truncate(otherSize);
    } else {
      reserve(otherSize);
      // Read begin() only after reserve(), which may have moved the first `common` elements to a
      // new buffer.
      std::uninitialized_move(other.begin() + common, other.end(), begin() + common);
      header.size = otherSize;
    }
    other.clear();
    return *this;
  }

  friend bool operator==(const SmallVectorImpl &lhs, const SmallVectorImpl &rhs) {
    return std::equal(lhs.begin(), lhs.end(), rhs.begin(), rhs.end());
  }
  // Element by element, with a proper prefix ordered first: {1, 2} < {1, 2, 0}.
  friend bool operator<(const SmallVectorImpl &lhs, const SmallVectorImpl &rhs) {
    return std::lexicographical_compare(lhs.begin(), lhs.end(), rhs.begin(), rhs.end());
  }

protected:
  // Only the address of the inline buffer is taken here; the storage base that holds it is
  // constructed later.
  explicit SmallVectorImpl(size_t inlineCapacity) {
    header.beginX = inlineBuffer();
    header.size = 0;
    header.capacity = inlineCapacity;
  }

  // Decided by address, not by size: a vector that has moved to the heap stays there when it
  // shrinks.
  bool isSmall() const { return header.beginX == inlineBuffer(); }

  void resetToSmall() {
    header.beginX = inlineBuffer();
    header.size = 0;
    // N is unknown in this class, so the inline slots cannot be offered again. Zero is always
    // correct and makes the next insertion allocate.
    header.capacity = 0;
  }

  // Does not touch header.size; callers set it themselves. Compiles to nothing for trivially
  // destructible types.
  static void destroyRange(T *first, T *last) {
    if constexpr (!std::is_trivially_destructible_v<T>)
      for (; first != last; ++first)
        first->~T();
  }

private:
  template <typename U, unsigned N> friend class SmallVector;

  void *inlineBuffer() const {
    return const_cast<char *>(reinterpret_cast<const char *>(this) +
                              offsetof(detail::SmallVectorLayout<T>, firstElement));
  }

  bool isInside(const void *ptr) const {
    auto *p = static_cast<const T *>(ptr);
    // std::less orders pointers into unrelated objects, for which the built-in `<` gives no
    // guaranteed result.
    return std::less_equal<const T *>()(begin(), p) && std::less<const T *>()(p, end());
  }

  static size_t checkedAdd(size_t a, size_t b) {
    // Written as a subtraction because a + b could wrap. Relies on `a` being a current size, hence
    // at most max_size().
    if (b > max_size() - a)
      detail::reportSmallVectorOverflow();
    return a + b;
  }

  // Doubling keeps repeated push_back at amortised constant cost, and the + 1 gets growth started
  // from 0: capacities run 0, 1, 3, 7. Doubling stops at max_size(), but a larger `minimum` is
  // passed through for the caller to reject.
  size_t nextCapacity(size_t minimum) const {
    size_t cap = capacity();
    size_t doubled = cap > max_size() / 2 ? max_size() : cap * 2 + 1;
    return std::max(minimum, doubled);
  }

  /// Allocates a buffer of `newCapacity` elements (not yet adopted).
  T *allocate(size_t newCapacity) const {
    if (newCapacity > max_size())
      detail::reportSmallVectorOverflow();
    return static_cast<T *>(detail::safeMalloc(newCapacity * sizeof(T)));
  }

  /// Moves the elements into `newBuffer` and adopts it.
  void adopt(T *newBuffer, size_t newCapacity) {
    std::uninitialized_move(begin(), end(), newBuffer);
    destroyRange(begin(), end());
    // Has to be tested before beginX is overwritten, since isSmall() compares that pointer.
    if (!isSmall())
      std::free(header.beginX);
    header.beginX = newBuffer;
    header.capacity = newCapacity;
  }

  void growTo(size_t minimum) {
    size_t newCapacity = nextCapacity(minimum);
    if constexpr (kTrivial) {
      // Only a malloc block can be given to realloc; inline elements always take the adopt() path.
      if (!isSmall()) {
        if (newCapacity > max_size())
          detail::reportSmallVectorOverflow();
        header.beginX = detail::safeRealloc(header.beginX, newCapacity * sizeof(T));
        header.capacity = newCapacity;
        return;
      }
    }
    adopt(allocate(newCapacity), newCapacity);
  }

  // Grows and leaves a gap at `index` in one pass. For {a, b, c} and index 1, the new element is
  // built in slot 1, a goes to slot 0, and b and c go to slots 2 and 3. Building it first keeps
  // arguments that refer to old elements valid.
  template <typename... Args> T &growAndEmplace(size_t index, Args &&...args) {
    size_t newCapacity = nextCapacity(checkedAdd(size(), 1));
    T *newBuffer = allocate(newCapacity);
    T *slot = newBuffer + index;
    ::new ((void *)slot) T(std::forward<Args>(args)...);
    std::uninitialized_move(begin(), begin() + index, newBuffer);
    std::uninitialized_move(begin() + index, end(), slot + 1);
    destroyRange(begin(), end());
    if (!isSmall())
      std::free(header.beginX);
    header.beginX = newBuffer;
    header.capacity = newCapacity;
    ++header.size;
    return *slot;
  }

  // Takes `value` by reference even when it is an element of this vector. Inserting v[2] at index
  // 1 of {a, b, c} with spare capacity shifts b and c to slots 2 and 3; `source` follows c to slot
  // 3, and the result is {a, c, b, c}.
  template <typename U> iterator insertOne(const_iterator pos, U &&value) {
    assert(pos >= begin() && pos <= end() && "insert outside the vector");
    size_t index = static_cast<size_t>(pos - begin());
    if (index == size()) {
      emplace_back(std::forward<U>(value));
      return begin() + index;
    }
    if (size() == capacity())
      return &growAndEmplace(index, std::forward<U>(value));
    // Open a slot by shifting the tail up one.
    const T *source = &value;
    ::new ((void *)end()) T(std::move(back()));
    T *where = begin() + index;
    // The slot at end() was raw and has just been constructed from the last element; the rest are
    // assigned from the back so that none is overwritten before it moves. The size is still the
    // old one here, and end() depends on that.
    std::move_backward(where, end() - 1, end());
    ++header.size;
    // If the value lived in the shifted part, it is now one further up.
    if (where <= source && source < end())
      ++source;
    if constexpr (std::is_rvalue_reference_v<U &&>)
      *where = std::move(*const_cast<T *>(source));
    else
      *where = *source;
    return where;
  }

  detail::SmallVectorHeader header;
};

/// Inline element storage; empty for N == 0.
template <typename T, unsigned N> struct SmallVectorStorage {
  alignas(T) char buffer[sizeof(T) * N];
};
// Holds nothing but still gives the object T's alignment, so the address inlineBuffer() computes
// is aligned for T.
template <typename T> struct alignas(T) SmallVectorStorage<T, 0> {};

/// Default inline element count: enough for the whole object to be about 64
/// bytes, at least one.
template <typename T> constexpr unsigned defaultInlineElements() {
  constexpr size_t kTarget = 64;
  constexpr size_t kHeader = sizeof(SmallVectorImpl<T>);
  // With a 24-byte header, 40 bytes remain: ten 4-byte ints, or none of a 48-byte type, which is
  // then raised to one.
  constexpr size_t fit = kTarget > kHeader ? (kTarget - kHeader) / sizeof(T) : 0;
  return fit == 0 ? 1u : static_cast<unsigned>(fit);
}

template <typename T, unsigned N = defaultInlineElements<T>()>
class SmallVector : public SmallVectorImpl<T>, SmallVectorStorage<T, N> {
  using Base = SmallVectorImpl<T>;

public:
  SmallVector() : Base(N) { checkLayout(); }
  // Elements go first, while their storage still exists; the base destructor then frees a heap
  // buffer.
  ~SmallVector() { Base::destroyRange(this->begin(), this->end()); }

  explicit SmallVector(size_t count) : Base(N) { this->resize(count); }
  SmallVector(size_t count, const T &value) : Base(N) { this->assign(count, value); }
  // The constraint keeps `SmallVector<int>(3, 7)` on the count-and-value constructor; without it,
  // two ints would match this template better.
  template <typename It>
  requires std::input_iterator<It> SmallVector(It first, It last) : Base(N) {
    this->append(first, last);
  }
  SmallVector(std::initializer_list<T> list) : Base(N) { this->append(list.begin(), list.end()); }
  template <typename Range>
  requires(!std::is_convertible_v<const Range &, size_t> &&
           requires(const Range &r) {
             // Accepts whatever std::begin and std::end accept. Types convertible to size_t are
             // left to the count constructor, and other SmallVectors to the copy and move
             // constructors below.
             std::begin(r);
             std::end(r);
           } &&
           !std::is_base_of_v<SmallVectorImpl<T>, Range>) explicit SmallVector(const Range &range)
      : Base(N) {
    this->append(std::begin(range), std::end(range));
  }

  SmallVector(const SmallVector &other) : Base(N) {
    if (!other.empty())
      Base::operator=(other);
  }
  SmallVector(SmallVector &&other) : Base(N) {
    if (!other.empty())
      Base::operator=(std::move(other));
  }
  SmallVector(const SmallVectorImpl<T> &other) : Base(N) {
    if (!other.empty())
      Base::operator=(other);
  }
  // Accepts a vector of any inline count: a heap buffer is taken over, inline elements are moved
  // one by one.
  SmallVector(SmallVectorImpl<T> &&other) : Base(N) {
    if (!other.empty())
      Base::operator=(std::move(other));
  }

  SmallVector &operator=(const SmallVector &other) {
    Base::operator=(other);
    return *this;
  }
  SmallVector &operator=(SmallVector &&other) {
    Base::operator=(std::move(other));
    return *this;
  }
  SmallVector &operator=(const SmallVectorImpl<T> &other) {
    Base::operator=(other);
    return *this;
  }
  SmallVector &operator=(SmallVectorImpl<T> &&other) {
    Base::operator=(std::move(other));
    return *this;
  }
  SmallVector &operator=(std::initializer_list<T> list) {
    this->assign(list);
    return *this;
  }

private:
  void checkLayout() {
    // inlineBuffer() computes the address from SmallVectorLayout, while the compiler places the
    // real storage base. The two must agree, or elements would be written outside the buffer.
    assert(static_cast<void *>(static_cast<SmallVectorStorage<T, N> *>(this)) ==
               this->inlineBuffer() ||
           N == 0);
  }
};

// Lets `SmallVector(first, last)` deduce the element type from the iterators, with the default
// inline count.
template <typename It>
SmallVector(It, It) -> SmallVector<typename std::iterator_traits<It>::value_type>;

/// Copies a range into a SmallVector.
template <typename Range> auto to_vector(Range &&range) {
  using T = std::remove_cvref_t<decltype(*std::begin(range))>;
  return SmallVector<T>(std::begin(range), std::end(range));
}
template <unsigned N, typename Range> auto to_vector(Range &&range) {
  using T = std::remove_cvref_t<decltype(*std::begin(range))>;
  return SmallVector<T, N>(std::begin(range), std::end(range));
}

} // namespace rimbor

namespace std {
template <typename T> void swap(rimbor::SmallVectorImpl<T> &lhs, rimbor::SmallVectorImpl<T> &rhs) {
  lhs.swap(rhs);
}
// Needed besides the overload above: for two SmallVectors of the same type, the generic std::swap
// is an exact match and would win over a conversion to the base class.
template <typename T, unsigned N>
void swap(rimbor::SmallVector<T, N> &lhs, rimbor::SmallVector<T, N> &rhs) {
  lhs.swap(rhs);
}
} // namespace std

#endif // VEXTAL_SUPPORT_SMALL_VECTOR_H

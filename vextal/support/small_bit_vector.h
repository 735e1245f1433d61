#ifndef VEXTAL_SUPPORT_SMALL_BIT_VECTOR_H
#define VEXTAL_SUPPORT_SMALL_BIT_VECTOR_H

#include "vextal/support/hashing.h"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <iterator>

namespace rimbor {

/// A resizable vector of bits. Up to 64 bits live in one inline word; larger
/// vectors own a heap array. Bits past size() are kept zero, so counting,
/// comparing and hashing read whole words.
class SmallBitVector {
public:
  /// A writable handle to one bit.
  class reference {
  public:
    reference(SmallBitVector &vec, unsigned idx) : vec(vec), idx(idx) {}
    reference &operator=(bool value) {
      vec.set(idx, value);
      return *this;
    }
    reference &operator=(const reference &other) { return *this = bool(other); }
    reference(const reference &) = default;
    operator bool() const { return vec.test(idx); }

  private:
    SmallBitVector &vec;
    unsigned idx;
  };

  /// Iterates the indices of the set bits in increasing order.
  class const_set_bits_iterator {
  public:
    using iterator_category = std::forward_iterator_tag;
    using value_type = unsigned;
    using difference_type = std::ptrdiff_t;
    using pointer = const unsigned *;
    using reference = unsigned;

    const_set_bits_iterator() = default;
    const_set_bits_iterator(const SmallBitVector *vec, int current) : vec(vec), current(current) {}
    unsigned operator*() const { return static_cast<unsigned>(current); }
    const_set_bits_iterator &operator++() {
      current = vec->find_next(static_cast<unsigned>(current));
      return *this;
    }
    const_set_bits_iterator operator++(int) {
      const_set_bits_iterator old = *this;
      ++*this;
      return old;
    }
    bool operator==(const const_set_bits_iterator &other) const { return current == other.current; }
    bool operator!=(const const_set_bits_iterator &other) const { return !(*this == other); }

  private:
    const SmallBitVector *vec = nullptr;
    int current = -1;
  };

  struct set_bits_range {
    const_set_bits_iterator first, last;
    const_set_bits_iterator begin() const { return first; }
    const_set_bits_iterator end() const { return last; }
  };

  SmallBitVector() { storage.inlineWord = 0; }
  /// `size` bits, all equal to `value`.
  explicit SmallBitVector(unsigned size, bool value = false);
  SmallBitVector(const SmallBitVector &other);
  SmallBitVector(SmallBitVector &&other) noexcept
      : numBits(other.numBits), capacityWords(other.capacityWords), storage(other.storage) {
    other.numBits = 0;
    other.capacityWords = 0;
    other.storage.inlineWord = 0;
  }
  SmallBitVector &operator=(const SmallBitVector &other);
  SmallBitVector &operator=(SmallBitVector &&other) noexcept;
  ~SmallBitVector() {
    if (!isSmall())
      delete[] storage.heap;
  }

  unsigned size() const { return numBits; }
  bool empty() const { return numBits == 0; }
  /// True while the bits fit in the inline word.
  bool isSmall() const { return capacityWords == 0; }

  /// New bits (when growing) take `value`.
  void resize(unsigned size, bool value = false);
  void clear() { resize(0); }
  void push_back(bool value) {
    resize(numBits + 1);
    set(numBits - 1, value);
  }

  bool test(unsigned idx) const {
    assert(idx < numBits && "bit index out of range");
    return (words()[idx / kWordBits] >> (idx % kWordBits)) & 1;
  }
  bool operator[](unsigned idx) const { return test(idx); }
  reference operator[](unsigned idx) {
    assert(idx < numBits && "bit index out of range");
    return reference(*this, idx);
  }

  SmallBitVector &set();
  SmallBitVector &set(unsigned idx) {
    assert(idx < numBits && "bit index out of range");
    words()[idx / kWordBits] |= uint64_t(1) << (idx % kWordBits);
    return *this;
  }
  SmallBitVector &set(unsigned idx, bool value) { return value ? set(idx) : reset(idx); }
  SmallBitVector &reset();
  SmallBitVector &reset(unsigned idx) {
    assert(idx < numBits && "bit index out of range");
    words()[idx / kWordBits] &= ~(uint64_t(1) << (idx % kWordBits));
    return *this;
  }
  SmallBitVector &flip();
  SmallBitVector &flip(unsigned idx) {
    assert(idx < numBits && "bit index out of range");
    words()[idx / kWordBits] ^= uint64_t(1) << (idx % kWordBits);
    return *this;
  }

  unsigned count() const;
  bool any() const;
  bool none() const { return !any(); }
  /// True when every bit is set (also for the empty vector).
  bool all() const { return count() == numBits; }

  /// Index of the first set bit, or -1.
  int find_first() const { return findSetFrom(0); }
  /// Index of the first set bit after `prev`, or -1.
  int find_next(unsigned prev) const { return findSetFrom(prev + 1); }
  /// Index of the last set bit, or -1.
  int find_last() const;
  int find_first_unset() const { return findUnsetFrom(0); }
  int find_next_unset(unsigned prev) const { return findUnsetFrom(prev + 1); }

  set_bits_range set_bits() const {
    return {const_set_bits_iterator(this, find_first()), const_set_bits_iterator(this, -1)};
  }

  /// True when some bit is set in both vectors; only the common prefix of
  /// vectors of different sizes is compared.
  bool anyCommon(const SmallBitVector &other) const;

  // Binary operations on vectors of different sizes first grow the smaller
  // one with zeros.
  SmallBitVector &operator|=(const SmallBitVector &other);
  SmallBitVector &operator&=(const SmallBitVector &other);
  SmallBitVector &operator^=(const SmallBitVector &other);
  SmallBitVector operator~() const {
    SmallBitVector r(*this);
    r.flip();
    return r;
  }

  /// Equal sizes and equal bits.
  bool operator==(const SmallBitVector &other) const;
  bool operator!=(const SmallBitVector &other) const { return !(*this == other); }

  friend hash_code hash_value(const SmallBitVector &vec);

private:
  static constexpr unsigned kWordBits = 64;
  static unsigned numWordsFor(unsigned bits) { return bits / kWordBits + (bits % kWordBits != 0); }
  unsigned numWords() const { return numWordsFor(numBits); }
  uint64_t *words() { return isSmall() ? &storage.inlineWord : storage.heap; }
  const uint64_t *words() const { return isSmall() ? &storage.inlineWord : storage.heap; }
  void clearUnusedBits();
  int findSetFrom(unsigned from) const;
  int findUnsetFrom(unsigned from) const;

  unsigned numBits = 0;
  /// 0 while the bits are inline, else the length of the heap array.
  unsigned capacityWords = 0;
  union {
    uint64_t inlineWord;
    uint64_t *heap;
  } storage;
};

hash_code hash_value(const SmallBitVector &vec);

inline SmallBitVector operator|(SmallBitVector a, const SmallBitVector &b) { return a |= b; }
inline SmallBitVector operator&(SmallBitVector a, const SmallBitVector &b) { return a &= b; }
inline SmallBitVector operator^(SmallBitVector a, const SmallBitVector &b) { return a ^= b; }

} // namespace rimbor

#endif // VEXTAL_SUPPORT_SMALL_BIT_VECTOR_H

/*
 * Packs bits 64 to a word, with bit i at position i % 64 of word i / 64. words() yields the inline
 * word or the heap array; capacityWords is 0 while inline, so max(capacityWords, 1) is the real
 * capacity. Bits past numBits stay zero up to the end of that capacity. resize, set() and flip
 * write whole words and then call clearUnusedBits to restore this rule, and count, any, find_last,
 * comparison and hashing rely on it by reading words unmasked.
 */
#include "vextal/support/small_bit_vector.h"

#include <algorithm>
#include <bit>
#include <cstring>

using namespace rimbor;

SmallBitVector::SmallBitVector(unsigned size, bool value) {
  storage.inlineWord = 0;
  resize(size, value);
}

SmallBitVector::SmallBitVector(const SmallBitVector &other) : numBits(other.numBits) {
  // Sized by the bits in use, not by the source's capacity: a source that went to the heap and
  // shrank back to 64 bits or fewer yields an inline copy.
  unsigned n = numWordsFor(numBits);
  if (n <= 1) {
    storage.inlineWord = n == 0 ? 0 : other.words()[0];
    return;
  }
  capacityWords = n;
  storage.heap = new uint64_t[n];
  std::memcpy(storage.heap, other.words(), n * sizeof(uint64_t));
}

SmallBitVector &SmallBitVector::operator=(const SmallBitVector &other) {
  if (this == &other)
    return *this;
  unsigned n = other.numWords();
  if (n > std::max(capacityWords, 1u)) {
    if (!isSmall())
      delete[] storage.heap;
    storage.heap = new uint64_t[n];
    capacityWords = n;
  }
  uint64_t *dst = words();
  std::copy(other.words(), other.words() + n, dst);
  // Words beyond the new size stay zero so a later resize can reuse them.
  std::fill(dst + n, dst + std::max(capacityWords, 1u), uint64_t(0));
  numBits = other.numBits;
  return *this;
}

SmallBitVector &SmallBitVector::operator=(SmallBitVector &&other) noexcept {
  if (this == &other)
    return *this;
  if (!isSmall())
    delete[] storage.heap;
  numBits = other.numBits;
  capacityWords = other.capacityWords;
  storage = other.storage;
  // The union copy took either the inline word or the heap pointer. The source must become an
  // empty inline vector, or both destructors would free the same array.
  other.numBits = 0;
  other.capacityWords = 0;
  other.storage.inlineWord = 0;
  return *this;
}

void SmallBitVector::clearUnusedBits() {
  unsigned capacity = std::max(capacityWords, 1u);
  uint64_t *w = words();
  unsigned n = numWords();
  // With 70 bits, n is 2 and the last word is masked with ~0 >> 58, keeping its low 6 bits.
  // Multiples of 64 are skipped because a shift by 64 is undefined, and with 0 bits there is no
  // last word.
  if (numBits % kWordBits != 0)
    w[n - 1] &= ~uint64_t(0) >> (kWordBits - numBits % kWordBits);
  std::fill(w + n, w + capacity, uint64_t(0));
}

void SmallBitVector::resize(unsigned size, bool value) {
  unsigned oldBits = numBits;
  unsigned needed = numWordsFor(size);
  unsigned capacity = std::max(capacityWords, 1u);
  if (needed > capacity) {
    // At least doubling keeps repeated push_back cheap. From inline storage, 65 bits get 2 words
    // and 200 bits get 4.
    unsigned newCapacity = std::max(needed, capacity * 2);
    uint64_t *heap = new uint64_t[newCapacity];
    std::copy(words(), words() + capacity, heap);
    std::fill(heap + capacity, heap + newCapacity, uint64_t(0));
    if (!isSmall())
      delete[] storage.heap;
    storage.heap = heap;
    capacityWords = newCapacity;
  }
  numBits = size;
  // New bits are already zero, so only ones need work. Growing from 60 to 200 bits sets bits 60 to
  // 63 singly, fills words 1 to 3, and clearUnusedBits then cuts word 3 back to 8 bits.
  if (size > oldBits && value) {
    uint64_t *w = words();
    unsigned idx = oldBits;
    for (; idx < size && idx % kWordBits != 0; ++idx)
      w[idx / kWordBits] |= uint64_t(1) << (idx % kWordBits);
    // idx is now word-aligned unless the new bits ended inside that word.
    if (idx < size)
      std::fill(w + idx / kWordBits, w + needed, ~uint64_t(0));
  }
  // Also wipes what a shrink cut off, so growing again does not bring old bits back.
  clearUnusedBits();
}

SmallBitVector &SmallBitVector::set() {
  uint64_t *w = words();
  std::fill(w, w + numWords(), ~uint64_t(0));
  clearUnusedBits();
  return *this;
}

SmallBitVector &SmallBitVector::reset() {
  uint64_t *w = words();
  std::fill(w, w + numWords(), uint64_t(0));
  return *this;
}

SmallBitVector &SmallBitVector::flip() {
  uint64_t *w = words();
  for (unsigned i = 0, e = numWords(); i != e; ++i)
    w[i] = ~w[i];
  clearUnusedBits();
  return *this;
}

unsigned SmallBitVector::count() const {
  const uint64_t *w = words();
  unsigned total = 0;
  for (unsigned i = 0, e = numWords(); i != e; ++i)
    total += static_cast<unsigned>(std::popcount(w[i]));
  return total;
}

bool SmallBitVector::any() const {
  const uint64_t *w = words();
  return std::any_of(w, w + numWords(), [](uint64_t x) { return x != 0; });
}

int SmallBitVector::findSetFrom(unsigned from) const {
  if (from >= numBits)
    return -1;
  const uint64_t *w = words();
  unsigned i = from / kWordBits;
  // Masks off the bits below `from` in its first word: 70 starts at word 1 without bits 0 to 5.
  // Later words are taken whole.
  uint64_t word = w[i] & (~uint64_t(0) << (from % kWordBits));
  for (unsigned e = numWords();;) {
    if (word != 0)
      return static_cast<int>(i * kWordBits + std::countr_zero(word));
    if (++i == e)
      return -1;
    word = w[i];
  }
}

int SmallBitVector::findUnsetFrom(unsigned from) const {
  if (from >= numBits)
    return -1;
  const uint64_t *w = words();
  unsigned i = from / kWordBits;
  uint64_t word = ~w[i] & (~uint64_t(0) << (from % kWordBits));
  for (unsigned e = numWords();;) {
    if (word != 0) {
      unsigned idx = i * kWordBits + static_cast<unsigned>(std::countr_zero(word));
      // The complement of the zeroed tail reads as unset bits past the end.
      return idx < numBits ? static_cast<int>(idx) : -1;
    }
    if (++i == e)
      return -1;
    word = ~w[i];
  }
}

int SmallBitVector::find_last() const {
  const uint64_t *w = words();
  // If bit 69 is the highest set, word 1 has 58 leading zeros, giving 64 + 63 - 58 = 69.
  for (unsigned i = numWords(); i-- > 0;)
    if (w[i] != 0)
      return static_cast<int>(i * kWordBits + (kWordBits - 1) - std::countl_zero(w[i]));
  return -1;
}

bool SmallBitVector::anyCommon(const SmallBitVector &other) const {
  // Bits past each size are zero, so the common words cover the common prefix.
  unsigned n = std::min(numWords(), other.numWords());
  const uint64_t *a = words(), *b = other.words();
  for (unsigned i = 0; i != n; ++i)
    if (a[i] & b[i])
      return true;
  return false;
}

SmallBitVector &SmallBitVector::operator|=(const SmallBitVector &other) {
  // Afterwards `other` has no more words than this vector, so the loop stays in bounds. Where
  // `other` is shorter, the extra bits here stay as they are.
  if (other.numBits > numBits)
    resize(other.numBits);
  uint64_t *a = words();
  const uint64_t *b = other.words();
  for (unsigned i = 0, e = other.numWords(); i != e; ++i)
    a[i] |= b[i];
  return *this;
}

SmallBitVector &SmallBitVector::operator&=(const SmallBitVector &other) {
  if (other.numBits > numBits)
    resize(other.numBits);
  uint64_t *a = words();
  const uint64_t *b = other.words();
  unsigned common = other.numWords();
  for (unsigned i = 0; i != common; ++i)
    a[i] &= b[i];
  // Words that `other` lacks count as zeros.
  std::fill(a + common, a + numWords(), uint64_t(0));
  return *this;
}

SmallBitVector &SmallBitVector::operator^=(const SmallBitVector &other) {
  if (other.numBits > numBits)
    resize(other.numBits);
  uint64_t *a = words();
  const uint64_t *b = other.words();
  for (unsigned i = 0, e = other.numWords(); i != e; ++i)
    a[i] ^= b[i];
  return *this;
}

bool SmallBitVector::operator==(const SmallBitVector &other) const {
  return numBits == other.numBits && std::equal(words(), words() + numWords(), other.words());
}

hash_code rimbor::hash_value(const SmallBitVector &vec) {
  const uint64_t *w = vec.words();
  // Mixing in the size separates vectors with equal words, such as 3 and 5 zero bits, which
  // operator== also tells apart.
  return hash_combine(vec.numBits, static_cast<size_t>(hash_combine_range(w, w + vec.numWords())));
}

//===- chunked_vector.h - A vector whose elements never move ----*- C++ -*-===//
//
// ChunkedVector keeps its elements in chunks of 2^B, 2^(B+1), 2^(B+2), ...
// elements. Growing adds a chunk: nothing is copied, the old chunks are not
// freed (so the memory touched is the memory used, not up to twice that),
// and references to elements stay valid. Indexing costs a bit scan more than
// a plain vector. Elements are trivially copyable; a chunk's memory is
// touched only as it fills (a fresh block from malloc is untouched pages).
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_CHUNKED_VECTOR_H
#define VEXTAL_SUPPORT_CHUNKED_VECTOR_H

#include "vextal/support/error_handling.h"

#include <bit>
#include <cstddef>
#include <cstdlib>
#include <memory>
#include <type_traits>
#include <utility>

namespace rimbor {

template <typename T, unsigned FirstChunkBits = 6> class ChunkedVector {
  static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_destructible_v<T>,
                "elements live in malloc'ed memory");

public:
  ChunkedVector() = default;
  /// Takes the chunks over; `other` is left empty.
  ChunkedVector(ChunkedVector &&other) noexcept { *this = std::move(other); }
  ChunkedVector &operator=(ChunkedVector &&other) noexcept {
    for (unsigned i = 0; i < kMaxChunks; ++i)
      chunks[i] = std::move(other.chunks[i]);
    numChunks = std::exchange(other.numChunks, 0);
    numElements = std::exchange(other.numElements, 0);
    elementCapacity = std::exchange(other.elementCapacity, 0);
    return *this;
  }

  size_t size() const { return numElements; }
  bool empty() const { return numElements == 0; }
  size_t capacity() const { return elementCapacity; }

  T &operator[](size_t index) const {
    size_t shifted = index + kFirstChunk;
    unsigned high = unsigned(std::bit_width(shifted)) - 1;
    return chunks[high - FirstChunkBits][shifted - (size_t(1) << high)];
  }

  void push_back(const T &value) {
    if (numElements == elementCapacity)
      addChunk();
    (*this)[numElements++] = value;
  }
  /// Grows to `count` elements, the new ones value-initialised.
  void resize(size_t count) {
    if (count < numElements)
      reportFatalError("ChunkedVector cannot shrink");
    while (elementCapacity < count)
      addChunk();
    for (size_t i = numElements; i < count; ++i)
      (*this)[i] = T();
    numElements = count;
  }

private:
  static constexpr size_t kFirstChunk = size_t(1) << FirstChunkBits;
  static constexpr unsigned kMaxChunks = 32;

  void addChunk() {
    if (numChunks == kMaxChunks)
      reportFatalError("ChunkedVector is full");
    size_t count = kFirstChunk << numChunks;
    void *memory = std::malloc(count * sizeof(T));
    if (!memory)
      reportFatalError("out of memory");
    chunks[numChunks++].reset(static_cast<T *>(memory));
    elementCapacity += count;
  }
  [[noreturn]] static void reportFatalError(const char *message) { report_fatal_error(message); }

  struct Free {
    void operator()(T *memory) const { std::free(memory); }
  };
  std::unique_ptr<T[], Free> chunks[kMaxChunks];
  unsigned numChunks = 0;
  size_t numElements = 0;
  size_t elementCapacity = 0;
};

} // namespace rimbor

#endif // VEXTAL_SUPPORT_CHUNKED_VECTOR_H

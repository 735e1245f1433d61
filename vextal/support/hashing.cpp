//===- hashing.cpp - Byte string hashing ----------------------------------===//

#include "vextal/support/hashing.h"

namespace rimbor::hashing_detail {

// Folds a byte string into 64 bits, one 8-byte word at a time, from a state seeded with the
// length. Words are read in native byte order, so results depend on endianness.
uint64_t hashBytes(const void *data, size_t size) {
  const auto *bytes = static_cast<const unsigned char *>(data);
  uint64_t state = kSeed ^ (static_cast<uint64_t>(size) * 0x87c37b91114253d5ULL);
  size_t i = 0;
  for (; i + 8 <= size; i += 8) {
    uint64_t word;
    std::memcpy(&word, bytes + i, 8);
    state = (state ^ mix64(word)) * 0x4cf5ad432745937fULL;
    state = std::rotl(state, 31);
  }
  if (i < size) {
    uint64_t tail = 0;
    std::memcpy(&tail, bytes + i, size - i);
    // Adding 1 keeps leftover bytes that are all zero away from mix64(0), which is 0.
    state = (state ^ mix64(tail + 1)) * 0x4cf5ad432745937fULL;
  }
  return mix64(state);
}

} // namespace rimbor::hashing_detail

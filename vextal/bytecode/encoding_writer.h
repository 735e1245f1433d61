//===- encoding_writer.h - Appending bytecode numbers and bytes -*- C++ -*-===//

#ifndef VEXTAL_BYTECODE_ENCODING_WRITER_H
#define VEXTAL_BYTECODE_ENCODING_WRITER_H

#include "vextal/support/imports.h"

#include <cstdint>
#include <cstring>
#include <vector>

namespace vextal::bytecode {

/// A growing byte buffer with the format's number forms.
class EncodingWriter {
public:
  void writeByte(uint8_t byte) { bytes.push_back(byte); }
  // Seven bits go out per byte, lowest first, with the top bit marking that more follow: 300
  // becomes 0xAC 0x02. Zero still takes one byte, and the largest values take ten.
  void writeVarInt(uint64_t value) {
    while (value >= 0x80) {
      bytes.push_back(static_cast<uint8_t>(value | 0x80));
      value >>= 7;
    }
    bytes.push_back(static_cast<uint8_t>(value));
  }
  // Zigzag form keeps small magnitudes short by moving the sign to bit 0: -1 becomes 1, 1 becomes
  // 2, -2 becomes 3.
  void writeSignedVarInt(int64_t value) {
    uint64_t bits = static_cast<uint64_t>(value);
    writeVarInt((bits << 1) ^ (value < 0 ? ~uint64_t(0) : 0));
  }
  // The source must not lie inside this buffer, because the resize may move the storage before the
  // copy.
  void writeBytes(const void *data, size_t size) {
    if (!size)
      return;
    size_t offset = bytes.size();
    bytes.resize(offset + size);
    std::memcpy(bytes.data() + offset, data, size);
  }
  /// Length, then the bytes.
  void writeBlob(const void *data, size_t size) {
    writeVarInt(size);
    writeBytes(data, size);
  }
  void writeBlob(const EncodingWriter &other) { writeBlob(other.data(), other.size()); }

  const uint8_t *data() const { return bytes.data(); }
  size_t size() const { return bytes.size(); }
  bool empty() const { return bytes.empty(); }
  // Capacity is kept, so a writer reused for many entries seldom reallocates.
  void clear() { bytes.clear(); }
  void reserve(size_t size) { bytes.reserve(size); }

private:
  std::vector<uint8_t> bytes;
};

} // namespace vextal::bytecode

#endif // VEXTAL_BYTECODE_ENCODING_WRITER_H

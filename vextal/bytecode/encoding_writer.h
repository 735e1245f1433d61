//===- encoding_writer.h - Appending bytecode numbers and bytes -*- C++ -*-===//

#ifndef VEXTAL_BYTECODE_ENCODING_WRITER_H
#define VEXTAL_BYTECODE_ENCODING_WRITER_H

#include "vextal/support/imports.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace vextal::bytecode {

/// A growing byte buffer with the format's number forms. The storage comes
/// from realloc, so a large buffer grows by remapping rather than copying.
class EncodingWriter {
public:
  static constexpr size_t kMaxVarIntBytes = 10;

  EncodingWriter() = default;
  EncodingWriter(EncodingWriter &&other) noexcept
      : start(other.start), cur(other.cur), limit(other.limit) {
    other.start = other.cur = other.limit = nullptr;
  }
  EncodingWriter &operator=(EncodingWriter &&other) noexcept {
    if (this != &other) {
      std::free(start);
      start = other.start;
      cur = other.cur;
      limit = other.limit;
      other.start = other.cur = other.limit = nullptr;
    }
    return *this;
  }
  EncodingWriter(const EncodingWriter &) = delete;
  EncodingWriter &operator=(const EncodingWriter &) = delete;
  ~EncodingWriter() { std::free(start); }

  void writeByte(uint8_t byte) {
    ensure(1);
    *cur++ = byte;
  }
  void writeVarInt(uint64_t value) {
    ensure(kMaxVarIntBytes);
    cur = encodeVarInt(cur, value);
  }
  void writeSignedVarInt(int64_t value) { writeVarInt(zigzag(value)); }
  void writeBytes(const void *data, size_t size) {
    if (!size)
      return;
    ensure(size);
    std::memcpy(cur, data, size);
    cur += size;
  }
  /// Length, then the bytes.
  void writeBlob(const void *data, size_t size) {
    writeVarInt(size);
    writeBytes(data, size);
  }
  void writeBlob(const EncodingWriter &other) { writeBlob(other.data(), other.size()); }

  /// A blob whose bytes are written in place after this call; endBlob puts
  /// its length in front. Returns the offset to give endBlob.
  size_t beginBlob() {
    // Most blobs are shorter than 128 bytes: one length byte is kept free.
    writeByte(0);
    return size();
  }
  void endBlob(size_t contentOffset) {
    size_t length = size() - contentOffset;
    if (length < 0x80) {
      start[contentOffset - 1] = static_cast<uint8_t>(length);
      return;
    }
    size_t lengthBytes = getVarIntSize(length);
    ensure(lengthBytes - 1);
    uint8_t *content = start + contentOffset;
    std::memmove(content + lengthBytes - 1, content, length);
    encodeVarInt(content - 1, length);
    cur += lengthBytes - 1;
  }

  const uint8_t *data() const { return start; }
  size_t size() const { return static_cast<size_t>(cur - start); }
  bool empty() const { return cur == start; }
  void clear() { cur = start; }
  void reserve(size_t size) {
    if (static_cast<size_t>(limit - start) < size)
      grow(size - this->size());
  }

  static uint64_t zigzag(int64_t value) {
    uint64_t bits = static_cast<uint64_t>(value);
    return (bits << 1) ^ (value < 0 ? ~uint64_t(0) : 0);
  }
  static uint8_t *encodeVarInt(uint8_t *out, uint64_t value) {
    while (value >= 0x80) {
      *out++ = static_cast<uint8_t>(value | 0x80);
      value >>= 7;
    }
    *out++ = static_cast<uint8_t>(value);
    return out;
  }
  static size_t getVarIntSize(uint64_t value) {
    size_t size = 1;
    while (value >= 0x80) {
      value >>= 7;
      ++size;
    }
    return size;
  }

private:
  /// Room for `size` more bytes.
  void ensure(size_t size) {
    if (static_cast<size_t>(limit - cur) < size)
      grow(size);
  }
  [[gnu::noinline]] void grow(size_t extra) {
    size_t used = size();
    size_t capacity = static_cast<size_t>(limit - start);
    size_t wanted = capacity < 256 ? 256 : capacity * 2;
    if (wanted < used + extra)
      wanted = used + extra;
    auto *grown = static_cast<uint8_t *>(std::realloc(start, wanted));
    if (!grown)
      report_fatal_error("out of memory writing bytecode");
    start = grown;
    cur = grown + used;
    limit = grown + wanted;
  }

  uint8_t *start = nullptr;
  uint8_t *cur = nullptr;
  uint8_t *limit = nullptr;
};

} // namespace vextal::bytecode

#endif // VEXTAL_BYTECODE_ENCODING_WRITER_H

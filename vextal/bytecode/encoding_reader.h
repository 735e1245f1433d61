//===- encoding_reader.h - Bounds-checked reading of bytecode ---*- C++ -*-===//
//
// A cursor over part of a bytecode buffer. Every read checks the remaining
// length; a failed read reports "malformed bytecode at byte offset N: ..."
// (N counted from the start of the whole buffer) and returns failure.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_BYTECODE_ENCODING_READER_H
#define VEXTAL_BYTECODE_ENCODING_READER_H

#include "vextal/ir/diagnostics.h"
#include "vextal/ir/location.h"
#include "vextal/support/imports.h"

#include <cstdint>

namespace vextal::bytecode {

/// Where diagnostics go: the location they carry and the buffer start that
/// offsets are counted from.
struct DiagnosticSink {
  Location location;
  const uint8_t *bufferStart;

  /// An error at `pos` (a pointer into the buffer).
  InFlightDiagnostic emitError(const uint8_t *pos) const;
};

class EncodingReader {
public:
  EncodingReader(const DiagnosticSink &sink, const uint8_t *begin, const uint8_t *end)
      : sink(&sink), pos(begin), end(end) {}

  InFlightDiagnostic emitError() const { return sink->emitError(pos); }
  const DiagnosticSink &getSink() const { return *sink; }

  size_t remaining() const { return static_cast<size_t>(end - pos); }
  bool atEnd() const { return pos == end; }
  const uint8_t *getPosition() const { return pos; }
  uint64_t getOffset() const { return static_cast<uint64_t>(pos - sink->bufferStart); }

  LogicalResult readByte(uint8_t &result) {
    if (pos == end) {
      reportEndOfData();
      return failure();
    }
    result = *pos++;
    return success();
  }

  LogicalResult readVarInt(uint64_t &result) {
    // One byte is by far the most common case.
    if (pos != end && *pos < 0x80) {
      result = *pos++;
      return success();
    }
    return readMultiByteVarInt(result);
  }

  LogicalResult readSignedVarInt(int64_t &result) {
    uint64_t bits;
    if (failed(readVarInt(bits)))
      return failure();
    result = static_cast<int64_t>((bits >> 1) ^ (~(bits & 1) + 1));
    return success();
  }

  /// A count of items that each take at least `minBytes` bytes: refused when
  /// the rest of the data could not hold them, so that no count from the
  /// input makes the reader allocate or loop beyond the input's size.
  LogicalResult readCount(uint64_t &result, size_t minBytes = 1) {
    const uint8_t *start = pos;
    if (failed(readVarInt(result)))
      return failure();
    if (minBytes && result > remaining() / minBytes) {
      reportCountPastEnd(start, result);
      return failure();
    }
    return success();
  }

  LogicalResult readBytes(size_t size, const uint8_t *&result) {
    if (size > remaining()) {
      reportLengthPastEnd(pos, size);
      return failure();
    }
    result = pos;
    pos += size;
    return success();
  }

  /// A length-prefixed blob.
  LogicalResult readBlob(const uint8_t *&data, size_t &size) {
    const uint8_t *start = pos;
    uint64_t length;
    if (failed(readVarInt(length)))
      return failure();
    if (length > remaining()) {
      reportLengthPastEnd(start, length);
      return failure();
    }
    data = pos;
    size = static_cast<size_t>(length);
    pos += size;
    return success();
  }

  /// Decodes a varint at `pos`, before `end`, without reporting anything:
  /// false for one that runs past `end` or overflows (`pos` is then left
  /// unchanged).
  static bool decodeVarInt(const uint8_t *&pos, const uint8_t *end, uint64_t &result) {
    if (pos != end && *pos < 0x80) {
      result = *pos++;
      return true;
    }
    const uint8_t *p = pos;
    uint64_t value = 0;
    for (unsigned shift = 0; p != end; shift += 7) {
      uint8_t byte = *p++;
      // The 10th byte holds bit 63 only.
      if (shift == 63 && byte > 1)
        return false;
      value |= uint64_t(byte & 0x7F) << shift;
      if (!(byte & 0x80)) {
        pos = p;
        result = value;
        return true;
      }
    }
    return false;
  }

  /// The longest form of a varint.
  static constexpr size_t kMaxVarIntBytes = 10;

  /// Decodes a varint at `pos` with at least kMaxVarIntBytes readable there,
  /// so that no byte needs its own check: false when it overflows (`pos` is
  /// then left unchanged).
  static bool decodeVarIntWithRoom(const uint8_t *&pos, uint64_t &result) {
    if (*pos < 0x80) {
      result = *pos++;
      return true;
    }
    const uint8_t *p = pos;
    uint64_t value = *p++ & 0x7F;
    for (unsigned shift = 7; shift != 63; shift += 7) {
      uint8_t byte = *p++;
      value |= uint64_t(byte & 0x7F) << shift;
      if (!(byte & 0x80)) {
        pos = p;
        result = value;
        return true;
      }
    }
    // The 10th byte holds bit 63 only.
    if (*p > 1)
      return false;
    result = value | uint64_t(*p) << 63;
    pos = p + 1;
    return true;
  }

  /// Skips to a position inside the same data.
  void reset(const uint8_t *newPos) { pos = newPos; }

private:
  LogicalResult readMultiByteVarInt(uint64_t &result) {
    if (static_cast<size_t>(end - pos) < kMaxVarIntBytes)
      return readVarIntNearEnd(result);
    if (decodeVarIntWithRoom(pos, result))
      return success();
    reportOverflow();
    return failure();
  }
  /// The same with fewer than ten bytes left.
  LogicalResult readVarIntNearEnd(uint64_t &result);

  // The failure paths, kept out of line so the reads above stay small. The
  // cursor is put back to `at` (the start of what was refused); a length's
  // message counts the bytes left after the length itself.
  void reportEndOfData();
  void reportOverflow();
  void reportCountPastEnd(const uint8_t *at, uint64_t count);
  void reportLengthPastEnd(const uint8_t *at, uint64_t length);

  const DiagnosticSink *sink;
  const uint8_t *pos;
  const uint8_t *end;
};

} // namespace vextal::bytecode

#endif // VEXTAL_BYTECODE_ENCODING_READER_H

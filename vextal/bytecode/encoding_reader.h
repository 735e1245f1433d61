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
    if (pos == end)
      return emitEndOfData();
    result = *pos++;
    return success();
  }

  LogicalResult readVarInt(uint64_t &result) {
    // One byte is by far the most common case.
    if (pos != end && *pos < 0x80) {
      result = *pos++;
      return success();
    }
    return readVarIntSlow(result);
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
      pos = start;
      return emitError() << "count " << result << " runs past the end of the data";
    }
    return success();
  }

  LogicalResult readBytes(size_t size, const uint8_t *&result) {
    if (size > remaining())
      return emitError() << "length " << uint64_t(size) << " runs past the end of the data ("
                         << uint64_t(remaining()) << " bytes left)";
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
      uint64_t left = remaining();
      pos = start;
      return emitError() << "length " << length << " runs past the end of the data (" << left
                         << " bytes left)";
    }
    data = pos;
    size = static_cast<size_t>(length);
    pos += size;
    return success();
  }

  /// Skips to a position inside the same data.
  void reset(const uint8_t *newPos) { pos = newPos; }

private:
  LogicalResult readVarIntSlow(uint64_t &result);
  LogicalResult emitEndOfData() { return emitError() << "unexpected end of data"; }

  const DiagnosticSink *sink;
  const uint8_t *pos;
  const uint8_t *end;
};

} // namespace vextal::bytecode

#endif // VEXTAL_BYTECODE_ENCODING_READER_H

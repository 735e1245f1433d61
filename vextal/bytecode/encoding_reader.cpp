//===- encoding_reader.cpp - Bounds-checked reading of bytecode -----------===//

#include "vextal/bytecode/encoding_reader.h"

namespace vextal::bytecode {

InFlightDiagnostic DiagnosticSink::emitError(const uint8_t *pos) const {
  InFlightDiagnostic diag = vextal::emitError(location);
  diag << "malformed bytecode at byte offset " << uint64_t(pos - bufferStart) << ": ";
  return diag;
}

LogicalResult EncodingReader::readVarIntNearEnd(uint64_t &result) {
  const uint8_t *start = pos;
  uint64_t value = 0;
  for (unsigned shift = 0;; shift += 7) {
    if (pos == end) {
      pos = start;
      reportEndOfData();
      return failure();
    }
    uint8_t byte = *pos++;
    // The 10th byte holds bit 63 only.
    if (shift == 63 && byte > 1) {
      pos = start;
      reportOverflow();
      return failure();
    }
    value |= uint64_t(byte & 0x7F) << shift;
    if (!(byte & 0x80))
      break;
  }
  result = value;
  return success();
}

void EncodingReader::reportEndOfData() { (void)(emitError() << "unexpected end of data"); }

void EncodingReader::reportOverflow() { (void)(emitError() << "varint overflows 64 bits"); }

void EncodingReader::reportCountPastEnd(const uint8_t *at, uint64_t count) {
  pos = at;
  (void)(emitError() << "count " << count << " runs past the end of the data");
}

void EncodingReader::reportLengthPastEnd(const uint8_t *at, uint64_t length) {
  uint64_t left = remaining();
  pos = at;
  (void)(emitError() << "length " << length << " runs past the end of the data (" << left
                     << " bytes left)");
}

} // namespace vextal::bytecode

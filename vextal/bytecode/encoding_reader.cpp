//===- encoding_reader.cpp - Bounds-checked reading of bytecode -----------===//

#include "vextal/bytecode/encoding_reader.h"

namespace vextal::bytecode {

// Builds the offset-carrying error for malformed input and decodes the varints that the header's
// one-byte fast path leaves over.
InFlightDiagnostic DiagnosticSink::emitError(const uint8_t *pos) const {
  InFlightDiagnostic diag = vextal::emitError(location);
  diag << "malformed bytecode at byte offset " << uint64_t(pos - bufferStart) << ": ";
  return diag;
}

LogicalResult EncodingReader::readVarIntNearEnd(uint64_t &result) {
  // Fewer than ten bytes are left, too few to overflow: a varint that does
  // not end runs out of data.
  if (decodeVarInt(pos, end, result))
    return success();
  reportEndOfData();
  return failure();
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

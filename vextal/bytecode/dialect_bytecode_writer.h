//===- dialect_bytecode_writer.h - What ops and dialects write --*- C++ -*-===//
//
// The writer side that op properties and dialect attribute/type encoders see.
// Attributes and types go to the file's tables and are written here as
// references; integers as varints. The concrete writer lives in the bytecode
// library; this header is all that generated op code needs.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_BYTECODE_DIALECT_BYTECODE_WRITER_H
#define VEXTAL_BYTECODE_DIALECT_BYTECODE_WRITER_H

#include "vextal/ir/attribute.h"
#include "vextal/ir/type.h"
#include "vextal/support/imports.h"

#include <cstdint>

namespace vextal {

class DialectBytecodeWriter {
public:
  virtual ~DialectBytecodeWriter() = default;

  /// A required attribute. Writing a null one makes the whole write fail.
  virtual void writeAttribute(Attribute attr) = 0;
  /// An attribute that may be null; the absence is recorded.
  virtual void writeOptionalAttribute(Attribute attr) = 0;
  virtual void writeType(Type type) = 0;

  virtual void writeVarInt(uint64_t value) = 0;
  void writeSignedVarInt(int64_t value) {
    uint64_t bits = static_cast<uint64_t>(value);
    writeVarInt((bits << 1) ^ (value < 0 ? ~uint64_t(0) : 0));
  }
  /// A string stored once in the string table.
  virtual void writeOwnedString(StringRef string) = 0;
  /// Bytes stored inline.
  virtual void writeOwnedBlob(ArrayRef<char> blob) = 0;

  /// An array whose length the reader knows: only its nonzero entries when
  /// that is shorter, else every entry.
  void writeSparseArray(ArrayRef<int32_t> array) {
    uint64_t nonZero = 0;
    for (int32_t value : array)
      nonZero += value != 0;
    if (nonZero * 2 < array.size()) {
      writeVarInt(nonZero << 1 | 1);
      for (size_t i = 0; i != array.size(); ++i) {
        if (array[i] == 0)
          continue;
        writeVarInt(i);
        writeSignedVarInt(array[i]);
      }
      return;
    }
    writeVarInt(uint64_t(array.size()) << 1);
    for (int32_t value : array)
      writeSignedVarInt(value);
  }

  /// The version being written (see vextal/bytecode/format.h).
  virtual int64_t getBytecodeVersion() const = 0;
};

} // namespace vextal

#endif // VEXTAL_BYTECODE_DIALECT_BYTECODE_WRITER_H

//===- bytecode_writer.h - Writing operations as bytecode -------*- C++ -*-===//
//
// Writes an operation (and everything nested) in the format described in
// vextal/bytecode/format.h.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_BYTECODE_BYTECODE_WRITER_H
#define VEXTAL_BYTECODE_BYTECODE_WRITER_H

#include "vextal/bytecode/format.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <string>

namespace vextal {

class Operation;

class BytecodeWriterConfig {
public:
  explicit BytecodeWriterConfig(StringRef producer = "vextal") : producer(producer.str()) {}

  /// The version to write: kMinVersion to kCurrentVersion (the default).
  BytecodeWriterConfig &setDesiredBytecodeVersion(int64_t newVersion) {
    version = newVersion;
    return *this;
  }
  int64_t getDesiredBytecodeVersion() const { return version; }
  StringRef getProducer() const { return producer; }

private:
  std::string producer;
  int64_t version = bytecode::kCurrentVersion;
};

/// Writes `op` as the single top-level op of a bytecode file. Fails, with an
/// error on `op`, for a version this writer cannot write or an op whose
/// required properties are missing; nothing is written to `os` then.
LogicalResult writeBytecodeToFile(Operation *op, raw_ostream &os,
                                  const BytecodeWriterConfig &config = BytecodeWriterConfig());

/// The same, under the name the driver uses.
inline LogicalResult writeBytecode(Operation *op, raw_ostream &os,
                                   const BytecodeWriterConfig &config = BytecodeWriterConfig()) {
  return writeBytecodeToFile(op, os, config);
}

} // namespace vextal

#endif // VEXTAL_BYTECODE_BYTECODE_WRITER_H

//===- bytecode_reader.h - Reading operations from bytecode -----*- C++ -*-===//
//
// Reads the format described in vextal/bytecode/format.h. Malformed data is
// reported as an error naming its byte offset; the reader then returns
// failure and leaves no operation behind (the destination block is
// unchanged).
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_BYTECODE_BYTECODE_READER_H
#define VEXTAL_BYTECODE_BYTECODE_READER_H

#include "vextal/asm/parser.h"
#include "vextal/support/imports.h"

namespace vextal {

class Block;
class Operation;

/// Whether `buffer` starts with the bytecode magic number.
bool isBytecode(StringRef buffer);

/// Reads the top-level ops of `buffer` and appends them to `block`.
/// `sourceName` is the file name diagnostics carry. Unregistered ops are
/// accepted under the same rules as the text parser's generic form.
LogicalResult readBytecodeFile(StringRef buffer, Block *block, const ParserConfig &config,
                               StringRef sourceName = "<bytecode>");

/// Reads `buffer` into one top-level op: its single op when it has one,
/// else a new builtin.module holding every op. Null on error.
OwningOpRef<Operation *> readBytecodeFile(StringRef buffer, const ParserConfig &config,
                                          StringRef sourceName = "<bytecode>");

/// The same, under the names the driver uses.
inline LogicalResult readBytecode(StringRef buffer, Block *block, const ParserConfig &config,
                                  StringRef sourceName = "<bytecode>") {
  return readBytecodeFile(buffer, block, config, sourceName);
}
inline OwningOpRef<Operation *> readBytecode(StringRef buffer, const ParserConfig &config,
                                             StringRef sourceName = "<bytecode>") {
  return readBytecodeFile(buffer, config, sourceName);
}

} // namespace vextal

#endif // VEXTAL_BYTECODE_BYTECODE_READER_H

//===- dialect_encoders.h - Bytecode for non-builtin kinds ------*- C++ -*-===//
//
// Attribute and type kinds outside the builtin set (affine maps, dialect
// attributes) register an encoder: a stable name written into the file, the
// kind's TypeID, and a write and a read function. A kind without an encoder
// is stored in its textual form and parsed back on read, so every kind that
// prints and parses round-trips; an encoder only makes it compact.
// Registration is global and thread-safe; a name or kind registered twice
// keeps the last.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_BYTECODE_DIALECT_ENCODERS_H
#define VEXTAL_BYTECODE_DIALECT_ENCODERS_H

#include "vextal/bytecode/dialect_bytecode_reader.h"
#include "vextal/bytecode/dialect_bytecode_writer.h"
#include "vextal/support/imports.h"

#include <functional>
#include <memory>
#include <string>

namespace vextal {

struct AttributeBytecodeEncoder {
  std::string name;
  TypeID kind;
  std::function<void(Attribute, DialectBytecodeWriter &)> write;
  /// Null after reporting through the reader.
  std::function<Attribute(DialectBytecodeReader &)> read;
};

struct TypeBytecodeEncoder {
  std::string name;
  TypeID kind;
  std::function<void(Type, DialectBytecodeWriter &)> write;
  std::function<Type(DialectBytecodeReader &)> read;
};

void registerAttributeBytecodeEncoder(AttributeBytecodeEncoder encoder);
void registerTypeBytecodeEncoder(TypeBytecodeEncoder encoder);

/// The registered encoders (shared; never destroyed while in use), or null.
std::shared_ptr<const AttributeBytecodeEncoder> lookupAttributeBytecodeEncoder(TypeID kind);
std::shared_ptr<const AttributeBytecodeEncoder> lookupAttributeBytecodeEncoder(StringRef name);
std::shared_ptr<const TypeBytecodeEncoder> lookupTypeBytecodeEncoder(TypeID kind);
std::shared_ptr<const TypeBytecodeEncoder> lookupTypeBytecodeEncoder(StringRef name);

} // namespace vextal

#endif // VEXTAL_BYTECODE_DIALECT_ENCODERS_H

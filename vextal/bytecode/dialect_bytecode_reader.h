//===- dialect_bytecode_reader.h - What ops and dialects read ---*- C++ -*-===//
//
// The reader side that op properties and dialect attribute/type decoders
// see. Every read checks its bounds; a failed read has already reported a
// diagnostic naming the byte offset, and the caller only returns failure.
// The concrete reader lives in the bytecode library; this header is all that
// generated op code needs.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_BYTECODE_DIALECT_BYTECODE_READER_H
#define VEXTAL_BYTECODE_DIALECT_BYTECODE_READER_H

#include "vextal/ir/attribute.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/type.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <limits>
#include <type_traits>

namespace vextal {

namespace detail {
/// How a typed read names the kind it expected.
template <typename T> constexpr const char *getBytecodeKindName() {
  if constexpr (std::is_same_v<T, DenseI64ArrayAttr>)
    return "an i64 dense array attribute";
  else if constexpr (std::is_same_v<T, DenseI32ArrayAttr>)
    return "an i32 dense array attribute";
  else if constexpr (std::is_same_v<T, ArrayAttr>)
    return "an array attribute";
  else if constexpr (std::is_same_v<T, IntegerAttr>)
    return "an integer attribute";
  else if constexpr (std::is_same_v<T, UnitAttr>)
    return "a unit attribute";
  else if constexpr (std::is_same_v<T, StringAttr>)
    return "a string attribute";
  else if constexpr (std::is_same_v<T, TypeAttr>)
    return "a type attribute";
  else if constexpr (std::is_same_v<T, DictionaryAttr>)
    return "a dictionary attribute";
  else if constexpr (std::is_base_of_v<Type, T>)
    return "a type of another kind";
  else
    return "an attribute of another kind";
}
} // namespace detail

class DialectBytecodeReader {
public:
  virtual ~DialectBytecodeReader() = default;

  /// An error at the current position (the message carries the offset).
  virtual InFlightDiagnostic emitError(StringRef message = {}) const = 0;
  /// The version being read (see vextal/bytecode/format.h).
  virtual int64_t getBytecodeVersion() const = 0;
  virtual VextalContext *getContext() const = 0;

  /// A required attribute (never null on success).
  virtual LogicalResult readAttribute(Attribute &result) = 0;
  /// An attribute written by writeOptionalAttribute: null when absent.
  virtual LogicalResult readOptionalAttribute(Attribute &result) = 0;
  virtual LogicalResult readType(Type &result) = 0;

  virtual LogicalResult readVarInt(uint64_t &result) = 0;
  LogicalResult readSignedVarInt(int64_t &result) {
    uint64_t bits;
    if (failed(readVarInt(bits)))
      return failure();
    result = static_cast<int64_t>((bits >> 1) ^ (~(bits & 1) + 1));
    return success();
  }
  virtual LogicalResult readString(StringRef &result) = 0;
  /// Bytes written by writeOwnedBlob; they live as long as the buffer.
  virtual LogicalResult readBlob(ArrayRef<char> &result) = 0;

  /// Typed reads: another kind fails with this reader's error.
  template <typename T> LogicalResult readAttribute(T &result) {
    Attribute attr;
    if (failed(readAttribute(attr)))
      return failure();
    return castTo(attr, result);
  }
  template <typename T> LogicalResult readOptionalAttribute(T &result) {
    Attribute attr;
    if (failed(readOptionalAttribute(attr)))
      return failure();
    if (!attr) {
      result = T();
      return success();
    }
    return castTo(attr, result);
  }
  template <typename T> LogicalResult readType(T &result) {
    Type type;
    if (failed(readType(type)))
      return failure();
    if (auto typed = dyn_cast<T>(type)) {
      result = typed;
      return success();
    }
    return emitError() << "expected " << detail::getBytecodeKindName<T>() << ", but got " << type;
  }

  /// An array written by writeSparseArray, of exactly `array.size()` entries.
  LogicalResult readSparseArray(MutableArrayRef<int32_t> array) {
    uint64_t header;
    if (failed(readVarInt(header)))
      return failure();
    uint64_t count = header >> 1;
    if (!(header & 1)) {
      if (count != array.size())
        return emitError() << "sparse array of " << uint64_t(array.size())
                           << " entries expected, but it has " << count;
      for (int32_t &entry : array)
        if (failed(readInt32(entry)))
          return failure();
      return success();
    }
    if (count > array.size())
      return emitError() << "sparse array of " << uint64_t(array.size()) << " entries has " << count
                         << " nonzero entries";
    for (int32_t &entry : array)
      entry = 0;
    uint64_t next = 0;
    for (uint64_t i = 0; i != count; ++i) {
      uint64_t index;
      if (failed(readVarInt(index)))
        return failure();
      if (index < next || index >= array.size())
        return emitError() << "sparse array index " << index << " out of order or past "
                           << uint64_t(array.size()) << " entries";
      if (failed(readInt32(array[index])))
        return failure();
      next = index + 1;
    }
    return success();
  }

private:
  template <typename T> LogicalResult castTo(Attribute attr, T &result) {
    if constexpr (std::is_same_v<T, Attribute>) {
      result = attr;
      return success();
    } else {
      if (auto typed = dyn_cast<T>(attr)) {
        result = typed;
        return success();
      }
      return emitError() << "expected " << detail::getBytecodeKindName<T>() << ", but got " << attr;
    }
  }
  LogicalResult readInt32(int32_t &result) {
    int64_t value;
    if (failed(readSignedVarInt(value)))
      return failure();
    if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
      return emitError() << "value " << value << " does not fit in 32 bits";
    result = static_cast<int32_t>(value);
    return success();
  }
};

} // namespace vextal

#endif // VEXTAL_BYTECODE_DIALECT_BYTECODE_READER_H

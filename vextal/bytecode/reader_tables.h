//===- reader_tables.h - The reader's string/type/attr tables ---*- C++ -*-===//
//
// Internal to the bytecode reader. The tables are located when the file is
// opened; type and attribute entries are decoded on first use (an entry may
// reference any other), with cycles and excessive nesting refused. File
// locations, which refer to no entry and cannot fail, are decoded at once,
// packed (OpLocation) where they fit.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_BYTECODE_READER_TABLES_H
#define VEXTAL_BYTECODE_READER_TABLES_H

#include "vextal/bytecode/dialect_bytecode_reader.h"
#include "vextal/bytecode/encoding_reader.h"
#include "vextal/ir/attribute.h"
#include "vextal/ir/location.h"
#include "vextal/ir/nesting.h"
#include "vextal/ir/operation_name.h"
#include "vextal/ir/type.h"
#include "vextal/support/imports.h"

#include <optional>
#include <vector>

namespace vextal::bytecode {

class TableReader;

class ReaderTables {
public:
  ReaderTables(VextalContext *context, const DiagnosticSink &sink, int64_t version)
      : context(context), sink(sink), version(version) {}

  /// Locates the four tables, leaving `reader` after them.
  LogicalResult readTables(EncodingReader &reader);

  VextalContext *getContext() const { return context; }
  int64_t getVersion() const { return version; }

  /// Entry `index`, decoded on first use. Errors are reported at the
  /// position of `reader` (where the reference was read) or inside the entry.
  LogicalResult getString(EncodingReader &reader, uint64_t index, StringRef &result) {
    if (index >= strings.size()) {
      reportIndexPastTable(reader, "string", index, strings.size());
      return failure();
    }
    result = strings[index];
    return success();
  }
  /// String `index` as an attribute, made once per index.
  LogicalResult getStringAttr(EncodingReader &reader, uint64_t index, StringAttr &result) {
    if (index >= strings.size()) {
      reportIndexPastTable(reader, "string", index, strings.size());
      return failure();
    }
    if (!stringAttrs[index])
      stringAttrs[index] = StringAttr::get(context, strings[index]);
    result = stringAttrs[index];
    return success();
  }
  LogicalResult getType(EncodingReader &reader, uint64_t index, Type &result) {
    if (Type known = peekType(index)) {
      result = known;
      return success();
    }
    return decodeType(reader, index, result);
  }
  LogicalResult getAttribute(EncodingReader &reader, uint64_t index, Attribute &result) {
    if (Attribute known = peekAttribute(index)) {
      result = known;
      return success();
    }
    return decodeAttribute(reader, index, result);
  }
  /// Attribute `index`, which must be a location.
  LogicalResult getLocation(EncodingReader &reader, uint64_t index, OpLocation &result) {
    if (OpLocation known = peekLocation(index)) {
      result = known;
      return success();
    }
    return decodeLocation(reader, index, result);
  }
  LogicalResult getOpName(EncodingReader &reader, uint64_t index, OperationName &result);

  /// Entry `index` when it is decoded already, else null (a decoded entry is
  /// never null): lookups that neither decode nor report.
  Type peekType(uint64_t index) const { return index < types.size ? types.values[index] : Type(); }
  Attribute peekAttribute(uint64_t index) const {
    return index < attrs.size ? attrs.values[index] : Attribute();
  }
  /// Locations are kept apart, so that neither this nor creating the op
  /// reads the location itself.
  OpLocation peekLocation(uint64_t index) const {
    return index < attrs.size ? locations[index] : OpLocation();
  }
  const OperationName *peekOpName(uint64_t index) const {
    return index < opNames.size() && opNames[index] ? &*opNames[index] : nullptr;
  }

  /// The levels (vextal/ir/nesting.h) of what was read, remembered per entry.
  NestingMeter &getMeter() { return meter; }
  /// The most levels of any entry decoded so far.
  unsigned getMaxEntryLevels() const { return maxEntryLevels; }

private:
  /// The bytes of a type or attribute entry. `begin` is null while the
  /// entry is being decoded (a reference to it then is a cycle).
  struct Span {
    const uint8_t *begin;
    const uint8_t *end;
  };
  /// The values are apart from the bytes: each op looks values up, and a
  /// file holds about one location entry per op.
  template <typename T> struct Table {
    std::vector<Span> spans;
    std::vector<T> values;
    /// Fixed once read (a vector's size is a subtraction and a shift).
    size_t size = 0;
  };
  /// Reads a table's `count` entries (a count already checked against the
  /// data left); `decodeNow` gives the value of an entry decoded at once,
  /// null for one decoded on first use.
  template <typename T, typename DecodeNowFn>
  LogicalResult readEntries(EncodingReader &reader, uint64_t count, Table<T> &table,
                            DecodeNowFn decodeNow);
  /// A well-formed file location entry, decoded without the general
  /// machinery; null for anything else, which then takes the general path.
  [[gnu::always_inline]] inline OpLocation decodeFileLocation(const Span &span,
                                                              FileLocationCursor &cursor);
  /// The first use of an entry (or a bad index).
  LogicalResult decodeType(EncodingReader &reader, uint64_t index, Type &result);
  LogicalResult decodeAttribute(EncodingReader &reader, uint64_t index, Attribute &result);
  LogicalResult decodeLocation(EncodingReader &reader, uint64_t index, OpLocation &result);
  static void reportIndexPastTable(EncodingReader &reader, const char *kind, uint64_t index,
                                   size_t tableSize);
  /// The shared lazy decoding of a type or attribute entry; `kind` names the
  /// table in messages.
  template <typename T>
  LogicalResult getEntry(EncodingReader &reader, uint64_t index, const char *kind, Table<T> &table,
                         T (*decode)(TableReader &), T &result);

  VextalContext *context;
  const DiagnosticSink &sink;
  int64_t version;
  std::vector<StringRef> strings;
  std::vector<StringAttr> stringAttrs;
  std::vector<uint64_t> opNameStrings;
  std::vector<std::optional<OperationName>> opNames;
  Table<Type> types;
  Table<Attribute> attrs;
  /// The attributes known to be locations; null for the others. A packed
  /// one's attribute is made only when it is read as an attribute.
  std::vector<OpLocation> locations;
  /// The packing index of the file of the last location decoded, by string.
  uint64_t lastFileString = ~uint64_t(0);
  uint32_t lastFileIndex = OpLocation::kNoFileIndex;
  unsigned depth = 0;
  NestingMeter meter;
  unsigned maxEntryLevels = 0;
};

/// DialectBytecodeReader over one cursor and the tables.
class TableReader final : public DialectBytecodeReader {
public:
  TableReader(ReaderTables &tables, EncodingReader &reader) : tables(tables), reader(reader) {}

  using DialectBytecodeReader::readAttribute;
  using DialectBytecodeReader::readOptionalAttribute;
  using DialectBytecodeReader::readType;

  InFlightDiagnostic emitError(StringRef message = {}) const override {
    InFlightDiagnostic diag = reader.emitError();
    if (!message.empty())
      diag << message;
    return diag;
  }
  int64_t getBytecodeVersion() const override { return tables.getVersion(); }
  VextalContext *getContext() const override { return tables.getContext(); }

  LogicalResult readAttribute(Attribute &result) override {
    uint64_t index;
    if (failed(reader.readVarInt(index)))
      return failure();
    return tables.getAttribute(reader, index, result);
  }
  LogicalResult readOptionalAttribute(Attribute &result) override {
    uint64_t index;
    if (failed(reader.readVarInt(index)))
      return failure();
    if (index == 0) {
      result = Attribute();
      return success();
    }
    return tables.getAttribute(reader, index - 1, result);
  }
  LogicalResult readType(Type &result) override {
    uint64_t index;
    if (failed(reader.readVarInt(index)))
      return failure();
    return tables.getType(reader, index, result);
  }
  LogicalResult readVarInt(uint64_t &result) override { return reader.readVarInt(result); }
  LogicalResult readString(StringRef &result) override {
    uint64_t index;
    if (failed(reader.readVarInt(index)))
      return failure();
    return tables.getString(reader, index, result);
  }
  /// A string ref read as an attribute.
  LogicalResult readStringAttr(StringAttr &result) {
    uint64_t index;
    if (failed(reader.readVarInt(index)))
      return failure();
    return tables.getStringAttr(reader, index, result);
  }
  LogicalResult readBlob(ArrayRef<char> &result) override {
    const uint8_t *data;
    size_t size;
    if (failed(reader.readBlob(data, size)))
      return failure();
    result = ArrayRef<char>(reinterpret_cast<const char *>(data), size);
    return success();
  }

  EncodingReader &getCursor() { return reader; }
  ReaderTables &getTables() { return tables; }

private:
  ReaderTables &tables;
  EncodingReader &reader;
};

/// Decodes the entry under `reader` (builtin_entry_reader.cpp); null after
/// an error.
Type readTypeEntry(TableReader &reader);
Attribute readAttributeEntry(TableReader &reader);

} // namespace vextal::bytecode

#endif // VEXTAL_BYTECODE_READER_TABLES_H

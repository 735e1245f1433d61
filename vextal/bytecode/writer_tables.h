//===- writer_tables.h - The writer's string/type/attr tables ---*- C++ -*-===//
//
// Internal to the bytecode writer. Interning gives each string, type,
// attribute and op name its index on first sight; the entries of types and
// attributes are encoded afterwards (which may intern more), then all tables
// are emitted ahead of the ops.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_BYTECODE_WRITER_TABLES_H
#define VEXTAL_BYTECODE_WRITER_TABLES_H

#include "vextal/bytecode/dialect_bytecode_writer.h"
#include "vextal/bytecode/encoding_writer.h"
#include "vextal/bytecode/pointer_id_map.h"
#include "vextal/ir/attribute.h"
#include "vextal/ir/location.h"
#include "vextal/ir/operation_name.h"
#include "vextal/ir/type.h"
#include "vextal/support/imports.h"

#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace vextal::bytecode {

class WriterTables {
public:
  WriterTables(int64_t version, VextalContext *context) : version(version), context(context) {}

  int64_t getVersion() const { return version; }

  /// `string` must outlive the tables (context-owned text).
  uint64_t internString(StringRef string) {
    // Context-owned text repeats by address (a file name per location).
    // write 1e4 / 1e6 ops: 32.2 / 22.5 -> 41.0 / 25.6 M ops/s (bench_bytecode BM_WriteBytecode)
    if (hasLastString && string.data() == lastString.data() && string.size() == lastString.size())
      return lastStringId;
    hasLastString = true;
    lastString = string;
    lastStringId = internStringSlow(string);
    return lastStringId;
  }
  /// Keeps its own copy of `string`.
  uint64_t internOwnedString(StringRef string);
  uint64_t internType(Type type) {
    // Result types repeat from op to op.
    // write 1e4 ops: 38.4 -> 43.1 M ops/s (bench_bytecode BM_WriteBytecode)
    if (type.getAsOpaquePointer() == lastType)
      return lastTypeId;
    lastType = type.getAsOpaquePointer();
    lastTypeId = typeIds.insert(lastType).first;
    return lastTypeId;
  }
  uint64_t internAttribute(Attribute attr) {
    if (auto loc = dyn_cast<FileLineColLoc>(attr))
      return internLocation(loc);
    return attrIds.insert(attr.getAsOpaquePointer()).first;
  }
  /// An op's location as it holds it: a file location, packed or not, is
  /// one entry.
  uint64_t internLocation(OpLocation loc);
  /// Room for `count` more attributes (about one location per op).
  void reserveAttributes(size_t count) { attrIds.reserve(count); }
  uint64_t internOpName(OperationName name);

  /// Encodes every entry interned so far and whatever they intern.
  void encodeEntries();
  /// Strings, op names, types and attributes, in that order: the small
  /// parts go through `scratch`, the entry tables straight to `os`.
  void emitTables(EncodingWriter &scratch, raw_ostream &os) const;

  /// The first problem met (a null attribute where one is required).
  void setError(std::string message) {
    if (error.empty())
      error = std::move(message);
  }
  const std::string &getError() const { return error; }

private:
  uint64_t internStringSlow(StringRef string);

  int64_t version;
  /// Of the packed locations.
  VextalContext *context;
  StringRef lastString;
  uint64_t lastStringId = 0;
  bool hasLastString = false;
  DenseMap<StringRef, uint64_t> stringIds;
  std::vector<StringRef> strings;
  std::deque<std::string> ownedStrings;
  PointerIdMap typeIds;
  const void *lastType = nullptr;
  uint64_t lastTypeId = 0;
  PointerIdMap attrIds;
  /// Id + 1 (0 for none) of the first location met on each line of a file,
  /// by line: a module read from text has about one location per line, and
  /// four bytes a line cost less than the id map's entry per location.
  /// vs the id map alone: write 1e4 / 1e6 ops 45.3 / 26.4 -> 40.7 / 31.9 M ops/s
  /// (bench_bytecode); text -> binary of 1e6 ops 308 -> 292 MiB peak (vs-llvm)
  /// File locations are numbered packed (a key with its low bit set, which
  /// no storage address has), whatever form their holder keeps; no storage
  /// is read. vs numbering the attributes: write 1e5 / 1e6 ops
  /// 2.82 / 31.0 -> 2.47 / 27.2 ms (bench_bytecode)
  uint64_t internPackedLocation(OpLocation loc);
  DenseMap<uint32_t, std::unique_ptr<std::vector<uint32_t>>> lineLocationsByFile;
  uint32_t lineLocationsFile = OpLocation::kNoFileIndex;
  std::vector<uint32_t> *lineLocations = nullptr;
  /// Packed locations the line table does not hold, by word >> 1 (the id
  /// map's pages assume aligned keys).
  DenseMap<uint64_t, uint32_t> otherPackedLocations;
  /// Whether a location was met far beyond the lines of the table (only
  /// then may a line's first location have been numbered already).
  bool hasFarLocations = false;
  DenseMap<const void *, uint64_t> opNameIds;
  std::vector<uint64_t> opNameStrings;
  EncodingWriter typeTable, attrTable;
  size_t numTypesEncoded = 0, numAttrsEncoded = 0;
  std::string error;
};

/// DialectBytecodeWriter over one output buffer and the tables.
class TableWriter final : public DialectBytecodeWriter {
public:
  TableWriter(WriterTables &tables, EncodingWriter &out) : tables(tables), out(out) {}

  void writeAttribute(Attribute attr) override {
    if (!attr) {
      tables.setError("a required attribute is missing");
      out.writeVarInt(0);
      return;
    }
    out.writeVarInt(tables.internAttribute(attr));
  }
  void writeOptionalAttribute(Attribute attr) override {
    out.writeVarInt(attr ? tables.internAttribute(attr) + 1 : 0);
  }
  void writeType(Type type) override {
    if (!type) {
      tables.setError("a required type is missing");
      out.writeVarInt(0);
      return;
    }
    out.writeVarInt(tables.internType(type));
  }
  void writeVarInt(uint64_t value) override { out.writeVarInt(value); }
  void writeOwnedString(StringRef string) override {
    out.writeVarInt(tables.internOwnedString(string));
  }
  void writeOwnedBlob(ArrayRef<char> blob) override { out.writeBlob(blob.data(), blob.size()); }
  int64_t getBytecodeVersion() const override { return tables.getVersion(); }

  /// A string owned by the context.
  void writeString(StringRef string) { out.writeVarInt(tables.internString(string)); }
  EncodingWriter &getOutput() { return out; }
  WriterTables &getTables() { return tables; }

private:
  WriterTables &tables;
  EncodingWriter &out;
};

/// The entry of a type or attribute (builtin_entry_writer.cpp).
void writeTypeEntry(Type type, TableWriter &writer);
void writeAttributeEntry(Attribute attr, TableWriter &writer);
/// The entry of a file location.
void writeFileLocationEntry(StringAttr filename, unsigned line, unsigned column,
                            TableWriter &writer);

} // namespace vextal::bytecode

#endif // VEXTAL_BYTECODE_WRITER_TABLES_H

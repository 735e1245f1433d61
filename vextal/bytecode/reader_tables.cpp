//===- reader_tables.cpp - The reader's string/type/attr tables -----------===//

#include "vextal/bytecode/reader_tables.h"

#include "vextal/bytecode/format.h"
#include "vextal/ir/context.h"
#include "vextal/ir/dialect.h"

namespace vextal::bytecode {

// Turns the tables at the head of the input into indexed lookups for strings, op names, types and
// attributes. readTables runs first and only records where entries lie, because the getters check
// every index against the sizes it sets. Op names, types and attributes are resolved on first
// request, then served from the vectors kept beside them. getEntry drives the lazy decoding
// through a TableReader on these same tables, so a reference inside an entry comes back through
// getType or getAttribute. Each entry's state and the shared depth counter keep that recursion
// finite.
LogicalResult ReaderTables::readTables(EncodingReader &reader) {
  uint64_t count;
  // Strings: each at least its length byte.
  if (failed(reader.readCount(count)))
    return failure();
  strings.reserve(count);
  for (uint64_t i = 0; i != count; ++i) {
    const uint8_t *data;
    size_t size;
    if (failed(reader.readBlob(data, size)))
      return failure();
    // The table keeps views of the blob's bytes, not copies, so the memory readBlob points into
    // has to outlive these tables.
    strings.emplace_back(reinterpret_cast<const char *>(data), size);
  }

  if (failed(reader.readCount(count)))
    return failure();
  opNameStrings.reserve(count);
  for (uint64_t i = 0; i != count; ++i) {
    uint64_t index;
    if (failed(reader.readVarInt(index)))
      return failure();
    // Checking here lets getOpName index the strings without a check of its own. It works only
    // because the string table is already complete.
    if (index >= strings.size())
      return reader.emitError() << "string index " << index << " past the table of "
                                << uint64_t(strings.size()) << " entries";
    opNameStrings.push_back(index);
  }
  // One empty slot per name, filled by getOpName when an op first uses it.
  opNames.resize(opNameStrings.size());

  if (failed(readEntries(reader, typeEntries)))
    return failure();
  // Sized once, in step with the entries, so an index valid for one vector is valid for the other.
  // Neither grows during decoding, which keeps getEntry's reference to its entry valid across
  // nested calls.
  types.resize(typeEntries.size());
  if (failed(readEntries(reader, attrEntries)))
    return failure();
  attrs.resize(attrEntries.size());
  return success();
}

// Records only the byte range of each entry and leaves its state Pending. A malformed entry is
// therefore reported when something first refers to it, not here.
LogicalResult ReaderTables::readEntries(EncodingReader &reader, std::vector<Entry> &entries) {
  uint64_t count;
  if (failed(reader.readCount(count)))
    return failure();
  entries.resize(count);
  for (Entry &entry : entries) {
    size_t size;
    if (failed(reader.readBlob(entry.begin, size)))
      return failure();
    entry.end = entry.begin + size;
  }
  return success();
}

LogicalResult ReaderTables::getString(EncodingReader &reader, uint64_t index, StringRef &result) {
  if (index >= strings.size())
    return reader.emitError() << "string index " << index << " past the table of "
                              << uint64_t(strings.size()) << " entries";
  result = strings[index];
  return success();
}

LogicalResult ReaderTables::getOpName(EncodingReader &reader, uint64_t index,
                                      OperationName &result) {
  if (index >= opNames.size())
    return reader.emitError() << "op name index " << index << " past the table of "
                              << uint64_t(opNames.size()) << " entries";
  if (opNames[index]) {
    result = *opNames[index];
    return success();
  }
  StringRef name = strings[opNameStrings[index]];
  // A registered name is accepted before the dialect rules below are consulted.
  if (auto registered = RegisteredOperationName::lookup(name, context)) {
    opNames[index] = OperationName(*registered);
    result = *opNames[index];
    return success();
  }
  // The text parser's rules for the generic form.
  StringRef dialectName = name.contains('.') ? name.split('.').first : StringRef();
  // The dialect is the part before the first dot: "a.b.c" belongs to "a", while a name with no dot
  // has no dialect to look up.
  Dialect *dialect = dialectName.empty() ? nullptr : context->getLoadedDialect(dialectName);
  if (name.empty())
    return reader.emitError() << "empty operation name";
  // An unregistered name passes if either the context allows such dialects or its own loaded
  // dialect allows unknown operations.
  if (!context->allowsUnregisteredDialects() && !(dialect && dialect->allowsUnknownOperations())) {
    InFlightDiagnostic diag = reader.emitError();
    if (dialect)
      diag << "unregistered operation '" << name << "' found in dialect ('" << dialectName
           << "') that does not allow unknown operations";
    else if (!dialectName.empty())
      diag << "unregistered dialect '" << dialectName << "' of operation '" << name << "'";
    else
      diag << "unregistered operation '" << name << "'";
    return failure();
  }
  opNames[index] = OperationName(name, context);
  result = *opNames[index];
  return success();
}

namespace {
/// Counts the decoding nesting; refuses past the limit.
class DepthGuard {
public:
  explicit DepthGuard(unsigned &depth) : depth(depth) { ++depth; }
  ~DepthGuard() { --depth; }
  DepthGuard(const DepthGuard &) = delete;
  DepthGuard &operator=(const DepthGuard &) = delete;
  // The constructor has already counted the current level, so 256 nested entries pass and the
  // 257th is refused.
  bool tooDeep() const { return depth > kMaxNestingDepth; }

private:
  unsigned &depth;
};
} // namespace

// Entries move from Pending through Decoding to Done. Only a Done entry has a usable value, and a
// failed one returns to Pending.
template <typename T>
LogicalResult ReaderTables::getEntry(EncodingReader &reader, uint64_t index, const char *kind,
                                     std::vector<Entry> &entries, std::vector<T> &values,
                                     T (*decode)(TableReader &), T &result) {
  if (index >= entries.size())
    return reader.emitError() << kind << " index " << index << " past the table of "
                              << uint64_t(entries.size()) << " entries";
  Entry &entry = entries[index];
  if (entry.state == Entry::Done) {
    result = values[index];
    return success();
  }
  // Meeting an entry still being decoded means the chain of references has led back to it.
  if (entry.state == Entry::Decoding)
    return reader.emitError() << kind << " #" << index << " refers to itself";
  // Taken after the Done check, so entries decoded earlier cost no depth. Types and attributes
  // share the counter, and the destructor lowers it on every return path.
  DepthGuard guard(depth);
  if (guard.tooDeep())
    return reader.emitError() << "types and attributes nest deeper than " << kMaxNestingDepth;
  entry.state = Entry::Decoding;
  // A cursor of its own, bounded by the entry, so that decoding does not move the caller's reader.
  EncodingReader entryReader(sink, entry.begin, entry.end);
  TableReader tableReader(*this, entryReader);
  T value = decode(tableReader);
  if (!value) {
    // Left at Decoding, a later reference would be reported as a cycle instead of meeting the real
    // error again.
    entry.state = Entry::Pending;
    return failure();
  }
  if (!entryReader.atEnd()) {
    entry.state = Entry::Pending;
    return entryReader.emitError() << "unexpected bytes after " << kind << " #" << index;
  }
  entry.state = Entry::Done;
  values[index] = value;
  result = value;
  return success();
}

LogicalResult ReaderTables::getType(EncodingReader &reader, uint64_t index, Type &result) {
  return getEntry(reader, index, "type", typeEntries, types, &readTypeEntry, result);
}

LogicalResult ReaderTables::getAttribute(EncodingReader &reader, uint64_t index,
                                         Attribute &result) {
  return getEntry(reader, index, "attribute", attrEntries, attrs, &readAttributeEntry, result);
}

} // namespace vextal::bytecode

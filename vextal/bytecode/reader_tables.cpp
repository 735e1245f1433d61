//===- reader_tables.cpp - The reader's string/type/attr tables -----------===//

#include "vextal/bytecode/reader_tables.h"

#include "vextal/bytecode/format.h"
#include "vextal/ir/context.h"
#include "vextal/ir/dialect.h"
#include "vextal/ir/location.h"

#include <algorithm>
#include <limits>

namespace vextal::bytecode {

// Reads the string, op name, type and attribute tables of a bytecode file, then turns entries into
// IR objects when they are first asked for. readTables must run first: it records where each type
// and attribute blob lies and decodes only file locations at once. Later lookups go through
// getOpName and getEntry, which check the index, return a cached result if there is one, and
// otherwise decode and cache it. Decoding an entry can lead back into getEntry for the entries it
// references, so the recursion depth and the span of each entry in progress are shared state.
OpLocation ReaderTables::decodeFileLocation(const Span &span, FileLocationCursor &cursor) {
  const uint8_t *pos = span.begin;
  // The code is one byte.
  if (pos == span.end || *pos != static_cast<uint8_t>(AttrCode::FileLineColLoc))
    return OpLocation();
  ++pos;
  uint64_t file, line, column;
  if (!EncodingReader::decodeVarInt(pos, span.end, file) || file >= strings.size() ||
      !EncodingReader::decodeVarInt(pos, span.end, line) ||
      !EncodingReader::decodeVarInt(pos, span.end, column) || pos != span.end ||
      line > std::numeric_limits<unsigned>::max() || column > std::numeric_limits<unsigned>::max())
    return OpLocation();
  if (!stringAttrs[file])
    stringAttrs[file] = StringAttr::get(context, strings[file]);
  // A run of entries naming the same file looks up its file index once.
  if (file != lastFileString) {
    lastFileString = file;
    lastFileIndex = OpLocation::getFileIndex(stringAttrs[file]);
  }
  if (OpLocation packed = OpLocation::getPacked(lastFileIndex, static_cast<unsigned>(line),
                                                static_cast<unsigned>(column)))
    return packed;
  // Reached when getPacked yields null for this file index, line and column.
  return cursor.get(stringAttrs[file], static_cast<unsigned>(line), static_cast<unsigned>(column));
}

LogicalResult ReaderTables::readTables(EncodingReader &reader) {
  uint64_t count;
  // Strings: each at least its length byte.
  if (failed(reader.readCount(count)))
    return failure();
  // readCount has refused any count larger than the bytes left, so a corrupt count cannot force a
  // huge reservation.
  strings.reserve(count);
  for (uint64_t i = 0; i != count; ++i) {
    const uint8_t *data;
    size_t size;
    if (failed(reader.readBlob(data, size)))
      return failure();
    strings.emplace_back(reinterpret_cast<const char *>(data), size);
  }
  // Kept parallel to strings and filled on demand; it must have its size before decodeFileLocation
  // indexes it.
  stringAttrs.resize(strings.size());

  if (failed(reader.readCount(count)))
    return failure();
  opNameStrings.reserve(count);
  for (uint64_t i = 0; i != count; ++i) {
    uint64_t index;
    if (failed(reader.readVarInt(index)))
      return failure();
    // Checked once here, which lets getOpName index strings without a check of its own.
    if (index >= strings.size()) {
      reportIndexPastTable(reader, "string", index, strings.size());
      return failure();
    }
    opNameStrings.push_back(index);
  }
  opNames.resize(opNameStrings.size());

  // Types stay undecoded because an entry may reference later types or attributes, whose tables
  // have not been read yet.
  if (failed(reader.readCount(count)) ||
      failed(readEntries(reader, count, types, [](const Span &) { return Type(); })))
    return failure();
  // A file holds about one location per op, and a location cannot fail to
  // decode: decoded as the table is read, their lookups in the context
  // overlap, and the rest of the reader finds them apart from other
  // attributes.
  FileLocationCursor cursor;
  if (failed(reader.readCount(count)))
    return failure();
  locations.reserve(count);
  return readEntries(reader, count, attrs, [&](const Span &span) -> Attribute {
    OpLocation loc = decodeFileLocation(span, cursor);
    // Pushed for every entry, null or not, so that locations and attrs share the same indices.
    locations.push_back(loc);
    // A packed one is decoded again if read as an attribute.
    return loc.isPacked() ? Attribute() : loc.getLocation(context);
  });
}

template <typename T, typename DecodeNowFn>
LogicalResult ReaderTables::readEntries(EncodingReader &reader, uint64_t count, Table<T> &table,
                                        DecodeNowFn decodeNow) {
  table.spans.reserve(count);
  table.values.reserve(count);
  for (uint64_t i = 0; i != count; ++i) {
    const uint8_t *begin;
    size_t size;
    if (failed(reader.readBlob(begin, size)))
      return failure();
    // The span points into the input buffer rather than copying it, so the buffer must stay alive
    // while entries can still be decoded.
    table.spans.push_back({begin, begin + size});
    table.values.push_back(decodeNow(table.spans.back()));
  }
  table.size = table.spans.size();
  return success();
}

void ReaderTables::reportIndexPastTable(EncodingReader &reader, const char *kind, uint64_t index,
                                        size_t tableSize) {
  (void)(reader.emitError() << kind << " index " << index << " past the table of "
                            << uint64_t(tableSize) << " entries");
}

// Resolves a name on first use and caches it in opNames; a refused name is not cached. A
// registered operation wins before any dialect rule is consulted.
LogicalResult ReaderTables::getOpName(EncodingReader &reader, uint64_t index,
                                      OperationName &result) {
  if (const OperationName *known = peekOpName(index)) {
    result = *known;
    return success();
  }
  if (index >= opNames.size()) {
    reportIndexPastTable(reader, "op name", index, opNames.size());
    return failure();
  }
  StringRef name = strings[opNameStrings[index]];
  if (auto registered = RegisteredOperationName::lookup(name, context)) {
    opNames[index] = OperationName(*registered);
    result = *opNames[index];
    return success();
  }
  // The text parser's rules for the generic form.
  StringRef dialectName = name.contains('.') ? name.split('.').first : StringRef();
  // For "foo.bar" this looks up "foo"; a name without a dot has no dialect and leaves the pointer
  // null.
  Dialect *dialect = dialectName.empty() ? nullptr : context->getLoadedDialect(dialectName);
  if (name.empty())
    return reader.emitError() << "empty operation name";
  // An unregistered name passes if either the context allows unregistered dialects or its loaded
  // dialect accepts unknown operations.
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
  // Holds a reference to the shared counter, so every return path of getEntry undoes its own
  // increment, including the one that refuses the depth.
  explicit DepthGuard(unsigned &depth) : depth(depth) { ++depth; }
  ~DepthGuard() { --depth; }
  DepthGuard(const DepthGuard &) = delete;
  DepthGuard &operator=(const DepthGuard &) = delete;
  bool tooDeep() const { return depth > kMaxDecodingDepth; }

private:
  unsigned &depth;
};
} // namespace

// Shared by types and attributes. A null in table.values means not decoded yet, and a null
// span.begin means decoding is in progress.
template <typename T>
LogicalResult ReaderTables::getEntry(EncodingReader &reader, uint64_t index, const char *kind,
                                     Table<T> &table, T (*decode)(TableReader &), T &result) {
  if (index >= table.size) {
    reportIndexPastTable(reader, kind, index, table.size);
    return failure();
  }
  if (T value = table.values[index]) {
    result = value;
    return success();
  }
  Span &span = table.spans[index];
  // If type 4 is a complex type whose element is type 4, the inner call finds the begin cleared by
  // the outer one and stops here. Longer cycles end the same way. An empty blob is not mistaken
  // for this, since its begin still points into the buffer.
  if (!span.begin)
    return reader.emitError() << kind << " #" << index << " refers to itself";
  DepthGuard guard(depth);
  if (guard.tooDeep())
    return reader.emitError() << "types and attributes nest deeper than " << kMaxNestingDepth;
  const uint8_t *begin = span.begin;
  span.begin = nullptr;
  // Bounded by the entry's own end, so a malformed entry cannot read into the next one. Sharing
  // the sink keeps error offsets relative to the whole buffer.
  EncodingReader entryReader(sink, begin, span.end);
  TableReader tableReader(*this, entryReader);
  T value = decode(tableReader);
  // The table is not resized while decoding, so `span` still refers to it.
  span.begin = begin;
  if (!value)
    return failure();
  if (!entryReader.atEnd())
    return entryReader.emitError() << "unexpected bytes after " << kind << " #" << index;
  // Measured once, when it is decoded: its parts were decoded before it, so
  // their levels are known already.
  unsigned levels = meter.getLevels(value);
  // The depth guard alone is not enough: a part that is already cached returns early without
  // recursing, so entries decoded from the innermost outwards could nest without limit while each
  // decode stays shallow.
  if (levels > kMaxNestingDepth)
    return reader.emitError() << "types and attributes nest deeper than " << kMaxNestingDepth;
  maxEntryLevels = std::max(maxEntryLevels, levels);
  // Stored only after all checks, so a refused entry is never served from the cache.
  table.values[index] = value;
  result = value;
  return success();
}

LogicalResult ReaderTables::decodeType(EncodingReader &reader, uint64_t index, Type &result) {
  return getEntry(reader, index, "type", types, &readTypeEntry, result);
}

LogicalResult ReaderTables::decodeAttribute(EncodingReader &reader, uint64_t index,
                                            Attribute &result) {
  return getEntry(reader, index, "attribute", attrs, &readAttributeEntry, result);
}

LogicalResult ReaderTables::decodeLocation(EncodingReader &reader, uint64_t index,
                                           OpLocation &result) {
  Attribute attr;
  if (failed(getAttribute(reader, index, attr)))
    return failure();
  auto loc = dyn_cast<LocationAttr>(attr);
  if (!loc)
    return reader.emitError() << "expected a location, but got " << attr;
  // In range because getAttribute succeeded for this index and locations has one slot per
  // attribute.
  locations[index] = loc;
  result = loc;
  return success();
}

} // namespace vextal::bytecode

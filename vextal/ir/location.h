//===- location.h - Source locations ----------------------------*- C++ -*-===//
//
// Locations are attributes: `loc("file.vx":3:7)` and `loc(unknown)`. A
// Location handle is never null once an IR object carries it.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_LOCATION_H
#define VEXTAL_IR_LOCATION_H

#include "vextal/ir/attribute.h"
#include "vextal/ir/builtin_attributes.h"

#include <atomic>

namespace vextal {

namespace detail {
struct FileLineColLocStorage : public AttributeStorage {
  using KeyTy = std::tuple<StringAttr, unsigned, unsigned>;
  FileLineColLocStorage(StringAttr filename, unsigned line, unsigned column)
      : filename(filename), line(line), column(column) {}
  static hash_code hashKey(const KeyTy &key) {
    return hash_combine(std::get<0>(key), std::get<1>(key), std::get<2>(key));
  }
  bool operator==(const KeyTy &key) const {
    return std::get<0>(key) == filename && std::get<1>(key) == line && std::get<2>(key) == column;
  }
  static FileLineColLocStorage *construct(StorageAllocator &allocator, const KeyTy &key) {
    return allocator.create<FileLineColLocStorage>(std::get<0>(key), std::get<1>(key),
                                                   std::get<2>(key));
  }
  StringAttr filename;
  unsigned line;
  unsigned column;
};
} // namespace detail

/// Any location kind.
class LocationAttr : public Attribute {
public:
  using Attribute::Attribute;
  LocationAttr() = default;
  explicit LocationAttr(Attribute attr) : Attribute(attr.getImpl()) {}
  static bool classof(Attribute attr);
};

class FileLineColLoc
    : public AttrBase<FileLineColLoc, LocationAttr, detail::FileLineColLocStorage> {
public:
  using Base::Base;
  static FileLineColLoc get(StringAttr filename, unsigned line, unsigned column);
  static FileLineColLoc get(VextalContext *ctx, StringRef filename, unsigned line, unsigned column);
  StringAttr getFilename() const { return getImpl()->filename; }
  unsigned getLine() const { return getImpl()->line; }
  unsigned getColumn() const { return getImpl()->column; }
};

namespace detail {
struct FileLocationEntry;

/// Lines of a file in the context's location table come in ranges of this
/// many.
inline constexpr unsigned kFileLocationChunkBits = 10;
inline constexpr unsigned kFileLocationChunkLines = 1u << kFileLocationChunkBits;

/// One range of lines. The first location asked for on a line (its head)
/// lives here, inline: a parsed file has about one location per line, and
/// holding it in the table costs 33 bytes a line where a pointer to a
/// storage of its own cost 52. Other columns of the line live in the file's
/// overflow map.
struct FileLocationChunk {
  FileLocationChunk() {
    for (unsigned i = 0; i != kFileLocationChunkLines; ++i)
      hasHead[i].store(false, std::memory_order_relaxed);
  }
  /// The head of `slot` when it is the location of `column`.
  const FileLineColLocStorage *findHead(unsigned slot, unsigned column) const {
    if (!hasHead[slot].load(std::memory_order_acquire))
      return nullptr;
    const FileLineColLocStorage *head = getHead(slot);
    return head->column == column ? head : nullptr;
  }
  /// Valid once hasHead[slot] is set.
  const FileLineColLocStorage *getHead(unsigned slot) const {
    return reinterpret_cast<const FileLineColLocStorage *>(headMemory[slot]);
  }
  void *getHeadMemory(unsigned slot) { return headMemory[slot]; }

  /// Set (release) after the head of the slot is constructed.
  std::atomic<bool> hasHead[kFileLocationChunkLines];

private:
  alignas(FileLineColLocStorage) unsigned char headMemory[kFileLocationChunkLines]
                                                         [sizeof(FileLineColLocStorage)];
};
} // namespace detail

/// Gets file locations in the order of a file's lines (a reader walking a
/// table of them) without looking the file and its range of lines up each
/// time. It refers to the context's location table, so it must not outlive
/// the context.
class FileLocationCursor {
public:
  FileLineColLoc get(StringAttr filename, unsigned line, unsigned column) {
    unsigned slot = line - firstLine;
    if (chunk && filename == cachedFilename && slot < detail::kFileLocationChunkLines)
      if (const detail::FileLineColLocStorage *head = chunk->findHead(slot, column))
        return const_cast<detail::FileLineColLocStorage *>(head);
    return getSlow(filename, line, column);
  }

private:
  FileLineColLoc getSlow(StringAttr filename, unsigned line, unsigned column);

  detail::FileLocationEntry *file = nullptr;
  StringAttr cachedFilename;
  /// The range of lines from `firstLine` on, when it exists.
  const detail::FileLocationChunk *chunk = nullptr;
  unsigned firstLine = 0;
};

class UnknownLoc : public AttrBase<UnknownLoc, LocationAttr, detail::AttributeStorage> {
public:
  using Base::Base;
  static UnknownLoc get(VextalContext *ctx);
};

/// The location handle IR objects carry.
class Location : public LocationAttr {
public:
  Location() = default;
  Location(LocationAttr loc) : LocationAttr(loc) {}
  explicit Location(Attribute attr) : LocationAttr(attr) {}

  /// Prints `loc(...)`.
  void print(raw_ostream &os) const;
};

inline raw_ostream &operator<<(raw_ostream &os, Location loc) {
  loc.print(os);
  return os;
}

/// The location word an operation holds: a location attribute, or a file
/// location packed into the word (file index, line, column; low bit set)
/// that becomes a FileLineColLoc only when asked for as an attribute. The
/// parser and the bytecode reader give ops packed locations, so that a
/// module read from a file costs no location storage (33 -> 0 bytes per
/// op, bench_op_memory).
///
/// Two OpLocations of one file:line:col may differ (one packed, one not):
/// compare the attributes (`getLocation`), which are uniqued.
class OpLocation {
public:
  static constexpr uint32_t kNoFileIndex = ~uint32_t(0);

  OpLocation() = default;
  OpLocation(LocationAttr loc) : word(reinterpret_cast<uintptr_t>(loc.getAsOpaquePointer())) {}

  /// file:line:col packed; null when the numbers do not fit or
  /// `fileIndex` is kNoFileIndex.
  static OpLocation getPacked(uint32_t fileIndex, unsigned line, unsigned column) {
    if (fileIndex > kFileMask || line > kLineMask || column > kColumnMask)
      return OpLocation();
    return OpLocation(uint64_t(column) << kColumnShift | uint64_t(line) << kLineShift |
                      uint64_t(fileIndex) << kFileShift | 1);
  }
  /// The index of `filename` for packing, given on first use; kNoFileIndex
  /// once the context has given out every index.
  static uint32_t getFileIndex(StringAttr filename);
  /// How many file indices a context can give out.
  static constexpr size_t getNumFileIndices() { return size_t(kFileMask) + 1; }
  /// `loc` packed when it is a file location that fits, else as it is: the
  /// one word each location has (the bytecode writer's key).
  static OpLocation getCanonical(Location loc);

  explicit operator bool() const { return word != 0; }
  bool isPacked() const { return word & 1; }
  /// Of a packed location.
  uint32_t getFileIndex() const { return uint32_t(word >> kFileShift) & kFileMask; }
  unsigned getLine() const { return unsigned(word >> kLineShift) & kLineMask; }
  unsigned getColumn() const { return unsigned(word >> kColumnShift) & kColumnMask; }
  StringAttr getFilename(VextalContext *ctx) const;

  /// The location as an attribute; a packed one is looked up (or made) in
  /// the context's table, so that it equals FileLineColLoc::get of its parts.
  Location getLocation(VextalContext *ctx) const {
    if (!isPacked())
      return Location(
          Attribute::getFromOpaquePointer(reinterpret_cast<const void *>(uintptr_t(word))));
    return materialize(ctx);
  }
  /// Prints `loc(...)` as Location::print does, without making the attribute.
  void print(raw_ostream &os, VextalContext *ctx) const;

  uint64_t getAsInteger() const { return word; }
  static OpLocation getFromInteger(uint64_t word) { return OpLocation(word); }

private:
  explicit OpLocation(uint64_t word) : word(word) {}
  Location materialize(VextalContext *ctx) const;

  static constexpr unsigned kFileShift = 1, kFileBits = 16;
  static constexpr unsigned kLineShift = kFileShift + kFileBits, kLineBits = 26;
  static constexpr unsigned kColumnShift = kLineShift + kLineBits, kColumnBits = 64 - kColumnShift;
  static constexpr uint32_t kFileMask = (1u << kFileBits) - 1;
  static constexpr uint32_t kLineMask = (1u << kLineBits) - 1;
  static constexpr uint32_t kColumnMask = (1u << kColumnBits) - 1;

  uint64_t word = 0;
};
static_assert(sizeof(void *) <= sizeof(uint64_t), "a location word holds a pointer");

/// The location of an operation being built: an OpLocation with its
/// context, made an attribute only where it is read as a Location (a parse
/// hook building a terminator at it, say).
class DeferredLocation {
public:
  DeferredLocation(LocationAttr loc) : context(loc ? loc.getContext() : nullptr), loc(loc) {}
  DeferredLocation(VextalContext *context, OpLocation loc) : context(context), loc(loc) {}

  operator Location() const { return loc.getLocation(context); }
  VextalContext *getContext() const { return context; }
  OpLocation getOpLocation() const { return loc; }

private:
  VextalContext *context;
  OpLocation loc;
};

} // namespace vextal

#endif // VEXTAL_IR_LOCATION_H

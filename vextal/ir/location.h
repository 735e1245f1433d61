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
  /// The next location of the same file and line, in the context's location
  /// table: set once, when that location is added after this one.
  mutable std::atomic<const FileLineColLocStorage *> nextOnLine{nullptr};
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

/// One range of lines. A line's chain starts at its head, which is set
/// once; later columns are appended. The head's column sits beside it, so
/// that the common lookup (a line holding one location) reads two arrays in
/// step with the line and not the location itself.
struct FileLocationChunk {
  FileLocationChunk() {
    for (unsigned i = 0; i != kFileLocationChunkLines; ++i) {
      heads[i].store(nullptr, std::memory_order_relaxed);
      headColumns[i].store(0, std::memory_order_relaxed);
    }
  }
  /// Whether the head of `slot`, once loaded (acquire) and not null, is the
  /// location of `column`.
  bool headHolds(unsigned slot, unsigned column) const {
    return headColumns[slot].load(std::memory_order_relaxed) == column;
  }
  std::atomic<const FileLineColLocStorage *> heads[kFileLocationChunkLines];
  /// Written before its head is published.
  std::atomic<unsigned> headColumns[kFileLocationChunkLines];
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
    if (chunk && filename == cachedFilename && slot < detail::kFileLocationChunkLines) {
      const detail::FileLineColLocStorage *head =
          chunk->heads[slot].load(std::memory_order_acquire);
      if (head && chunk->headHolds(slot, column))
        return const_cast<detail::FileLineColLocStorage *>(head);
    }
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

} // namespace vextal

#endif // VEXTAL_IR_LOCATION_H

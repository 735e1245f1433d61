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
  /// table (set before the storage is published, never changed after).
  const FileLineColLocStorage *nextOnLine = nullptr;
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

//===- affine_map_attr.h - The affine_map attribute -------------*- C++ -*-===//
//
// `affine_map<(d0)[s0] -> (d0 + s0)>`: an AffineMap held as an attribute.
// The affine dialect registers its textual form in the context it is loaded
// in, and making such an attribute loads the dialect, so every one prints.
// In the text, dimensions and symbols may carry any names; they print as
// d0, d1, ... and s0, ....
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_DIALECTS_AFFINE_AFFINE_MAP_ATTR_H
#define VEXTAL_DIALECTS_AFFINE_AFFINE_MAP_ATTR_H

#include "vextal/dialects/affine/affine_map.h"
#include "vextal/ir/attribute.h"

namespace vextal {
class AsmParser;

namespace detail {
struct AffineMapAttrStorage : public AttributeStorage {
  using KeyTy = AffineMap;
  explicit AffineMapAttrStorage(const AffineMap &map) : map(map) {}
  static hash_code hashKey(const KeyTy &key) { return hash_value(key); }
  bool operator==(const KeyTy &key) const { return key == map; }
  static AffineMapAttrStorage *construct(StorageAllocator &allocator, const KeyTy &key) {
    return allocator.create<AffineMapAttrStorage>(key);
  }
  AffineMap map;
};
} // namespace detail

class AffineMapAttr : public AttrBase<AffineMapAttr, Attribute, detail::AffineMapAttrStorage> {
public:
  using Base::Base;
  /// The map must know its context (have results or have been given one).
  static AffineMapAttr get(AffineMap map);
  static AffineMapAttr get(VextalContext *context, AffineMap map);

  const AffineMap &getValue() const { return getImpl()->map; }
  const AffineMap &getAffineMap() const { return getValue(); }
};

/// Registers the parser of `affine_map<...>` and the printer of
/// AffineMapAttr in `context`.
void registerAffineMapAttrSyntax(VextalContext *context);

/// Parses `(dims)[symbols] -> (results)`, the body of the attribute.
/// Returns no value after reporting an error.
std::optional<AffineMap> parseAffineMapBody(AsmParser &parser);

} // namespace vextal

#endif // VEXTAL_DIALECTS_AFFINE_AFFINE_MAP_ATTR_H

//===- interface_map.h - TypeID -> interface model table --------*- C++ -*-===//
//
// The models (function tables) of the interfaces an operation implements,
// keyed by the interface's TypeID. The map owns its models. Entries keep
// their insertion order (the trait-list order, then external models as they
// are attached); lookup is a binary search over a sorted index.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_INTERFACE_MAP_H
#define VEXTAL_IR_INTERFACE_MAP_H

#include "vextal/support/imports.h"

#include <cstdint>
#include <memory>

namespace vextal {

class InterfaceMap {
public:
  using Deleter = void (*)(void *);

  InterfaceMap() = default;
  InterfaceMap(InterfaceMap &&other) noexcept;
  InterfaceMap &operator=(InterfaceMap &&other) noexcept;
  InterfaceMap(const InterfaceMap &) = delete;
  InterfaceMap &operator=(const InterfaceMap &) = delete;
  ~InterfaceMap();

  /// Adds `model` under `id` and takes ownership. Returns false (and frees
  /// the model) when the id already has one.
  bool insert(TypeID id, void *model, Deleter deleter);
  template <typename ModelT> bool insert(TypeID id, std::unique_ptr<ModelT> model) {
    return insert(id, model.release(), [](void *p) { delete static_cast<ModelT *>(p); });
  }

  /// The model stored for `id`, or null.
  void *lookup(TypeID id) const;
  template <typename InterfaceT> typename InterfaceT::Concept *lookup() const {
    return static_cast<typename InterfaceT::Concept *>(lookup(InterfaceT::getInterfaceID()));
  }
  bool contains(TypeID id) const { return lookup(id) != nullptr; }

  size_t size() const { return entries.size(); }
  bool empty() const { return entries.empty(); }
  /// Interface ids in insertion order.
  SmallVector<TypeID, 4> getInterfaceIDs() const;

private:
  struct Entry {
    TypeID id;
    void *model;
    Deleter deleter;
  };
  void destroy();

  SmallVector<Entry, 4> entries;
  /// Positions into `entries`, sorted by id.
  SmallVector<uint32_t, 4> sorted;
};

} // namespace vextal

#endif // VEXTAL_IR_INTERFACE_MAP_H

//===- interface_map.cpp - TypeID -> interface model table ----------------===//

#include "vextal/ir/interface_map.h"

#include <algorithm>

using namespace vextal;

// Stores interface models in insertion order and finds them by binary search through a separate
// index of positions, ordered by the address behind each TypeID. Insertion and lookup both search
// with this comparison, so the index must stay in its order. Every stored model is freed through
// its own deleter when the map is destroyed or assigned over.
static bool lessID(TypeID a, TypeID b) {
  return reinterpret_cast<uintptr_t>(a.getAsOpaquePointer()) <
         reinterpret_cast<uintptr_t>(b.getAsOpaquePointer());
}

InterfaceMap::InterfaceMap(InterfaceMap &&other) noexcept
    : entries(std::move(other.entries)), sorted(std::move(other.sorted)) {
  // The source must end up empty, or its destructor would delete models this map now owns.
  other.entries.clear();
  other.sorted.clear();
}

InterfaceMap &InterfaceMap::operator=(InterfaceMap &&other) noexcept {
  if (this != &other) {
    // Frees this map's current models before their entries are overwritten.
    destroy();
    entries = std::move(other.entries);
    sorted = std::move(other.sorted);
    other.entries.clear();
    other.sorted.clear();
  }
  return *this;
}

InterfaceMap::~InterfaceMap() { destroy(); }

void InterfaceMap::destroy() {
  for (Entry &entry : entries)
    entry.deleter(entry.model);
  entries.clear();
  sorted.clear();
}

bool InterfaceMap::insert(TypeID id, void *model, Deleter deleter) {
  auto pos = std::lower_bound(sorted.begin(), sorted.end(), id, [&](uint32_t index, TypeID key) {
    return lessID(entries[index].id, key);
  });
  if (pos != sorted.end() && entries[*pos].id == id) {
    deleter(model);
    return false;
  }
  // Taken before the append, so it is the new entry's position.
  auto index = static_cast<uint32_t>(entries.size());
  entries.push_back({id, model, deleter});
  // Append and rotate into place (keeps the sorted index without insert()).
  auto offset = pos - sorted.begin();
  sorted.push_back(index);
  // With offset 1, [2, 0, 1, 3] becomes [2, 3, 0, 1].
  std::rotate(sorted.begin() + offset, sorted.end() - 1, sorted.end());
  return true;
}

void *InterfaceMap::lookup(TypeID id) const {
  auto pos = std::lower_bound(sorted.begin(), sorted.end(), id, [&](uint32_t index, TypeID key) {
    return lessID(entries[index].id, key);
  });
  if (pos == sorted.end() || entries[*pos].id != id)
    return nullptr;
  return entries[*pos].model;
}

SmallVector<TypeID, 4> InterfaceMap::getInterfaceIDs() const {
  SmallVector<TypeID, 4> ids;
  for (const Entry &entry : entries)
    ids.push_back(entry.id);
  return ids;
}

//===- pointer_id_map.h - Ids of the bytecode writer's objects --*- C++ -*-===//
//
// Maps the values, attributes and types of the tree being written to their
// ids. They are numbered about in the order their storage was allocated and
// looked up soon after, so the table is indexed by the address itself
// (linear probing): recent entries share cache lines, which a mixing hash
// would scatter over a table far larger than the caches.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_BYTECODE_POINTER_ID_MAP_H
#define VEXTAL_BYTECODE_POINTER_ID_MAP_H

#include <cstdint>
#include <utility>
#include <vector>

namespace vextal::bytecode {

class PointerIdMap {
public:
  static constexpr uint64_t kNotFound = ~uint64_t(0);

  void reserve(size_t count) {
    size_t size = 16;
    while (size < count * 2)
      size *= 2;
    if (size > slots.size())
      rehash(size);
  }

  /// The id of `key`, given `id` when it had none; second: whether it was
  /// inserted.
  std::pair<uint64_t, bool> insert(const void *key, uint64_t id) {
    if ((numEntries + 1) * 2 > slots.size())
      rehash(slots.empty() ? 16 : slots.size() * 2);
    Slot &slot = findSlot(key);
    if (slot.key)
      return {slot.id, false};
    slot = {key, id};
    ++numEntries;
    return {id, true};
  }

  uint64_t lookup(const void *key) const {
    if (slots.empty())
      return kNotFound;
    const Slot &slot = const_cast<PointerIdMap *>(this)->findSlot(key);
    return slot.key ? slot.id : kNotFound;
  }

private:
  struct Slot {
    const void *key = nullptr;
    uint64_t id = 0;
  };

  Slot &findSlot(const void *key) {
    size_t mask = slots.size() - 1;
    // Storage is at least 8-byte aligned.
    size_t index = (reinterpret_cast<uintptr_t>(key) >> 3) & mask;
    while (slots[index].key && slots[index].key != key)
      index = (index + 1) & mask;
    return slots[index];
  }

  void rehash(size_t size) {
    std::vector<Slot> old = std::move(slots);
    slots.assign(size, Slot());
    for (const Slot &slot : old)
      if (slot.key)
        findSlot(slot.key) = slot;
  }

  std::vector<Slot> slots;
  size_t numEntries = 0;
};

} // namespace vextal::bytecode

#endif // VEXTAL_BYTECODE_POINTER_ID_MAP_H

//===- pointer_id_map.h - Ids of the bytecode writer's objects --*- C++ -*-===//
//
// Maps the values, attributes and types of the tree being written to their
// ids, given in insertion order. Open addressing with linear probing; see
// getHome for where an address starts.
//
// A slot is 8 bytes (a tag of the address and the id); the keys live in a
// separate array in id order, which is also what a rehash walks.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_BYTECODE_POINTER_ID_MAP_H
#define VEXTAL_BYTECODE_POINTER_ID_MAP_H

#include "vextal/support/imports.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <utility>
#include <vector>

namespace vextal::bytecode {

class PointerIdMap {
public:
  static constexpr uint64_t kNotFound = ~uint64_t(0);

  PointerIdMap() = default;
  PointerIdMap(const PointerIdMap &) = delete;
  PointerIdMap &operator=(const PointerIdMap &) = delete;
  ~PointerIdMap() { std::free(slots); }

  size_t size() const { return keys.size(); }
  /// The key of id `id` (below size()).
  const void *getKey(uint64_t id) const { return keys[id]; }

  /// Room for `count` more keys without growing.
  void reserve(size_t count) {
    size_t wanted = (keys.size() + count) * 2;
    if (wanted > numSlots) {
      size_t newSize = numSlots ? numSlots : kMinSlots;
      while (newSize < wanted)
        newSize *= 2;
      rehash(newSize);
    }
    // Geometric, like the slots: many small reservations must not each
    // reallocate.
    if (keys.size() + count > keys.capacity())
      keys.reserve(std::max(keys.size() + count, keys.capacity() * 2));
  }

  /// The id of `key`, given the next id (size()) when it had none; second:
  /// whether it was inserted.
  std::pair<uint64_t, bool> insert(const void *key) {
    if ((keys.size() + 1) * 2 > numSlots)
      rehash(numSlots ? numSlots * 2 : kMinSlots);
    uint64_t bits = reinterpret_cast<uintptr_t>(key) >> 3;
    uint64_t &slot = slots[probe(key, bits)];
    if (slot)
      return {(slot & kIdMask) - 1, false};
    uint64_t id = keys.size();
    if (id + 1 > kIdMask)
      report_fatal_error("too many entries to number in one bytecode file");
    slot = getTag(bits) | (id + 1);
    keys.push_back(key);
    return {id, true};
  }

  uint64_t lookup(const void *key) const {
    if (!numSlots)
      return kNotFound;
    uint64_t slot = slots[probe(key, reinterpret_cast<uintptr_t>(key) >> 3)];
    return slot ? (slot & kIdMask) - 1 : kNotFound;
  }

private:
  // Low bits: id + 1 (0 marks a free slot); high bits: the tag.
  static constexpr unsigned kIdBits = 40;
  static constexpr uint64_t kIdMask = (uint64_t(1) << kIdBits) - 1;
  static constexpr size_t kMinSlots = 16;

  static uint64_t getTag(uint64_t bits) {
    return ((bits * 0x9E3779B97F4A7C15ull) >> kIdBits) << kIdBits;
  }
  size_t getHome(uint64_t bits) const {
    // Mixed: homes taken from the address bits themselves keep recent
    // entries on shared cache lines, but let the storage of several arenas
    // line up on one run of slots, and probing then degrades to a scan
    // (seen at 10^6 ops in one run of eight, depending on where the system
    // placed the arenas).
    return static_cast<size_t>((bits * 0xC2B2AE3D27D4EB4Full) >> (64 - slotBits));
  }
  /// The slot holding `key` (its address shifted as `bits`), else the free
  /// slot where it would go.
  size_t probe(const void *key, uint64_t bits) const {
    uint64_t tag = getTag(bits);
    size_t mask = numSlots - 1;
    for (size_t index = getHome(bits);; index = (index + 1) & mask) {
      uint64_t slot = slots[index];
      if (!slot || ((slot & ~kIdMask) == tag && keys[(slot & kIdMask) - 1] == key))
        return index;
    }
  }

  void rehash(size_t newSize) {
    std::free(slots);
    // Fresh zeroed pages cost nothing until touched.
    slots = static_cast<uint64_t *>(std::calloc(newSize, sizeof(uint64_t)));
    if (!slots)
      report_fatal_error("out of memory writing bytecode");
    numSlots = newSize;
    slotBits = static_cast<unsigned>(std::countr_zero(newSize));
    size_t mask = newSize - 1;
    for (size_t id = 0, e = keys.size(); id != e; ++id) {
      uint64_t bits = reinterpret_cast<uintptr_t>(keys[id]) >> 3;
      size_t index = getHome(bits);
      while (slots[index])
        index = (index + 1) & mask;
      slots[index] = getTag(bits) | (id + 1);
    }
  }

  uint64_t *slots = nullptr;
  size_t numSlots = 0;
  unsigned slotBits = 0;
  std::vector<const void *> keys;
};

} // namespace vextal::bytecode

#endif // VEXTAL_BYTECODE_POINTER_ID_MAP_H

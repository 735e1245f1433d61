//===- pointer_id_map.h - Ids of the bytecode writer's objects --*- C++ -*-===//
//
// Maps the values, attributes and types of the tree being written to their
// ids, given in insertion order. Their storage is mostly allocated in the
// order they are inserted, so the map is a page table: addresses are grouped
// into 256-byte pages, each page with one id slot per 8 bytes, found through
// a hash map of page numbers. Neighbouring objects then share a page and
// their slots share cache lines, and no placement of the arenas can make
// lookups degrade (as address bits used as hash homes can, by lining arenas
// up on one probe run).
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_BYTECODE_POINTER_ID_MAP_H
#define VEXTAL_BYTECODE_POINTER_ID_MAP_H

#include "vextal/support/allocator.h"
#include "vextal/support/dense_map.h"
#include "vextal/support/imports.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <utility>
#include <vector>

namespace vextal::bytecode {

// vs a plain map, write 1e4 / 1e6 ops: 29.7 / 8.9 -> 42.3 / 28.3 M ops/s (bench_bytecode)
class PointerIdMap {
public:
  static constexpr uint64_t kNotFound = ~uint64_t(0);

  size_t size() const { return keys.size(); }
  /// The key of id `id` (below size()).
  const void *getKey(uint64_t id) const { return keys[id]; }

  /// Room for `count` more keys without growing the key list.
  void reserve(size_t count) {
    // Geometric: many small reservations must not each reallocate.
    if (keys.size() + count > keys.capacity())
      keys.reserve(std::max(keys.size() + count, keys.capacity() * 2));
  }

  /// The id of `key`, given the next id (size()) when it had none; second:
  /// whether it was inserted.
  std::pair<uint64_t, bool> insert(const void *key) {
    uintptr_t address = reinterpret_cast<uintptr_t>(key);
    uint32_t &slot = getOrCreatePage(address >> kPageShift)[slotIndex(address)];
    if (slot)
      return {slot - 1, false};
    uint64_t id = keys.size();
    if (id >= UINT32_MAX)
      report_fatal_error("too many entries to number in one bytecode file");
    slot = static_cast<uint32_t>(id + 1);
    keys.push_back(key);
    return {id, true};
  }

  /// Gives `key` the next id without entering it in the lookup table: the
  /// caller finds it by other means and never looks it up here.
  uint64_t append(const void *key) {
    uint64_t id = keys.size();
    if (id >= UINT32_MAX)
      report_fatal_error("too many entries to number in one bytecode file");
    keys.push_back(key);
    return id;
  }

  uint64_t lookup(const void *key) const {
    uintptr_t address = reinterpret_cast<uintptr_t>(key);
    const uint32_t *page = findPage(address >> kPageShift);
    if (!page || !page[slotIndex(address)])
      return kNotFound;
    return page[slotIndex(address)] - 1;
  }

private:
  static constexpr unsigned kPageShift = 8;
  /// Storage is at least 8-byte aligned.
  static constexpr unsigned kSlotsPerPage = (1u << kPageShift) / 8;

  static size_t slotIndex(uintptr_t address) { return (address >> 3) & (kSlotsPerPage - 1); }

  const uint32_t *findPage(uint64_t pageNumber) const {
    auto it = pages.find(pageNumber);
    return it == pages.end() ? nullptr : it->second;
  }

  uint32_t *getOrCreatePage(uint64_t pageNumber) {
    uint32_t *&page = pages[pageNumber];
    if (!page) {
      page = pageArena.Allocate<uint32_t>(kSlotsPerPage);
      std::memset(page, 0, kSlotsPerPage * sizeof(uint32_t));
    }
    return page;
  }

  /// Id + 1 per slot, 0 for none.
  DenseMap<uint64_t, uint32_t *> pages;
  BumpPtrAllocator pageArena;
  std::vector<const void *> keys;
};

} // namespace vextal::bytecode

#endif // VEXTAL_BYTECODE_POINTER_ID_MAP_H

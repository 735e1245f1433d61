//===- op_worklist.h - A stack of ops without duplicates --------*- C++ -*-===//
//
// The greedy driver's worklist: a stack of ops in which an op appears at most
// once. Pushing an op that is already on the stack leaves it where it is;
// removing an op leaves a hole that popping skips.
//
// The index from ops to their slots is direct: every op owns the cell of
// the table that its address falls in (two ops start at least an operation
// header apart, so they never share one), and a cell whose slot no longer
// holds its op is just stale. The cells of a small page of memory sit
// together, the pages of a larger region are found together, and the last
// regions looked up are remembered: ops created one
// after the other sit next to each other in memory and the driver visits
// them in about that order, so the lookups of a large function stream
// through the table instead of missing the cache in a hash table of every
// op each (10^6 ops: 455 -> 290 ns per op canonicalised).
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_REWRITE_OP_WORKLIST_H
#define VEXTAL_REWRITE_OP_WORKLIST_H

#include "vextal/support/dense_map.h"
#include "vextal/support/imports.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace vextal {
class Operation;

class OpWorklist {
public:
  /// Pushes `op` unless it is on the stack already.
  void push(Operation *op);
  /// The op on top (skipping holes), taken off; null when empty.
  Operation *pop();
  /// Takes `op` off the stack if it is there.
  void remove(Operation *op);
  /// Replaces the contents with the ops `forEachOp` hands to the callback
  /// it is given, which must be distinct; they pop in the order handed.
  template <typename ForEachFn> void assign(ForEachFn &&forEachOp) {
    stack.clear();
    forEachOp([this](Operation *op) { stack.push_back(op); });
    finishAssign();
  }
  void clear();
  /// Whether `op` is on the stack.
  bool contains(const Operation *op) { return slotOf(op) != kNoSlot; }

private:
  static constexpr uint32_t kNoSlot = ~uint32_t(0);

  /// The cell of `op`, made when missing.
  uint32_t &cellOf(const Operation *op);
  /// The slot `op` is at, or kNoSlot.
  uint32_t slotOf(const Operation *op);
  /// Reverses the stack, so that it pops in the order handed, and indexes it.
  void finishAssign();

  std::vector<Operation *> stack;
  /// The pages' cells, a page after the other; a cell holds a slot number or
  /// kNoSlot.
  std::vector<uint32_t> cells;
  /// The regions' pages, a region after the other; a page holds the index of
  /// its first cell, or kNoPage before it is needed.
  std::vector<uint32_t> pages;
  /// Region number -> the index of its first page.
  DenseMap<uintptr_t, uint32_t> regionIndex;
  struct RecentRegion {
    uintptr_t region = ~uintptr_t(0);
    uint32_t firstPage = 0;
  };
  /// Regions looked up lately, by the low bits of their number.
  std::array<RecentRegion, 64> recent;
};

} // namespace vextal

#endif // VEXTAL_REWRITE_OP_WORKLIST_H

//===- op_worklist.cpp - A stack of ops without duplicates ----------------===//

#include "vextal/rewrite/op_worklist.h"

#include "vextal/ir/operation.h"

#include <algorithm>
#include <bit>

namespace vextal {

namespace {
/// Two ops start at least sizeof(Operation) bytes apart: a cell per granule
/// of that size (rounded down to a power of two) is one per op at most.
constexpr unsigned kGranuleBits = std::countr_zero(std::bit_floor(sizeof(Operation)));
/// Cells per page: 16 cells of 4 bytes fill a cache line.
constexpr unsigned kPageCellBits = 4;
constexpr unsigned kPageBits = kGranuleBits + kPageCellBits;
constexpr uint32_t kCellsPerPage = 1u << kPageCellBits;
/// Pages per region: regions are what the hash map finds, once per 64 pages
/// of ops rather than once per page (10^6 ops: 320 -> 290 ns per op
/// canonicalised).
constexpr unsigned kRegionPageBits = 6;
constexpr unsigned kRegionBits = kPageBits + kRegionPageBits;
constexpr uint32_t kPagesPerRegion = 1u << kRegionPageBits;
constexpr uint32_t kNoPage = ~uint32_t(0);
} // namespace

uint32_t &OpWorklist::cellOf(const Operation *op) {
  auto address = reinterpret_cast<uintptr_t>(op);
  uintptr_t region = address >> kRegionBits;
  RecentRegion &known = recent[region % recent.size()];
  if (known.region != region) {
    auto [it, inserted] = regionIndex.try_emplace(region, static_cast<uint32_t>(pages.size()));
    if (inserted)
      pages.resize(pages.size() + kPagesPerRegion, kNoPage);
    known.region = region;
    known.firstPage = it->second;
  }
  uint32_t &page = pages[known.firstPage + ((address >> kPageBits) & (kPagesPerRegion - 1))];
  if (page == kNoPage) {
    page = static_cast<uint32_t>(cells.size());
    cells.resize(cells.size() + kCellsPerPage, kNoSlot);
  }
  return cells[page + ((address >> kGranuleBits) & (kCellsPerPage - 1))];
}

uint32_t OpWorklist::slotOf(const Operation *op) {
  uint32_t slot = cellOf(op);
  return slot < stack.size() && stack[slot] == op ? slot : kNoSlot;
}

void OpWorklist::push(Operation *op) {
  uint32_t &cell = cellOf(op);
  if (cell < stack.size() && stack[cell] == op)
    return;
  cell = static_cast<uint32_t>(stack.size());
  stack.push_back(op);
}

Operation *OpWorklist::pop() {
  while (!stack.empty()) {
    Operation *op = stack.back();
    stack.pop_back();
    if (op)
      return op;
  }
  return nullptr;
}

void OpWorklist::remove(Operation *op) {
  uint32_t slot = slotOf(op);
  if (slot != kNoSlot)
    stack[slot] = nullptr;
}

void OpWorklist::finishAssign() {
  std::reverse(stack.begin(), stack.end());
  cells.clear();
  pages.clear();
  regionIndex.clear();
  recent.fill(RecentRegion());
  for (size_t slot = 0, e = stack.size(); slot != e; ++slot)
    cellOf(stack[slot]) = static_cast<uint32_t>(slot);
}

void OpWorklist::clear() {
  stack.clear();
  cells.clear();
  pages.clear();
  regionIndex.clear();
  recent.fill(RecentRegion());
}

} // namespace vextal

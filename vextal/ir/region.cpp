//===- region.cpp - Regions -----------------------------------------------===//

#include "vextal/ir/region.h"

#include "vextal/ir/ir_mapping.h"
#include "vextal/ir/operation.h"

using namespace vextal;

// Manages the blocks of a region: tearing them down, locating the region among its ancestors,
// cloning and walking. Destroying or replacing a body drops all references before the list is
// cleared. Cloning maps blocks and arguments first, then operations, then recurses into nested
// regions with the same mapper. Walks delegate to each block in turn and stop at the first
// interrupt.
Region::~Region() {
  // Blocks may use each other's values in any order.
  dropAllReferences();
  blocks.clear();
}

VextalContext *Region::getContext() const {
  assert(container && "region is not attached to an operation");
  return container->getContext();
}

Region *Region::getParentRegion() const {
  return container ? container->getParentRegion() : nullptr;
}

unsigned Region::getRegionNumber() const {
  assert(container && "region is not attached to an operation");
  // Relies on the operation's regions lying in one contiguous array, so the third region yields 2.
  return static_cast<unsigned>(this - container->getRegions().data());
}

// The test runs before the first step up, so a region counts as its own ancestor. A null `other`
// gives false.
bool Region::isAncestor(Region *other) const {
  for (; other; other = other->getParentRegion())
    if (other == this)
      return true;
  return false;
}

Block &Region::emplaceBlock() {
  auto *block = new Block();
  push_back(block);
  return *block;
}

// `other` must be a different region, since the current blocks are destroyed before its blocks are
// spliced in.
void Region::takeBody(Region &other) {
  dropAllReferences();
  blocks.clear();
  blocks.splice(blocks.end(), other.blocks);
}

void Region::dropAllReferences() {
  for (Block &block : *this)
    block.dropAllReferences();
}

void Region::cloneInto(Region *dest, IRMapping &mapper) { cloneInto(dest, dest->end(), mapper); }

void Region::cloneInto(Region *dest, iterator destPos, IRMapping &mapper) {
  // Inserting into the list being iterated could make the first loop below visit its own clones.
  assert(dest != this && "cannot clone a region into itself");
  if (empty())
    return;
  // First the blocks and their arguments, so that any value defined in the
  // region is mapped before an operation uses it.
  SmallVector<Block *, 4> newBlocks;
  for (Block &block : *this) {
    auto *newBlock = new Block();
    mapper.map(&block, newBlock);
    for (BlockArgument arg : block.getArguments())
      mapper.map(arg, newBlock->addArgument(arg.getType(), arg.getLoc()));
    // destPos stays fixed, so the source order is kept: cloning A and B before X gives A, B, X.
    dest->getBlocks().insert(destPos, newBlock);
    newBlocks.push_back(newBlock);
  }
  // Then the operations, without regions first so results are mapped, and
  // their regions afterwards (nested ops may use later results of the
  // enclosing block only through the ancestor rule, which is order-free).
  unsigned index = 0;
  SmallVector<std::pair<Operation *, Operation *>, 16> withRegions;
  for (Block &block : *this) {
    // newBlocks was filled in the same block order, so a running index pairs each source block
    // with its clone, even if `dest` already held other blocks.
    Block *newBlock = newBlocks[index++];
    for (Operation &op : block) {
      Operation *clone = op.cloneWithoutRegions(mapper);
      newBlock->push_back(clone);
      if (op.getNumRegions() != 0)
        withRegions.push_back({&op, clone});
    }
  }
  // Sharing the mapper lets nested operations resolve values of the enclosing region to their
  // clones.
  for (auto [op, clone] : withRegions)
    for (unsigned i = 0, e = op->getNumRegions(); i != e; ++i)
      op->getRegion(i).cloneInto(&clone->getRegion(i), mapper);
}

WalkResult Region::walkImplOps(function_ref<WalkResult(Operation *)> callback, WalkOrder order) {
  for (auto it = begin(), e = end(); it != e;) {
    // Steps past the block before visiting it, so the iterator does not depend on the current
    // block surviving the callback.
    Block *block = &*it++;
    if (block->walkImplOps(callback, order).wasInterrupted())
      return WalkResult::interrupt();
  }
  return WalkResult::advance();
}

// Advances ahead of each visit for the same reason as walkImplOps, as does walkImplBlocks.
WalkResult Region::walkImplRegions(function_ref<WalkResult(Region *)> callback, WalkOrder order) {
  for (auto it = begin(), e = end(); it != e;) {
    Block *block = &*it++;
    if (block->walkImplRegions(callback, order).wasInterrupted())
      return WalkResult::interrupt();
  }
  return WalkResult::advance();
}

WalkResult Region::walkImplBlocks(function_ref<WalkResult(Block *)> callback, WalkOrder order) {
  for (auto it = begin(), e = end(); it != e;) {
    Block *block = &*it++;
    if (block->walkImplBlocks(callback, order).wasInterrupted())
      return WalkResult::interrupt();
  }
  // An empty region also ends here, so walking nothing reports advance.
  return WalkResult::advance();
}

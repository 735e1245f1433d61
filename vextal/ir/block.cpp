//===- block.cpp - Blocks -------------------------------------------------===//

#include "vextal/ir/block.h"

#include "vextal/ir/op_traits.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/region.h"

#include <algorithm>

using namespace vextal;

// A block owns its operations through a list and its arguments as separately allocated impls, and
// is itself owned by the region whose block list holds it. Placement goes through that region
// list, and in this code only the list callbacks near the end set the parent pointer, so a null
// parent means a detached block. Argument edits keep each impl's stored index equal to its
// position. The walk helpers hand each operation to the shared walkers and stop at the first
// interrupt.
Block::Block() : operations(this) {}

Block::~Block() {
  // Operations may use each other's results in any order.
  dropAllReferences();
  // Destroys the operations before the arguments they may use as operands.
  operations.clear();
  for (BlockArgument arg : arguments) {
    // Operations in other blocks may still use the argument, so its uses are dropped before the
    // impl is freed.
    arg.dropAllUses();
    delete arg.getArgImpl();
  }
}

Operation *Block::getParentOp() const { return parent ? parent->getParentOp() : nullptr; }

bool Block::isEntryBlock() const { return parent && &parent->front() == this; }

void Block::insertBefore(Block *block) {
  assert(!parent && "block already in a region");
  block->getParent()->getBlocks().insert(Region::iterator(block), this);
}

void Block::insertAfter(Block *block) {
  assert(!parent && "block already in a region");
  block->getParent()->getBlocks().insert(std::next(Region::iterator(block)), this);
}

void Block::moveBefore(Block *block) {
  // Unlinks without deleting, and a detached block is accepted too. `block` must be a different
  // block, because its parent is read after this one has been unlinked.
  if (parent)
    parent->getBlocks().remove(this);
  block->getParent()->getBlocks().insert(Region::iterator(block), this);
}

void Block::erase() {
  assert(parent && "block not in a region");
  // Destroys this block, so no member may be touched afterwards.
  parent->getBlocks().erase(Region::iterator(this));
}

//===----------------------------------------------------------------------===//
// Arguments
//===----------------------------------------------------------------------===//

ValueTypeRange<ArrayRef<BlockArgument>> Block::getArgumentTypes() const {
  return ValueTypeRange<ArrayRef<BlockArgument>>(ArrayRef<BlockArgument>(arguments));
}

BlockArgument Block::addArgument(Type type, Location loc) {
  auto *impl = new detail::BlockArgumentImpl(type, this, getNumArguments(), loc);
  arguments.push_back(BlockArgument(impl));
  return arguments.back();
}

BlockArgument Block::insertArgument(unsigned index, Type type, Location loc) {
  assert(index <= arguments.size() && "argument index out of range");
  auto *impl = new detail::BlockArgumentImpl(type, this, index, loc);
  arguments.push_back(BlockArgument(impl));
  // Rotates the appended argument into place: inserting x at 1 into [a, b, c] gives [a, b, c, x],
  // then [a, x, b, c], after which b and c are renumbered 2 and 3.
  std::rotate(arguments.begin() + index, arguments.end() - 1, arguments.end());
  for (unsigned i = index + 1, e = getNumArguments(); i != e; ++i)
    arguments[i].getArgImpl()->index = i;
  return arguments[index];
}

void Block::addArguments(TypeRange types, ArrayRef<Location> locs) {
  assert(types.size() == locs.size() && "one location per argument");
  for (size_t i = 0, e = types.size(); i != e; ++i)
    addArgument(types[i], locs[i]);
}

void Block::eraseArgument(unsigned index) { eraseArguments(index, 1); }

void Block::eraseArguments(unsigned start, unsigned num) {
  assert(start + num <= arguments.size() && "argument index out of range");
  // Impls are freed while the handles are still in the vector; the handles are then erased in one
  // step. Erasing 2 arguments from index 1 of 5 renumbers the old 3 and 4 as 1 and 2.
  for (unsigned i = start; i != start + num; ++i) {
    assert(arguments[i].use_empty() && "erasing a block argument that has uses");
    delete arguments[i].getArgImpl();
  }
  arguments.erase(arguments.begin() + start, arguments.begin() + start + num);
  for (unsigned i = start, e = getNumArguments(); i != e; ++i)
    arguments[i].getArgImpl()->index = i;
}

//===----------------------------------------------------------------------===//
// Operations
//===----------------------------------------------------------------------===//

Operation &Block::front() const { return operations.front(); }
Operation &Block::back() const { return operations.back(); }
void Block::push_back(Operation *op) { operations.push_back(op); }
void Block::push_front(Operation *op) { operations.push_front(op); }

// Null for an empty block and for one whose last operation lacks the terminator trait.
Operation *Block::getTerminator() const {
  if (empty())
    return nullptr;
  Operation &last = back();
  return last.hasTrait<OpTrait::IsTerminator>() ? &last : nullptr;
}

// Relies on the `mightHaveTrait` query, so true here does not promise a non-null getTerminator().
bool Block::mightHaveTerminator() const {
  return !empty() && back().mightHaveTrait<OpTrait::IsTerminator>();
}

void Block::dropAllReferences() {
  for (Operation &op : *this)
    op.dropAllReferences();
}

void Block::dropAllDefinedValueUses() {
  for (BlockArgument arg : arguments)
    arg.dropAllUses();
  for (Operation &op : *this)
    op.dropAllDefinedValueUses();
}

// Numbers operations 0, kOrderStride, 2 * kOrderStride and so on, leaving gaps between neighbours,
// then marks the order valid.
void Block::recomputeOpOrder() {
  uint32_t index = 0;
  for (Operation &op : *this) {
    op.orderIndex = index;
    index += Operation::kOrderStride;
  }
  opOrderValid = true;
}

void Block::listAdded(Region *region, Block *block) { block->parent = region; }
void Block::listRemoved(Region *, Block *block) { block->parent = nullptr; }
void Block::listDestroy(Block *block) { delete block; }

WalkResult Block::walkImplOps(function_ref<WalkResult(Operation *)> callback, WalkOrder order) {
  for (auto it = begin(), e = end(); it != e;) {
    // Steps past the operation before the callback runs, so the callback may erase that operation;
    // erasing the following one would break the iteration.
    Operation *op = &*it++;
    if (detail::walkOperations(op, callback, order).wasInterrupted())
      return WalkResult::interrupt();
  }
  return WalkResult::advance();
}

WalkResult Block::walkImplRegions(function_ref<WalkResult(Region *)> callback, WalkOrder order) {
  for (auto it = begin(), e = end(); it != e;) {
    Operation *op = &*it++;
    if (detail::walkRegions(op, callback, order).wasInterrupted())
      return WalkResult::interrupt();
  }
  return WalkResult::advance();
}

WalkResult Block::walkImplBlocks(function_ref<WalkResult(Block *)> callback, WalkOrder order) {
  for (auto it = begin(), e = end(); it != e;) {
    Operation *op = &*it++;
    if (detail::walkBlocks(op, callback, order).wasInterrupted())
      return WalkResult::interrupt();
  }
  return WalkResult::advance();
}

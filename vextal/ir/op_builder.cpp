//===- op_builder.cpp - Creating operations at an insertion point ---------===//

#include "vextal/ir/op_builder.h"

#include "vextal/ir/ir_mapping.h"
#include "vextal/ir/op_traits.h"

using namespace vextal;

// Places new or cloned operations and blocks at a stored block and position, then reports them to
// the listener if one is set. The constructors and setters only choose that position; the create
// and clone overloads for operations go through insert(), which does the linking and the
// reporting. Without a block, insert() links nothing and hands the operation back detached. The
// default listener callbacks do nothing, so a subclass overrides just what it needs.
OpBuilder::Listener::~Listener() = default;
void OpBuilder::Listener::notifyOperationInserted(Operation *, InsertPoint) {}
void OpBuilder::Listener::notifyBlockInserted(Block *, Region *, Region::iterator) {}

OpBuilder::OpBuilder(Region *region, Listener *listener)
    : OpBuilder(region->getContext(), listener) {
  // An empty region leaves the insertion point unset.
  if (!region->empty())
    setInsertionPointToStart(&region->front());
}

OpBuilder::OpBuilder(Operation *op, Listener *listener) : OpBuilder(op->getContext(), listener) {
  setInsertionPoint(op);
}

OpBuilder::OpBuilder(Block *block, Block::iterator point, Listener *listener)
    : OpBuilder(block->getParent() ? block->getParent()->getContext() : nullptr, listener) {
  // A block outside any region gives the builder a null context, but the insertion point is still
  // set.
  setInsertionPoint(block, point);
}

OpBuilder OpBuilder::atBlockBegin(Block *block, Listener *listener) {
  return OpBuilder(block, block->begin(), listener);
}

OpBuilder OpBuilder::atBlockEnd(Block *block, Listener *listener) {
  return OpBuilder(block, block->end(), listener);
}

OpBuilder OpBuilder::atBlockTerminator(Block *block, Listener *listener) {
  Operation *terminator = block->getTerminator();
  return OpBuilder(block, terminator ? Block::iterator(terminator) : block->end(), listener);
}

void OpBuilder::setInsertionPoint(Operation *op) {
  setInsertionPoint(op->getBlock(), Block::iterator(op));
}

void OpBuilder::setInsertionPointAfter(Operation *op) {
  // When `op` is last in its block, the next position is the block's end, so insertion appends.
  setInsertionPoint(op->getBlock(), std::next(Block::iterator(op)));
}

void OpBuilder::setInsertionPointAfterValue(Value value) {
  if (Operation *op = value.getDefiningOp()) {
    setInsertionPointAfter(op);
    return;
  }
  // A value without a defining operation is taken to be a block argument.
  setInsertionPointToStart(BlockArgument(value).getOwner());
}

Block *OpBuilder::createBlock(Region *parent, Region::iterator insertPt, TypeRange argTypes,
                              ArrayRef<Location> locs) {
  assert(argTypes.size() == locs.size() && "one location per argument");
  // A default-constructed iterator stands for "not given" and means appending to the region.
  if (insertPt == Region::iterator())
    insertPt = parent->end();
  auto *newBlock = new Block();
  // Arguments are added before the block is linked and reported, so the listener sees them.
  newBlock->addArguments(argTypes, locs);
  parent->getBlocks().insert(insertPt, newBlock);
  setInsertionPointToEnd(newBlock);
  // A null region and a default iterator tell the listener that the block is new, not moved.
  if (listener)
    listener->notifyBlockInserted(newBlock, nullptr, Region::iterator());
  return newBlock;
}

Block *OpBuilder::createBlock(Block *insertBefore, TypeRange argTypes, ArrayRef<Location> locs) {
  return createBlock(insertBefore->getParent(), Region::iterator(insertBefore), argTypes, locs);
}

Operation *OpBuilder::insert(Operation *op) {
  if (block) {
    // The point keeps naming the operation that follows, so repeated inserts stay in call order:
    // inserting A then B before X gives A, B, X.
    block->getOperations().insert(point, op);
    if (listener)
      listener->notifyOperationInserted(op, InsertPoint());
  }
  return op;
}

Operation *OpBuilder::create(OperationState &state) {
  Operation *op = Operation::create(state);
  // A failed creation returns null without touching the block or the listener.
  return op ? insert(op) : nullptr;
}

Operation *OpBuilder::create(Location loc, StringRef opName, ValueRange operands, TypeRange types,
                             ArrayRef<NamedAttribute> attributes) {
  // The name is resolved in the location's context, not the builder's.
  OperationState state(loc, OperationName(opName, loc.getContext()), operands, types, attributes);
  return create(state);
}

Operation *OpBuilder::clone(Operation &op, IRMapping &mapper) {
  Operation *newOp = op.clone(mapper);
  // Reports the outer clone first; the walk below adds only operations nested in its regions.
  insert(newOp);
  // Nested operations count as inserted too, so listeners see every new op.
  if (listener)
    for (Region &region : newOp->getRegions())
      region.walk(
          [&](Operation *nested) { listener->notifyOperationInserted(nested, InsertPoint()); });
  return newOp;
}

Operation *OpBuilder::clone(Operation &op) {
  // This mapping is dropped on return; callers that need the old-to-new pairs pass their own.
  IRMapping mapper;
  return clone(op, mapper);
}

void OpBuilder::cloneRegionBefore(Region &region, Region &parent, Region::iterator before,
                                  IRMapping &mapping) {
  region.cloneInto(&parent, before, mapping);
  if (!listener)
    return;
  // Tell the listener about each new block and the ops in it.
  for (Block &original : region) {
    // Walks the source blocks and finds each clone through the mapping, because `parent` may also
    // hold blocks that are not new.
    Block *clonedBlock = mapping.lookupOrNull(&original);
    if (!clonedBlock)
      continue;
    // Each block is reported before the operations inside it.
    listener->notifyBlockInserted(clonedBlock, nullptr, Region::iterator());
    clonedBlock->walk(
        [&](Operation *nested) { listener->notifyOperationInserted(nested, InsertPoint()); });
  }
}

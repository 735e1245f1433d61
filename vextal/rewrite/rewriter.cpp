//===- rewriter.cpp - Rewriting IR with notifications ---------------------===//

#include "vextal/rewrite/rewriter.h"

#include <cassert>
#include <iterator>

namespace vextal {

//===----------------------------------------------------------------------===//
// Listeners
//===----------------------------------------------------------------------===//

void RewriterBase::Listener::notifyOperationModified(Operation *) {}
// Routes the op form to the ValueRange form through a virtual call, so a listener that overrides
// just the latter hears of both kinds of replacement.
void RewriterBase::Listener::notifyOperationReplaced(Operation *op, Operation *replacement) {
  notifyOperationReplaced(op, ValueRange(replacement->getResults()));
}
void RewriterBase::Listener::notifyOperationReplaced(Operation *, ValueRange) {}
void RewriterBase::Listener::notifyOperationErased(Operation *) {}
void RewriterBase::Listener::notifyBlockErased(Block *) {}
void RewriterBase::Listener::notifyPatternBegin(const Pattern &, Operation *) {}
void RewriterBase::Listener::notifyPatternEnd(const Pattern &, LogicalResult) {}
void RewriterBase::Listener::notifyMatchFailure(Location, function_ref<void(Diagnostic &)>) {}

// The two insertion hooks belong to the plain builder listener, so they reach next whatever its
// kind. The hooks after them need a rewriter listener and end here when rewriteNext() gives null.
void RewriterBase::ForwardingListener::notifyOperationInserted(Operation *op,
                                                               InsertPoint previous) {
  if (next)
    next->notifyOperationInserted(op, previous);
}
void RewriterBase::ForwardingListener::notifyBlockInserted(Block *block, Region *previous,
                                                           Region::iterator previousIt) {
  if (next)
    next->notifyBlockInserted(block, previous, previousIt);
}
void RewriterBase::ForwardingListener::notifyOperationModified(Operation *op) {
  if (Listener *l = rewriteNext())
    l->notifyOperationModified(op);
}
// Forwards the op form as such, without passing through this object's own ValueRange overload. A
// subclass that wants to see both kinds of replacement has to override both.
void RewriterBase::ForwardingListener::notifyOperationReplaced(Operation *op,
                                                               Operation *replacement) {
  if (Listener *l = rewriteNext())
    l->notifyOperationReplaced(op, replacement);
}
void RewriterBase::ForwardingListener::notifyOperationReplaced(Operation *op,
                                                               ValueRange replacement) {
  if (Listener *l = rewriteNext())
    l->notifyOperationReplaced(op, replacement);
}
void RewriterBase::ForwardingListener::notifyOperationErased(Operation *op) {
  if (Listener *l = rewriteNext())
    l->notifyOperationErased(op);
}
void RewriterBase::ForwardingListener::notifyBlockErased(Block *block) {
  if (Listener *l = rewriteNext())
    l->notifyBlockErased(block);
}
void RewriterBase::ForwardingListener::notifyPatternBegin(const Pattern &pattern, Operation *op) {
  if (Listener *l = rewriteNext())
    l->notifyPatternBegin(pattern, op);
}
void RewriterBase::ForwardingListener::notifyPatternEnd(const Pattern &pattern,
                                                        LogicalResult status) {
  if (Listener *l = rewriteNext())
    l->notifyPatternEnd(pattern, status);
}
void RewriterBase::ForwardingListener::notifyMatchFailure(Location loc,
                                                          function_ref<void(Diagnostic &)> reason) {
  if (Listener *l = rewriteNext())
    l->notifyMatchFailure(loc, reason);
}

//===----------------------------------------------------------------------===//
// RewriterBase
//===----------------------------------------------------------------------===//

RewriterBase::~RewriterBase() = default;

// The listener is told first, while the old uses are still in place. Then the uses move to
// newValues, and op, now unused, meets the assertion in eraseOp.
void RewriterBase::replaceOp(Operation *op, ValueRange newValues) {
  assert(op->getNumResults() == newValues.size() && "one replacement per result");
  if (Listener *l = getRewriteListener())
    l->notifyOperationReplaced(op, newValues);
  replaceAllUsesWith(ValueRange(op->getResults()), newValues);
  eraseOp(op);
}

void RewriterBase::replaceOp(Operation *op, Operation *newOp) {
  assert(op->getNumResults() == newOp->getNumResults() && "one replacement per result");
  if (Listener *l = getRewriteListener())
    l->notifyOperationReplaced(op, newOp);
  replaceAllUsesWith(ValueRange(op->getResults()), ValueRange(newOp->getResults()));
  eraseOp(op);
}

// Erases what is inside op but not op itself; the caller announces and erases that afterwards.
// Callers enter here only with a rewriter listener attached, which the use of l relies on.
void RewriterBase::eraseNested(Operation *op) {
  Listener *l = getRewriteListener();
  // Innermost first, last op of a block first, so that every op is gone
  // before the values it uses are.
  for (Region &region : op->getRegions()) {
    for (Block &block : region) {
      while (!block.empty()) {
        Operation &last = block.back();
        // Blocks are walked front to back, so a result of this op may still have users in a later
        // block; those uses are dropped before the op goes.
        last.dropAllUses();
        eraseNested(&last);
        l->notifyOperationErased(&last);
        last.erase();
      }
    }
  }
}

void RewriterBase::eraseOp(Operation *op) {
  assert(op->use_empty() && "erasing an op whose results are still used");
  // Nested ops are taken apart one by one just to announce them. Without a rewriter listener,
  // op->erase() disposes of the whole tree.
  if (Listener *l = getRewriteListener()) {
    eraseNested(op);
    l->notifyOperationErased(op);
  }
  op->erase();
}

// With a rewriter listener, ops go last to first, each after its nested ops, and the block is
// announced once it is empty. Otherwise the block is erased in one step.
void RewriterBase::eraseBlock(Block *block) {
  if (Listener *l = getRewriteListener()) {
    while (!block->empty()) {
      Operation &last = block->back();
      last.dropAllUses();
      eraseNested(&last);
      l->notifyOperationErased(&last);
      last.erase();
    }
    l->notifyBlockErased(block);
  }
  block->erase();
}

void RewriterBase::replaceAllUsesWith(Value from, Value to) {
  // Setting a use takes it off from's list, so the first use is fetched anew each round; the loop
  // ends only if from and to are different values. An op using from in two operands is reported as
  // modified twice.
  while (!from.use_empty()) {
    OpOperand &use = *from.use_begin();
    modifyOpInPlace(use.getOwner(), [&] { use.set(to); });
  }
}

void RewriterBase::replaceAllUsesWith(ValueRange from, ValueRange to) {
  assert(from.size() == to.size() && "one replacement per value");
  for (size_t i = 0, e = from.size(); i != e; ++i)
    replaceAllUsesWith(from[i], to[i]);
}

void RewriterBase::replaceAllOpUsesWith(Operation *op, ValueRange newValues) {
  if (Listener *l = getRewriteListener())
    l->notifyOperationReplaced(op, newValues);
  replaceAllUsesWith(ValueRange(op->getResults()), newValues);
}

void RewriterBase::replaceUsesWithIf(Value from, Value to,
                                     function_ref<bool(OpOperand &)> shouldReplace,
                                     bool *allUsesReplaced) {
  // Collect first: setting an operand unlinks it from the use list.
  SmallVector<OpOperand *, 8> uses;
  for (OpOperand &use : from.getUses())
    uses.push_back(&use);
  // Stays true when from has no uses, so allUsesReplaced then reports true.
  bool all = true;
  for (OpOperand *use : uses) {
    if (shouldReplace(*use))
      modifyOpInPlace(use->getOwner(), [&] { use->set(to); });
    else
      all = false;
  }
  if (allUsesReplaced)
    *allUsesReplaced = all;
}

// Lets exceptedUser go on reading from, as it must when it computes to out of from. With users A,
// B and exceptedUser, A and B are switched.
void RewriterBase::replaceAllUsesExcept(Value from, Value to, Operation *exceptedUser) {
  replaceUsesWithIf(from, to, [&](OpOperand &use) { return use.getOwner() != exceptedUser; });
}

void RewriterBase::startOpModification(Operation *) {}

// In-place changes reach the listener here, including those of replaceAllUsesWith, which come
// through modifyOpInPlace. An override that does not call this version silences them all.
void RewriterBase::finalizeOpModification(Operation *op) {
  if (Listener *l = getRewriteListener())
    l->notifyOperationModified(op);
}

void RewriterBase::cancelOpModification(Operation *) {}

void RewriterBase::inlineRegionBefore(Region &region, Region &parent, Region::iterator before) {
  // Move block by block so the listener hears of each, with where it was.
  while (!region.empty()) {
    Block *block = &region.front();
    Region::iterator it(block);
    // The range up to std::next(it) is one block. Splicing in front of the same position keeps the
    // order: blocks a, b end up as a, b, before.
    parent.getBlocks().splice(before, region.getBlocks(), it, std::next(it));
    // After the splice, region.begin() is the block that followed this one, or the end, which
    // marks its old place.
    if (listener)
      listener->notifyBlockInserted(block, &region, region.begin());
  }
}

void RewriterBase::inlineRegionBefore(Region &region, Block *before) {
  inlineRegionBefore(region, *before->getParent(), Region::iterator(before));
}

void RewriterBase::inlineBlockBefore(Block *source, Block *dest, Block::iterator before,
                                     ValueRange argValues) {
  assert(source->getNumArguments() == argValues.size() && "one value per block argument");
  // Arguments are replaced before the ops move, so that they have no users left when source is
  // erased.
  for (unsigned i = 0, e = source->getNumArguments(); i != e; ++i)
    replaceAllUsesWith(source->getArgument(i), argValues[i]);
  // Taking the front op and inserting it before a fixed position keeps the order: x, y end up as
  // x, y, before. Afterwards source is empty, so eraseBlock has just the block to announce.
  while (!source->empty())
    moveOpBefore(&source->front(), dest, before);
  eraseBlock(source);
}

void RewriterBase::mergeBlocks(Block *source, Block *dest, ValueRange argValues) {
  inlineBlockBefore(source, dest, dest->end(), argValues);
}

void RewriterBase::moveOpBefore(Operation *op, Operation *existingOp) {
  moveOpBefore(op, existingOp->getBlock(), Block::iterator(existingOp));
}

void RewriterBase::moveOpBefore(Operation *op, Block *block, Block::iterator pos) {
  // Keeps its default value for an op that was in no block. Otherwise it names the old block and
  // the op that followed, read before the move changes the neighbours.
  InsertPoint previous;
  if (Block *oldBlock = op->getBlock())
    previous = InsertPoint(oldBlock, std::next(Block::iterator(op)));
  op->moveBefore(block, pos);
  if (listener)
    listener->notifyOperationInserted(op, previous);
}

void RewriterBase::moveOpAfter(Operation *op, Operation *existingOp) {
  moveOpBefore(op, existingOp->getBlock(), std::next(Block::iterator(existingOp)));
}

// The reason callback runs only if a rewriter listener is attached, so an unheard message is never
// built. The fixed failure result lets a pattern return this call directly.
LogicalResult RewriterBase::notifyMatchFailure(Location loc,
                                               function_ref<void(Diagnostic &)> reason) {
  if (Listener *l = getRewriteListener())
    l->notifyMatchFailure(loc, reason);
  return failure();
}

LogicalResult RewriterBase::notifyMatchFailure(Location loc, StringRef reason) {
  return notifyMatchFailure(loc, [&](Diagnostic &diag) { diag << reason; });
}

} // namespace vextal

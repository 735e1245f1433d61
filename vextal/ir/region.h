//===- region.h - Regions: lists of blocks owned by an operation -*- C++ -*-===//

#ifndef VEXTAL_IR_REGION_H
#define VEXTAL_IR_REGION_H

#include "vextal/ir/block.h"

namespace vextal {
class IRMapping;

/// A list of blocks nested in an operation. Regions live inside their
/// operation's allocation (or in an OperationState while one is built) and
/// are never copied or moved; `takeBody` moves the blocks instead.
class Region {
public:
  using BlockListType = detail::IList<Block, Region>;
  using iterator = BlockListType::iterator;
  using reverse_iterator = BlockListType::reverse_iterator;

  Region() : blocks(this) {}
  explicit Region(Operation *container) : blocks(this), container(container) {}
  ~Region();
  Region(const Region &) = delete;
  Region &operator=(const Region &) = delete;

  VextalContext *getContext() const;
  /// The operation this region belongs to (null while in an OperationState).
  Operation *getParentOp() const { return container; }
  /// The region of the parent operation's block, or null.
  Region *getParentRegion() const;
  unsigned getRegionNumber() const;
  bool isAncestor(Region *other) const;
  bool isProperAncestor(Region *other) const { return this != other && isAncestor(other); }

  BlockListType &getBlocks() { return blocks; }
  iterator begin() const { return blocks.begin(); }
  iterator end() const { return blocks.end(); }
  reverse_iterator rbegin() const { return blocks.rbegin(); }
  reverse_iterator rend() const { return blocks.rend(); }
  bool empty() const { return blocks.empty(); }
  size_t getNumBlocks() const { return blocks.size(); }
  bool hasOneBlock() const { return blocks.size() == 1; }
  Block &front() const { return blocks.front(); }
  Block &back() const { return blocks.back(); }
  void push_back(Block *block) { blocks.push_back(block); }
  void push_front(Block *block) { blocks.push_front(block); }
  /// Appends a new empty block and returns it.
  Block &emplaceBlock();

  /// Drops every block of this region and moves in the blocks of `other`.
  void takeBody(Region &other);
  /// Clones the blocks of this region into `dest` before `destPos` (the end
  /// when not given), recording the clones in `mapper`.
  void cloneInto(Region *dest, IRMapping &mapper);
  void cloneInto(Region *dest, iterator destPos, IRMapping &mapper);

  void dropAllReferences();

  /// Walks the operations of this region and everything nested in them.
  template <typename FnT> auto walk(FnT &&callback);
  WalkResult walkImplOps(function_ref<WalkResult(Operation *)> callback, WalkOrder order);
  WalkResult walkImplRegions(function_ref<WalkResult(Region *)> callback, WalkOrder order);
  WalkResult walkImplBlocks(function_ref<WalkResult(Block *)> callback, WalkOrder order);

private:
  friend class Operation;
  BlockListType blocks;
  Operation *container = nullptr;
};

} // namespace vextal

#endif // VEXTAL_IR_REGION_H

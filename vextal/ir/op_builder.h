//===- op_builder.h - Creating operations at an insertion point --*- C++ -*-===//
//
// OpBuilder creates operations and blocks at an insertion point (a block and
// a position in it) and tells an optional listener about each insertion;
// rewriters extend the listener. ImplicitLocOpBuilder also carries the
// location to use.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_OP_BUILDER_H
#define VEXTAL_IR_OP_BUILDER_H

#include "vextal/ir/block.h"
#include "vextal/ir/builder.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/operation_state.h"
#include "vextal/ir/region.h"
#include "vextal/support/imports.h"

#include <utility>

namespace vextal {
class IRMapping;

class OpBuilder : public Builder {
public:
  /// A position: before `point` in `block` (its end for appending).
  class InsertPoint {
  public:
    InsertPoint() = default;
    InsertPoint(Block *block, Block::iterator point) : block(block), point(point) {}
    bool isSet() const { return block != nullptr; }
    Block *getBlock() const { return block; }
    Block::iterator getPoint() const { return point; }

  private:
    Block *block = nullptr;
    Block::iterator point;
  };

  /// Observes what a builder inserts.
  struct Listener {
    enum class Kind { OpBuilderListener, RewriterBaseListener };
    Listener() : kind(Kind::OpBuilderListener) {}
    virtual ~Listener();
    Kind getKind() const { return kind; }

    /// `op` was inserted; `previous` is where it was before (unset when it
    /// was not in a block).
    virtual void notifyOperationInserted(Operation *op, InsertPoint previous);
    /// `block` was inserted; `previous` is the region it came from (null
    /// for a new block) and `previousIt` its old position.
    virtual void notifyBlockInserted(Block *block, Region *previous, Region::iterator previousIt);

  protected:
    explicit Listener(Kind kind) : kind(kind) {}

  private:
    Kind kind;
  };

  explicit OpBuilder(VextalContext *context, Listener *listener = nullptr)
      : Builder(context), listener(listener) {}
  /// Inserts at the start of the region's first block (if any).
  explicit OpBuilder(Region *region, Listener *listener = nullptr);
  explicit OpBuilder(Region &region, Listener *listener = nullptr) : OpBuilder(&region, listener) {}
  /// Inserts before `op`.
  explicit OpBuilder(Operation *op, Listener *listener = nullptr);
  OpBuilder(Block *block, Block::iterator point, Listener *listener = nullptr);

  static OpBuilder atBlockBegin(Block *block, Listener *listener = nullptr);
  static OpBuilder atBlockEnd(Block *block, Listener *listener = nullptr);
  /// Before the block's terminator, or at its end when it has none.
  static OpBuilder atBlockTerminator(Block *block, Listener *listener = nullptr);

  void setListener(Listener *newListener) { listener = newListener; }
  Listener *getListener() const { return listener; }

  //===--- Insertion point ------------------------------------------------===//
  void clearInsertionPoint() {
    block = nullptr;
    point = Block::iterator();
  }
  InsertPoint saveInsertionPoint() const { return InsertPoint(block, point); }
  void restoreInsertionPoint(InsertPoint ip) {
    if (ip.isSet())
      setInsertionPoint(ip.getBlock(), ip.getPoint());
    else
      clearInsertionPoint();
  }
  void setInsertionPoint(Block *newBlock, Block::iterator newPoint) {
    block = newBlock;
    point = newPoint;
  }
  void setInsertionPoint(Operation *op);
  void setInsertionPointAfter(Operation *op);
  /// After the defining op of `value`, or at the start of its block for a
  /// block argument.
  void setInsertionPointAfterValue(Value value);
  void setInsertionPointToStart(Block *newBlock) { setInsertionPoint(newBlock, newBlock->begin()); }
  void setInsertionPointToEnd(Block *newBlock) { setInsertionPoint(newBlock, newBlock->end()); }
  Block *getInsertionBlock() const { return block; }
  Block::iterator getInsertionPoint() const { return point; }
  Block *getBlock() const { return block; }

  /// Restores the insertion point when destroyed.
  class InsertionGuard {
  public:
    explicit InsertionGuard(OpBuilder &builder)
        : builder(&builder), ip(builder.saveInsertionPoint()) {}
    ~InsertionGuard() {
      if (builder)
        builder->restoreInsertionPoint(ip);
    }
    InsertionGuard(const InsertionGuard &) = delete;
    InsertionGuard &operator=(const InsertionGuard &) = delete;
    InsertionGuard(InsertionGuard &&other) noexcept : builder(other.builder), ip(other.ip) {
      other.builder = nullptr;
    }
    InsertionGuard &operator=(InsertionGuard &&) = delete;

  private:
    OpBuilder *builder;
    InsertPoint ip;
  };

  //===--- Blocks ---------------------------------------------------------===//
  /// Adds a block to `parent` before `insertPt` (the end when unset) with
  /// one argument per type, and moves the insertion point to its end.
  Block *createBlock(Region *parent, Region::iterator insertPt = {}, TypeRange argTypes = {},
                     ArrayRef<Location> locs = {});
  /// Adds a block before `insertBefore`, likewise.
  Block *createBlock(Block *insertBefore, TypeRange argTypes = {}, ArrayRef<Location> locs = {});

  //===--- Operations -----------------------------------------------------===//
  /// Inserts `op` (not in a block) at the insertion point, if set.
  Operation *insert(Operation *op);
  /// Creates from the state and inserts. Null when the state's properties
  /// attribute cannot be converted (after reporting it).
  Operation *create(OperationState &state);
  Operation *create(Location loc, StringRef opName, ValueRange operands = {}, TypeRange types = {},
                    ArrayRef<NamedAttribute> attributes = {});
  /// Creates op class OpTy through its `build`; fatal when OpTy is not
  /// registered in this builder's context.
  template <typename OpTy, typename... Args> OpTy create(Location location, Args &&...args) {
    return OpTy::create(*this, location, std::forward<Args>(args)...);
  }

  /// Clones `op` (operands remapped through `mapper`) and inserts the clone.
  Operation *clone(Operation &op, IRMapping &mapper);
  Operation *clone(Operation &op);
  template <typename OpT> OpT cloneOp(OpT op) { return cast<OpT>(clone(*op.getOperation())); }
  /// Clones the blocks of `region` into `parent` before `before`.
  void cloneRegionBefore(Region &region, Region &parent, Region::iterator before,
                         IRMapping &mapping);

protected:
  Listener *listener = nullptr;

private:
  Block *block = nullptr;
  Block::iterator point;
};

/// An OpBuilder with a current location, used by `create` when none is
/// given.
class ImplicitLocOpBuilder : public OpBuilder {
public:
  template <typename... Args>
  explicit ImplicitLocOpBuilder(Location loc, Args &&...args)
      : OpBuilder(std::forward<Args>(args)...), curLoc(loc) {}
  ImplicitLocOpBuilder(Location loc, const OpBuilder &builder) : OpBuilder(builder), curLoc(loc) {}

  Location getLoc() const { return curLoc; }
  void setLoc(Location loc) { curLoc = loc; }

  using OpBuilder::create;
  template <typename OpTy, typename... Args> OpTy create(Args &&...args) {
    return OpTy::create(*this, std::forward<Args>(args)...);
  }

private:
  Location curLoc;
};

} // namespace vextal

#endif // VEXTAL_IR_OP_BUILDER_H

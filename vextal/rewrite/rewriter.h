//===- rewriter.h - Rewriting IR with notifications -------------*- C++ -*-===//
//
// RewriterBase is an OpBuilder whose every change to the IR (creating,
// inserting, modifying, replacing, erasing ops, moving blocks) goes through
// one place that tells its listener. Patterns change IR only through it, so
// that drivers can track what to revisit. A match-failure reason reaches the
// listener only; it is never reported as a diagnostic.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_REWRITE_REWRITER_H
#define VEXTAL_REWRITE_REWRITER_H

#include "vextal/ir/diagnostics.h"
#include "vextal/ir/op_builder.h"
#include "vextal/ir/op_definition.h"
#include "vextal/ir/operation.h"
#include "vextal/rewrite/pattern.h"
#include "vextal/support/imports.h"

#include <string>
#include <utility>

namespace vextal {

class RewriterBase : public OpBuilder {
public:
  /// Observes a rewriter. Every hook does nothing by default.
  struct Listener : public OpBuilder::Listener {
    Listener() : OpBuilder::Listener(Kind::RewriterBaseListener) {}

    /// `op` was changed in place (operands, attributes, properties, types).
    virtual void notifyOperationModified(Operation *op);
    /// The results of `op` are about to be replaced by `replacement`'s.
    virtual void notifyOperationReplaced(Operation *op, Operation *replacement);
    /// The results of `op` are about to be replaced by `replacement`.
    virtual void notifyOperationReplaced(Operation *op, ValueRange replacement);
    /// `op` is about to be erased; the ops nested in it were announced first.
    virtual void notifyOperationErased(Operation *op);
    /// `block` is about to be erased; its ops were announced first.
    virtual void notifyBlockErased(Block *block);
    /// A pattern is about to be tried on `op`, and has finished.
    virtual void notifyPatternBegin(const Pattern &pattern, Operation *op);
    virtual void notifyPatternEnd(const Pattern &pattern, LogicalResult status);
    /// A pattern did not match at `loc`; `reason` writes why into a
    /// diagnostic that is only shown to this listener.
    virtual void notifyMatchFailure(Location loc, function_ref<void(Diagnostic &)> reason);

    static bool classof(const OpBuilder::Listener *base) {
      return base->getKind() == Kind::RewriterBaseListener;
    }
  };

  /// Passes every notification on to another listener (which may be null);
  /// drivers derive from it to observe while keeping the user's listener.
  struct ForwardingListener : public Listener {
    explicit ForwardingListener(OpBuilder::Listener *next) : next(next) {}

    void notifyOperationInserted(Operation *op, InsertPoint previous) override;
    void notifyBlockInserted(Block *block, Region *previous, Region::iterator previousIt) override;
    void notifyOperationModified(Operation *op) override;
    void notifyOperationReplaced(Operation *op, Operation *replacement) override;
    void notifyOperationReplaced(Operation *op, ValueRange replacement) override;
    void notifyOperationErased(Operation *op) override;
    void notifyBlockErased(Block *block) override;
    void notifyPatternBegin(const Pattern &pattern, Operation *op) override;
    void notifyPatternEnd(const Pattern &pattern, LogicalResult status) override;
    void notifyMatchFailure(Location loc, function_ref<void(Diagnostic &)> reason) override;

  private:
    Listener *rewriteNext() const { return dyn_cast_or_null<Listener>(next); }
    OpBuilder::Listener *next;
  };

  //===--- Replacing and erasing ------------------------------------------===//

  /// Replaces every use of the results of `op` by `newValues` (one each)
  /// and erases `op`.
  void replaceOp(Operation *op, ValueRange newValues);
  /// The same with the results of `newOp`.
  void replaceOp(Operation *op, Operation *newOp);
  /// Creates OpTy at the insertion point with `op`'s location and replaces
  /// `op` by it.
  template <typename OpTy, typename... Args>
  OpTy replaceOpWithNewOp(Operation *op, Args &&...args) {
    OpTy newOp = OpTy::create(*this, op->getLoc(), std::forward<Args>(args)...);
    replaceOp(op, newOp.getOperation());
    return newOp;
  }
  /// Erases `op` (unused results), and everything nested in it.
  void eraseOp(Operation *op);
  /// Erases `block` and its ops; its values must be unused outside it.
  void eraseBlock(Block *block);

  //===--- Changing uses --------------------------------------------------===//

  void replaceAllUsesWith(Value from, Value to);
  void replaceAllUsesWith(ValueRange from, ValueRange to);
  /// Replaces the uses of `op`'s results, telling the listener `op` is
  /// replaced (it stays in place).
  void replaceAllOpUsesWith(Operation *op, ValueRange newValues);
  /// Replaces the uses for which `shouldReplace` holds. `allUsesReplaced`,
  /// when given, tells whether no use was left.
  void replaceUsesWithIf(Value from, Value to, function_ref<bool(OpOperand &)> shouldReplace,
                         bool *allUsesReplaced = nullptr);
  void replaceAllUsesExcept(Value from, Value to, Operation *exceptedUser);

  //===--- Changing an op in place ----------------------------------------===//

  /// Brackets a change of `op` made directly: start, then finalize (or
  /// cancel when nothing changed after all).
  virtual void startOpModification(Operation *op);
  virtual void finalizeOpModification(Operation *op);
  virtual void cancelOpModification(Operation *op);
  template <typename CallableT> void modifyOpInPlace(Operation *op, CallableT &&callable) {
    startOpModification(op);
    callable();
    finalizeOpModification(op);
  }

  //===--- Moving IR ------------------------------------------------------===//

  /// Moves the blocks of `region` into `parent` before `before`.
  void inlineRegionBefore(Region &region, Region &parent, Region::iterator before);
  void inlineRegionBefore(Region &region, Block *before);
  /// Moves the ops of `source` before `before` in `dest`, replacing the uses
  /// of its arguments by `argValues`, and erases `source`.
  void inlineBlockBefore(Block *source, Block *dest, Block::iterator before,
                         ValueRange argValues = {});
  /// Appends the ops of `source` to `dest`, likewise.
  void mergeBlocks(Block *source, Block *dest, ValueRange argValues = {});
  void moveOpBefore(Operation *op, Operation *existingOp);
  void moveOpBefore(Operation *op, Block *block, Block::iterator pos);
  void moveOpAfter(Operation *op, Operation *existingOp);

  //===--- Match failures -------------------------------------------------===//

  /// Tells the listener why a pattern did not match; returns failure.
  LogicalResult notifyMatchFailure(Location loc, function_ref<void(Diagnostic &)> reason);
  LogicalResult notifyMatchFailure(Location loc, StringRef reason);
  LogicalResult notifyMatchFailure(Operation *op, function_ref<void(Diagnostic &)> reason) {
    return notifyMatchFailure(op->getLoc(), reason);
  }
  LogicalResult notifyMatchFailure(Operation *op, StringRef reason) {
    return notifyMatchFailure(op->getLoc(), reason);
  }
  LogicalResult notifyMatchFailure(OpState op, StringRef reason) {
    return notifyMatchFailure(op.getOperation(), reason);
  }
  LogicalResult notifyMatchFailure(Operation *op, const char *reason) {
    return notifyMatchFailure(op->getLoc(), StringRef(reason));
  }
  LogicalResult notifyMatchFailure(OpState op, const char *reason) {
    return notifyMatchFailure(op.getOperation(), StringRef(reason));
  }
  LogicalResult notifyMatchFailure(Operation *op, const std::string &reason) {
    return notifyMatchFailure(op->getLoc(), StringRef(reason));
  }

  /// The listener as a rewriter listener (null for a plain builder one).
  Listener *getRewriteListener() const { return dyn_cast_or_null<Listener>(listener); }

protected:
  explicit RewriterBase(VextalContext *context, OpBuilder::Listener *listener = nullptr)
      : OpBuilder(context, listener) {}
  explicit RewriterBase(const OpBuilder &builder) : OpBuilder(builder) {}
  virtual ~RewriterBase();

private:
  void eraseNested(Operation *op);
};

/// The rewriter handed to patterns.
class PatternRewriter : public RewriterBase {
public:
  explicit PatternRewriter(VextalContext *context, OpBuilder::Listener *listener = nullptr)
      : RewriterBase(context, listener) {}
  explicit PatternRewriter(const OpBuilder &builder) : RewriterBase(builder) {}
};

/// A rewriter for code outside patterns.
class IRRewriter : public RewriterBase {
public:
  explicit IRRewriter(VextalContext *context, OpBuilder::Listener *listener = nullptr)
      : RewriterBase(context, listener) {}
  explicit IRRewriter(const OpBuilder &builder) : RewriterBase(builder) {}
};

} // namespace vextal

#endif // VEXTAL_REWRITE_REWRITER_H

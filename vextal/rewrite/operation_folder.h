//===- operation_folder.h - Folding with shared constants -------*- C++ -*-===//
//
// OperationFolder folds ops and keeps the constants it materialises unique:
// one constant op per (dialect, value, type) in each region that isolates
// its contents (an op with IsIsolatedFromAbove, or the outermost region),
// placed at the start of that region's entry block so that it dominates
// every use. Existing constant ops can be entered too: a duplicate is
// replaced by the known one and erased.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_REWRITE_OPERATION_FOLDER_H
#define VEXTAL_REWRITE_OPERATION_FOLDER_H

#include "vextal/ir/attribute.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/type.h"
#include "vextal/rewrite/rewriter.h"
#include "vextal/support/imports.h"

namespace vextal {
class Dialect;

class OperationFolder {
public:
  /// Changes go through a rewriter that tells `listener`.
  explicit OperationFolder(VextalContext *context, OpBuilder::Listener *listener = nullptr);
  ~OperationFolder();
  OperationFolder(const OperationFolder &) = delete;
  OperationFolder &operator=(const OperationFolder &) = delete;

  /// Folds `op`. Folded to values: its uses are replaced and it is erased.
  /// Folded in place: it stays, `*inPlaceUpdate` is set and the listener
  /// hears of the change. Failure leaves everything as it was.
  LogicalResult tryToFold(Operation *op, bool *inPlaceUpdate = nullptr);

  /// Enters the constant op `op` (of value `value`, else its folded value).
  /// Returns true when an equal constant was already known: `op` was then
  /// replaced by it and erased. Otherwise `op` is recorded and moved to
  /// the start of its isolating region's entry block.
  bool insertKnownConstant(Operation *op, Attribute value = {});

  /// Forgets `op` (about to be erased elsewhere).
  void notifyRemoval(Operation *op);

  /// The unique constant of `value` and `type` for the isolating region of
  /// `block`, materialised through `dialect` when new; null when it cannot
  /// be.
  Value getOrCreateConstant(Block *block, Dialect *dialect, Attribute value, Type type,
                            Location loc);

  /// Forgets every recorded constant (the ops stay).
  void clear();

  /// Whether `op` is a constant this folder placed or entered.
  bool isKnownConstant(Operation *op) const;

private:
  struct Impl;
  Impl *impl;
};

} // namespace vextal

#endif // VEXTAL_REWRITE_OPERATION_FOLDER_H

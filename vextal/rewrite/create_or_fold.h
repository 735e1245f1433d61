//===- create_or_fold.h - Create an op, folded at once ----------*- C++ -*-===//
//
// `createOrFold<OpTy>(builder, loc, args...)` builds the op without
// inserting it and tries its folder right away: when it folds to values,
// those are returned and the op never reaches the IR (constant attributes
// are materialised at the builder's insertion point through the op's
// dialect); otherwise, or when it folded in place, the op is inserted and
// its results returned.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_REWRITE_CREATE_OR_FOLD_H
#define VEXTAL_REWRITE_CREATE_OR_FOLD_H

#include "vextal/ir/op_builder.h"
#include "vextal/ir/op_definition.h"
#include "vextal/ir/operation.h"
#include "vextal/support/imports.h"

#include <cassert>
#include <optional>
#include <utility>

namespace vextal {

/// The constant operands of `op`: one attribute per operand, null where the
/// operand is not produced by a constant-like op.
SmallVector<Attribute, 4> getConstantOperands(Operation *op);

/// Folds `op`, which is not in a block. Success: `results` holds one value
/// per result (constants materialised at `builder`'s insertion point) and
/// `op` may be destroyed. Failure, or an in-place fold: `op` is to be kept.
LogicalResult foldDetachedOp(OpBuilder &builder, Operation *op, SmallVectorImpl<Value> &results);

namespace detail {
[[noreturn]] void reportUnregisteredCreateOrFold(StringRef name);
} // namespace detail

/// Creates OpTy, folding it at once; `results` receives its replacement
/// values (or its results when it was kept).
template <typename OpTy, typename... Args>
void createOrFold(OpBuilder &builder, SmallVectorImpl<Value> &results, Location loc,
                  Args &&...args) {
  std::optional<RegisteredOperationName> info =
      RegisteredOperationName::lookup(TypeID::get<OpTy>(), builder.getContext());
  if (!info)
    detail::reportUnregisteredCreateOrFold(OpTy::getOperationName());
  OperationState state(loc, *info);
  OpTy::build(builder, state, std::forward<Args>(args)...);
  Operation *op = Operation::create(state);
  results.clear();
  if (!op)
    return;
  if (succeeded(foldDetachedOp(builder, op, results))) {
    op->erase();
    return;
  }
  builder.insert(op);
  results.assign(op->getResults().begin(), op->getResults().end());
}

/// The same for an op with one result: the value that stands for it.
template <typename OpTy, typename... Args>
Value createOrFold(OpBuilder &builder, Location loc, Args &&...args) {
  SmallVector<Value, 1> results;
  createOrFold<OpTy>(builder, results, loc, std::forward<Args>(args)...);
  assert(results.size() == 1 && "createOrFold<OpTy> returning a Value needs one result");
  return results.empty() ? Value() : results.front();
}

} // namespace vextal

#endif // VEXTAL_REWRITE_CREATE_OR_FOLD_H

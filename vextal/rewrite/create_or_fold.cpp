//===- create_or_fold.cpp - Create an op, folded at once ------------------===//

#include "vextal/rewrite/create_or_fold.h"

#include "vextal/ir/dialect.h"
#include "vextal/rewrite/matchers.h"
#include "vextal/rewrite/rewriter.h"
#include "vextal/support/error_handling.h"

#include <string>

namespace vextal {

// Tries to replace an op that is not in a block with the values it folds to. The op's constant
// operands go to its fold hook, and each fold result becomes a value, with attributes materialized
// through the op's dialect. One unusable result rejects the whole fold and rolls back the
// constants made so far. `results` is assigned only at the end, so a failure leaves the caller's
// vector as it was.
SmallVector<Attribute, 4> getConstantOperands(Operation *op) {
  SmallVector<Attribute, 4> constants;
  constants.reserve(op->getNumOperands());
  for (Value operand : op->getOperands()) {
    Attribute attr;
    if (operand)
      matchPattern(operand, m_Constant(&attr));
    // Pushed even when null, so that entry i belongs to operand i.
    constants.push_back(attr);
  }
  return constants;
}

LogicalResult foldDetachedOp(OpBuilder &builder, Operation *op, SmallVectorImpl<Value> &results) {
  SmallVector<Attribute, 4> constants = getConstantOperands(op);
  SmallVector<OpFoldResult, 4> folded;
  // A successful fold without values changed the op in place; it counts as failure here so that
  // the caller keeps the op. An op with no results also ends here.
  if (failed(op->fold(constants, folded)) || folded.empty() || folded.size() != op->getNumResults())
    return failure();
  Dialect *dialect = op->getDialect();
  SmallVector<Value, 4> values;
  SmallVector<Operation *, 4> created;
  // Constants made for a fold that then fails go again; a rewriter's
  // listener heard of their insertion, so it hears of their removal.
  auto undo = [&] {
    auto *listener = dyn_cast_or_null<RewriterBase::Listener>(builder.getListener());
    for (Operation *constant : created) {
      // A constant that gained users stays, since erasing it would leave them dangling.
      if (!constant->use_empty())
        continue;
      if (listener)
        listener->notifyOperationErased(constant);
      constant->erase();
    }
    return failure();
  };
  for (unsigned i = 0, e = op->getNumResults(); i != e; ++i) {
    Type type = op->getResult(i).getType();
    if (Value value = folded[i].getValue()) {
      // A value of the op itself: it folded in place and stays.
      if (value.getDefiningOp() == op || value.getType() != type)
        return undo();
      values.push_back(value);
      continue;
    }
    Operation *constant = dialect ? dialect->materializeConstant(builder, folded[i].getAttribute(),
                                                                 type, op->getLoc())
                                  : nullptr;
    if (!constant)
      return undo();
    // Recorded before the check below, so that a constant of the wrong type is undone too.
    created.push_back(constant);
    if (constant->getNumResults() != 1 || constant->getResult(0).getType() != type)
      return undo();
    values.push_back(constant->getResult(0));
  }
  results.assign(values.begin(), values.end());
  return success();
}

void detail::reportUnregisteredCreateOrFold(StringRef name) {
  report_fatal_error("createOrFold of '" + name.str() +
                     "', which is not registered in the builder's context");
}

} // namespace vextal

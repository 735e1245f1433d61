//===- verifier.cpp - Structural and SSA verification ---------------------===//

#include "vextal/ir/verifier.h"

#include "vextal/ir/dialect.h"
#include "vextal/ir/op_traits.h"
#include "vextal/ir/operation.h"

using namespace vextal;

namespace {

/// Whether `value` is defined inside a region of `root`.
bool isDefinedInside(Value value, Operation *root) {
  Block *block = value.getParentBlock();
  for (Operation *op = block ? block->getParentOp() : nullptr; op; op = op->getParentOp())
    if (op == root)
      return true;
  return false;
}

/// Checks that each operand of `op` is visible at `op`: defined earlier in
/// the same block, or (for an op nested in regions) earlier in an enclosing
/// block, or a block argument of an enclosing block. Values from outside an
/// op isolated from above are not visible inside it. Values defined above
/// `root` are outside what is being verified and accepted. The root's own
/// operands are only checked for null.
LogicalResult verifyOperandDominance(Operation *op, Operation *root) {
  bool ok = true;
  for (OpOperand &operand : op->getOpOperands()) {
    Value value = operand.get();
    unsigned number = operand.getOperandNumber();
    if (!value) {
      op->emitOpError() << "operand #" << number << " is null";
      ok = false;
      continue;
    }
    if (op == root)
      continue;
    Block *defBlock = value.getParentBlock();
    Operation *defOp = value.getDefiningOp();
    // Walk up from the user to its ancestor in the defining block.
    Operation *user = op;
    bool crossedIsolation = false;
    bool visible = true;
    while (user->getBlock() != defBlock) {
      if (user == root) {
        visible = !isDefinedInside(value, root);
        user = nullptr;
        break;
      }
      Operation *parent = user->getParentOp();
      if (!parent) {
        visible = false;
        user = nullptr;
        break;
      }
      if (parent->hasTrait<OpTrait::IsIsolatedFromAbove>())
        crossedIsolation = true;
      user = parent;
    }
    if (crossedIsolation)
      visible = false;
    if (visible && user && defOp)
      visible = defOp != user && defOp->isBeforeInBlock(user);
    if (visible)
      continue;
    ok = false;
    InFlightDiagnostic diag = op->emitOpError();
    if (crossedIsolation)
      diag << "using value defined outside the region (operand #" << number << ")";
    else
      diag << "operand #" << number << " does not dominate this use";
    if (defOp)
      diag.attachNote(defOp->getLoc()) << "operand defined here";
  }
  return success(ok);
}

class Verifier {
public:
  explicit Verifier(Operation *root) : root(root) {}

  LogicalResult verifyOp(Operation *op, bool recursive) {
    bool ok = true;
    if (op->isRegistered()) {
      if (failed(op->getName().verifyInvariants(op)))
        ok = false;
    } else if (!op->getContext()->allowsUnregisteredDialects()) {
      Dialect *dialect = op->getDialect();
      if (!dialect || !dialect->allowsUnknownOperations()) {
        op->emitOpError() << "unregistered operation found in a context that does not allow "
                             "unregistered dialects";
        ok = false;
      }
    }
    if (failed(verifyOperandDominance(op, root)))
      ok = false;
    if (!recursive)
      return success(ok);

    // Nested ops are checked even when this op failed, so every failure is
    // reported; the second phase needs everything below to be valid.
    bool nestedOk = true;
    for (Region &region : op->getRegions())
      for (Block &block : region)
        for (Operation &nested : block)
          if (failed(verifyOp(&nested, recursive)))
            nestedOk = false;
    if (ok && nestedOk && op->isRegistered() && failed(op->getName().verifyRegionInvariants(op)))
      ok = false;
    return success(ok && nestedOk);
  }

private:
  Operation *root;
};

} // namespace

LogicalResult vextal::verify(Operation *op, bool verifyRecursively) {
  return Verifier(op).verifyOp(op, verifyRecursively);
}

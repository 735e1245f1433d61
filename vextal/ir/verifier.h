//===- verifier.h - Structural and SSA verification --------------*- C++ -*-===//

#ifndef VEXTAL_IR_VERIFIER_H
#define VEXTAL_IR_VERIFIER_H

#include "vextal/support/imports.h"

namespace vextal {
class Operation;

/// Verifies `op` and everything nested in it: the first phase of each op,
/// then its nested ops, then (only when all of those passed) its second
/// phase; and that every operand is defined before its use in the same
/// block or in an enclosing block, or is a block argument in scope. Every
/// failing operation reports its diagnostic; returns failure when any did.
LogicalResult verify(Operation *op, bool verifyRecursively = true);

} // namespace vextal

#endif // VEXTAL_IR_VERIFIER_H

//===- cast_interface.cpp - Fold and check of cast ops --------------------===//

#include "vextal/interfaces/cast_interface.h"

namespace vextal {

// Supplies the folding and checking that the cast trait forwards to. The fold turns a one-to-one
// cast between equal types into its operand and leaves the op itself untouched. The check passes
// the operand and result types to the op's own rule and reports both lists when that rule refuses
// them.
LogicalResult impl::foldCastInterfaceOp(Operation *op, ArrayRef<Attribute>,
                                        SmallVectorImpl<OpFoldResult> &foldResults) {
  if (!foldResults.empty() || op->getNumOperands() != 1 || op->getNumResults() != 1)
    return failure();
  Value source = op->getOperand(0);
  // The null test comes first because the type is read from the source right after it.
  if (!source || source.getType() != op->getResult(0).getType())
    return failure();
  foldResults.push_back(source);
  return success();
}

LogicalResult impl::verifyCastInterfaceOp(Operation *op) {
  auto cast = dyn_cast<CastOpInterface>(op);
  if (!cast)
    return success();
  SmallVector<Type, 2> inputs(op->getOperandTypes().begin(), op->getOperandTypes().end());
  SmallVector<Type, 2> outputs(op->getResultTypes().begin(), op->getResultTypes().end());
  if (cast.areCastCompatible(inputs, outputs))
    return success();
  return op->emitOpError() << "operand type(s) " << ArrayRef<Type>(inputs) << " and result type(s) "
                           << ArrayRef<Type>(outputs) << " are not cast compatible";
}

} // namespace vextal

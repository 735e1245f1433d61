//===- destination_style_op_interface.cpp - Inits and tied results --------===//

#include "vextal/interfaces/destination_style_op_interface.h"

#include "vextal/ir/builtin_types.h"

namespace vextal {

// Works out inputs, inits and tied results from the one thing an op supplies, its range of init
// operands. Operands are identified by their address within the op's operand array, so callers
// must pass the op's own OpOperand and not a copy. Results are matched by counting tensor inits in
// order, and the verifier checks that this count and the types agree with the actual results.
static bool ownsOperand(Operation *op, OpOperand *operand) {
  MutableArrayRef<OpOperand> operands = op->getOpOperands();
  return operand && operand >= operands.begin() && operand < operands.end();
}

OpOperand *DestinationStyleOpInterface::getDpsInitOperand(int64_t i) {
  MutableOperandRange inits = getDpsInitsMutable();
  // The test is done on the signed value, since a negative index would turn into a large one when
  // cast to unsigned.
  if (i < 0 || i >= static_cast<int64_t>(inits.size()))
    return nullptr;
  return &inits[static_cast<unsigned>(i)];
}

bool DestinationStyleOpInterface::isDpsInit(OpOperand *operand) {
  MutableOperandRange inits = getDpsInitsMutable();
  // The inits are a contiguous stretch of the operand array, so comparing addresses is enough. The
  // ownership test rejects null and operands of other ops first.
  return ownsOperand(getOperation(), operand) && operand >= inits.begin() && operand < inits.end();
}

bool DestinationStyleOpInterface::isDpsInput(OpOperand *operand) {
  // Not simply the negation of isDpsInit: null or another op's operand is neither an input nor an
  // init.
  return ownsOperand(getOperation(), operand) && !isDpsInit(operand);
}

SmallVector<OpOperand *> DestinationStyleOpInterface::getDpsInputOperands() {
  SmallVector<OpOperand *> result;
  for (OpOperand &operand : getOperation()->getOpOperands())
    if (!isDpsInit(&operand))
      result.push_back(&operand);
  return result;
}

SmallVector<Value> DestinationStyleOpInterface::getDpsInputs() {
  SmallVector<Value> result;
  for (OpOperand *operand : getDpsInputOperands())
    result.push_back(operand->get());
  return result;
}

OpResult DestinationStyleOpInterface::getTiedOpResult(OpOperand *operand) {
  if (!isDpsInit(operand) || !isa<TensorType>(operand->get().getType()))
    return OpResult();
  // Counts the tensor inits ahead of `operand`, and that count is the result number. With inits
  // (memref, tensor A, tensor B), the memref is skipped and B gets index 1, so it is tied to
  // result 1.
  unsigned tensorIndex = 0;
  for (OpOperand &init : getDpsInitsMutable()) {
    if (&init == operand)
      break;
    if (isa<TensorType>(init.get().getType()))
      ++tensorIndex;
  }
  // An op that has not been verified may have fewer results than tensor inits.
  if (tensorIndex >= getOperation()->getNumResults())
    return OpResult();
  return getOperation()->getResult(tensorIndex);
}

// The inverse of getTiedOpResult: walks the inits until it has passed as many tensors as the
// result's number. In the example of (memref, tensor A, tensor B), result 0 leads to A.
OpOperand *DestinationStyleOpInterface::getTiedOpOperand(OpResult result) {
  if (!result || result.getOwner() != getOperation())
    return nullptr;
  unsigned tensorIndex = 0;
  for (OpOperand &init : getDpsInitsMutable()) {
    if (!isa<TensorType>(init.get().getType()))
      continue;
    if (tensorIndex == result.getResultNumber())
      return &init;
    ++tensorIndex;
  }
  return nullptr;
}

bool DestinationStyleOpInterface::hasPureTensorSemantics() {
  for (Value operand : getOperation()->getOperands())
    if (isa<MemRefType>(operand.getType()))
      return false;
  return true;
}

// Only tensor operands count against it, so an op with nothing but scalar operands passes both
// this test and hasPureTensorSemantics.
bool DestinationStyleOpInterface::hasPureBufferSemantics() {
  for (Value operand : getOperation()->getOperands())
    if (isa<TensorType>(operand.getType()))
      return false;
  return true;
}

LogicalResult detail::verifyDestinationStyleOpInterface(Operation *op) {
  auto dps = dyn_cast<DestinationStyleOpInterface>(op);
  if (!dps)
    return success();
  // Keeps the tensor inits in operand order, so that a position in this list is also the number of
  // the tied result.
  SmallVector<OpOperand *> tensorInits;
  for (OpOperand &init : dps.getDpsInitsMutable()) {
    Type type = init.get().getType();
    if (isa<TensorType>(type))
      tensorInits.push_back(&init);
    else if (!isa<MemRefType>(type))
      return op->emitOpError() << "init operand #" << init.getOperandNumber()
                               << " must be a tensor or a memref, but got " << type;
  }
  // Has to come before the loop below, which fetches a result for each tensor init by index.
  if (op->getNumResults() != tensorInits.size())
    return op->emitOpError() << "expected " << tensorInits.size()
                             << " result(s), one per tensor init, but got " << op->getNumResults();
  for (auto [index, init] : enumerate(tensorInits)) {
    Type resultType = op->getResult(static_cast<unsigned>(index)).getType();
    if (resultType != init->get().getType())
      return op->emitOpError() << "result #" << index << " must have the type of its init operand #"
                               << init->getOperandNumber() << " (" << init->get().getType()
                               << "), but got " << resultType;
  }
  return success();
}

} // namespace vextal

//===- arith_types.cpp - Type predicates and flags of the arith ops -------===//

#include "vextal/dialects/arith/arith_types.h"

#include "vextal/ir/builtin_types.h"
#include "vextal/ir/operation.h"

namespace vextal::arith {

// Answers type questions for the integer ops and collects their overflow flags. The type helpers
// look through a tensor to its element type and accept a null type, which is not an integer and is
// returned as is. The operation helpers read operands, results and properties without changing
// them.
static bool isSignlessIntegerOrIndex(Type type) {
  return type && (isa<IndexType>(type) || type.isSignlessInteger());
}

bool isSignlessIntegerOrIndexLike(Type type) {
  if (auto tensor = dyn_cast_or_null<TensorType>(type))
    return isSignlessIntegerOrIndex(tensor.getElementType());
  return isSignlessIntegerOrIndex(type);
}

Type getElementTypeOrSelf(Type type) {
  if (auto tensor = dyn_cast_or_null<TensorType>(type))
    return tensor.getElementType();
  return type;
}

bool haveSameTypes(Operation *op) {
  if (op->getNumOperands() != 2 || op->getNumResults() != 1)
    return false;
  Type type = op->getResult(0).getType();
  return op->getOperand(0).getType() == type && op->getOperand(1).getType() == type;
}

IntegerOverflowFlags getOverflowFlags(Operation *op) {
  IntegerOverflowFlags flags = IntegerOverflowFlags::none;
  // A missing property and a null attribute both leave the flag unset. With both flags present the
  // result is 1 | 2 = 3.
  if (std::optional<Attribute> nsw = op->getInherentAttr("nsw"); nsw && *nsw)
    flags = flags | IntegerOverflowFlags::nsw;
  if (std::optional<Attribute> nuw = op->getInherentAttr("nuw"); nuw && *nuw)
    flags = flags | IntegerOverflowFlags::nuw;
  return flags;
}

} // namespace vextal::arith

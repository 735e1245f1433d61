//===- infer_type_op_interface.cpp - Checks of inferred result types ------===//

#include "vextal/interfaces/infer_type_op_interface.h"

#include "vextal/ir/diagnostics.h"

namespace vextal {

// Checks the result types an op has against the ones it infers. The verifier hands a copy of the
// types to refineReturnTypes, whose default infers afresh, compares the lists and reports a
// mismatch through the functions here.
bool detail::areSameTypeLists(TypeRange lhs, TypeRange rhs) { return lhs == rhs; }

static SmallVector<Type, 4> toVector(TypeRange types) {
  return SmallVector<Type, 4>(types.begin(), types.end());
}

LogicalResult detail::reportIncompatibleReturnTypes(std::optional<Location> location,
                                                    StringRef opName, TypeRange inferred,
                                                    TypeRange actual) {
  // Without a location the mismatch still fails, but no message is issued.
  if (!location)
    return failure();
  SmallVector<Type, 4> inferredList = toVector(inferred), actualList = toVector(actual);
  return emitError(*location) << "'" << opName << "' op inferred type(s) "
                              << ArrayRef<Type>(inferredList)
                              << " are incompatible with return type(s) of operation "
                              << ArrayRef<Type>(actualList);
}

LogicalResult detail::verifyInferredResultTypes(Operation *op) {
  auto iface = dyn_cast<InferTypeOpInterface>(op);
  if (!iface)
    return success();
  // refineReturnTypes takes a list it may change, so it gets a copy and the op's own types stay as
  // they are.
  SmallVector<Type, 4> resultTypes = toVector(op->getResultTypes());
  SmallVector<Value, 4> operands(op->getOperands().begin(), op->getOperands().end());
  return iface.refineReturnTypes(op->getContext(), op->getLoc(), operands, op->getAttrDictionary(),
                                 op->getPropertiesStorage(), RegionRange(op->getRegions()),
                                 resultTypes);
}

void detail::reportFatalInferReturnTypesError(OperationState &) {
  // Reached when a builder has no result types to go on with, so there is no failure value to
  // return.
  report_fatal_error("Failed to infer result type(s).");
}

} // namespace vextal

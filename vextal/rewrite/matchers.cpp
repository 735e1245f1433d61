//===- matchers.cpp - Matching constants and op trees ---------------------===//

#include "vextal/rewrite/matchers.h"

namespace vextal {

Attribute detail::getConstantAttr(Operation *op) {
  if (!op || !op->hasTrait<OpTrait::ConstantLike>() || op->getNumResults() != 1)
    return {};
  // A constant folds to its value; it has no constant operands to offer.
  SmallVector<Attribute, 1> operands(op->getNumOperands(), Attribute());
  SmallVector<OpFoldResult, 1> results;
  if (failed(op->fold(operands, results)) || results.size() != 1)
    return {};
  return results.front().getAttribute();
}

bool detail::getConstantIntAttrValue(Attribute attr, APInt &value) {
  if (!attr)
    return false;
  if (auto intAttr = dyn_cast<IntegerAttr>(attr)) {
    if (!intAttr.getType().isIntOrIndex())
      return false;
    value = intAttr.getValue();
    return true;
  }
  if (auto dense = dyn_cast<DenseElementsAttr>(attr)) {
    if (!dense.isSplat() || !dense.getElementType().isIntOrIndex())
      return false;
    value = dense.getSplatValue<APInt>();
    return true;
  }
  return false;
}

} // namespace vextal

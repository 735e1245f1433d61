//===- collapse_shape_view.cpp - What element ops read of a collapse ------===//

#include "ops/element/collapse_shape_view.h"

#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/operation.h"

namespace vextal::tensor::detail {

std::optional<CollapseShapeView> getDefiningCollapseShape(Value value) {
  Operation *op = value.getDefiningOp();
  if (!op || op->getName().getStringRef() != "tensor.collapse_shape" || op->getNumOperands() != 1)
    return std::nullopt;
  auto groups = dyn_cast_or_null<ArrayAttr>(op->getAttr("reassociation"));
  if (!groups)
    return std::nullopt;
  CollapseShapeView view;
  view.source = op->getOperand(0);
  for (Attribute group : groups) {
    auto dims = dyn_cast<ArrayAttr>(group);
    if (!dims)
      return std::nullopt;
    SmallVector<int64_t, 2> &indices = view.reassociation.emplace_back();
    for (Attribute dim : dims) {
      auto integer = dyn_cast<IntegerAttr>(dim);
      if (!integer || !integer.getType().isSignlessInteger(64))
        return std::nullopt;
      indices.push_back(integer.getValue().getSExtValue());
    }
  }
  return view;
}

} // namespace vextal::tensor::detail

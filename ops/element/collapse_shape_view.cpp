//===- collapse_shape_view.cpp - What element ops read of a collapse ------===//

#include "ops/element/collapse_shape_view.h"

#include "ops/reshape/reassociation.h"
#include "tensor/tensor_ops.h"

namespace vextal::tensor::detail {

// Each step can end in nothing: the defining op must be a collapse, then its groups must pass
// getCheckedReassociation, so a returned view holds groups that passed that check.
std::optional<CollapseShapeView> getDefiningCollapseShape(Value value) {
  auto collapse = value.getDefiningOp<CollapseShapeOp>();
  if (!collapse)
    return std::nullopt;
  std::optional<SmallVector<ReassociationIndices, 4>> groups = getCheckedReassociation(collapse);
  if (!groups)
    return std::nullopt;
  return CollapseShapeView{collapse.getSrc(), std::move(*groups)};
}

} // namespace vextal::tensor::detail

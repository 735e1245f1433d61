//===- reified_extents.cpp - Result shapes of ops with extent operands ----===//

#include "ops/element/reified_extents.h"

#include "vextal/ir/op_builder.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor::detail {

LogicalResult reifyExtents(OpBuilder &builder, RankedTensorType type, ValueRange dynamicExtents,
                           ReifiedRankedShapedTypeDims &reifiedReturnShapes) {
  SmallVector<OpFoldResult> shape = getMixedValues(type.getShape(), dynamicExtents, builder);
  for (OpFoldResult extent : shape)
    if (!extent)
      return failure();
  reifiedReturnShapes.assign(1, shape);
  return success();
}

} // namespace vextal::tensor::detail

//===- shape_utils.cpp - Shape helpers shared inside the library ----------===//

#include "dialect/shape_utils.h"

#include "vextal/ir/op_builder.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor {

// Helpers for shapes whose static extents sit in a type and whose dynamic ones come as a list of
// operands in order. They fold constant operands into the type, compare two shapes, and join type
// and operands into one list of extents.
RankedTensorType foldDynamicToStaticDimSizes(RankedTensorType type, ValueRange dynamicSizes,
                                             SmallVectorImpl<Value> &foldedDynamicSizes) {
  SmallVector<int64_t> shape(type.getShape().begin(), type.getShape().end());
  unsigned next = 0;
  for (int64_t &extent : shape) {
    if (!ShapedType::isDynamic(extent))
      continue;
    // Unverified input may hold fewer operands than dynamic extents.
    if (next >= dynamicSizes.size())
      break;
    // Advances for folded operands too: ?x4x? with [%c5, %n] gives 5x4x? and leaves [%n].
    Value size = dynamicSizes[next++];
    std::optional<int64_t> constant = getConstantIntValue(size);
    // A negative constant stays an operand, as it cannot be a static extent.
    if (constant && *constant >= 0)
      extent = *constant;
    else
      foldedDynamicSizes.push_back(size);
  }
  return RankedTensorType::get(shape, type.getElementType(), type.getEncoding());
}

bool areCompatibleShapes(Type lhs, Type rhs) {
  auto lhsShaped = dyn_cast<ShapedType>(lhs);
  auto rhsShaped = dyn_cast<ShapedType>(rhs);
  if (!lhsShaped || !rhsShaped)
    return false;
  if (!lhsShaped.hasRank() || !rhsShaped.hasRank())
    return true;
  if (lhsShaped.getRank() != rhsShaped.getRank())
    return false;
  // 4x? and ?x8 are compatible; 4x? and 5x? are not.
  for (auto [a, b] : zip(lhsShaped.getShape(), rhsShaped.getShape()))
    if (!ShapedType::isDynamic(a) && !ShapedType::isDynamic(b) && a != b)
      return false;
  return true;
}

LogicalResult reifyExtents(OpBuilder &builder, RankedTensorType type, ValueRange dynamicExtents,
                           ReifiedRankedShapedTypeDims &reifiedReturnShapes) {
  SmallVector<OpFoldResult> shape = getMixedValues(type.getShape(), dynamicExtents, builder);
  // Checked before the assignment below, so a failure leaves the caller's list as it was.
  for (OpFoldResult extent : shape)
    if (!extent)
      return failure();
  reifiedReturnShapes.assign(1, shape);
  return success();
}

} // namespace vextal::tensor

//===- shape_utils.h - Shape helpers shared inside the library --*- C++ -*-===//
//
// Not installed: used by the ops of this library only.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_DIALECT_SHAPE_UTILS_H
#define TENSOR_DIALECT_SHAPE_UTILS_H

#include "vextal/interfaces/reify_shape_interface.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/location.h"
#include "vextal/ir/value_range.h"

namespace vextal {
class OpBuilder;
} // namespace vextal

namespace vextal::tensor {

/// `type` with each dynamic extent whose operand in `dynamicSizes` (one per
/// dynamic extent, in order) is a constant of at least 0 made static. The
/// other operands are appended to `foldedDynamicSizes`, in order. Element
/// type and encoding are kept.
RankedTensorType foldDynamicToStaticDimSizes(RankedTensorType type, ValueRange dynamicSizes,
                                             SmallVectorImpl<Value> &foldedDynamicSizes);

/// Whether values of the two shaped types may have the same shape: either is
/// unranked, or the ranks match and each pair of extents is equal or has a
/// dynamic side.
bool areCompatibleShapes(Type lhs, Type rhs);

/// `value` when it has type `type`, else a new "tensor.cast" of it to
/// `type` at `loc`: what replaces a result that a rewrite made more static.
Value castBackIfNeeded(OpBuilder &builder, Location loc, Value value, Type type);

/// The one shape of an op whose result `type` takes its dynamic extents from
/// `dynamicExtents`, in order: an index attribute per static extent, the
/// next operand per dynamic one. Fails, creating nothing, when an extent has
/// no operand (an op that did not verify).
LogicalResult reifyExtents(OpBuilder &builder, RankedTensorType type, ValueRange dynamicExtents,
                           ReifiedRankedShapedTypeDims &reifiedReturnShapes);

} // namespace vextal::tensor

#endif // TENSOR_DIALECT_SHAPE_UTILS_H

//===- reified_extents.h - Result shapes of ops with extent operands -*- C++ -*-===//

#ifndef TENSOR_OPS_ELEMENT_REIFIED_EXTENTS_H
#define TENSOR_OPS_ELEMENT_REIFIED_EXTENTS_H

#include "vextal/interfaces/reify_shape_interface.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/value_range.h"

namespace vextal::tensor::detail {

/// The one shape of an op whose result `type` takes its dynamic extents from
/// `dynamicExtents`, in order: an index attribute per static extent, the
/// next operand per dynamic one. Fails, creating nothing, when an extent has
/// no operand (an op that did not verify).
LogicalResult reifyExtents(OpBuilder &builder, RankedTensorType type, ValueRange dynamicExtents,
                           ReifiedRankedShapedTypeDims &reifiedReturnShapes);

} // namespace vextal::tensor::detail

#endif // TENSOR_OPS_ELEMENT_REIFIED_EXTENTS_H

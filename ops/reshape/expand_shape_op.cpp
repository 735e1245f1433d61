//===- expand_shape_op.cpp - tensor.expand_shape --------------------------===//

#include "ops/reshape/reassociation.h"
#include "tensor/tensor_ops.h"
#include "tensor/tensor_utils.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/op_builder.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor {

//===----------------------------------------------------------------------===//
// Builders
//===----------------------------------------------------------------------===//

void ExpandShapeOp::build(OpBuilder &builder, OperationState &state, Type resultType, Value src,
                          ArrayRef<ReassociationIndices> reassociation,
                          ArrayRef<OpFoldResult> outputShape) {
  auto [staticOutputShape, dynamicOutputShape] = decomposeMixedValues(outputShape);
  build(builder, state, resultType, src, dynamicOutputShape,
        getReassociationIndicesAttribute(builder, reassociation),
        ArrayRef<int64_t>(staticOutputShape));
}

void ExpandShapeOp::build(OpBuilder &builder, OperationState &state, Type resultType, Value src,
                          ArrayRef<ReassociationIndices> reassociation) {
  // Without an output shape the op fails verification; the builder does not.
  SmallVector<OpFoldResult> mixed;
  auto expandedType = dyn_cast<RankedTensorType>(resultType);
  if (expandedType && isa<RankedTensorType>(src.getType())) {
    SmallVector<OpFoldResult> inputShape = getMixedSizes(builder, state.location, src);
    FailureOr<SmallVector<OpFoldResult, 6>> outputShape =
        inferOutputShape(builder, state.location, expandedType, reassociation, inputShape);
    if (succeeded(outputShape))
      mixed.assign(outputShape->begin(), outputShape->end());
  }
  build(builder, state, resultType, src, reassociation, mixed);
}

void ExpandShapeOp::build(OpBuilder &builder, OperationState &state, Type resultType, Value src,
                          ArrayRef<ReassociationExprs> reassociation) {
  SmallVector<ReassociationIndices, 2> indices = convertReassociationMapsToIndices(reassociation);
  build(builder, state, resultType, src, ArrayRef<ReassociationIndices>(indices));
}

void ExpandShapeOp::build(OpBuilder &builder, OperationState &state, Type resultType, Value src,
                          ArrayRef<ReassociationExprs> reassociation,
                          ArrayRef<OpFoldResult> outputShape) {
  SmallVector<ReassociationIndices, 2> indices = convertReassociationMapsToIndices(reassociation);
  build(builder, state, resultType, src, ArrayRef<ReassociationIndices>(indices), outputShape);
}

//===----------------------------------------------------------------------===//
// Accessors
//===----------------------------------------------------------------------===//

SmallVector<OpFoldResult> ExpandShapeOp::getMixedOutputShape() {
  return getMixedValues(getStaticOutputShape(), getOutputShape(), getContext());
}

int64_t ExpandShapeOp::getCorrespondingSourceDim(int64_t resultDim) {
  SmallVector<ReassociationIndices, 4> groups = getReassociationIndices();
  for (size_t i = 0, e = groups.size(); i != e; ++i)
    if (is_contained(groups[i], resultDim))
      return static_cast<int64_t>(i);
  return static_cast<int64_t>(groups.size());
}

FailureOr<SmallVector<OpFoldResult, 6>>
ExpandShapeOp::inferOutputShape(OpBuilder &b, Location loc, RankedTensorType expandedType,
                                ArrayRef<ReassociationIndices> reassociation,
                                ArrayRef<OpFoldResult> inputShape) {
  FailureOr<SmallVector<OpFoldResult>> shape =
      inferExpandShapeOutputShape(b, loc, expandedType, reassociation, inputShape);
  if (failed(shape))
    return failure();
  return SmallVector<OpFoldResult, 6>(shape->begin(), shape->end());
}

void ExpandShapeOp::getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn) {
  setNameFn(getResult(), "expanded");
}

//===----------------------------------------------------------------------===//
// Verification and folding
//===----------------------------------------------------------------------===//

LogicalResult ExpandShapeOp::verify() {
  RankedTensorType resultType = getResultType();
  ArrayRef<int64_t> staticOutputShape = getStaticOutputShape();
  if (static_cast<int64_t>(staticOutputShape.size()) != resultType.getRank())
    return emitOpError("expected number of static shape dims to be equal to the output rank (")
           << resultType.getRank() << ") but found " << staticOutputShape.size()
           << " inputs instead";
  int64_t numDynamicEntries = count_if(staticOutputShape, ShapedType::isDynamic);
  if (numDynamicEntries != static_cast<int64_t>(getOutputShape().size()))
    return emitOpError("mismatch in dynamic dims in output_shape and static_output_shape: "
                       "static_output_shape has ")
           << numDynamicEntries << " dynamic dims while output_shape has "
           << getOutputShape().size() << " values";
  if (failed(verifyDynamicDimensionCount(getOperation(), resultType, getOutputShape())))
    return failure();
  ArrayRef<int64_t> resultShape = resultType.getShape();
  for (size_t i = 0, e = resultShape.size(); i != e; ++i)
    if (!ShapedType::isDynamic(resultShape[i]) && resultShape[i] != staticOutputShape[i])
      return emitOpError("invalid output shape provided at pos ") << i;
  return detail::verifyReshapeLikeTypes(getOperation(), getReassociation(), resultType,
                                        getSrcType(), /*isExpansion=*/true);
}

OpFoldResult ExpandShapeOp::fold(FoldAdaptor adaptor) {
  return detail::foldReshapeOp(getOperation(), adaptor.getSrc());
}

} // namespace vextal::tensor

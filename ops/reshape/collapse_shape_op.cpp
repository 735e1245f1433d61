//===- collapse_shape_op.cpp - tensor.collapse_shape ----------------------===//

#include "ops/reshape/reassociation.h"
#include "tensor/tensor_ops.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/op_builder.h"

namespace vextal::tensor {

//===----------------------------------------------------------------------===//
// Builders
//===----------------------------------------------------------------------===//

void CollapseShapeOp::build(OpBuilder &builder, OperationState &state, Value src,
                            ArrayRef<ReassociationIndices> reassociation,
                            ArrayRef<NamedAttribute> attrs) {
  // The inferred shape, keeping the source's encoding.
  auto srcType = cast<RankedTensorType>(src.getType());
  RankedTensorType collapsed = inferCollapsedType(srcType, reassociation);
  auto resultType = RankedTensorType::get(collapsed.getShape(), collapsed.getElementType(),
                                          srcType.getEncoding());
  build(builder, state, resultType, src, reassociation, attrs);
}

void CollapseShapeOp::build(OpBuilder &builder, OperationState &state, Value src,
                            ArrayRef<ReassociationExprs> reassociation,
                            ArrayRef<NamedAttribute> attrs) {
  SmallVector<ReassociationIndices, 2> indices = convertReassociationMapsToIndices(reassociation);
  build(builder, state, src, ArrayRef<ReassociationIndices>(indices), attrs);
}

void CollapseShapeOp::build(OpBuilder &builder, OperationState &state, Type resultType, Value src,
                            ArrayRef<ReassociationIndices> reassociation,
                            ArrayRef<NamedAttribute> attrs) {
  // An ordinary attribute: the generic builder or the op's creation moves it
  // into the properties record.
  state.addAttribute(getReassociationAttrName(),
                     getReassociationIndicesAttribute(builder, reassociation));
  build(builder, state, TypeRange(resultType), ValueRange(src), attrs);
}

void CollapseShapeOp::build(OpBuilder &builder, OperationState &state, Type resultType, Value src,
                            ArrayRef<ReassociationExprs> reassociation,
                            ArrayRef<NamedAttribute> attrs) {
  SmallVector<ReassociationIndices, 2> indices = convertReassociationMapsToIndices(reassociation);
  build(builder, state, resultType, src, ArrayRef<ReassociationIndices>(indices), attrs);
}

//===----------------------------------------------------------------------===//
// Accessors
//===----------------------------------------------------------------------===//

void CollapseShapeOp::getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn) {
  setNameFn(getResult(), "collapsed");
}

//===----------------------------------------------------------------------===//
// Verification and folding
//===----------------------------------------------------------------------===//

LogicalResult CollapseShapeOp::verify() {
  for (const ReassociationIndices &group : getReassociationIndices())
    if (group.empty())
      return emitOpError("reassociation indices must not be empty");
  return detail::verifyReshapeLikeTypes(getOperation(), getReassociation(), getSrcType(),
                                        getResultType(), /*isExpansion=*/false);
}

OpFoldResult CollapseShapeOp::fold(FoldAdaptor adaptor) {
  return detail::foldReshapeOp(getOperation(), adaptor.getSrc());
}

} // namespace vextal::tensor

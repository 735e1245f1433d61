//===- cast_utils.cpp - Casts that lose no static information -------------===//

#include "dialect/shape_utils.h"
#include "tensor/tensor_utils.h"
#include "vextal/dialects/arith/arith_ops.h"
#include "vextal/ir/op_builder.h"
#include "vextal/rewrite/create_or_fold.h"

#include <cassert>

namespace vextal::tensor {

// Decides when a tensor.cast can be bypassed without losing static extents, rewires operands on
// that basis, and offers helpers for reading sizes and comparing types. The central test is
// directional: the target must be at least as static as the source, with equal rank, element type
// and encoding. Thus ?x4 to 8x4 passes and 8x4 to ?x4 fails. The two canFold predicates call it
// with the cast's types in opposite orders, and the operand rewrites use the consumer one.
bool preservesStaticInformation(Type source, Type target) {
  auto sourceType = dyn_cast<RankedTensorType>(source);
  auto targetType = dyn_cast<RankedTensorType>(target);
  if (!sourceType || !targetType)
    return false;
  if (sourceType.getElementType() != targetType.getElementType())
    return false;
  if (sourceType.getRank() != targetType.getRank())
    return false;
  if (sourceType.getEncoding() != targetType.getEncoding())
    return false;
  for (auto [sourceExtent, targetExtent] : zip(sourceType.getShape(), targetType.getShape()))
    if (!ShapedType::isDynamic(sourceExtent) && ShapedType::isDynamic(targetExtent))
      return false;
  return true;
}

// A null castOp is accepted, so callers can pass the result of getDefiningOp<CastOp>() directly. A
// cast from 8x4 to ?x4 qualifies, because its consumer then sees the more static 8x4.
bool canFoldIntoConsumerOp(CastOp castOp) {
  if (!castOp)
    return false;
  return preservesStaticInformation(castOp.getDest().getType(), castOp.getSource().getType());
}

bool canFoldIntoProducerOp(CastOp castOp) {
  if (!castOp)
    return false;
  return preservesStaticInformation(castOp.getSource().getType(), castOp.getDest().getType());
}

bool hasFoldableTensorCastOperand(Operation *op) {
  for (Value operand : op->getOperands())
    if (canFoldIntoConsumerOp(operand.getDefiningOp<CastOp>()))
      return true;
  return false;
}

// Leaves op itself unchanged. The caller must size newResultTypes to one entry per tensor init
// beforehand, since entries are overwritten by position and never appended.
SmallVector<Value> getUpdatedOperandsAfterCastOpFolding(DestinationStyleOpInterface op,
                                                        SmallVector<Type> &newResultTypes) {
  SmallVector<Value> newOperands;
  newOperands.reserve(op->getNumOperands());
  // Only tensor inits have a result, so only they advance the position.
  size_t resultIndex = 0;
  for (OpOperand &operand : op->getOpOperands()) {
    auto castOp = operand.get().getDefiningOp<CastOp>();
    bool fold = canFoldIntoConsumerOp(castOp);
    Value value = fold ? castOp.getSource() : operand.get();
    newOperands.push_back(value);
    if (op.isDpsInit(&operand) && !isa<MemRefType>(value.getType())) {
      assert(resultIndex < newResultTypes.size() && "one result type per tensor init");
      if (resultIndex < newResultTypes.size())
        newResultTypes[resultIndex] = value.getType();
      ++resultIndex;
    }
  }
  return newOperands;
}

// Edits op in place and bypasses one cast per operand in a call. The result types of op are not
// updated, and the bypassed casts are not erased here.
bool foldTensorCast(Operation *op) {
  bool folded = false;
  for (OpOperand &operand : op->getOpOperands()) {
    auto castOp = operand.get().getDefiningOp<CastOp>();
    if (canFoldIntoConsumerOp(castOp)) {
      operand.set(castOp.getSource());
      folded = true;
    }
  }
  return folded;
}

Value castBackIfNeeded(OpBuilder &builder, Location loc, Value value, Type type) {
  if (value.getType() == type)
    return value;
  return CastOp::create(builder, loc, type, value).getResult();
}

// On tensor<?x4xf32>, dim 1 gives the attribute 4 without creating an op, while dim 0 creates a
// constant 0 and then a DimOp, unless that folds.
OpFoldResult getMixedSize(OpBuilder &builder, Location loc, Value value, int64_t dim) {
  auto type = cast<RankedTensorType>(value.getType());
  assert(dim >= 0 && dim < type.getRank() && "dimension out of range");
  if (!type.isDynamicDim(static_cast<unsigned>(dim)))
    return builder.getIndexAttr(type.getDimSize(static_cast<unsigned>(dim)));
  Value index = arith::ConstantIndexOp::create(builder, loc, dim).getResult();
  return createOrFold<DimOp>(builder, loc, value, index);
}

SmallVector<OpFoldResult> getMixedSizes(OpBuilder &builder, Location loc, Value value) {
  auto type = cast<RankedTensorType>(value.getType());
  SmallVector<OpFoldResult> sizes;
  for (int64_t dim = 0; dim < type.getRank(); ++dim)
    sizes.push_back(getMixedSize(builder, loc, value, dim));
  return sizes;
}

bool isSameTypeWithoutEncoding(Type a, Type b) {
  // The encoding is ignored only between two ranked tensors. Other types must be equal as a whole.
  if (auto rankedA = dyn_cast<RankedTensorType>(a)) {
    auto rankedB = dyn_cast<RankedTensorType>(b);
    return rankedB && rankedA.getShape() == rankedB.getShape() &&
           rankedA.getElementType() == rankedB.getElementType();
  }
  return a == b;
}

} // namespace vextal::tensor

//===- interface_test_ops.cpp - Test ops with one interface each ----------===//

#include "test/lib/interface_test/interface_test_ops.h"

#include "vextal/ir/builder.h"
#include "vextal/ir/builtin_attributes.h"

#include <algorithm>

namespace vextal::test {

// Implements the interface hooks of the test ops: a cast check, a rank limit, result type
// inference and shape reification. The two reifying ops share a verifier and a helper that depend
// on each other: the verifier matches the operand count to the dynamic extents, and the helper
// then hands out operands in order without a bounds check. They differ only in how many results
// they reify.
static Type getElementTypeOrSelf(Type type) {
  if (auto shaped = dyn_cast<ShapedType>(type))
    return shaped.getElementType();
  return type;
}

bool CastLikeOp::areCastCompatible(TypeRange inputs, TypeRange outputs) {
  // The counts are tested first because front() needs a non-empty range. Shapes are ignored, so
  // tensor<4xf32> and plain f32 are compatible.
  return inputs.size() == 1 && outputs.size() == 1 &&
         getElementTypeOrSelf(inputs.front()) == getElementTypeOrSelf(outputs.front());
}

std::array<unsigned, 3> OffsetSizeStrideOp::getArrayAttrMaxRanks() {
  // The operand constraint guarantees a ranked tensor once the invariants
  // hold; before that, no rank is the safe answer.
  auto type = dyn_cast<RankedTensorType>(getSource().getType());
  unsigned rank = type ? static_cast<unsigned>(type.getRank()) : 0;
  // One limit each for offsets, sizes and strides: a source of rank 3 gives {3, 3, 3}.
  return {rank, rank, rank};
}

LogicalResult ElementTypeOp::inferReturnTypes(VextalContext *, std::optional<Location>,
                                              ValueRange operands, DictionaryAttr, OpaqueProperties,
                                              RegionRange,
                                              SmallVectorImpl<Type> &inferredReturnTypes) {
  // Inference can run before an op exists to be verified, so the operand count and type are
  // checked here. The output list is touched only on success.
  if (operands.size() != 1)
    return failure();
  auto shaped = dyn_cast<ShapedType>(operands[0].getType());
  if (!shaped)
    return failure();
  inferredReturnTypes.push_back(shaped.getElementType());
  return success();
}

/// Each result's extents: static ones as index attributes, dynamic ones the
/// next operand. Results beyond `numResults` get no shape.
static void reifyFromOperands(Operation *op, OpBuilder &builder, unsigned numResults,
                              ReifiedRankedShapedTypeDims &shapes) {
  // Runs on across results and is not reset: for results tensor<?x4xf32> and tensor<?xf32>, the
  // first takes operand 0 and the second operand 1.
  unsigned next = 0;
  for (unsigned r = 0; r < numResults; ++r) {
    auto type = cast<RankedTensorType>(op->getResult(r).getType());
    // Added before the extents are read, so a rank-0 result still gets its own, empty, entry.
    SmallVector<OpFoldResult> &shape = shapes.emplace_back();
    for (int64_t extent : type.getShape()) {
      if (ShapedType::isDynamic(extent))
        shape.push_back(op->getOperand(next++));
      else
        shape.push_back(builder.getIndexAttr(extent));
    }
  }
}

/// One operand per dynamic extent of the results, so that reification never
/// runs out of operands.
static LogicalResult verifyDynamicExtentOperands(Operation *op) {
  size_t dynamic = 0;
  for (Type type : op->getResultTypes())
    for (int64_t extent : cast<RankedTensorType>(type).getShape())
      dynamic += ShapedType::isDynamic(extent);
  // An exact match is required, so surplus operands are refused as well as missing ones.
  if (dynamic == op->getNumOperands())
    return success();
  return op->emitOpError() << "expected " << dynamic
                           << " operand(s), one per dynamic extent, but got "
                           << op->getNumOperands();
}

LogicalResult ReifyShapeOp::verify() { return verifyDynamicExtentOperands(getOperation()); }

LogicalResult ReifyShapeOp::reifyResultShapes(OpBuilder &builder,
                                              ReifiedRankedShapedTypeDims &shapes) {
  reifyFromOperands(getOperation(), builder, getOperation()->getNumResults(), shapes);
  return success();
}

// Counts the dynamic extents of all results, although reification below reads only the operands of
// the first.
LogicalResult ReifyFirstOp::verify() { return verifyDynamicExtentOperands(getOperation()); }

LogicalResult ReifyFirstOp::reifyResultShapes(OpBuilder &builder,
                                              ReifiedRankedShapedTypeDims &shapes) {
  // The minimum covers an op without results, where asking for result 0 would be out of range.
  reifyFromOperands(getOperation(), builder, std::min(getOperation()->getNumResults(), 1u), shapes);
  return success();
}

} // namespace vextal::test

#include "test/lib/interface_test/interface_test_ops.cpp.inc"

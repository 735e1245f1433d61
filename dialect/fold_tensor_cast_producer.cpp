//===- fold_tensor_cast_producer.cpp - The dialect-wide cast fold ---------===//

#include "dialect/fold_tensor_cast_producer.h"

#include "dialect/shape_utils.h"
#include "tensor/tensor_ops.h"
#include "tensor/tensor_utils.h"
#include "vextal/interfaces/identity_only_interfaces.h"
#include "vextal/ir/ir_mapping.h"
#include "vextal/rewrite/rewriter.h"

using namespace vextal;
using namespace vextal::tensor;

/// A copy of `op` (name, attributes, properties, regions, location) with
/// other result types and operands, at the builder's insertion point.
static Operation *cloneWithNewTypes(OpBuilder &builder, Operation *op, TypeRange resultTypes,
                                    ValueRange operands) {
  // The new op starts with the same number of regions, all empty. They are filled by cloning
  // below, so the original stays whole until the caller replaces it.
  Operation *newOp =
      Operation::create(op->getLoc(), op->getName(), resultTypes, operands, op->getAttrDictionary(),
                        op->getPropertiesStorage(), op->getNumRegions());
  builder.insert(newOp);
  // One mapping serves all regions, so uses of cloned values and block arguments point at the
  // copies.
  IRMapping mapping;
  for (unsigned i = 0, e = op->getNumRegions(); i != e; ++i)
    builder.cloneRegionBefore(op->getRegion(i), newOp->getRegion(i), newOp->getRegion(i).end(),
                              mapping);
  return newOp;
}

LogicalResult FoldTensorCastProducerOp::matchAndRewrite(DestinationStyleOpInterface op,
                                                        PatternRewriter &rewriter) const {
  // Compared by type identifier: the class is defined with the slice ops.
  if (op->getName().getTypeID() == TypeID::get<InsertSliceOp>())
    return failure();
  if (isa<LoopLikeOpInterface>(op.getOperation()))
    return failure();
  // Without such an operand the clone would equal the original and the pattern could match
  // forever. Like the other checks, it comes before anything is created, so a failure leaves the
  // IR untouched.
  if (!hasFoldableTensorCastOperand(op))
    return failure();
  if (isa<linalg::RelayoutOpInterface>(op.getOperation()))
    return failure();

  // Starts as a copy of the old types, which the next call can refine: an init cast from 4x8 to
  // ?x8 makes its tied result 4x8.
  SmallVector<Type> newResultTypes(op->getResultTypes().begin(), op->getResultTypes().end());
  SmallVector<Value> newOperands = getUpdatedOperandsAfterCastOpFolding(op, newResultTypes);
  Operation *newOp = cloneWithNewTypes(rewriter, op, newResultTypes, newOperands);

  // Holds one value per old result, in order; a result whose type did not change is passed on
  // without a cast.
  SmallVector<Value> replacements;
  for (auto [oldResult, newResult] : zip(op->getResults(), newOp->getResults()))
    replacements.push_back(
        castBackIfNeeded(rewriter, op->getLoc(), newResult, oldResult.getType()));
  rewriter.replaceOp(op, replacements);
  return success();
}

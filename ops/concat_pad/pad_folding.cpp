//===- pad_folding.cpp - tensor.pad accessors, fold and reification -------===//

#include "tensor/tensor_ops.h"
#include "vextal/dialects/affine/affine_expr.h"
#include "vextal/dialects/affine/affine_utils.h"
#include "vextal/dialects/arith/arith_ops.h"
#include "vextal/ir/block.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/op_builder.h"
#include "vextal/rewrite/create_or_fold.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor {

//===----------------------------------------------------------------------===//
// Accessors
//===----------------------------------------------------------------------===//

/// One entry per static entry: an i64 attribute, or the next operand as an
/// OpFoldResult (its constant when it has one). A marker without an operand
/// gives a null entry.
static SmallVector<OpFoldResult> getMixedPadding(Builder &builder, ArrayRef<int64_t> staticList,
                                                 OperandRange values) {
  SmallVector<OpFoldResult> mixed;
  mixed.reserve(staticList.size());
  // `next` counts operands consumed, not dimensions, so the k-th marker takes the k-th operand:
  // static [1, ?, ?] with operands (%a, %b) gives {1, %a, %b}.
  size_t next = 0;
  for (int64_t entry : staticList) {
    if (!ShapedType::isDynamic(entry))
      mixed.push_back(builder.getI64IntegerAttr(entry));
    else if (next < values.size())
      mixed.push_back(getAsOpFoldResult(values[next++]));
    else
      mixed.push_back(OpFoldResult());
  }
  return mixed;
}

// An operand that is a constant comes back as its constant, so callers testing with
// isConstantIntValue treat `low[0]` and `low[%c0]` alike.
SmallVector<OpFoldResult> PadOp::getMixedLowPad() {
  Builder builder(getContext());
  return getMixedPadding(builder, getStaticLow(), getLow());
}

SmallVector<OpFoldResult> PadOp::getMixedHighPad() {
  Builder builder(getContext());
  return getMixedPadding(builder, getStaticHigh(), getHigh());
}

// A dimension is left out only when both of its amounts are known to be zero; an amount that is
// not a known constant counts as padded. With low[0, 0, %l] high[0, 2, 0] the set is {1, 2}.
SmallBitVector PadOp::getPaddedDims() {
  auto rank = static_cast<unsigned>(getSourceType().getRank());
  SmallBitVector paddedDims(rank);
  SmallVector<OpFoldResult> low = getMixedLowPad(), high = getMixedHighPad();
  for (unsigned i = 0; i < rank; ++i) {
    // The size tests come first, so a list shorter than the rank marks the dimension as padded
    // instead of being read past its end.
    bool zero = i < low.size() && i < high.size() && isConstantIntValue(low[i], 0) &&
                isConstantIntValue(high[i], 0);
    if (!zero)
      paddedDims.set(i);
  }
  return paddedDims;
}

bool PadOp::hasZeroLowPad() { return areAllConstantIntValue(getMixedLowPad(), 0); }

bool PadOp::hasZeroHighPad() { return areAllConstantIntValue(getMixedHighPad(), 0); }

// Gives the yielded value when it is the same at every position, else null, so callers must test
// the result. A value computed in the body from the block arguments gives null.
Value PadOp::getConstantPaddingValue() {
  Region &region = getRegion();
  if (region.empty())
    return {};
  Block &body = region.front();
  auto yield = dyn_cast_or_null<YieldOp>(body.getTerminator());
  if (!yield || yield->getNumOperands() == 0)
    return {};
  Value padValue = yield->getOperand(0);
  // Such a constant may sit inside the body, so the returned value is not necessarily visible
  // outside the pad.
  if (Operation *producer = padValue.getDefiningOp();
      producer && producer->hasTrait<OpTrait::ConstantLike>())
    return padValue;
  // Defined outside the body, so the same at every position.
  if (padValue.getParentBlock() != &body)
    return padValue;
  return {};
}

//===----------------------------------------------------------------------===//
// Folding and reification
//===----------------------------------------------------------------------===//

OpFoldResult PadOp::fold(FoldAdaptor) {
  // Only a pad by nothing is its source: negative amounts can give equal
  // types while moving every element.
  if (getType().hasStaticShape() && getType() == getSourceType() && !getNofold() &&
      hasZeroLowPad() && hasZeroHighPad())
    return getSource();
  return {};
}

// Each dynamic extent is computed as source extent + low + high, and each static one is read off
// the result type. For tensor<?x4xf32> with low[1, 0] high[%h, 2] and result tensor<?x6xf32>,
// dimension 0 becomes dim + 1 + %h and dimension 1 the attribute 6.
LogicalResult PadOp::reifyResultShapes(OpBuilder &builder,
                                       ReifiedRankedShapedTypeDims &reifiedReturnShapes) {
  RankedTensorType resultType = getType();
  auto rank = static_cast<size_t>(resultType.getRank());
  SmallVector<OpFoldResult> low = getMixedLowPad(), high = getMixedHighPad();
  // Tested before the output is touched, so a failure leaves `reifiedReturnShapes` as the caller
  // passed it; the loop below also indexes both lists by dimension.
  if (low.size() != rank || high.size() != rank)
    return failure();
  // Exactly one list of exactly one entry per dimension, whatever it held.
  reifiedReturnShapes.resize(1);
  reifiedReturnShapes[0].assign(rank, OpFoldResult());
  SmallVector<OpFoldResult> &shape = reifiedReturnShapes[0];

  AffineExpr d0 = getAffineDimExpr(0, getContext());
  AffineExpr d1 = getAffineDimExpr(1, getContext());
  AffineExpr d2 = getAffineDimExpr(2, getContext());
  Location loc = getLoc();
  for (size_t i = 0; i < rank; ++i) {
    auto index = static_cast<unsigned>(i);
    // Continuing here means that no IR is built for a dimension whose extent the type already
    // gives.
    if (!resultType.isDynamicDim(index)) {
      shape[i] = builder.getIndexAttr(resultType.getDimSize(index));
      continue;
    }
    Value position =
        arith::ConstantIndexOp::create(builder, loc, static_cast<int64_t>(i)).getResult();
    // The operand list below binds d0, d1 and d2 in order to the source extent, the low amount and
    // the high amount.
    Value extent = createOrFold<DimOp>(builder, loc, getSource(), position);
    shape[i] = affine::makeComposedFoldedAffineApply(builder, loc, d0 + d1 + d2,
                                                     {extent, low[i], high[i]});
  }
  return success();
}

} // namespace vextal::tensor

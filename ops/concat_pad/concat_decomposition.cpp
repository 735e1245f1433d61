//===- concat_decomposition.cpp - tensor.concat as slice insertions -------===//
//
//   %r = tensor.concat dim(0) %a, %b : (tensor<2x3xf32>, tensor<4x3xf32>) -> tensor<6x3xf32>
// becomes
//   %e = tensor.empty() : tensor<6x3xf32>
//   %0 = tensor.insert_slice %a into %e[0, 0] [2, 3] [1, 1]
//   %r = tensor.insert_slice %b into %0[2, 0] [4, 3] [1, 1]
//
//===----------------------------------------------------------------------===//

#include "dialect/shape_utils.h"
#include "tensor/tensor_ops.h"
#include "tensor/tensor_utils.h"
#include "vextal/dialects/affine/affine_expr.h"
#include "vextal/dialects/affine/affine_utils.h"
#include "vextal/ir/op_builder.h"

namespace vextal::tensor {

// Rewrites the concatenation as a chain of slice insertions into one empty tensor. A first pass
// over the inputs records each shape and its start offset while adding up the output extent along
// the concatenated dimension; a second pass inserts each input into the result of the insertion
// before it. The checks run before anything is created, so a failure leaves no new ops behind. The
// op itself stays in place, and only the value that can stand for it is returned.
FailureOr<SmallVector<Value>> ConcatOp::decomposeOperation(OpBuilder &builder) {
  OperandRange inputs = getInputs();
  RankedTensorType resultType = getResultType();
  auto dim = static_cast<size_t>(getDim());
  Location loc = getLoc();
  // The steps below index every input by the result's dimensions.
  if (inputs.empty() || dim >= static_cast<size_t>(resultType.getRank()))
    return failure();
  for (Value input : inputs)
    if (cast<RankedTensorType>(input.getType()).getRank() != resultType.getRank())
      return failure();

  AffineExpr s0 = getAffineSymbolExpr(0, getContext());
  AffineExpr s1 = getAffineSymbolExpr(1, getContext());
  AffineExpr sum = s0 + s1;
  OpFoldResult zero = builder.getIndexAttr(0);

  SmallVector<SmallVector<OpFoldResult>, 4> inputShapes;
  SmallVector<OpFoldResult, 4> concatOffsets;
  SmallVector<OpFoldResult> outputShape;
  for (Value input : inputs) {
    inputShapes.push_back(getMixedSizes(builder, input.getLoc(), input));
    SmallVector<OpFoldResult> &shape = inputShapes.back();
    // True only for the first input, because the checks above guarantee a rank of at least 1. That
    // input supplies every non-concatenated extent of the output.
    if (outputShape.empty()) {
      outputShape = shape;
      concatOffsets.push_back(zero);
      continue;
    }
    // The extent summed so far is where this input starts, so it must be read before the sum is
    // updated: extents 2, 4 and 3 give offsets 0, 2 and 6 and a final extent of 9.
    concatOffsets.push_back(outputShape[dim]);
    outputShape[dim] =
        affine::makeComposedFoldedAffineApply(builder, loc, sum, {outputShape[dim], shape[dim]});
  }

  Value destination = EmptyOp::create(builder, loc, ArrayRef<OpFoldResult>(outputShape),
                                      resultType.getElementType())
                          .getResult();
  SmallVector<OpFoldResult> strides(outputShape.size(), builder.getIndexAttr(1));
  SmallVector<OpFoldResult> offsets(outputShape.size(), zero);
  for (auto [input, shape, offset] : zip(inputs, inputShapes, concatOffsets)) {
    // Only this entry changes between insertions; the other offsets stay zero.
    offsets[dim] = offset;
    destination = InsertSliceOp::create(builder, loc, input, destination, offsets, shape, strides)
                      .getResult();
  }
  // The destination's type follows the computed extents, which can be static where the declared
  // result type is dynamic or the reverse, so users still need a value of the declared type.
  return SmallVector<Value>{castBackIfNeeded(builder, loc, destination, resultType)};
}

} // namespace vextal::tensor

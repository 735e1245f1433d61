//===- slice_ops.h - The slice ops of the tensor dialect --------*- C++ -*-===//
//
//   %s = tensor.extract_slice %t[0, %o] [4, 1] [1, 1] : tensor<8x?xf32> to tensor<4xf32>
//   %r = tensor.insert_slice %s into %d[2, 0] [4, 1] [1, 1] : tensor<4xf32> into tensor<8x8xf32>
//   tensor.parallel_insert_slice %s into %out[%i, 0] [4, 1] [1, 1]
//       : tensor<4xf32> into tensor<8x8xf32>
//
// The classes are declared in ops/slice/slice_ops.toml and come with the
// dialect's other ops from tensor/tensor_ops.h; their hooks live in ops/slice/.
// This header adds the slice ops' free functions.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_SLICE_OPS_H
#define TENSOR_SLICE_OPS_H

#include "tensor/tensor_ops.h"
#include "vextal/ir/op_definition.h"
#include "vextal/support/small_bit_vector.h"

#include <functional>

namespace vextal {
class RewritePatternSet;
} // namespace vextal

namespace vextal::tensor {

/// Decides whether the constant-slicing pattern folds a given slice.
using ControlConstantExtractSliceFusionFn = std::function<bool(ExtractSliceOp)>;

/// Adds the pattern that replaces a slice of a non-splat dense constant by a
/// new constant when `controlFn` (which must not be empty) agrees.
void populateFoldConstantExtractSlicePatterns(RewritePatternSet &patterns,
                                              const ControlConstantExtractSliceFusionFn &controlFn);

/// A whole-tensor slice of `tensor` whose type is `targetType` (the tensor's
/// type or a rank reduction of it), created and folded at the builder's
/// point.
Value createCanonicalRankReducingExtractSliceOp(OpBuilder &b, Location loc, Value tensor,
                                                RankedTensorType targetType);

/// `tensor` inserted into the whole of `dest` (`tensor` has the shape of
/// `dest` or a rank reduction of it), created and folded at the builder's
/// point.
Value createCanonicalRankReducingInsertSliceOp(OpBuilder &b, Location loc, Value tensor,
                                               Value dest);

} // namespace vextal::tensor

#endif // TENSOR_SLICE_OPS_H

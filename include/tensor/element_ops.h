//===- element_ops.h - The element ops of the tensor dialect ----*- C++ -*-===//
//
//   %e = tensor.extract %t[%i, %j] : tensor<4x?xf32>
//   %r = tensor.insert %f into %t[%i, %j] : tensor<4x4xf32>
//   %l = tensor.from_elements %a, %b : tensor<2xf32>
//   %s = tensor.splat %f[%n] : tensor<?x8xf32>
//   %g = tensor.generate %n {
//   ^bb0(%i: index, %j: index):
//     tensor.yield %f : f32
//   } : tensor<?x8xf32>
//   %h = tensor.gather %t[%idx] gather_dims([0]) : (tensor<4x5xf32>, tensor<7x1xindex>)
//       -> tensor<7x1x5xf32>
//   %c = tensor.scatter %h into %t[%idx] scatter_dims([0]) unique
//       : (tensor<7x1x5xf32>, tensor<4x5xf32>, tensor<7x1xindex>) -> tensor<4x5xf32>
//
// The classes are declared in ops/element/element_ops.toml and come with the
// dialect's other ops from tensor/tensor_ops.h; their hooks live in
// ops/element/. This header adds the element ops' free functions.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_ELEMENT_OPS_H
#define TENSOR_ELEMENT_OPS_H

#include "tensor/tensor_ops.h"

namespace vextal {
class RewritePatternSet;
} // namespace vextal

namespace vextal::tensor {

/// Adds the pattern that reads an element of a "tensor.collapse_shape" from
/// its statically shaped source instead (not part of canonicalisation).
void populateFoldCollapseExtractPatterns(RewritePatternSet &patterns);

} // namespace vextal::tensor

#endif // TENSOR_ELEMENT_OPS_H

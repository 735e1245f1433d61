//===- reshape_ops.h - The reshape ops of the tensor dialect ----*- C++ -*-===//
//
//   %e = tensor.expand_shape %t [[0, 1], [2]] output_shape [%n, 4, 5]
//       : tensor<?x5xf32> into tensor<?x4x5xf32>
//   %c = tensor.collapse_shape %t [[0, 1], [2]] : tensor<2x3x4xf32> into tensor<6x4xf32>
//   %r = tensor.reshape %t(%shape) : (tensor<2x3xf32>, tensor<2xi32>) -> tensor<3x2xf32>
//
// The classes are generated from ops/reshape/reshape_ops.toml; their hooks
// live beside it in ops/reshape/.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_RESHAPE_OPS_H
#define TENSOR_RESHAPE_OPS_H

#include "tensor/tensor_ops.h"
#include "vextal/dialects/affine/affine_reshape_utils.h"
#include "vextal/ir/op_definition.h"
#include "vextal/utils/reshape_utils.h"

#include "ops/reshape/reshape_ops.h.inc"

#endif // TENSOR_RESHAPE_OPS_H

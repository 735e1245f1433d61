//===- concat_pad_ops.h - Concatenation and padding -------------*- C++ -*-===//
//
//   %c = tensor.concat dim(0) %a, %b : (tensor<3x4xf32>, tensor<?x4xf32>) -> tensor<?x4xf32>
//
// The classes are generated from ops/concat_pad/concat_pad_ops.toml; their
// hooks live beside it in ops/concat_pad/.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_CONCAT_PAD_OPS_H
#define TENSOR_CONCAT_PAD_OPS_H

#include "tensor/tensor_ops.h"
#include "vextal/ir/op_definition.h"

#include "ops/concat_pad/concat_pad_ops.h.inc"

#endif // TENSOR_CONCAT_PAD_OPS_H

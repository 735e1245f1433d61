//===- tensor_ops.h - The operations of the tensor dialect ------*- C++ -*-===//
//
//   %c = tensor.cast %t : tensor<?x4xf32> to tensor<8x4xf32>
//   %b = tensor.bitcast %t : tensor<4xi32> to tensor<4xf32>
//   %d = tensor.dim %t, %i : tensor<?x4xf32>
//   %r = tensor.rank %t : tensor<*xf32>
//   %e = tensor.empty(%n) : tensor<?x4xf32>
//
// The classes of every op of the dialect, generated from dialect/tensor_ops.toml
// and the op groups' ops/<group>/<group>_ops.toml; each op's own hooks
// (syntax, verifiers, folds, patterns) live beside its declaration.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_TENSOR_OPS_H
#define TENSOR_TENSOR_OPS_H

#include "tensor/tensor_dialect.h"
#include "vextal/interfaces/reify_shape_interface.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/op_definition.h"

namespace vextal::tensor {
// Every op class of the dialect, also those defined by later parts of the
// library: the dialect promises interfaces for them by type identifier.
class BitcastOp;
class CastOp;
class CollapseShapeOp;
class ConcatOp;
class DimOp;
class EmptyOp;
class ExpandShapeOp;
class ExtractOp;
class ExtractSliceOp;
class FromElementsOp;
class GatherOp;
class GenerateOp;
class InsertOp;
class InsertSliceOp;
class PadOp;
class ParallelInsertSliceOp;
class RankOp;
class ReshapeOp;
class ScatterOp;
class SplatOp;
class YieldOp;
} // namespace vextal::tensor

#include "dialect/tensor_ops.h.inc"

#endif // TENSOR_TENSOR_OPS_H

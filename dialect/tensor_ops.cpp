//===- tensor_ops.cpp - The generated members of the tensor ops -----------===//
//
// Every op of the dialect (the core ops and those of ops/*/), their shared
// checkers and TensorDialect::registerOperations. The ops' own hooks are in
// one file per op (cast_op.cpp, dim_op.cpp, ops/slice/extract_slice_op.cpp, ...).
//
//===----------------------------------------------------------------------===//

#include "tensor/tensor_ops.h"

#include "vextal/ir/builtin_attributes.h"

#include "dialect/tensor_ops.cpp.inc"

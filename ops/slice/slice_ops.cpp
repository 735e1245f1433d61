//===- slice_ops.cpp - The generated members of the slice ops -------------===//
//
// Each op's own hooks are in its own file (extract_slice_op.cpp, ...).
//
//===----------------------------------------------------------------------===//

#include "tensor/slice_ops.h"

#include "vextal/ir/builtin_attributes.h"

#include "ops/slice/slice_ops.cpp.inc"

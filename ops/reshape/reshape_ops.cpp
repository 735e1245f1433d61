//===- reshape_ops.cpp - The generated members of the reshape ops ---------===//
//
// Each op's own hooks are in its own file (expand_shape_op.cpp, ...).
//
//===----------------------------------------------------------------------===//

#include "tensor/reshape_ops.h"

#include "vextal/ir/builtin_attributes.h"

#include "ops/reshape/reshape_ops.cpp.inc"

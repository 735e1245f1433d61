//===- element_ops.cpp - The generated members of the element ops ---------===//
//
// Each op's own hooks are in its own file (extract_op.cpp, ...).
//
//===----------------------------------------------------------------------===//

#include "tensor/element_ops.h"

#include "vextal/ir/builtin_attributes.h"

#include "ops/element/element_ops.cpp.inc"

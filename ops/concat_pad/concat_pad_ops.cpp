//===- concat_pad_ops.cpp - The generated members of concat and pad -------===//
//
// Each op's own hooks are in its own files (concat_op.cpp, pad_op.cpp, ...).
//
//===----------------------------------------------------------------------===//

#include "tensor/concat_pad_ops.h"

#include "vextal/ir/builtin_attributes.h"

#include "ops/concat_pad/concat_pad_ops.cpp.inc"

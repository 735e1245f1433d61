//===- affine_ops.cpp - The generated members of the affine ops -----------===//

#include "vextal/dialects/affine/affine_ops.h"

#include "vextal/dialects/affine/affine_ops.cpp.inc"

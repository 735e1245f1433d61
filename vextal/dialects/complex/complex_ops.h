//===- complex_ops.h - The ops of the complex dialect -----------*- C++ -*-===//
//
//   %c = complex.constant [1.0 : f32, 2.0 : f32] : complex<f32>
//
// The array holds the real and the imaginary part, each an attribute of the
// complex type's element type.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_DIALECTS_COMPLEX_COMPLEX_OPS_H
#define VEXTAL_DIALECTS_COMPLEX_COMPLEX_OPS_H

#include "vextal/dialects/complex/complex_dialect.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/op_definition.h"
#include "vextal/ir/op_traits.h"

#include "vextal/dialects/complex/complex_ops.h.inc"

#endif // VEXTAL_DIALECTS_COMPLEX_COMPLEX_OPS_H

//===- affine_ops.h - The ops of the affine dialect -------------*- C++ -*-===//
//
//   %r = affine.apply affine_map<(d0)[s0] -> (d0 + s0)>(%a)[%b]
//   %i:2 = affine.delinearize_index %x into (4, 8) : index, index
//   %j:3 = affine.delinearize_index %x into (%n, 8) : index, index, index
//
// A delinearisation splits a linear index row-major over its basis; when the
// basis has one entry fewer than the results, the outermost result is
// unbounded.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_DIALECTS_AFFINE_AFFINE_OPS_H
#define VEXTAL_DIALECTS_AFFINE_AFFINE_OPS_H

#include "vextal/dialects/affine/affine_dialect.h"
#include "vextal/dialects/affine/affine_map.h"
#include "vextal/dialects/affine/affine_map_attr.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/op_definition.h"
#include "vextal/ir/op_traits.h"

#include "vextal/dialects/affine/affine_ops.h.inc"

#endif // VEXTAL_DIALECTS_AFFINE_AFFINE_OPS_H

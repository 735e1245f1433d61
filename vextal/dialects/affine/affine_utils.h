//===- affine_utils.h - Building folded affine applications -----*- C++ -*-===//
//
// makeComposedFoldedAffineApply evaluates a one-result map at mixed
// operands (attributes and values) with as little IR as possible:
//   - integer attributes and values defined by integer constants are folded
//     into the map;
//   - values defined by `affine.apply` are replaced by their own maps over
//     their operands (composition), repeatedly;
//   - repeated and unused operands are dropped and the result simplified.
// A constant result is returned as an index attribute and creates nothing;
// a result that is one of the operands returns that value; otherwise one
// `affine.apply` is created at the builder's insertion point.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_DIALECTS_AFFINE_AFFINE_UTILS_H
#define VEXTAL_DIALECTS_AFFINE_AFFINE_UTILS_H

#include "vextal/dialects/affine/affine_map.h"
#include "vextal/ir/location.h"
#include "vextal/ir/op_fold_result.h"
#include "vextal/support/imports.h"

namespace vextal {
class OpBuilder;
} // namespace vextal

namespace vextal::affine {

/// `map` must have one result and one operand per input (dimensions, then
/// symbols); a null result is returned otherwise, or when an attribute
/// operand is not an integer that fits int64_t.
OpFoldResult makeComposedFoldedAffineApply(OpBuilder &builder, Location loc, AffineMap map,
                                           ArrayRef<OpFoldResult> operands);
/// The same for the map over the dimensions and symbols `expr` uses.
OpFoldResult makeComposedFoldedAffineApply(OpBuilder &builder, Location loc, AffineExpr expr,
                                           ArrayRef<OpFoldResult> operands);

} // namespace vextal::affine

#endif // VEXTAL_DIALECTS_AFFINE_AFFINE_UTILS_H

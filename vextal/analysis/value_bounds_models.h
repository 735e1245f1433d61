//===- value_bounds_models.h - Value-bounds models of sibling ops -*- C++ -*-===//
//
// External ValueBoundsOpInterface models for the index arithmetic of the
// "arith" and "affine" dialects, attached when those dialects are loaded
// into a context that uses the registry.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_ANALYSIS_VALUE_BOUNDS_MODELS_H
#define VEXTAL_ANALYSIS_VALUE_BOUNDS_MODELS_H

namespace vextal {
class DialectRegistry;

/// arith.constant, arith.addi, arith.subi, arith.muli (on index values) and
/// arith.index_cast (to index).
void registerArithValueBoundsOpInterfaceExternalModels(DialectRegistry &registry);
/// affine.apply.
void registerAffineValueBoundsOpInterfaceExternalModels(DialectRegistry &registry);

} // namespace vextal

#endif // VEXTAL_ANALYSIS_VALUE_BOUNDS_MODELS_H

//===- affine_reshape_utils.h - Reassociations as affine maps ---*- C++ -*-===//
//
// The forms of a reassociation built on affine expressions: each group as a
// list of dimension expressions, or as a map without symbols whose results
// are the group's dimensions. They reduce to the index-level helpers of
// vextal/utils/reshape_utils.h.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_DIALECTS_AFFINE_AFFINE_RESHAPE_UTILS_H
#define VEXTAL_DIALECTS_AFFINE_AFFINE_RESHAPE_UTILS_H

#include "vextal/dialects/affine/affine_map.h"
#include "vextal/utils/reshape_utils.h"

namespace vextal {

using ReassociationExprs = SmallVector<AffineExpr, 2>;

/// Whether a reassociation index can be a dimension position: from 0 up to,
/// not including, INT32_MAX.
bool isValidReassociationDimPosition(int64_t index);

/// Index d becomes the dimension expression d, grouping unchanged. Indices
/// that cannot be dimension positions become the dimension INT32_MAX, which
/// no valid reassociation contains.
SmallVector<ReassociationExprs, 2>
convertReassociationIndicesToExprs(VextalContext *context,
                                   ArrayRef<ReassociationIndices> reassociationIndices);

/// Each dimension expression gives its position; any other expression
/// gives -1, which every reassociation check refuses.
SmallVector<ReassociationIndices, 2>
convertReassociationMapsToIndices(ArrayRef<ReassociationExprs> reassociationExprs);

/// One map per group, no symbols, the group's expressions as results. All
/// maps get 1 + the largest dimension position of all groups as their
/// dimension count (0 when there is no expression at all).
SmallVector<AffineMap, 4> getSymbolLessAffineMaps(ArrayRef<ReassociationExprs> reassociation);

/// Whether the maps, read in order, name dimensions 0, 1, ..., D - 1 once
/// each, D being the dimension count of the first map, with no symbols and
/// all maps of D dimensions. Empty maps are allowed, an empty list is valid.
/// On failure `invalidIndex` (when given) receives the position of the
/// offending map (the last one when the maps stop short).
bool isReassociationValid(ArrayRef<AffineMap> reassociation, int *invalidIndex = nullptr);

/// inferExpandShapeOutputShape of reshape_utils.h, dividing a dynamic
/// source extent with makeComposedFoldedAffineApply of `s0 floordiv P`.
FailureOr<SmallVector<OpFoldResult>>
inferExpandShapeOutputShape(OpBuilder &builder, Location loc, ShapedType expandedType,
                            ArrayRef<ReassociationIndices> reassociation,
                            ArrayRef<OpFoldResult> sourceExtents);

} // namespace vextal

#endif // VEXTAL_DIALECTS_AFFINE_AFFINE_RESHAPE_UTILS_H

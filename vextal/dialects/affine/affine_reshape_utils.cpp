//===- affine_reshape_utils.cpp - Reassociations as affine maps -----------===//

#include "vextal/dialects/affine/affine_reshape_utils.h"

#include "vextal/dialects/affine/affine_utils.h"
#include "vextal/ir/op_builder.h"

#include <algorithm>
#include <limits>

namespace vextal {

// Converts reassociations between three forms: groups of dimension indices, groups of affine
// expressions, and one affine map per group. Indices become expressions, expressions become maps,
// and the validity check turns maps back into indices for the index-level contiguity check. An
// index that cannot be a dimension position is carried through as this sentinel, so a bad input
// still gives a result that the later check refuses. Shape inference for expansion also goes to
// the index-level helper, with only the division supplied here.
static constexpr int64_t kInvalidDimPosition = std::numeric_limits<int32_t>::max();

bool isValidReassociationDimPosition(int64_t index) {
  return index >= 0 && index < kInvalidDimPosition;
}

SmallVector<ReassociationExprs, 2>
convertReassociationIndicesToExprs(VextalContext *context,
                                   ArrayRef<ReassociationIndices> reassociationIndices) {
  SmallVector<ReassociationExprs, 2> result;
  for (const ReassociationIndices &group : reassociationIndices) {
    ReassociationExprs exprs;
    for (int64_t index : group) {
      // Clamping before the cast to unsigned stops a negative index from wrapping: -1 becomes
      // dimension 2147483647, and converting back yields that number, not -1.
      int64_t position = isValidReassociationDimPosition(index) ? index : kInvalidDimPosition;
      exprs.push_back(getAffineDimExpr(static_cast<unsigned>(position), context));
    }
    result.push_back(std::move(exprs));
  }
  return result;
}

SmallVector<ReassociationIndices, 2>
convertReassociationMapsToIndices(ArrayRef<ReassociationExprs> reassociationExprs) {
  SmallVector<ReassociationIndices, 2> result;
  for (const ReassociationExprs &group : reassociationExprs) {
    ReassociationIndices indices;
    for (AffineExpr expr : group) {
      auto dim = dyn_cast<AffineDimExpr>(expr);
      indices.push_back(dim ? static_cast<int64_t>(dim.getPosition()) : -1);
    }
    result.push_back(std::move(indices));
  }
  return result;
}

SmallVector<AffineMap, 4> getSymbolLessAffineMaps(ArrayRef<ReassociationExprs> reassociation) {
  int64_t numDims = 0;
  VextalContext *context = nullptr;
  for (const ReassociationExprs &group : reassociation)
    for (AffineExpr expr : group) {
      context = expr.getContext();
      // The walk also reaches dimensions nested in compound expressions, so d0 + d3 raises the
      // count to 4.
      expr.walk([&](AffineExpr e) {
        if (auto dim = dyn_cast<AffineDimExpr>(e))
          numDims = std::max<int64_t>(numDims, int64_t(dim.getPosition()) + 1);
      });
    }
  SmallVector<AffineMap, 4> maps;
  // The count must be final before any map is built, because all maps share it: groups {d0, d1}
  // and {d2} both give maps of 3 dimensions. Without any expression, the context stays null and
  // the count 0.
  for (const ReassociationExprs &group : reassociation)
    maps.push_back(AffineMap::get(static_cast<unsigned>(numDims), 0, group, context));
  return maps;
}

bool isReassociationValid(ArrayRef<AffineMap> reassociation, int *invalidIndex) {
  if (reassociation.empty())
    return true;
  unsigned numDims = reassociation.front().getNumDims();
  SmallVector<ReassociationIndices, 4> groups;
  for (size_t i = 0; i < reassociation.size(); ++i) {
    const AffineMap &map = reassociation[i];
    // Checked here because the index lists built below no longer carry symbol or dimension counts.
    if (map.getNumSymbols() != 0 || map.getNumDims() != numDims) {
      if (invalidIndex)
        *invalidIndex = static_cast<int>(i);
      return false;
    }
    ReassociationIndices indices;
    for (AffineExpr expr : map.getResults()) {
      auto dim = dyn_cast<AffineDimExpr>(expr);
      indices.push_back(dim ? static_cast<int64_t>(dim.getPosition()) : -1);
    }
    groups.push_back(std::move(indices));
  }
  return isContiguousReassociation(groups, numDims, invalidIndex);
}

FailureOr<SmallVector<OpFoldResult>>
inferExpandShapeOutputShape(OpBuilder &builder, Location loc, ShapedType expandedType,
                            ArrayRef<ReassociationIndices> reassociation,
                            ArrayRef<OpFoldResult> sourceExtents) {
  // The divided extent is bound to symbol 0, the expression's only input, which is why one operand
  // is passed.
  auto floorDiv = [](OpBuilder &b, Location l, Value dividend, int64_t divisor) {
    AffineExpr s0 = getAffineSymbolExpr(0, b.getContext());
    return affine::makeComposedFoldedAffineApply(b, l, s0.floorDiv(divisor), {dividend});
  };
  // The extra argument selects the index-level overload, so this call does not recurse.
  return inferExpandShapeOutputShape(builder, loc, expandedType, reassociation, sourceExtents,
                                     floorDiv);
}

} // namespace vextal

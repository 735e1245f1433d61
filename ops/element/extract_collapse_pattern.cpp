//===- extract_collapse_pattern.cpp - Extracts of collapsed tensors -------===//
//
// Not a canonicalisation: populateFoldCollapseExtractPatterns adds it on
// request, since it trades one extract for index arithmetic.
//
//===----------------------------------------------------------------------===//

#include "ops/element/collapse_shape_view.h"
#include "tensor/element_ops.h"
#include "vextal/dialects/affine/affine_map.h"
#include "vextal/dialects/affine/affine_ops.h"
#include "vextal/dialects/affine/affine_utils.h"
#include "vextal/rewrite/pattern_set.h"
#include "vextal/rewrite/rewriter.h"
#include "vextal/utils/static_value_utils.h"

#include <algorithm>

namespace vextal::tensor {

namespace {

/// Whether the new extract gets one index per source dimension: each group
/// paired with an index must name dimensions of the source (a collapse that
/// did not verify may not), and together they cover every source dimension.
bool coversSource(const detail::CollapseShapeView &collapse, size_t numIndices, int64_t rank) {
  if (collapse.reassociation.empty())
    return true;
  int64_t covered = 0;
  size_t paired = std::min(collapse.reassociation.size(), numIndices);
  for (size_t i = 0; i < paired; ++i) {
    for (int64_t dim : collapse.reassociation[i])
      if (dim < 0 || dim >= rank)
        return false;
    covered += static_cast<int64_t>(collapse.reassociation[i].size());
  }
  return covered == rank;
}

/// extract(collapse(%t : tensor<2x3x4xf32>) [[0, 1], [2]], %i, %j)
///   => extract(%t, delinearize(%i into (2, 3)), %j).
struct ExtractFromCollapseShape : public OpRewritePattern<ExtractOp> {
  using OpRewritePattern<ExtractOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(ExtractOp extract, PatternRewriter &rewriter) const override {
    std::optional<detail::CollapseShapeView> collapse =
        detail::getDefiningCollapseShape(extract.getTensor());
    if (!collapse)
      return failure();
    auto sourceType = dyn_cast<RankedTensorType>(collapse->source.getType());
    if (!sourceType || !sourceType.hasStaticShape())
      return failure();
    ArrayRef<int64_t> extents = sourceType.getShape();
    OperandRange indices = extract.getIndices();
    if (!coversSource(*collapse, indices.size(), sourceType.getRank()))
      return failure();

    Location loc = extract.getLoc();
    SmallVector<Value> sourceIndices;
    if (collapse->reassociation.empty()) {
      // A rank-0 result: every source extent is 1, so each index is 0.
      OpFoldResult zero = affine::makeComposedFoldedAffineApply(
          rewriter, loc, getConstantAffineMap(0, rewriter.getContext()), {});
      for (int64_t i = 0; i < sourceType.getRank(); ++i)
        sourceIndices.push_back(getValueOrCreateConstantIndexOp(rewriter, loc, zero));
    }
    for (auto [group, index] : zip(collapse->reassociation, indices)) {
      if (group.size() == 1) {
        sourceIndices.push_back(index);
        continue;
      }
      SmallVector<int64_t> basis;
      for (int64_t dim : group)
        basis.push_back(extents[static_cast<size_t>(dim)]);
      auto delinearize = affine::AffineDelinearizeIndexOp::create(rewriter, loc, index, basis,
                                                                  /*hasOuterBound=*/true);
      for (Value result : delinearize.getMultiIndex())
        sourceIndices.push_back(result);
    }
    rewriter.replaceOp(
        extract, ExtractOp::create(rewriter, loc, collapse->source, sourceIndices).getOperation());
    return success();
  }
};

} // namespace

void populateFoldCollapseExtractPatterns(RewritePatternSet &patterns) {
  patterns.add<ExtractFromCollapseShape>(patterns.getContext());
}

} // namespace vextal::tensor

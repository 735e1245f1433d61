//===- value_bounds_models.cpp - Value bounds of the tensor ops -----------===//
//
// Each model adds equalities that hold for a verified op; where a list it
// indexes is shorter than the op's rank (unverified IR) it adds nothing, so
// that a bound is never made up.
//
//===----------------------------------------------------------------------===//

#include "value_bounds/value_bounds_models.h"

#include "ops/slice/slice_type_utils.h"
#include "tensor/slice_ops.h"
#include "tensor/tensor_dialect.h"
#include "tensor/tensor_ops.h"
#include "vextal/analysis/value_bounds_constraint_set.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/dialect_registry.h"
#include "vextal/utils/reshape_utils.h"

namespace vextal::tensor {
namespace {

/// Entry `dim` of `entries`, when there is one, bounds extent `dim`.
void boundExtentByEntry(ValueBoundsConstraintSet &cstr, Value value, int64_t dim,
                        ArrayRef<OpFoldResult> entries) {
  if (dim >= 0 && static_cast<size_t>(dim) < entries.size())
    cstr.bound(value)[dim] == entries[static_cast<size_t>(dim)];
}

struct CastOpInterface : public ValueBoundsOpInterface::ExternalModel<CastOpInterface, CastOp> {
  void populateBoundsForShapedValueDim(Operation *op, Value value, int64_t dim,
                                       ValueBoundsConstraintSet &cstr) const {
    auto castOp = cast<CastOp>(op);
    // A cast to or from an unranked tensor says nothing about extent `dim`.
    if (!isa<RankedTensorType>(castOp.getSource().getType()) ||
        !isa<RankedTensorType>(castOp.getType()))
      return;
    cstr.bound(value)[dim] == cstr.getExpr(castOp.getSource(), dim);
  }
};

struct CollapseShapeOpInterface
    : public ValueBoundsOpInterface::ExternalModel<CollapseShapeOpInterface, CollapseShapeOp> {
  void populateBoundsForShapedValueDim(Operation *op, Value value, int64_t dim,
                                       ValueBoundsConstraintSet &cstr) const {
    // Extent `dim` is the product of the source extents its group merges;
    // the analysis turns a product of two unknowns into an opaque column.
    auto collapseOp = cast<CollapseShapeOp>(op);
    SmallVector<ReassociationIndices, 4> groups = collapseOp.getReassociationIndices();
    if (dim < 0 || static_cast<size_t>(dim) >= groups.size() ||
        groups[static_cast<size_t>(dim)].empty())
      return;
    const ReassociationIndices &group = groups[static_cast<size_t>(dim)];
    AffineExpr product = cstr.getExpr(collapseOp.getSrc(), group.front());
    for (int64_t sourceDim : ArrayRef<int64_t>(group).drop_front())
      product = product * cstr.getExpr(collapseOp.getSrc(), sourceDim);
    cstr.bound(value)[dim] == product;
  }
};

struct DimOpInterface : public ValueBoundsOpInterface::ExternalModel<DimOpInterface, DimOp> {
  void populateBoundsForIndexValue(Operation *op, Value value,
                                   ValueBoundsConstraintSet &cstr) const {
    auto dimOp = cast<DimOp>(op);
    cstr.bound(value) >= int64_t(0);
    // Only a constant index inside the rank names an extent.
    std::optional<int64_t> index = dimOp.getConstantIndex();
    auto sourceType = dyn_cast<RankedTensorType>(dimOp.getSource().getType());
    if (!index || !sourceType || *index < 0 || *index >= sourceType.getRank())
      return;
    cstr.bound(value) == cstr.getExpr(dimOp.getSource(), *index);
  }
};

struct EmptyOpInterface : public ValueBoundsOpInterface::ExternalModel<EmptyOpInterface, EmptyOp> {
  void populateBoundsForShapedValueDim(Operation *op, Value value, int64_t dim,
                                       ValueBoundsConstraintSet &cstr) const {
    boundExtentByEntry(cstr, value, dim, cast<EmptyOp>(op).getMixedSizes());
  }
};

struct ExpandShapeOpInterface
    : public ValueBoundsOpInterface::ExternalModel<ExpandShapeOpInterface, ExpandShapeOp> {
  void populateBoundsForShapedValueDim(Operation *op, Value value, int64_t dim,
                                       ValueBoundsConstraintSet &cstr) const {
    boundExtentByEntry(cstr, value, dim, cast<ExpandShapeOp>(op).getMixedOutputShape());
  }
};

struct ExtractSliceOpInterface
    : public ValueBoundsOpInterface::ExternalModel<ExtractSliceOpInterface, ExtractSliceOp> {
  void populateBoundsForShapedValueDim(Operation *op, Value value, int64_t dim,
                                       ValueBoundsConstraintSet &cstr) const {
    // Extent `dim` of a rank-reduced result is the (dim+1)-th size that is
    // not dropped.
    auto sliceOp = cast<ExtractSliceOp>(op);
    SmallVector<OpFoldResult> sizes = sliceOp.getMixedSizes();
    boundExtentByEntry(cstr, value, dim,
                       detail::withoutDroppedDims<OpFoldResult>(sizes, sliceOp.getDroppedDims()));
  }
};

struct PadOpInterface : public ValueBoundsOpInterface::ExternalModel<PadOpInterface, PadOp> {
  void populateBoundsForShapedValueDim(Operation *op, Value value, int64_t dim,
                                       ValueBoundsConstraintSet &cstr) const {
    // Extent `dim` is the source's plus the low and the high amount.
    auto padOp = cast<PadOp>(op);
    SmallVector<OpFoldResult> low = padOp.getMixedLowPad(), high = padOp.getMixedHighPad();
    size_t d = static_cast<size_t>(dim);
    if (dim < 0 || d >= low.size() || d >= high.size())
      return;
    // One by one, in this order: the columns, and so the operands of a
    // bound, come out the same whatever order a compiler evaluates the
    // operands of `+` in.
    AffineExpr highExpr = cstr.getExpr(high[d]);
    AffineExpr lowExpr = cstr.getExpr(low[d]);
    AffineExpr sourceExpr = cstr.getExpr(padOp.getSource(), dim);
    cstr.bound(value)[dim] == sourceExpr + lowExpr + highExpr;
  }
};

struct RankOpInterface : public ValueBoundsOpInterface::ExternalModel<RankOpInterface, RankOp> {
  void populateBoundsForIndexValue(Operation *op, Value value,
                                   ValueBoundsConstraintSet &cstr) const {
    if (auto rankedType = dyn_cast<RankedTensorType>(cast<RankOp>(op).getTensor().getType()))
      cstr.bound(value) == rankedType.getRank();
  }
};

/// Attaches the models in this order; an op missing from `context` ends the
/// process (attachInterface), and its promise of the interface, if the
/// dialect made one, counts as kept before its model joins the op.
void attachModels(VextalContext *context, TensorDialect *) {
  CastOp::attachInterface<CastOpInterface>(*context);
  CollapseShapeOp::attachInterface<CollapseShapeOpInterface>(*context);
  DimOp::attachInterface<DimOpInterface>(*context);
  EmptyOp::attachInterface<EmptyOpInterface>(*context);
  ExpandShapeOp::attachInterface<ExpandShapeOpInterface>(*context);
  ExtractSliceOp::attachInterface<ExtractSliceOpInterface>(*context);
  PadOp::attachInterface<PadOpInterface>(*context);
  RankOp::attachInterface<RankOpInterface>(*context);
}

} // namespace

void registerValueBoundsOpInterfaceExternalModels(DialectRegistry &registry) {
  // Keyed by the callback: a second call finds it and adds nothing.
  registry.addExtension(attachModels);
}

} // namespace vextal::tensor

//===- collapse_shape_view.h - What element ops read of a collapse -*- C++ -*-===//
//
// SEAM: "tensor.collapse_shape" is defined by the reshape ops. Until its
// class exists, the element ops see it through this view, which finds the
// op by name and reads its "reassociation" attribute (inherent once the op
// is registered, discardable before). Once CollapseShapeOp exists,
// collapse_shape_view.cpp may use getDefiningOp<CollapseShapeOp>() and
// CollapseShapeOp::getReassociationIndices() instead; callers stay as they
// are.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_OPS_ELEMENT_COLLAPSE_SHAPE_VIEW_H
#define TENSOR_OPS_ELEMENT_COLLAPSE_SHAPE_VIEW_H

#include "vextal/ir/value.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <optional>

namespace vextal::tensor::detail {

/// A "tensor.collapse_shape": its source and one group of source dimensions
/// per result dimension.
struct CollapseShapeView {
  Value source;
  SmallVector<SmallVector<int64_t, 2>, 4> reassociation;
};

/// The collapse that defines `value`; nothing when `value` is not the
/// result of one or its reassociation is not an array of integer arrays.
std::optional<CollapseShapeView> getDefiningCollapseShape(Value value);

} // namespace vextal::tensor::detail

#endif // TENSOR_OPS_ELEMENT_COLLAPSE_SHAPE_VIEW_H

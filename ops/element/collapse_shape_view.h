//===- collapse_shape_view.h - What element ops read of a collapse -*- C++ -*-===//
//
// What the extract-of-collapse pattern reads of a "tensor.collapse_shape":
// its source and its groups, the latter only when they are a valid,
// contiguous partition of the source's dimensions (the pattern may meet a
// collapse nobody verified).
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
/// result of one or its groups do not partition its source's dimensions.
std::optional<CollapseShapeView> getDefiningCollapseShape(Value value);

} // namespace vextal::tensor::detail

#endif // TENSOR_OPS_ELEMENT_COLLAPSE_SHAPE_VIEW_H

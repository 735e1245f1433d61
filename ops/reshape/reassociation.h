//===- reassociation.h - What expand_shape and collapse_shape share -*- C++ -*-===//
//
// Both ops relate an expanded type to a collapsed type through the groups of
// their "reassociation" attribute. The type verification that ends both
// verifiers, the checked reading of the groups that folds and patterns use,
// and the fold both apply are written once here.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_OPS_RESHAPE_REASSOCIATION_H
#define TENSOR_OPS_RESHAPE_REASSOCIATION_H

#include "tensor/tensor_ops.h"

#include <optional>

namespace vextal::tensor::detail {

/// Ends the verifiers of both ops: the groups of `reassociation` must be a
/// valid, contiguous partition of the dimensions of `expandedType` with one
/// group per dimension of `collapsedType`, the shapes must agree group by
/// group, the element count must be preserved and `collapsedType` must be
/// the collapsed type of `expandedType` (encodings aside).
LogicalResult verifyReshapeLikeTypes(Operation *op, ArrayAttr reassociation,
                                     RankedTensorType expandedType, RankedTensorType collapsedType,
                                     bool isExpansion);

/// The groups of a reshape whose types are ranked and whose reassociation is
/// a well-formed, contiguous partition of the expanded dimensions with one
/// group per collapsed dimension; no value otherwise. Folds and patterns may
/// see ops nobody verified, and read shapes through the groups only after
/// this check.
std::optional<SmallVector<ReassociationIndices, 4>> getCheckedReassociation(Operation *op);

/// The fold of both ops (`op` is one of them, `srcConstant` the constant of
/// its source or null): to the source when the types agree; to a constant
/// source reshaped; through a reshape of the other kind back to that
/// reshape's source when no two dynamic extents can be regrouped
/// differently.
OpFoldResult foldReshapeOp(Operation *op, Attribute srcConstant);

} // namespace vextal::tensor::detail

#endif // TENSOR_OPS_RESHAPE_REASSOCIATION_H

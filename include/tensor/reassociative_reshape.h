//===- reassociative_reshape.h - Readings of a reshape's groups -*- C++ -*-===//
//
// "tensor.expand_shape" and "tensor.collapse_shape" both keep their groups
// in the "reassociation" attribute; the trait gives both ops the same
// readings of it.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_REASSOCIATIVE_RESHAPE_H
#define TENSOR_REASSOCIATIVE_RESHAPE_H

#include "vextal/dialects/affine/affine_reshape_utils.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/op_traits.h"
#include "vextal/utils/reshape_utils.h"

namespace vextal::tensor {

namespace detail {
/// The groups of `attr`, in order. Entries that are not integer attributes
/// are skipped, so a malformed attribute reads without failing (verified
/// ops never have one).
SmallVector<ReassociationIndices, 4> getReassociationIndices(ArrayAttr attr);
SmallVector<ReassociationExprs, 4> getReassociationExprs(VextalContext *context, ArrayAttr attr);
SmallVector<AffineMap, 4> getReassociationMaps(VextalContext *context, ArrayAttr attr);
} // namespace detail

/// The groups as indices, as dimension expressions and as symbol-less maps
/// (one group per dimension of the lower-rank side).
template <typename ConcreteType>
class ReassociativeReshapeTrait
    : public OpTrait::TraitBase<ConcreteType, ReassociativeReshapeTrait> {
public:
  SmallVector<ReassociationIndices, 4> getReassociationIndices() {
    return detail::getReassociationIndices(getReassociationAttr());
  }
  SmallVector<ReassociationExprs, 4> getReassociationExprs() {
    return detail::getReassociationExprs(this->getOperation()->getContext(),
                                         getReassociationAttr());
  }
  SmallVector<AffineMap, 4> getReassociationMaps() {
    return detail::getReassociationMaps(this->getOperation()->getContext(), getReassociationAttr());
  }

private:
  ArrayAttr getReassociationAttr() {
    return static_cast<ConcreteType *>(this)->getReassociationAttr();
  }
};

} // namespace vextal::tensor

#endif // TENSOR_REASSOCIATIVE_RESHAPE_H

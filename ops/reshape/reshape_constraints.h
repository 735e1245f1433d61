//===- reshape_constraints.h - Predicates of the reshape checkers -*- C++ -*-===//

#ifndef TENSOR_OPS_RESHAPE_RESHAPE_CONSTRAINTS_H
#define TENSOR_OPS_RESHAPE_RESHAPE_CONSTRAINTS_H

#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"

namespace vextal::tensor::detail {

/// An array of arrays of signless 64-bit integer attributes; either array
/// may be empty.
inline bool isReassociationAttr(Attribute attr) {
  auto groups = dyn_cast<ArrayAttr>(attr);
  if (!groups)
    return false;
  for (Attribute group : groups) {
    auto indices = dyn_cast<ArrayAttr>(group);
    if (!indices)
      return false;
    for (Attribute index : indices) {
      auto integer = dyn_cast<IntegerAttr>(index);
      if (!integer || !integer.getType().isSignlessInteger(64))
        return false;
    }
  }
  return true;
}

/// A rank-1 tensor of signless integers or indices: the shape operand of
/// "tensor.reshape".
inline bool isShapeTensor(Type type) {
  auto tensor = dyn_cast<RankedTensorType>(type);
  if (!tensor || tensor.getRank() != 1)
    return false;
  Type element = tensor.getElementType();
  return element.isSignlessInteger() || isa<IndexType>(element);
}

} // namespace vextal::tensor::detail

#endif // TENSOR_OPS_RESHAPE_RESHAPE_CONSTRAINTS_H

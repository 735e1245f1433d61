//===- element_constraints.h - Predicates of the element op checks -*- C++ -*-===//
//
// The tests behind the generated checks of the element ops. They run on ops
// that passed the structural checks but nothing else, so each tests kinds
// before it looks inside a type.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_OPS_ELEMENT_ELEMENT_CONSTRAINTS_H
#define TENSOR_OPS_ELEMENT_ELEMENT_CONSTRAINTS_H

#include "vextal/ir/builtin_types.h"
#include "vextal/ir/value_range.h"

namespace vextal::tensor::detail {

/// A ranked tensor without dynamic extents whose element type is no token.
inline bool isStaticNonTokenRankedTensor(Type type) {
  auto tensor = dyn_cast<RankedTensorType>(type);
  return tensor && tensor.hasStaticShape() && !isa<TokenType>(tensor.getElementType());
}

/// A ranked tensor of signless integers of any width or of index.
inline bool isRankedTensorOfSignlessIntOrIndex(Type type) {
  auto tensor = dyn_cast<RankedTensorType>(type);
  if (!tensor)
    return false;
  Type element = tensor.getElementType();
  return element.isSignlessInteger() || isa<IndexType>(element);
}

/// `element` is the element type of the shaped type `shaped`.
inline bool isElementTypeOf(Type element, Type shaped) {
  auto shapedType = dyn_cast<ShapedType>(shaped);
  return shapedType && shapedType.getElementType() == element;
}

/// One element per element of the static `resultType`, each of its element
/// type. The count is compared before any element is looked at, and a count
/// that overflows never matches.
inline bool elementsMatchResultType(TypeRange elements, Type resultType) {
  auto tensor = dyn_cast<RankedTensorType>(resultType);
  if (!tensor)
    return false;
  std::optional<int64_t> count = ShapedType::tryGetNumElements(tensor.getShape());
  if (!count || static_cast<uint64_t>(*count) != elements.size())
    return false;
  for (Type element : elements)
    if (element != tensor.getElementType())
      return false;
  return true;
}

} // namespace vextal::tensor::detail

#endif // TENSOR_OPS_ELEMENT_ELEMENT_CONSTRAINTS_H

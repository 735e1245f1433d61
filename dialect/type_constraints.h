//===- type_constraints.h - Predicates of the tensor op checkers -*- C++ -*-===//
//
// The tests behind the generated constraint checkers of the tensor ops. Each
// tests the kind of the type before it looks at the element type.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_DIALECT_TYPE_CONSTRAINTS_H
#define TENSOR_DIALECT_TYPE_CONSTRAINTS_H

#include "vextal/ir/builtin_types.h"

namespace vextal::tensor::detail {

/// Signless, unsigned or signed integers, then floating-point types.
inline bool isIntOrFloatElement(Type type) {
  return type.isSignlessInteger() || type.isUnsignedInteger() || type.isSignedInteger() ||
         isa<FloatType>(type);
}

inline bool isTensorOfIntOrFloat(Type type) {
  auto tensor = dyn_cast<TensorType>(type);
  return tensor && isIntOrFloatElement(tensor.getElementType());
}

inline bool isNonTokenTensor(Type type) {
  auto tensor = dyn_cast<TensorType>(type);
  return tensor && !isa<TokenType>(tensor.getElementType());
}

inline bool isNonTokenRankedTensor(Type type) {
  auto tensor = dyn_cast<RankedTensorType>(type);
  return tensor && !isa<TokenType>(tensor.getElementType());
}

/// An unranked tensor, or a ranked one of rank at least 1.
inline bool isNon0RankedOrUnrankedTensor(Type type) {
  if (auto ranked = dyn_cast<RankedTensorType>(type))
    return ranked.getRank() > 0 && !isa<TokenType>(ranked.getElementType());
  auto unranked = dyn_cast<UnrankedTensorType>(type);
  return unranked && !isa<TokenType>(unranked.getElementType());
}

} // namespace vextal::tensor::detail

#endif // TENSOR_DIALECT_TYPE_CONSTRAINTS_H

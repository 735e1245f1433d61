//===- cast_compatibility.h - Type rule of tensor.cast and bitcast -*- C++ -*-===//
//
// Both casts take one tensor to one tensor of a compatible shape; they differ
// only in what they ask of the element types.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_DIALECT_CAST_COMPATIBILITY_H
#define TENSOR_DIALECT_CAST_COMPATIBILITY_H

#include "dialect/shape_utils.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/value_range.h"

namespace vextal::tensor::detail {

/// Whether `inputs` and `outputs` are one tensor each, with compatible shapes
/// and element types that `elementsMatch(input, output)` accepts.
template <typename ElementsMatch>
bool areTensorCastCompatible(TypeRange inputs, TypeRange outputs, ElementsMatch elementsMatch) {
  if (inputs.size() != 1 || outputs.size() != 1)
    return false;
  auto input = dyn_cast<TensorType>(inputs.front());
  auto output = dyn_cast<TensorType>(outputs.front());
  if (!input || !output)
    return false;
  if (!elementsMatch(input.getElementType(), output.getElementType()))
    return false;
  return areCompatibleShapes(input, output);
}

} // namespace vextal::tensor::detail

#endif // TENSOR_DIALECT_CAST_COMPATIBILITY_H

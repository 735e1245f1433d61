//===- value_bounds_models.h - Value bounds of the tensor ops ---*- C++ -*-===//
//
// External ValueBoundsOpInterface models for the tensor ops whose results
// the value-bounds analysis can bound: the extents of tensor.cast,
// tensor.collapse_shape, tensor.empty, tensor.expand_shape,
// tensor.extract_slice and tensor.pad results, and the values of tensor.dim
// and tensor.rank.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_VALUE_BOUNDS_VALUE_BOUNDS_MODELS_H
#define TENSOR_VALUE_BOUNDS_VALUE_BOUNDS_MODELS_H

namespace vextal {
class DialectRegistry;
} // namespace vextal

namespace vextal::tensor {

/// Adds to `registry` an extension that attaches the models once "tensor"
/// is loaded into a context using it. Calling it again on the same registry
/// adds nothing.
void registerValueBoundsOpInterfaceExternalModels(DialectRegistry &registry);

} // namespace vextal::tensor

#endif // TENSOR_VALUE_BOUNDS_VALUE_BOUNDS_MODELS_H

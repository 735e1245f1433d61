//===- slice_patterns.h - Slice patterns other ops add ----------*- C++ -*-===//

#ifndef TENSOR_OPS_SLICE_SLICE_PATTERNS_H
#define TENSOR_OPS_SLICE_SLICE_PATTERNS_H

#include "vextal/support/imports.h"

namespace vextal {
class RewritePatternSet;
class VextalContext;
} // namespace vextal

namespace vextal::tensor::detail {

/// TensorCastExtractSlice, which "tensor.cast" adds after ChainedTensorCast.
void populateTensorCastExtractSlicePattern(RewritePatternSet &results, VextalContext *context);

} // namespace vextal::tensor::detail

#endif // TENSOR_OPS_SLICE_SLICE_PATTERNS_H

//===- slice_test.h - Test support of the slice ops -------------*- C++ -*-===//
//
// The test ops around "tensor.parallel_insert_slice" and the transformations
// that reach the slice helpers no textual pipeline reaches.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_TEST_LIB_SLICE_TEST_SLICE_TEST_H
#define VEXTAL_TEST_LIB_SLICE_TEST_SLICE_TEST_H

#include "vextal/support/imports.h"

namespace vextal {
class DialectRegistry;
class Operation;

namespace test {

/// Adds "test.parallel_loop", "test.in_parallel" and "test.rank_reduce" to
/// the test dialect when it is loaded.
void registerSliceTestOps(DialectRegistry &registry);

/// --test-fold-constant-extract-slice: the constant-slicing pattern with a
/// control function that always agrees, then the greedy driver.
LogicalResult runTestFoldConstantExtractSlice(Operation *root);

/// --test-rank-reducing-slices: each "test.rank_reduce" op is replaced by
/// a rank-reducing helper's value (see slice_test.cpp).
LogicalResult runTestRankReducingSlices(Operation *root);

} // namespace test
} // namespace vextal

#endif // VEXTAL_TEST_LIB_SLICE_TEST_SLICE_TEST_H

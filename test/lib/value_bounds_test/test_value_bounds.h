//===- test_value_bounds.h - The --test-value-bounds transformation -*- C++ -*-===//
//
// Replaces each "test.reify_bound" by the bound it asks for and each
// "test.compare" by its answer, or reports "could not reify bound" /
// "could not compare" at the op.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_TEST_LIB_VALUE_BOUNDS_TEST_TEST_VALUE_BOUNDS_H
#define VEXTAL_TEST_LIB_VALUE_BOUNDS_TEST_TEST_VALUE_BOUNDS_H

#include "vextal/support/imports.h"

namespace vextal {
class DialectRegistry;
class Operation;

namespace test {

/// Adds the value-bounds test ops to the test dialect, and the value-bounds
/// models of arith and affine, when those dialects are loaded.
void registerValueBoundsTestOps(DialectRegistry &registry);

/// The transformation: failure when a query could not be answered (each is
/// reported).
LogicalResult runTestValueBounds(Operation *root);

} // namespace test
} // namespace vextal

#endif // VEXTAL_TEST_LIB_VALUE_BOUNDS_TEST_TEST_VALUE_BOUNDS_H

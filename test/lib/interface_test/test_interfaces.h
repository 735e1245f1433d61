//===- test_interfaces.h - Interface test ops and reification -*- C++ -*-===//
//
// Ops of the test dialect that each implement one interface, and the
// --test-reify-result-shapes transformation: each "tensor.dim" of a result
// of an op with ReifyRankedShapedTypeOpInterface becomes the reified extent.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_TEST_LIB_INTERFACE_TEST_TEST_INTERFACES_H
#define VEXTAL_TEST_LIB_INTERFACE_TEST_TEST_INTERFACES_H

#include "vextal/support/imports.h"

namespace vextal {
class DialectRegistry;
class Operation;

namespace test {

/// Adds the interface test ops to the test dialect when it is loaded.
void registerInterfaceTestOps(DialectRegistry &registry);

/// The transformation: failure when an extent could not be reified (each
/// such "tensor.dim" is reported and left in place).
LogicalResult runTestReifyResultShapes(Operation *root);

} // namespace test
} // namespace vextal

#endif // VEXTAL_TEST_LIB_INTERFACE_TEST_TEST_INTERFACES_H

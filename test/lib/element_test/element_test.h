//===- element_test.h - Test support of the element ops ---------*- C++ -*-===//
//
// The transformations that reach element-op patterns no textual pipeline
// reaches.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_TEST_LIB_ELEMENT_TEST_ELEMENT_TEST_H
#define VEXTAL_TEST_LIB_ELEMENT_TEST_ELEMENT_TEST_H

#include "vextal/support/imports.h"

namespace vextal {
class Operation;

namespace test {

/// --test-fold-collapse-extract: the patterns of
/// populateFoldCollapseExtractPatterns, then the greedy driver.
LogicalResult runTestFoldCollapseExtract(Operation *root);

} // namespace test
} // namespace vextal

#endif // VEXTAL_TEST_LIB_ELEMENT_TEST_ELEMENT_TEST_H

//===- concat_pad_test.h - Test support of concat and pad -------*- C++ -*-===//
//
// The transformation that reaches ConcatOp::decomposeOperation, which no
// textual pipeline calls.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_TEST_LIB_CONCAT_PAD_TEST_CONCAT_PAD_TEST_H
#define VEXTAL_TEST_LIB_CONCAT_PAD_TEST_CONCAT_PAD_TEST_H

#include "vextal/support/imports.h"

namespace vextal {
class Operation;

namespace test {

/// --test-decompose-concat: each "tensor.concat" is replaced by its
/// decomposition into slice insertions; one that cannot be decomposed is
/// reported and left in place.
LogicalResult runTestDecomposeConcat(Operation *root);

} // namespace test
} // namespace vextal

#endif // VEXTAL_TEST_LIB_CONCAT_PAD_TEST_CONCAT_PAD_TEST_H

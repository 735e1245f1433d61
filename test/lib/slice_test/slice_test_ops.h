//===- slice_test_ops.h - Test ops of the slice tests -----------*- C++ -*-===//
//
// Generated from slice_test_ops.toml; joins the test dialect when
// registerSliceTestOps's extension runs.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_TEST_LIB_SLICE_TEST_SLICE_TEST_OPS_H
#define VEXTAL_TEST_LIB_SLICE_TEST_SLICE_TEST_OPS_H

#include "test/lib/test_dialect.h"
#include "vextal/ir/op_definition.h"

#include "test/lib/slice_test/slice_test_ops.h.inc"

#endif // VEXTAL_TEST_LIB_SLICE_TEST_SLICE_TEST_OPS_H

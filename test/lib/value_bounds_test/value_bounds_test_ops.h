//===- value_bounds_test_ops.h - Test ops of the value-bounds tests -*- C++ -*-===//
//
// Generated from value_bounds_test_ops.toml; joins the test dialect when
// registerValueBoundsTestOps's extension runs.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_TEST_LIB_VALUE_BOUNDS_TEST_VALUE_BOUNDS_TEST_OPS_H
#define VEXTAL_TEST_LIB_VALUE_BOUNDS_TEST_VALUE_BOUNDS_TEST_OPS_H

#include "test/lib/test_dialect.h"
#include "vextal/ir/op_definition.h"

#include "test/lib/value_bounds_test/value_bounds_test_ops.h.inc"

#endif // VEXTAL_TEST_LIB_VALUE_BOUNDS_TEST_VALUE_BOUNDS_TEST_OPS_H

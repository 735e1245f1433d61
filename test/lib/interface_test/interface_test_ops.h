//===- interface_test_ops.h - Test ops with one interface each -*- C++ -*-===//
//
// Generated from interface_test_ops.toml; joins the test dialect when
// registerInterfaceTestOps's extension runs.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_TEST_LIB_INTERFACE_TEST_INTERFACE_TEST_OPS_H
#define VEXTAL_TEST_LIB_INTERFACE_TEST_INTERFACE_TEST_OPS_H

#include "test/lib/test_dialect.h"
#include "vextal/ir/op_definition.h"

#include "test/lib/interface_test/interface_test_ops.h.inc"

#endif // VEXTAL_TEST_LIB_INTERFACE_TEST_INTERFACE_TEST_OPS_H

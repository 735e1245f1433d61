//===- rewrite_test_ops.h - Ops of the rewrite test dialect -----*- C++ -*-===//
//
// The classes are generated from rewrite_test_ops.toml; rewrite_test_ops.cpp
// holds their folders and effects.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_TEST_LIB_REWRITE_TEST_REWRITE_TEST_OPS_H
#define VEXTAL_TEST_LIB_REWRITE_TEST_REWRITE_TEST_OPS_H

#include "test/lib/rewrite_test/rewrite_test_dialect.h"
#include "vextal/interfaces/side_effect_interfaces.h"

#include "rewrite_test_ops.h.inc"

#endif // VEXTAL_TEST_LIB_REWRITE_TEST_REWRITE_TEST_OPS_H

//===- test_ops.h - Ops of the test dialect ---------------------*- C++ -*-===//
//
// The classes are generated from test_ops.toml; test_ops.cpp holds what is
// each op's own (folders, verifiers, inference).
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_TEST_LIB_TEST_OPS_H
#define VEXTAL_TEST_LIB_TEST_OPS_H

#include "test/lib/test_dialect.h"

#include "test/lib/test_ops.h.inc"

#endif // VEXTAL_TEST_LIB_TEST_OPS_H

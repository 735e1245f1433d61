//===- tensor_test_ops.h - Ops of the tensor_test dialect -------*- C++ -*-===//

#ifndef TEST_LIB_TENSOR_TEST_TENSOR_TEST_OPS_H
#define TEST_LIB_TENSOR_TEST_TENSOR_TEST_OPS_H

#include "test/lib/tensor_test/tensor_test_dialect.h"
#include "vextal/ir/op_definition.h"
#include "vextal/ir/op_traits.h"

#include "test/lib/tensor_test/tensor_test_ops.h.inc"

#endif // TEST_LIB_TENSOR_TEST_TENSOR_TEST_OPS_H

//===- slice_test_ops.cpp - Test ops of the slice tests -------------------===//

#include "test/lib/slice_test/slice_test_ops.h"

#include "vextal/ir/builtin_attributes.h"

#include "test/lib/slice_test/slice_test_ops.cpp.inc"

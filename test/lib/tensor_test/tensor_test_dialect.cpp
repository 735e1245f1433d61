//===- tensor_test_dialect.cpp - Test dialects of the tensor tests --------===//

#include "test/lib/tensor_test/tensor_test_dialect.h"

#include "tensor/tensor_dialect.h"
#include "test/lib/tensor_test/tensor_test_ops.h"
#include "vextal/ir/builtin_attributes.h"

#include "test/lib/tensor_test/tensor_test_ops.cpp.inc"

namespace vextal::tensor_test {

TensorTestDialect::TensorTestDialect(VextalContext *context)
    : Dialect(getDialectNamespace(), context, TypeID::get<TensorTestDialect>()) {
  registerOperations();
}

// Shared by all contexts of the process and not reset here, so a test should compare the count
// before and after.
int LoadsTensorArithDialect::numConstructed = 0;

LoadsTensorArithDialect::LoadsTensorArithDialect(VextalContext *context)
    : Dialect(getDialectNamespace(), context, TypeID::get<LoadsTensorArithDialect>()) {
  // Counted before the nested load, so the count already includes this instance while "tensor" and
  // its dependencies are being loaded.
  ++numConstructed;
  context->getOrLoadDialect<tensor::TensorDialect>();
}

} // namespace vextal::tensor_test

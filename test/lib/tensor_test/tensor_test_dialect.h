//===- tensor_test_dialect.h - Test dialects of the tensor tests -*- C++ -*-===//
//
// TensorTestDialect ("tensor_test") holds ops the tests need around the
// tensor ops. LoadsTensorArithDialect stands in for "arith" in test contexts
// only: its constructor loads "tensor", which depends on "arith".
//
//===----------------------------------------------------------------------===//

#ifndef TEST_LIB_TENSOR_TEST_TENSOR_TEST_DIALECT_H
#define TEST_LIB_TENSOR_TEST_TENSOR_TEST_DIALECT_H

#include "vextal/ir/dialect.h"

namespace vextal::tensor_test {

class TensorTestDialect : public Dialect {
public:
  explicit TensorTestDialect(VextalContext *context);
  static StringRef getDialectNamespace() { return "tensor_test"; }

private:
  void registerOperations();
};

class LoadsTensorArithDialect : public Dialect {
public:
  explicit LoadsTensorArithDialect(VextalContext *context);
  static StringRef getDialectNamespace() { return "arith"; }
  /// How many were constructed in this process.
  static int numConstructed;
};

} // namespace vextal::tensor_test

#endif // TEST_LIB_TENSOR_TEST_TENSOR_TEST_DIALECT_H

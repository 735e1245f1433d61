//===- test_dialect.h - The test dialect ------------------------*- C++ -*-===//
//
// Ops that tests need around the library's ops; loaded by tests and by
// vextal-opt only, never by the library.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_TEST_LIB_TEST_DIALECT_H
#define VEXTAL_TEST_LIB_TEST_DIALECT_H

#include "vextal/ir/dialect.h"

namespace vextal::test {

class TestDialect : public Dialect {
public:
  explicit TestDialect(VextalContext *context);
  static StringRef getDialectNamespace() { return "test"; }

private:
  /// Registers the ops of test_ops.toml (generated).
  void registerOperations();
};

} // namespace vextal::test

#endif // VEXTAL_TEST_LIB_TEST_DIALECT_H

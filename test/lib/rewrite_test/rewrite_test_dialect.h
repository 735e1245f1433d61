//===- rewrite_test_dialect.h - The rewrite test dialect --------*- C++ -*-===//
//
// Ops with folders and canonicalisation patterns for the tests of the
// rewrite library; loaded by tests and tools only.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_TEST_LIB_REWRITE_TEST_REWRITE_TEST_DIALECT_H
#define VEXTAL_TEST_LIB_REWRITE_TEST_REWRITE_TEST_DIALECT_H

#include "vextal/ir/dialect.h"

namespace vextal::rwtest {

class RewriteTestDialect : public Dialect {
public:
  explicit RewriteTestDialect(VextalContext *context);
  static StringRef getDialectNamespace() { return "rwtest"; }

  /// The interface-rooted pattern (see rewrite_test_patterns.h).
  void getCanonicalizationPatterns(RewritePatternSet &results) const override;
  /// An `rwtest.constant` for a typed attribute of `type`, else null.
  Operation *materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                 Location loc) override;

private:
  /// Registers the ops of rewrite_test_ops.toml (generated).
  void registerOperations();
};

} // namespace vextal::rwtest

#endif // VEXTAL_TEST_LIB_REWRITE_TEST_REWRITE_TEST_DIALECT_H

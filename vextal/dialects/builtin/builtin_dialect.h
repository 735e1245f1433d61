//===- builtin_dialect.h - The builtin dialect ------------------*- C++ -*-===//
//
// Holds `builtin.module`. Builtin types and attributes live in the IR core
// and need no dialect; the module is what every parsed file becomes.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_DIALECTS_BUILTIN_BUILTIN_DIALECT_H
#define VEXTAL_DIALECTS_BUILTIN_BUILTIN_DIALECT_H

#include "vextal/ir/dialect.h"

namespace vextal {

class BuiltinDialect : public Dialect {
public:
  explicit BuiltinDialect(VextalContext *context);
  ~BuiltinDialect() override;
  static StringRef getDialectNamespace() { return "builtin"; }

private:
  /// Generated from the op descriptions.
  void registerOperations();
};

} // namespace vextal

#endif // VEXTAL_DIALECTS_BUILTIN_BUILTIN_DIALECT_H

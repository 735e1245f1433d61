//===- func_dialect.h - The func dialect ------------------------*- C++ -*-===//
//
// `func.func` and `func.return`. The dialect sets no default dialect for
// function bodies, so `func.return` always prints with its prefix.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_DIALECTS_FUNC_FUNC_DIALECT_H
#define VEXTAL_DIALECTS_FUNC_FUNC_DIALECT_H

#include "vextal/ir/dialect.h"

namespace vextal::func {

class FuncDialect : public Dialect {
public:
  explicit FuncDialect(VextalContext *context);
  ~FuncDialect() override;
  static StringRef getDialectNamespace() { return "func"; }

private:
  /// Generated from the op descriptions.
  void registerOperations();
};

} // namespace vextal::func

#endif // VEXTAL_DIALECTS_FUNC_FUNC_DIALECT_H

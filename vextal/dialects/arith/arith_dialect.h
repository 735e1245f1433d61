//===- arith_dialect.h - The arith dialect ----------------------*- C++ -*-===//
//
// Constants, index casts and wrapping integer arithmetic. The dialect
// materialises folded integer, index, float and dense elements constants as
// `arith.constant`.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_DIALECTS_ARITH_ARITH_DIALECT_H
#define VEXTAL_DIALECTS_ARITH_ARITH_DIALECT_H

#include "vextal/ir/dialect.h"

namespace vextal::arith {

class ArithDialect : public Dialect {
public:
  explicit ArithDialect(VextalContext *context);
  ~ArithDialect() override;
  static StringRef getDialectNamespace() { return "arith"; }

  Operation *materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                 Location loc) override;

private:
  /// Generated from the op descriptions.
  void registerOperations();
};

} // namespace vextal::arith

#endif // VEXTAL_DIALECTS_ARITH_ARITH_DIALECT_H

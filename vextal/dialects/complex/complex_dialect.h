//===- complex_dialect.h - The complex dialect ------------------*- C++ -*-===//
//
// Complex constants. The dialect materialises a folded two-element array
// attribute of a complex type as `complex.constant`.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_DIALECTS_COMPLEX_COMPLEX_DIALECT_H
#define VEXTAL_DIALECTS_COMPLEX_COMPLEX_DIALECT_H

#include "vextal/ir/dialect.h"

namespace vextal::complex {

class ComplexDialect : public Dialect {
public:
  explicit ComplexDialect(VextalContext *context);
  ~ComplexDialect() override;
  static StringRef getDialectNamespace() { return "complex"; }

  Operation *materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                 Location loc) override;

private:
  /// Generated from the op descriptions.
  void registerOperations();
};

} // namespace vextal::complex

#endif // VEXTAL_DIALECTS_COMPLEX_COMPLEX_DIALECT_H

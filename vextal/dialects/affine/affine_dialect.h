//===- affine_dialect.h - The affine dialect --------------------*- C++ -*-===//
//
// `affine.apply` and `affine.delinearize_index`, over the affine maps of
// affine_map.h. Loading the dialect makes `affine_map<...>` parseable.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_DIALECTS_AFFINE_AFFINE_DIALECT_H
#define VEXTAL_DIALECTS_AFFINE_AFFINE_DIALECT_H

#include "vextal/ir/dialect.h"

namespace vextal::affine {

class AffineDialect : public Dialect {
public:
  explicit AffineDialect(VextalContext *context);
  ~AffineDialect() override;
  static StringRef getDialectNamespace() { return "affine"; }

  /// Folded index values become `arith.constant` ops.
  Operation *materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                 Location loc) override;

private:
  /// Generated from the op descriptions.
  void registerOperations();
};

} // namespace vextal::affine

#endif // VEXTAL_DIALECTS_AFFINE_AFFINE_DIALECT_H

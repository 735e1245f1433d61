//===- tensor_dialect.h - The tensor dialect --------------------*- C++ -*-===//
//
// Operations on immutable, value-semantics tensors. Loading the dialect also
// loads "affine", "arith" and "complex", whose values its operations create.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_TENSOR_DIALECT_H
#define TENSOR_TENSOR_DIALECT_H

#include "vextal/ir/dialect.h"

namespace vextal::tensor {

class TensorDialect : public Dialect {
public:
  explicit TensorDialect(VextalContext *context);
  ~TensorDialect() override;
  static StringRef getDialectNamespace() { return "tensor"; }

  /// Adds FoldTensorCastProducerOp.
  void getCanonicalizationPatterns(RewritePatternSet &results) const override;
  /// An "arith" constant when arith can build one, else a "complex" constant,
  /// else null.
  Operation *materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                 Location loc) override;

private:
  void initialize();
  /// Every op of the dialect (dialect/ and ops/*/), in alphabetical order of
  /// class name.
  void registerOperations();
};

} // namespace vextal::tensor

#endif // TENSOR_TENSOR_DIALECT_H

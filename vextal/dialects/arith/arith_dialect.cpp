//===- arith_dialect.cpp - The arith dialect ------------------------------===//

#include "vextal/dialects/arith/arith_dialect.h"

#include "vextal/dialects/arith/arith_ops.h"

namespace vextal::arith {

// Sets up the arith dialect: construction registers its operations, and a folded constant is
// turned back into an op through ConstantOp::materialize, which returns null when value and type
// cannot be reconciled.
ArithDialect::ArithDialect(VextalContext *context)
    : Dialect(getDialectNamespace(), context, TypeID::get<ArithDialect>()) {
  registerOperations();
}

ArithDialect::~ArithDialect() = default;

Operation *ArithDialect::materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                             Location loc) {
  return ConstantOp::materialize(builder, value, type, loc);
}

} // namespace vextal::arith

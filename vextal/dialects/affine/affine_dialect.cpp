//===- affine_dialect.cpp - The affine dialect ----------------------------===//

#include "vextal/dialects/affine/affine_dialect.h"

#include "vextal/dialects/affine/affine_map_attr.h"
#include "vextal/dialects/affine/affine_ops.h"
#include "vextal/dialects/arith/arith_ops.h"

namespace vextal::affine {

// Sets up the affine dialect by registering its map syntax and ops as it is constructed, and turns
// folded values into constants through the arith dialect's `ConstantOp`.
AffineDialect::AffineDialect(VextalContext *context)
    : Dialect(getDialectNamespace(), context, TypeID::get<AffineDialect>()) {
  registerAffineMapAttrSyntax(context);
  registerOperations();
}

AffineDialect::~AffineDialect() = default;

Operation *AffineDialect::materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                              Location loc) {
  // Nothing here loads arith, so without it the result is null and no op is built.
  if (!builder.getContext()->getLoadedDialect(arith::ArithDialect::getDialectNamespace()))
    return nullptr;
  return arith::ConstantOp::materialize(builder, value, type, loc);
}

} // namespace vextal::affine

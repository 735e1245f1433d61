//===- complex_dialect.cpp - The complex dialect --------------------------===//

#include "vextal/dialects/complex/complex_dialect.h"

#include "vextal/dialects/complex/complex_ops.h"

namespace vextal::complex {

// Registers the complex operations and turns a folded constant back into an op. ConstantOp::fold
// hands out the value attribute, and materializeConstant does the reverse after checking that
// value and type fit.
ComplexDialect::ComplexDialect(VextalContext *context)
    : Dialect(getDialectNamespace(), context, TypeID::get<ComplexDialect>()) {
  registerOperations();
}

ComplexDialect::~ComplexDialect() = default;

Operation *ComplexDialect::materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                               Location loc) {
  // Passing this check also guarantees that the cast to ArrayAttr below succeeds.
  if (!ConstantOp::isBuildableWith(value, type))
    return nullptr;
  return ConstantOp::create(builder, loc, type, cast<ArrayAttr>(value)).getOperation();
}

} // namespace vextal::complex

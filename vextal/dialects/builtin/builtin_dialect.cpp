//===- builtin_dialect.cpp - The builtin dialect --------------------------===//

#include "vextal/dialects/builtin/builtin_dialect.h"

#include "vextal/dialects/builtin/builtin_ops.h"

namespace vextal {

// Hands the base class the namespace string and a type id for this dialect, then registers the
// operations while the dialect is being constructed.
BuiltinDialect::BuiltinDialect(VextalContext *context)
    : Dialect(getDialectNamespace(), context, TypeID::get<BuiltinDialect>()) {
  registerOperations();
}

BuiltinDialect::~BuiltinDialect() = default;

} // namespace vextal

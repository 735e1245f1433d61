//===- builtin_dialect.cpp - The builtin dialect --------------------------===//

#include "vextal/dialects/builtin/builtin_dialect.h"

#include "vextal/asm/printer.h"
#include "vextal/dialects/builtin/builtin_ops.h"

namespace vextal {

BuiltinDialect::BuiltinDialect(VextalContext *context)
    : Dialect(getDialectNamespace(), context, TypeID::get<BuiltinDialect>()) {
  // Every module is of this dialect: its context prints ops and values as text.
  registerAsmPrinterHooks(context);
  registerOperations();
}

BuiltinDialect::~BuiltinDialect() = default;

} // namespace vextal

//===- func_dialect.cpp - The func dialect --------------------------------===//

#include "vextal/dialects/func/func_dialect.h"

#include "vextal/dialects/func/func_ops.h"

namespace vextal::func {

// Passes the namespace and type id to the base class and registers the function operations as part
// of construction.
FuncDialect::FuncDialect(VextalContext *context)
    : Dialect(getDialectNamespace(), context, TypeID::get<FuncDialect>()) {
  registerOperations();
}

FuncDialect::~FuncDialect() = default;

} // namespace vextal::func

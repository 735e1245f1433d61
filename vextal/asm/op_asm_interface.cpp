//===- op_asm_interface.cpp - Naming hints for the printer -----------------===//

#include "vextal/asm/op_asm_interface.h"

namespace vextal {

// Finds the default dialect from an existing op or, before one exists, from its name; unregistered
// ops and those without the interface give an empty string.
StringRef getDefaultDialectOf(Operation *op) {
  if (!op->isRegistered())
    return StringRef();
  if (auto iface = dyn_cast<OpAsmOpInterface>(op))
    return iface.getDefaultDialect();
  return StringRef();
}

StringRef getDefaultDialectOf(OperationName name) {
  if (!name.isRegistered())
    return StringRef();
  // The model is passed back as its own `impl` argument.
  if (auto *model = name.getInterface<OpAsmOpInterface>())
    return model->getClassDefaultDialect(model);
  return StringRef();
}

} // namespace vextal

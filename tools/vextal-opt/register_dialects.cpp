//===- register_dialects.cpp - The dialects vextal-opt loads --------------===//

#include "tools/vextal-opt/register_dialects.h"

#include "test/lib/test_dialect.h"
#include "vextal/dialects/builtin/builtin_dialect.h"
#include "vextal/dialects/func/func_dialect.h"
#include "vextal/ir/dialect_registry.h"

namespace vextal {

void registerLibraryDialects(DialectRegistry &registry) {
  registry.insert<BuiltinDialect, func::FuncDialect>();
}

void registerOptDialects(DialectRegistry &registry) {
  registerLibraryDialects(registry);
  registry.insert<test::TestDialect>();
}

} // namespace vextal

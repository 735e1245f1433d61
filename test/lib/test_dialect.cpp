//===- test_dialect.cpp - The test dialect --------------------------------===//

#include "test/lib/test_dialect.h"

#include "test/lib/test_ops.h"

namespace vextal::test {

// Ops are registered during construction; extensions taking a TestDialect add theirs to the
// constructed dialect.
TestDialect::TestDialect(VextalContext *context)
    : Dialect(getDialectNamespace(), context, TypeID::get<TestDialect>()) {
  registerOperations();
}

} // namespace vextal::test

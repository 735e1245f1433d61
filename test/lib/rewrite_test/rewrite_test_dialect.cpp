//===- rewrite_test_dialect.cpp - The rewrite test dialect ----------------===//

#include "test/lib/rewrite_test/rewrite_test_dialect.h"

#include "test/lib/rewrite_test/rewrite_test_ops.h"
#include "test/lib/rewrite_test/rewrite_test_patterns.h"
#include "vextal/rewrite/pattern_set.h"

namespace vextal::rwtest {

// Sets up the rewrite test dialect: its ops are registered on construction, and later hooks supply
// a canonicalization pattern and turn attributes into constant ops.
RewriteTestDialect::RewriteTestDialect(VextalContext *context)
    : Dialect(getDialectNamespace(), context, TypeID::get<RewriteTestDialect>()) {
  registerOperations();
}

void RewriteTestDialect::getCanonicalizationPatterns(RewritePatternSet &results) const {
  results.add<ForwardSpeculatable>(getContext());
}

Operation *RewriteTestDialect::materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                                   Location loc) {
  auto typed = dyn_cast<TypedAttr>(value);
  // A constant is built only when the attribute carries exactly the requested type. An i32
  // attribute for an i64 result gives null, and no op is created.
  if (!typed || typed.getType() != type)
    return nullptr;
  return ConstantOp::create(builder, loc, type, value).getOperation();
}

} // namespace vextal::rwtest

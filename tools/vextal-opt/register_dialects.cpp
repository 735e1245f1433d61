//===- register_dialects.cpp - The dialects vextal-opt loads --------------===//

#include "tools/vextal-opt/register_dialects.h"

#include "tensor/tensor_dialect.h"
#include "test/lib/interface_test/test_interfaces.h"
#include "test/lib/rewrite_test/rewrite_test_dialect.h"
#include "test/lib/slice_test/slice_test.h"
#include "test/lib/tensor_test/tensor_test_dialect.h"
#include "test/lib/test_dialect.h"
#include "test/lib/value_bounds_test/test_value_bounds.h"
#include "value_bounds/value_bounds_models.h"
#include "vextal/dialects/affine/affine_dialect.h"
#include "vextal/dialects/arith/arith_dialect.h"
#include "vextal/dialects/builtin/builtin_dialect.h"
#include "vextal/dialects/complex/complex_dialect.h"
#include "vextal/dialects/func/func_dialect.h"
#include "vextal/ir/dialect_registry.h"

namespace vextal {

// Fills a registry in two layers: the library's dialects, then the test dialects with the ops and
// models that tests add to them.
void registerLibraryDialects(DialectRegistry &registry) {
  registry.insert<BuiltinDialect, func::FuncDialect, arith::ArithDialect, affine::AffineDialect,
                  complex::ComplexDialect, tensor::TensorDialect>();
  // Covers the tensor ops only; the arith and affine models come with registerValueBoundsTestOps,
  // in the second layer.
  tensor::registerValueBoundsOpInterfaceExternalModels(registry);
}

void registerOptDialects(DialectRegistry &registry) {
  registerLibraryDialects(registry);
  registry.insert<test::TestDialect, rwtest::RewriteTestDialect, tensor_test::TensorTestDialect>();
  // Changes no dialect yet: the registry keeps an extension that runs once its dialects are
  // loaded, which processBuffer triggers for each new context.
  test::registerValueBoundsTestOps(registry);
  test::registerInterfaceTestOps(registry);
  test::registerSliceTestOps(registry);
}

} // namespace vextal

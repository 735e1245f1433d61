//===- tensor_opt.cpp - vextal-opt with the tensor dialects loaded --------===//
//
// Runs the tensor lit tests until vextal-opt itself loads the tensor
// dialect: the driver's dialects, "tensor", "arith", "complex", "affine",
// "tensor_test", and a --canonicalize transformation.
//
//===----------------------------------------------------------------------===//

#include "tensor/tensor_dialect.h"
#include "test/lib/tensor_test/tensor_test_dialect.h"
#include "tools/vextal-opt/opt_main.h"
#include "tools/vextal-opt/register_dialects.h"
#include "tools/vextal-opt/transform_registry.h"
#include "vextal/ir/dialect_registry.h"
#include "vextal/rewrite/canonicalizer.h"

int main(int argc, char **argv) {
  vextal::DialectRegistry registry;
  vextal::registerOptDialects(registry);
  registry.insert<vextal::tensor::TensorDialect, vextal::tensor_test::TensorTestDialect>();
  vextal::TransformRegistry transforms;
  if (!transforms.lookup("canonicalize"))
    transforms.add("canonicalize", "canonicalise the IR", [](vextal::Operation *root) {
      return vextal::runCanonicalizer(root, vextal::CanonicalizerOptions());
    });
  return vextal::vextalOptMain(argc, argv, registry, transforms);
}

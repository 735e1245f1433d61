//===- slice_opt.cpp - vextal-opt with the slice ops registered -----------===//
//
// The driver as vextal-opt builds it, plus the slice ops, their test ops and
// test options, for as long as vextal-opt itself does not have them.
//
//===----------------------------------------------------------------------===//

#include "test/lib/slice_test/slice_test.h"
#include "tools/vextal-opt/opt_main.h"
#include "tools/vextal-opt/register_dialects.h"
#include "tools/vextal-opt/register_transforms.h"
#include "tools/vextal-opt/transform_registry.h"
#include "vextal/ir/dialect_registry.h"

int main(int argc, char **argv) {
  vextal::DialectRegistry registry;
  vextal::registerOptDialects(registry);
  vextal::test::registerSliceTestOps(registry);
  vextal::TransformRegistry transforms;
  vextal::registerOptTransforms(transforms);
  vextal::test::registerSliceTestTransforms(transforms);
  return vextal::vextalOptMain(argc, argv, registry, transforms);
}

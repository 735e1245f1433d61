//===- main.cpp - vextal-opt: parse, verify, transform, print -------------===//

#include "tools/vextal-opt/opt_main.h"
#include "tools/vextal-opt/register_dialects.h"
#include "tools/vextal-opt/register_transforms.h"
#include "tools/vextal-opt/transform_registry.h"
#include "vextal/ir/dialect_registry.h"

// Fills the dialect and transformation registries, then hands both to vextalOptMain, which needs
// the transformations registered before it parses the flags; its return value becomes the exit
// status.
int main(int argc, char **argv) {
  vextal::DialectRegistry registry;
  vextal::registerOptDialects(registry);
  vextal::TransformRegistry transforms;
  vextal::registerOptTransforms(transforms);
  return vextal::vextalOptMain(argc, argv, registry, transforms);
}

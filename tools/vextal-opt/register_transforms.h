//===- register_transforms.h - The transformations vextal-opt offers -*- C++ -*-===//

#ifndef VEXTAL_TOOLS_VEXTAL_OPT_REGISTER_TRANSFORMS_H
#define VEXTAL_TOOLS_VEXTAL_OPT_REGISTER_TRANSFORMS_H

namespace vextal {
class TransformRegistry;

/// Adds every transformation flag of the driver (`--canonicalize` and the
/// test-only passes) to `transforms`.
void registerOptTransforms(TransformRegistry &transforms);

} // namespace vextal

#endif // VEXTAL_TOOLS_VEXTAL_OPT_REGISTER_TRANSFORMS_H

//===- register_dialects.h - The dialects vextal-opt loads ------*- C++ -*-===//

#ifndef VEXTAL_TOOLS_VEXTAL_OPT_REGISTER_DIALECTS_H
#define VEXTAL_TOOLS_VEXTAL_OPT_REGISTER_DIALECTS_H

namespace vextal {
class DialectRegistry;

/// Adds every dialect of the library (builtin, func, ...) to `registry`, and
/// the tensor ops' value-bounds models.
void registerLibraryDialects(DialectRegistry &registry);

/// Adds the library dialects and the test-only `test` dialect.
void registerOptDialects(DialectRegistry &registry);

} // namespace vextal

#endif // VEXTAL_TOOLS_VEXTAL_OPT_REGISTER_DIALECTS_H

//===- opt_main.h - The body of vextal-opt ----------------------*- C++ -*-===//
//
// vextalOptMain reads one input, cuts it into chunks when asked, and runs
// each chunk through parse, verify, the requested transformations (each
// followed by verification) and print. Each chunk gets a fresh context, so
// nothing one chunk loads or uniques leaks into the next.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_TOOLS_VEXTAL_OPT_OPT_MAIN_H
#define VEXTAL_TOOLS_VEXTAL_OPT_OPT_MAIN_H

#include "vextal/support/imports.h"

#include <memory>
#include <string>

namespace vextal {
class DialectRegistry;
class TransformRegistry;
struct OptOptions;

/// Processes one buffer, `text` of `file` (the whole input, or one chunk of
/// it), whose first line is line `firstLine` of `sourceName`. Writes the result to `os`,
/// diagnostics to standard error; failure when any error was reported. `isLastBuffer`: nothing is
/// read after it, so release builds may leave its IR to the exit.
LogicalResult processBuffer(const std::shared_ptr<const FileBuffer> &file, StringRef text,
                            unsigned firstLine, StringRef sourceName, const OptOptions &options,
                            const DialectRegistry &registry, const TransformRegistry &transforms,
                            raw_ostream &os, bool isLastBuffer);

/// The whole tool: returns the process exit status (0, or 1 when any error
/// was reported).
int vextalOptMain(int argc, char **argv, const DialectRegistry &registry,
                  const TransformRegistry &transforms);

} // namespace vextal

#endif // VEXTAL_TOOLS_VEXTAL_OPT_OPT_MAIN_H

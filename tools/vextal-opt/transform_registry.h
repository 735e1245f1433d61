//===- transform_registry.h - Transformations selectable by flag -*- C++ -*-===//
//
// Each transformation is a command-line flag (`--canonicalize`) bound to a
// function that rewrites a module in place and reports its own diagnostics.
// Libraries that provide transformations register them before the command
// line is read, so unknown flags can be refused by name.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_TOOLS_VEXTAL_OPT_TRANSFORM_REGISTRY_H
#define VEXTAL_TOOLS_VEXTAL_OPT_TRANSFORM_REGISTRY_H

#include "vextal/support/imports.h"

#include <functional>
#include <string>
#include <vector>

namespace vextal {
class Operation;
struct OptOptions;

class TransformRegistry {
public:
  /// Rewrites the module `root`; failure means an error was reported.
  using TransformFn = std::function<LogicalResult(Operation *root, const OptOptions &options)>;

  struct Entry {
    std::string flag;
    std::string description;
    TransformFn run;
  };

  /// Registers `flag` (without dashes). A flag registered twice is a
  /// programming error and aborts.
  void add(StringRef flag, StringRef description, TransformFn run);
  /// The entry of `flag`, or null.
  const Entry *lookup(StringRef flag) const;
  ArrayRef<Entry> getEntries() const { return entries; }

private:
  std::vector<Entry> entries;
};

} // namespace vextal

#endif // VEXTAL_TOOLS_VEXTAL_OPT_TRANSFORM_REGISTRY_H

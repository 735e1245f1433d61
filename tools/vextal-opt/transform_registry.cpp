//===- transform_registry.cpp - Transformations selectable by flag --------===//

#include "tools/vextal-opt/transform_registry.h"

#include <utility>

namespace vextal {

// Keeps transformations in registration order under unique flags, which a linear search finds by
// exact match.
void TransformRegistry::add(StringRef flag, StringRef description, TransformFn run) {
  if (lookup(flag))
    report_fatal_error("transformation flag registered twice: " + flag.str());
  // Growing the vector can move the entries, so a pointer from lookup must not be kept across a
  // later add.
  entries.push_back({flag.str(), description.str(), std::move(run)});
}

const TransformRegistry::Entry *TransformRegistry::lookup(StringRef flag) const {
  for (const Entry &entry : entries)
    if (StringRef(entry.flag) == flag)
      return &entry;
  return nullptr;
}

} // namespace vextal

//===- type_id.cpp - Name-keyed type identifiers --------------------------===//

#include "vextal/support/type_id.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace rimbor {

namespace {
/// Maps names to identifiers. The addresses of the map's nodes never change,
/// so the mapped value's address is the identifier.
struct NameRegistry {
  std::mutex mutex;
  std::map<std::string, char, std::less<>> names;
};

NameRegistry &getRegistry() {
  // Never destroyed: identifiers may be resolved during static destruction.
  static NameRegistry *registry = new NameRegistry();
  return *registry;
}
} // namespace

TypeID TypeID::getByName(StringRef name) {
  NameRegistry &registry = getRegistry();
  std::lock_guard<std::mutex> lock(registry.mutex);
  auto it = registry.names.find(std::string_view(name));
  if (it == registry.names.end())
    it = registry.names.emplace(name.str(), 0).first;
  return TypeID(&it->second);
}

} // namespace rimbor

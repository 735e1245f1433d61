//===- dialect_encoders.cpp - Bytecode for non-builtin kinds --------------===//

#include "vextal/bytecode/dialect_encoders.h"

#include <atomic>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace vextal {

namespace {
// Keeps two process-wide registries, one for attribute encoders and one for type encoders, each
// indexed by kind and by name. The register functions move an encoder into the matching registry,
// and the lookup functions hand back shared ownership of it, or null. Registration locks the
// registry exclusively while lookups share the lock, so lookups can run side by side.
template <typename EncoderT> class EncoderRegistry {
public:
  void insert(EncoderT encoder) {
    // Both maps point at one immutable object, so a caller still holding an encoder keeps it alive
    // after a later registration replaces it.
    auto shared = std::make_shared<const EncoderT>(std::move(encoder));
    std::unique_lock lock(mutex);
    byKind[shared->kind.getAsOpaquePointer()] = shared;
    byName[shared->name] = shared;
    // Set only once both maps hold the entry, and never cleared, so a false reading lets the kind
    // lookup skip the mutex.
    any.store(true, std::memory_order_release);
  }
  std::shared_ptr<const EncoderT> lookup(TypeID kind) const {
    // The writer asks once per entry; most files meet no registered kind.
    if (!any.load(std::memory_order_acquire))
      return nullptr;
    std::shared_lock lock(mutex);
    auto it = byKind.find(kind.getAsOpaquePointer());
    return it == byKind.end() ? nullptr : it->second;
  }
  std::shared_ptr<const EncoderT> lookup(StringRef name) const {
    std::shared_lock lock(mutex);
    auto it = byName.find(std::string_view(name));
    return it == byName.end() ? nullptr : it->second;
  }

private:
  mutable std::shared_mutex mutex;
  std::atomic<bool> any{false};
  std::unordered_map<const void *, std::shared_ptr<const EncoderT>> byKind;
  // The transparent comparator lets a string_view be looked up without building a std::string.
  std::map<std::string, std::shared_ptr<const EncoderT>, std::less<>> byName;
};

EncoderRegistry<AttributeBytecodeEncoder> &getAttributeEncoders() {
  // Built on first call, so static initializers elsewhere may register in any order.
  static EncoderRegistry<AttributeBytecodeEncoder> registry;
  return registry;
}
EncoderRegistry<TypeBytecodeEncoder> &getTypeEncoders() {
  static EncoderRegistry<TypeBytecodeEncoder> registry;
  return registry;
}
} // namespace

void registerAttributeBytecodeEncoder(AttributeBytecodeEncoder encoder) {
  getAttributeEncoders().insert(std::move(encoder));
}
void registerTypeBytecodeEncoder(TypeBytecodeEncoder encoder) {
  getTypeEncoders().insert(std::move(encoder));
}

std::shared_ptr<const AttributeBytecodeEncoder> lookupAttributeBytecodeEncoder(TypeID kind) {
  return getAttributeEncoders().lookup(kind);
}
std::shared_ptr<const AttributeBytecodeEncoder> lookupAttributeBytecodeEncoder(StringRef name) {
  return getAttributeEncoders().lookup(name);
}
std::shared_ptr<const TypeBytecodeEncoder> lookupTypeBytecodeEncoder(TypeID kind) {
  return getTypeEncoders().lookup(kind);
}
std::shared_ptr<const TypeBytecodeEncoder> lookupTypeBytecodeEncoder(StringRef name) {
  return getTypeEncoders().lookup(name);
}

} // namespace vextal

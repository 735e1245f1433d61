//===- dialect_registry.cpp - Dialects and extensions to load -------------===//

#include "vextal/ir/dialect_registry.h"

#include "vextal/ir/dialect.h"

using namespace vextal;

// Stores dialect constructors by namespace and extensions by key, and decides when an extension
// may run. A context's own registry is filled through appendTo, and each dialect load calls
// applyExtensions, which looks up the required dialects in that context. The registry keeps no
// record of what has run, so the callers' timing decides how often an extension is applied.
DialectExtensionBase::~DialectExtensionBase() = default;

DialectRegistry::DialectRegistry() = default;
DialectRegistry::~DialectRegistry() = default;
DialectRegistry::DialectRegistry(DialectRegistry &&) noexcept = default;
DialectRegistry &DialectRegistry::operator=(DialectRegistry &&) noexcept = default;

void DialectRegistry::insert(TypeID typeID, StringRef name, const DialectAllocatorFunction &ctor) {
  auto [it, inserted] = registry.try_emplace(name.str(), typeID, ctor);
  if (!inserted && it->second.first != typeID)
    report_fatal_error("two different dialects registered under the namespace '" + name.str() +
                       "'");
}

const DialectAllocatorFunction *DialectRegistry::getDialectAllocator(StringRef name) const {
  auto it = registry.find(std::string_view(name));
  // The pointer refers into a std::map node, so later insertions do not invalidate it.
  return it == registry.end() ? nullptr : &it->second.second;
}

std::vector<StringRef> DialectRegistry::getDialectNames() const {
  std::vector<StringRef> names;
  for (const auto &entry : registry)
    names.push_back(StringRef(entry.first));
  return names;
}

bool DialectRegistry::addExtension(TypeID key, std::unique_ptr<DialectExtensionBase> extension) {
  // The index is the position the extension is about to take: with two stored, a new key maps to
  // 2. A duplicate leaves both containers unchanged, and the extension passed in is destroyed.
  auto [it, inserted] = extensionIndex.try_emplace(key, static_cast<unsigned>(extensions.size()));
  if (!inserted)
    return false;
  extensions.emplace_back(key, std::move(extension));
  return true;
}

void DialectRegistry::appendTo(DialectRegistry &dest) const {
  for (const auto &entry : registry)
    dest.insert(entry.second.first, entry.first, entry.second.second);
  // Checking the key first avoids cloning an extension that addExtension would discard.
  for (const auto &[key, extension] : extensions)
    if (!dest.hasExtension(key))
      dest.addExtension(key, extension->clone());
}

void DialectRegistry::applyExtension(VextalContext *context,
                                     const DialectExtensionBase &extension) const {
  SmallVector<Dialect *, 3> dialects;
  for (StringRef name : extension.getRequiredDialects()) {
    Dialect *dialect = context->getLoadedDialect(name);
    // A missing dialect is not an error; the extension gets another chance when that dialect
    // loads.
    if (!dialect)
      return;
    dialects.push_back(dialect);
  }
  extension.apply(context, dialects);
}

void DialectRegistry::applyExtensions(Dialect *dialect) const {
  StringRef ns = dialect->getNamespace();
  // An extension runs once: when the last of its dialects loads.
  for (const auto &entry : extensions) {
    const DialectExtensionBase &extension = *entry.second;
    ArrayRef<StringRef> required = extension.getRequiredDialects();
    // Without this filter, an extension whose dialects are all loaded would run again on each
    // unrelated load. If it needs a and b, loading a stops at the missing b, loading b runs it,
    // and loading c skips it here.
    if (std::find(required.begin(), required.end(), ns) == required.end())
      continue;
    applyExtension(dialect->getContext(), extension);
  }
}

// Calling this twice on the same context runs every ready extension twice.
void DialectRegistry::applyExtensions(VextalContext *context) const {
  for (const auto &entry : extensions)
    applyExtension(context, *entry.second);
}

//===- pattern.cpp - Rewrite patterns -------------------------------------===//

#include "vextal/rewrite/pattern.h"

#include <cassert>
#include <cstdlib>
#include <cxxabi.h>
#include <typeinfo>

namespace vextal {

// A benefit of 65535 or more asserts. With asserts off it is clamped to 65534, because 65535 marks
// a pattern that can never match and the bare cast would wrap 65536 to 0.
PatternBenefit::PatternBenefit(unsigned benefit) {
  assert(benefit < kImpossible && "benefit too large");
  value = static_cast<uint16_t>(benefit < kImpossible ? benefit : kImpossible - 1);
}

unsigned PatternBenefit::getBenefit() const {
  assert(!isImpossibleToMatch() && "the pattern can never match");
  return value;
}

// Copies one character at a time while tracking where the current qualified name began, so a
// prefix can be cut off. For example, "a::Wrap<b::(anonymous namespace)::X<int> >" becomes
// "a::Wrap<(anonymous namespace)::X<int>>".
std::string detail::normalizeTypeName(StringRef name) {
  constexpr StringRef kAnonymous = "(anonymous namespace)";
  std::string result;
  result.reserve(name.size());
  // Where the qualified name being copied starts in `result`.
  size_t nameStart = 0;
  while (!name.empty()) {
    if (name.starts_with(kAnonymous)) {
      // Drops only the namespaces copied for the current name; text before the last '<', ',' or
      // space stays. The marker is consumed whole, since its own space would otherwise move
      // `nameStart`.
      result.resize(nameStart);
      result += kAnonymous;
      name = name.drop_front(kAnonymous.size());
      continue;
    }
    char c = name.front();
    name = name.drop_front(1);
    if (c == '>' && result.size() >= 2 && result.back() == ' ' && result[result.size() - 2] == '>')
      result.pop_back();
    result.push_back(c);
    if (c == '<' || c == ',' || c == ' ')
      nameStart = result.size();
  }
  return result;
}

Pattern::Pattern(RootKind kind, const void *rootValue, PatternBenefit benefit,
                 VextalContext *context, ArrayRef<StringRef> generatedNames)
    : rootKind(kind), rootValue(rootValue), benefit(benefit), context(context) {
  for (StringRef name : generatedNames)
    generatedOps.push_back(OperationName(name, context));
}

// The name is kept as its opaque pointer, which matchesRoot compares instead of the text.
Pattern::Pattern(StringRef rootName, PatternBenefit benefit, VextalContext *context,
                 ArrayRef<StringRef> generatedNames)
    : Pattern(RootKind::OperationName, OperationName(rootName, context).getAsOpaquePointer(),
              benefit, context, generatedNames) {}

Pattern::Pattern(MatchAnyOpTypeTag, PatternBenefit benefit, VextalContext *context,
                 ArrayRef<StringRef> generatedNames)
    : Pattern(RootKind::Any, nullptr, benefit, context, generatedNames) {}

Pattern::Pattern(MatchInterfaceOpTypeTag, TypeID interfaceID, PatternBenefit benefit,
                 VextalContext *context, ArrayRef<StringRef> generatedNames)
    : Pattern(RootKind::Interface, interfaceID.getAsOpaquePointer(), benefit, context,
              generatedNames) {}

Pattern::Pattern(MatchTraitOpTypeTag, TypeID traitID, PatternBenefit benefit,
                 VextalContext *context, ArrayRef<StringRef> generatedNames)
    : Pattern(RootKind::Trait, traitID.getAsOpaquePointer(), benefit, context, generatedNames) {}

Pattern::~Pattern() = default;

StringRef Pattern::getDebugName() const {
  // The const getter fills a mutable cache, so call_once keeps concurrent first callers from
  // racing. A first call from a constructor would permanently record the class being constructed,
  // not the final one.
  std::call_once(debugNameOnce, [this] {
    const char *mangled = typeid(*this).name();
    int status = 0;
    char *demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    // Falls back to the mangled name when demangling fails. The string is copied before the buffer
    // is freed, and freeing null does nothing.
    debugName = detail::normalizeTypeName(status == 0 && demangled ? demangled : mangled);
    std::free(demangled);
  });
  return debugName;
}

bool Pattern::matchesRoot(Operation *op) const {
  switch (rootKind) {
  case RootKind::OperationName:
    return op->getName().getAsOpaquePointer() == rootValue;
  case RootKind::Interface:
    return op->getName().hasInterface(TypeID::getFromOpaquePointer(rootValue));
  case RootKind::Trait:
    // An unregistered op never matches a trait root; its traits are not even queried.
    return op->isRegistered() && op->hasTrait(TypeID::getFromOpaquePointer(rootValue));
  case RootKind::Any:
    return true;
  }
  return false;
}

// Appends owned copies, so the caller's strings need not outlive the call; duplicates are kept.
void Pattern::addDebugLabels(ArrayRef<StringRef> labels) {
  for (StringRef label : labels)
    debugLabels.push_back(label.str());
}

RewritePattern::~RewritePattern() = default;

} // namespace vextal

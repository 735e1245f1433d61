//===- pattern.cpp - Rewrite patterns -------------------------------------===//

#include "vextal/rewrite/pattern.h"

#include <cassert>

namespace vextal {

// Implements benefits, class-name extraction and root matching for patterns. Each protected
// constructor reduces its root to a kind and one opaque pointer through the private constructor,
// and matchesRoot later reads that pointer back according to the kind. Benefits are kept in 16
// bits, whose top value marks a pattern that can never match.
PatternBenefit::PatternBenefit(unsigned benefit) {
  assert(benefit < kImpossible && "benefit too large");
  // With asserts off, a benefit of 70000 is held at 65534. A plain cast would wrap it to 4464, and
  // 65535 would turn into the impossible mark.
  value = static_cast<uint16_t>(benefit < kImpossible ? benefit : kImpossible - 1);
}

unsigned PatternBenefit::getBenefit() const {
  assert(!isImpossibleToMatch() && "the pattern can never match");
  return value;
}

std::string detail::normalizeTypeName(StringRef pretty) {
  constexpr StringRef kMarker = "T = ";
  size_t start = pretty.find(kMarker);
  // With no marker the text is returned whole, and its anonymous namespaces are not respelled.
  if (start == StringRef::npos)
    return pretty.str();
  StringRef name = pretty.substr(start + kMarker.size());
  // gcc follows the type with "; std::string = ...", clang closes with ']'.
  // The type's own template arguments hold neither.
  size_t end = name.find(';');
  // The last ']' is taken, not the first, so `[T = int[4]]` still yields `int[4]`.
  if (end == StringRef::npos)
    end = name.rfind(']');
  if (end != StringRef::npos)
    name = name.substr(0, end);
  std::string result;
  constexpr StringRef kGccAnonymous = "{anonymous}";
  while (!name.empty()) {
    if (name.starts_with(kGccAnonymous)) {
      result += "(anonymous namespace)";
      name = name.drop_front(kGccAnonymous.size());
      continue;
    }
    result.push_back(name.front());
    name = name.drop_front(1);
  }
  return result;
}

Pattern::Pattern(RootKind kind, const void *rootValue, PatternBenefit benefit,
                 VextalContext *context, ArrayRef<StringRef> generatedNames)
    : rootKind(kind), rootValue(rootValue), benefit(benefit), context(context) {
  for (StringRef name : generatedNames)
    generatedOps.push_back(OperationName(name, context));
}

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

// PatternApplicator caches its pattern list per operation name, so the answer has to be the same
// for all ops of one name.
bool Pattern::matchesRoot(Operation *op) const {
  switch (rootKind) {
  case RootKind::OperationName:
    return op->getName().getAsOpaquePointer() == rootValue;
  case RootKind::Interface:
    return op->getName().hasInterface(TypeID::getFromOpaquePointer(rootValue));
  case RootKind::Trait:
    // Only registered ops are asked for traits, so an unregistered op never matches a trait root.
    return op->isRegistered() && op->hasTrait(TypeID::getFromOpaquePointer(rootValue));
  case RootKind::Any:
    return true;
  }
  return false;
}

void Pattern::addDebugLabels(ArrayRef<StringRef> labels) {
  for (StringRef label : labels)
    debugLabels.push_back(label.str());
}

RewritePattern::~RewritePattern() = default;

} // namespace vextal

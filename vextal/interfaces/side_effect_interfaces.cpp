//===- side_effect_interfaces.cpp - Memory effects and speculation --------===//

#include "vextal/interfaces/side_effect_interfaces.h"

namespace vextal {

StringRef MemoryEffects::getKindName(Kind kind) {
  switch (kind) {
  case Kind::Read:
    return "read";
  case Kind::Write:
    return "write";
  case Kind::Allocate:
    return "allocate";
  case Kind::Free:
    return "free";
  }
  return "unknown";
}

void MemoryEffectOpInterface::getEffectsOfKind(MemoryEffects::Kind kind,
                                               SmallVectorImpl<EffectInstance> &effects) {
  SmallVector<EffectInstance, 4> all;
  getEffects(all);
  for (const EffectInstance &effect : all)
    if (effect.getEffect() == kind)
      effects.push_back(effect);
}

bool MemoryEffectOpInterface::hasEffect(MemoryEffects::Kind kind) {
  SmallVector<EffectInstance, 4> effects;
  getEffects(effects);
  return any_of(effects, [&](const EffectInstance &e) { return e.getEffect() == kind; });
}

bool MemoryEffectOpInterface::onlyHasEffect(MemoryEffects::Kind kind) {
  SmallVector<EffectInstance, 4> effects;
  getEffects(effects);
  return all_of(effects, [&](const EffectInstance &e) { return e.getEffect() == kind; });
}

bool MemoryEffectOpInterface::hasNoEffect() {
  SmallVector<EffectInstance, 4> effects;
  getEffects(effects);
  return effects.empty();
}

namespace {
/// Pushes every op directly nested in the regions of `op`.
void pushNestedOps(Operation *op, SmallVectorImpl<Operation *> &stack) {
  for (Region &region : op->getRegions())
    for (Block &block : region)
      for (Operation &nested : block)
        stack.push_back(&nested);
}

/// Walks `root` and, through recursive effects, the ops it holds; `accept`
/// judges the effects of each op with the interface. An op with neither the
/// interface nor recursive effects has unknown effects.
template <typename AcceptFn> bool allEffectsAccepted(Operation *root, AcceptFn accept) {
  SmallVector<Operation *, 8> stack{root};
  while (!stack.empty()) {
    Operation *op = stack.pop_back_val();
    bool recursive = op->hasTrait<OpTrait::HasRecursiveMemoryEffects>();
    if (recursive)
      pushNestedOps(op, stack);
    if (auto iface = dyn_cast<MemoryEffectOpInterface>(op)) {
      SmallVector<EffectInstance, 4> effects;
      iface.getEffects(effects);
      if (!all_of(effects, [&](const EffectInstance &e) { return accept(op, e); }))
        return false;
      continue;
    }
    if (!recursive)
      return false;
  }
  return true;
}
} // namespace

bool isMemoryEffectFree(Operation *op) {
  return allEffectsAccepted(op, [](Operation *, const EffectInstance &) { return false; });
}

bool isSpeculatable(Operation *op) {
  auto iface = dyn_cast<ConditionallySpeculatable>(op);
  if (!iface)
    return false;
  switch (iface.getSpeculatability()) {
  case Speculation::NotSpeculatable:
    return false;
  case Speculation::Speculatable:
    return true;
  case Speculation::RecursivelySpeculatable:
    for (Region &region : op->getRegions())
      for (Block &block : region)
        for (Operation &nested : block)
          if (!isSpeculatable(&nested))
            return false;
    return true;
  }
  return false;
}

bool isPure(Operation *op) { return isSpeculatable(op) && isMemoryEffectFree(op); }

bool wouldOpBeTriviallyDead(Operation *op) {
  // A terminator ends its block: removing it would change the structure.
  if (op->mightHaveTrait<OpTrait::IsTerminator>())
    return false;
  // Allocating a result that nobody uses is the only effect dropped with
  // the op.
  return allEffectsAccepted(op, [](Operation *effecting, const EffectInstance &effect) {
    if (effect.getEffect() != MemoryEffects::Kind::Allocate)
      return false;
    Value value = effect.getValue();
    return value && value.getDefiningOp() == effecting;
  });
}

bool isOpTriviallyDead(Operation *op) { return op->use_empty() && wouldOpBeTriviallyDead(op); }

} // namespace vextal

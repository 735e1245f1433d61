//===- side_effect_interfaces.h - Memory effects and speculation -*- C++ -*-===//
//
// MemoryEffectOpInterface lets an op list what it does to memory (read,
// write, allocate, free), optionally on one value. An op without the
// interface is assumed to have any effect, unless it has
// HasRecursiveMemoryEffects: then its effects are those of the ops nested in
// its regions. ConditionallySpeculatable says whether an op may be executed
// where its result was not asked for. Trivial deadness builds on both.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_INTERFACES_SIDE_EFFECT_INTERFACES_H
#define VEXTAL_INTERFACES_SIDE_EFFECT_INTERFACES_H

#include "vextal/ir/interface_support.h"
#include "vextal/ir/op_traits.h"
#include "vextal/ir/operation.h"
#include "vextal/support/imports.h"

#include <optional>

namespace vextal {

namespace MemoryEffects {
enum class Kind { Read, Write, Allocate, Free };

/// `MemoryEffects::Read::get()` and so on name the kinds where an op lists
/// its effects.
struct Read {
  static constexpr Kind get() { return Kind::Read; }
};
struct Write {
  static constexpr Kind get() { return Kind::Write; }
};
struct Allocate {
  static constexpr Kind get() { return Kind::Allocate; }
};
struct Free {
  static constexpr Kind get() { return Kind::Free; }
};

StringRef getKindName(Kind kind);
} // namespace MemoryEffects

/// One effect of an op, on `value` when it is known.
class EffectInstance {
public:
  explicit EffectInstance(MemoryEffects::Kind kind, Value value = {}) : kind(kind), value(value) {}
  EffectInstance(MemoryEffects::Kind kind, OpOperand *operand)
      : kind(kind), value(operand ? operand->get() : Value()) {}

  MemoryEffects::Kind getEffect() const { return kind; }
  Value getValue() const { return value; }

private:
  MemoryEffects::Kind kind;
  Value value;
};

namespace detail {
struct MemoryEffectOpInterfaceTraits {
  struct Concept {
    void (*getEffects)(const Concept *impl, Operation *op,
                       SmallVectorImpl<EffectInstance> &effects);
  };
  /// An op class without its own `getEffects` has none.
  template <typename ConcreteOp> struct Model : Concept {
    Model() : Concept{getEffects} {}
    static void getEffects(const Concept *, Operation *op,
                           SmallVectorImpl<EffectInstance> &effects) {
      if constexpr (requires(ConcreteOp concrete) { concrete.getEffects(effects); })
        cast<ConcreteOp>(op).getEffects(effects);
    }
  };
  template <typename ModelT, typename ConcreteOp> struct ExternalModel : Concept {
    ExternalModel() : Concept{getEffects} {}
    static void getEffects(const Concept *impl, Operation *op,
                           SmallVectorImpl<EffectInstance> &effects) {
      static_cast<const ModelT *>(impl)->getEffects(op, effects);
    }
  };
};
} // namespace detail

class MemoryEffectOpInterface
    : public OpInterface<MemoryEffectOpInterface, detail::MemoryEffectOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  static StringRef getInterfaceName() { return "vextal::MemoryEffectOpInterface"; }

  void getEffects(SmallVectorImpl<EffectInstance> &effects) {
    getImpl()->getEffects(getImpl(), getOperation(), effects);
  }
  /// The effects of one kind.
  void getEffectsOfKind(MemoryEffects::Kind kind, SmallVectorImpl<EffectInstance> &effects);
  bool hasEffect(MemoryEffects::Kind kind);
  /// Whether every listed effect is of `kind`.
  bool onlyHasEffect(MemoryEffects::Kind kind);
  bool hasNoEffect();
};

namespace Speculation {
enum class Speculatability {
  NotSpeculatable,
  Speculatable,
  /// Speculatable when every op nested in its regions is.
  RecursivelySpeculatable,
};
inline constexpr Speculatability NotSpeculatable = Speculatability::NotSpeculatable;
inline constexpr Speculatability Speculatable = Speculatability::Speculatable;
inline constexpr Speculatability RecursivelySpeculatable = Speculatability::RecursivelySpeculatable;
} // namespace Speculation

namespace detail {
struct ConditionallySpeculatableTraits {
  struct Concept {
    Speculation::Speculatability (*getSpeculatability)(const Concept *impl, Operation *op);
  };
  /// The class's own `getSpeculatability`, else speculatable with
  /// AlwaysSpeculatableImplTrait, else not speculatable.
  template <typename ConcreteOp> struct Model : Concept {
    Model() : Concept{getSpeculatability} {}
    static Speculation::Speculatability getSpeculatability(const Concept *, Operation *op) {
      if constexpr (requires(ConcreteOp concrete) {
                      {
                        concrete.getSpeculatability()
                        } -> std::convertible_to<Speculation::Speculatability>;
                    })
        return cast<ConcreteOp>(op).getSpeculatability();
      else if constexpr (ConcreteOp::template hasTrait<OpTrait::AlwaysSpeculatableImplTrait>())
        return Speculation::Speculatable;
      else
        return Speculation::NotSpeculatable;
    }
  };
  template <typename ModelT, typename ConcreteOp> struct ExternalModel : Concept {
    ExternalModel() : Concept{getSpeculatability} {}
    static Speculation::Speculatability getSpeculatability(const Concept *impl, Operation *op) {
      return static_cast<const ModelT *>(impl)->getSpeculatability(op);
    }
  };
};
} // namespace detail

class ConditionallySpeculatable
    : public OpInterface<ConditionallySpeculatable, detail::ConditionallySpeculatableTraits> {
public:
  using OpInterface::OpInterface;
  static StringRef getInterfaceName() { return "vextal::ConditionallySpeculatable"; }

  Speculation::Speculatability getSpeculatability() {
    return getImpl()->getSpeculatability(getImpl(), getOperation());
  }
};

/// Whether `op` and, for recursive effects, everything nested in it has no
/// memory effect at all.
bool isMemoryEffectFree(Operation *op);

/// Whether `op` may be executed speculatively (recursively speculatable ops
/// ask the ops nested in them).
bool isSpeculatable(Operation *op);

/// Memory-effect free and speculatable.
bool isPure(Operation *op);

/// Whether erasing `op` would change nothing but its results: it is not a
/// terminator, and it (with what it holds, for recursive effects) has no
/// effect other than allocating its own results.
bool wouldOpBeTriviallyDead(Operation *op);

/// Unused results and wouldOpBeTriviallyDead.
bool isOpTriviallyDead(Operation *op);

} // namespace vextal

#endif // VEXTAL_INTERFACES_SIDE_EFFECT_INTERFACES_H

//===- pattern.h - Rewrite patterns -----------------------------*- C++ -*-===//
//
// A RewritePattern matches operations of one root kind (an operation name,
// an op interface, an op trait, or any op) and rewrites them through a
// PatternRewriter. Patterns carry a benefit (higher first), a debug name
// (derived from the class, never given by hand) and debug labels, which
// pattern sets can use to include or exclude patterns.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_REWRITE_PATTERN_H
#define VEXTAL_REWRITE_PATTERN_H

#include "vextal/ir/operation.h"
#include "vextal/ir/operation_name.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <limits>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace vextal {
class PatternRewriter;

/// How much a pattern is worth; the driver tries higher benefits first.
class PatternBenefit {
public:
  PatternBenefit() = default;
  PatternBenefit(unsigned benefit);

  static PatternBenefit impossibleToMatch() { return PatternBenefit(); }
  bool isImpossibleToMatch() const { return value == kImpossible; }
  /// The benefit (asserts it can match).
  unsigned getBenefit() const;

  friend bool operator==(PatternBenefit a, PatternBenefit b) { return a.value == b.value; }
  friend bool operator!=(PatternBenefit a, PatternBenefit b) { return a.value != b.value; }
  /// An impossible benefit is below every other.
  friend bool operator<(PatternBenefit a, PatternBenefit b) {
    return a.isImpossibleToMatch() ? !b.isImpossibleToMatch()
                                   : !b.isImpossibleToMatch() && a.value < b.value;
  }
  friend bool operator>(PatternBenefit a, PatternBenefit b) { return b < a; }
  friend bool operator<=(PatternBenefit a, PatternBenefit b) { return !(b < a); }
  friend bool operator>=(PatternBenefit a, PatternBenefit b) { return !(a < b); }

private:
  static constexpr uint16_t kImpossible = std::numeric_limits<uint16_t>::max();
  uint16_t value = kImpossible;
};

namespace detail {
/// The debug name of a class from its demangled name: the qualified name,
/// except that a file-local class is named from its anonymous namespace on
/// ("(anonymous namespace)::X", whatever named namespaces enclose it), in
/// template arguments too, and nested template arguments close with ">>".
std::string normalizeTypeName(StringRef demangledName);
} // namespace detail

class Pattern {
public:
  enum class RootKind { OperationName, Interface, Trait, Any };

  virtual ~Pattern();
  Pattern(const Pattern &) = delete;
  Pattern &operator=(const Pattern &) = delete;

  RootKind getRootKind() const { return rootKind; }
  /// The root operation name, when the pattern is rooted at one.
  std::optional<OperationName> getRootKindName() const {
    if (rootKind == RootKind::OperationName)
      return OperationName::getFromOpaquePointer(rootValue);
    return std::nullopt;
  }
  /// The root interface's TypeID, when rooted at an interface.
  std::optional<TypeID> getRootInterfaceID() const {
    if (rootKind == RootKind::Interface)
      return TypeID::getFromOpaquePointer(rootValue);
    return std::nullopt;
  }
  /// The root trait's TypeID, when rooted at a trait.
  std::optional<TypeID> getRootTraitID() const {
    if (rootKind == RootKind::Trait)
      return TypeID::getFromOpaquePointer(rootValue);
    return std::nullopt;
  }
  /// Whether `op` has this pattern's root kind.
  bool matchesRoot(Operation *op) const;

  PatternBenefit getBenefit() const { return benefit; }
  VextalContext *getContext() const { return context; }
  /// The names of the operations the rewrite may create (informative).
  ArrayRef<OperationName> getGeneratedOps() const { return generatedOps; }

  /// Whether the pattern may apply to what it produced without looping.
  bool hasBoundedRewriteRecursion() const { return boundedRecursion; }

  /// The name of the pattern's class (detail::normalizeTypeName), however
  /// the pattern was built: "(anonymous namespace)::ChainedTensorCast",
  /// "FoldTensorCastProducerOp", "vextal::rwtest::FlipToFlop".
  StringRef getDebugName() const;
  ArrayRef<std::string> getDebugLabels() const { return debugLabels; }
  void addDebugLabels(ArrayRef<StringRef> labels);
  void addDebugLabels(StringRef label) { addDebugLabels(ArrayRef<StringRef>(&label, 1)); }

protected:
  struct MatchAnyOpTypeTag {};
  struct MatchInterfaceOpTypeTag {};
  struct MatchTraitOpTypeTag {};

  Pattern(StringRef rootName, PatternBenefit benefit, VextalContext *context,
          ArrayRef<StringRef> generatedNames = {});
  Pattern(MatchAnyOpTypeTag, PatternBenefit benefit, VextalContext *context,
          ArrayRef<StringRef> generatedNames = {});
  Pattern(MatchInterfaceOpTypeTag, TypeID interfaceID, PatternBenefit benefit,
          VextalContext *context, ArrayRef<StringRef> generatedNames = {});
  Pattern(MatchTraitOpTypeTag, TypeID traitID, PatternBenefit benefit, VextalContext *context,
          ArrayRef<StringRef> generatedNames = {});

  void setHasBoundedRewriteRecursion(bool bounded = true) { boundedRecursion = bounded; }

private:
  Pattern(RootKind kind, const void *rootValue, PatternBenefit benefit, VextalContext *context,
          ArrayRef<StringRef> generatedNames);

  RootKind rootKind;
  const void *rootValue;
  PatternBenefit benefit;
  VextalContext *context;
  bool boundedRecursion = false;
  SmallVector<OperationName, 2> generatedOps;
  /// Derived on first use: the dynamic type is known only after construction.
  mutable std::once_flag debugNameOnce;
  mutable std::string debugName;
  std::vector<std::string> debugLabels;
};

class RewritePattern : public Pattern {
public:
  ~RewritePattern() override;

  /// Matches `op` and rewrites it. On failure the IR must be as before.
  virtual LogicalResult matchAndRewrite(Operation *op, PatternRewriter &rewriter) const = 0;

  template <typename T, typename... Args> static std::unique_ptr<T> create(Args &&...args) {
    return std::make_unique<T>(std::forward<Args>(args)...);
  }

protected:
  using Pattern::Pattern;
};

/// Rooted at the operation class SourceOp.
template <typename SourceOp> class OpRewritePattern : public RewritePattern {
public:
  using OpType = SourceOp;

  OpRewritePattern(VextalContext *context, PatternBenefit benefit = 1,
                   ArrayRef<StringRef> generatedNames = {})
      : RewritePattern(SourceOp::getOperationName(), benefit, context, generatedNames) {}

  LogicalResult matchAndRewrite(Operation *op, PatternRewriter &rewriter) const final {
    return matchAndRewrite(cast<SourceOp>(op), rewriter);
  }
  virtual LogicalResult matchAndRewrite(SourceOp op, PatternRewriter &rewriter) const = 0;
};

/// Rooted at the op interface SourceOp: matches any op, of any dialect,
/// that implements it.
template <typename SourceOp> class OpInterfaceRewritePattern : public RewritePattern {
public:
  OpInterfaceRewritePattern(VextalContext *context, PatternBenefit benefit = 1)
      : RewritePattern(MatchInterfaceOpTypeTag(), SourceOp::getInterfaceID(), benefit, context) {}

  LogicalResult matchAndRewrite(Operation *op, PatternRewriter &rewriter) const final {
    return matchAndRewrite(cast<SourceOp>(op), rewriter);
  }
  virtual LogicalResult matchAndRewrite(SourceOp op, PatternRewriter &rewriter) const = 0;
};

/// Rooted at the op trait TraitType: matches any op that lists it.
template <template <typename> class TraitType> class OpTraitRewritePattern : public RewritePattern {
public:
  OpTraitRewritePattern(VextalContext *context, PatternBenefit benefit = 1)
      : RewritePattern(MatchTraitOpTypeTag(), getTraitID<TraitType>(), benefit, context) {}
};

} // namespace vextal

#endif // VEXTAL_REWRITE_PATTERN_H

//===- infer_int_range_interface.h - Integer range inference ----*- C++ -*-===//
//
// Ops that can say in which ranges their integer (and index) results lie,
// given ranges for their operands. A range is kept both signed and unsigned
// (ConstantIntRanges); IntegerValueRange adds the lattice's "not known yet"
// state. An op implements either of the two inference methods; the other is
// derived from it.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_INTERFACES_INFER_INT_RANGE_INTERFACE_H
#define VEXTAL_INTERFACES_INFER_INT_RANGE_INTERFACE_H

#include "vextal/ir/interface_support.h"
#include "vextal/support/ap_int.h"
#include "vextal/support/imports.h"

#include <optional>

namespace vextal {
class ShapedDimOpInterface;

/// Inclusive bounds of an integer, as unsigned and as signed numbers of the
/// same width.
class ConstantIntRanges {
public:
  ConstantIntRanges(const APInt &umin, const APInt &umax, const APInt &smin, const APInt &smax)
      : uminVal(umin), umaxVal(umax), sminVal(smin), smaxVal(smax) {}

  const APInt &umin() const { return uminVal; }
  const APInt &umax() const { return umaxVal; }
  const APInt &smin() const { return sminVal; }
  const APInt &smax() const { return smaxVal; }

  /// The width ranges of `type` use: 64 for index, the width for integers,
  /// 0 for anything else.
  static unsigned getStorageBitwidth(Type type);
  /// Every value of the width.
  static ConstantIntRanges maxRange(unsigned bitwidth);
  static ConstantIntRanges constant(const APInt &value);
  /// [min, max] read as signed or unsigned; the other view is derived.
  static ConstantIntRanges range(const APInt &min, const APInt &max, bool isSigned);
  static ConstantIntRanges fromSigned(const APInt &smin, const APInt &smax);
  static ConstantIntRanges fromUnsigned(const APInt &umin, const APInt &umax);

  /// The smallest ranges holding both.
  ConstantIntRanges rangeUnion(const ConstantIntRanges &other) const;
  /// The largest ranges within both.
  ConstantIntRanges intersection(const ConstantIntRanges &other) const;
  /// The value, when the ranges hold exactly one.
  std::optional<APInt> getConstantValue() const;

  bool operator==(const ConstantIntRanges &other) const;
  bool operator!=(const ConstantIntRanges &other) const { return !(*this == other); }
  void print(raw_ostream &os) const;

private:
  APInt uminVal, umaxVal, sminVal, smaxVal;
};

/// A lattice value: not known yet, or known ranges.
class IntegerValueRange {
public:
  IntegerValueRange() = default;
  IntegerValueRange(ConstantIntRanges value) : value(std::move(value)) {}

  /// The full range of `value`'s type (not known yet for non-integers).
  static IntegerValueRange getMaxRange(Value value);

  bool isUninitialized() const { return !value.has_value(); }
  const ConstantIntRanges &getValue() const { return *value; }

  static IntegerValueRange join(const IntegerValueRange &lhs, const IntegerValueRange &rhs);
  static IntegerValueRange meet(const IntegerValueRange &lhs, const IntegerValueRange &rhs);

  bool operator==(const IntegerValueRange &other) const { return value == other.value; }
  void print(raw_ostream &os) const;

private:
  std::optional<ConstantIntRanges> value;
};

using SetIntRangeFn = function_ref<void(Value, const ConstantIntRanges &)>;
using SetIntLatticeFn = function_ref<void(Value, const IntegerValueRange &)>;

class InferIntRangeInterface;

namespace intrange {
namespace detail {
/// Wraps the operand ranges and forwards to inferResultRangesFromOptional.
void defaultInferResultRanges(InferIntRangeInterface op, ArrayRef<ConstantIntRanges> argRanges,
                              SetIntRangeFn setResultRanges);
/// With every operand known, forwards to inferResultRanges; otherwise every
/// result gets its type's full range.
void defaultInferResultRangesFromOptional(InferIntRangeInterface op,
                                          ArrayRef<IntegerValueRange> argRanges,
                                          SetIntLatticeFn setResultRanges);
} // namespace detail

/// The range of an extent read by `op` when its dimension lies in `maybeDim`:
/// the union of the extents it may name (a static extent is a constant, a
/// dynamic one any non-negative index).
ConstantIntRanges inferShapedDimOpInterface(ShapedDimOpInterface op,
                                            const IntegerValueRange &maybeDim);
} // namespace intrange

namespace detail {
struct InferIntRangeInterfaceTraits {
  struct Concept {
    void (*inferResultRanges)(const Concept *impl, Operation *op,
                              ArrayRef<ConstantIntRanges> argRanges, SetIntRangeFn setResultRanges);
    void (*inferResultRangesFromOptional)(const Concept *impl, Operation *op,
                                          ArrayRef<IntegerValueRange> argRanges,
                                          SetIntLatticeFn setResultRanges);
  };
  template <typename ConcreteOp> struct Model : Concept {
    static constexpr bool hasRanges =
        requires(ConcreteOp op, ArrayRef<ConstantIntRanges> args, SetIntRangeFn set) {
      op.inferResultRanges(args, set);
    };
    static constexpr bool hasOptional =
        requires(ConcreteOp op, ArrayRef<IntegerValueRange> args, SetIntLatticeFn set) {
      op.inferResultRangesFromOptional(args, set);
    };
    static_assert(hasRanges || hasOptional,
                  "an op with InferIntRangeInterface infers ranges one way or the other");

    Model() : Concept{inferResultRanges, inferResultRangesFromOptional} {}
    static void inferResultRanges(const Concept *, Operation *op,
                                  ArrayRef<ConstantIntRanges> argRanges, SetIntRangeFn set);
    static void inferResultRangesFromOptional(const Concept *, Operation *op,
                                              ArrayRef<IntegerValueRange> argRanges,
                                              SetIntLatticeFn set);
  };
  template <typename ModelT, typename ConcreteOp> struct ExternalModel : Concept {
    ExternalModel() : Concept{inferResultRanges, inferResultRangesFromOptional} {}
    static void inferResultRanges(const Concept *impl, Operation *op,
                                  ArrayRef<ConstantIntRanges> argRanges, SetIntRangeFn set) {
      static_cast<const ModelT *>(impl)->inferResultRanges(op, argRanges, set);
    }
    static void inferResultRangesFromOptional(const Concept *impl, Operation *op,
                                              ArrayRef<IntegerValueRange> argRanges,
                                              SetIntLatticeFn set);
  };
};
} // namespace detail

class InferIntRangeInterface
    : public OpInterface<InferIntRangeInterface, detail::InferIntRangeInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  static StringRef getInterfaceName() { return "vextal::InferIntRangeInterface"; }

  void inferResultRanges(ArrayRef<ConstantIntRanges> argRanges, SetIntRangeFn setResultRanges) {
    getImpl()->inferResultRanges(getImpl(), getOperation(), argRanges, setResultRanges);
  }
  void inferResultRangesFromOptional(ArrayRef<IntegerValueRange> argRanges,
                                     SetIntLatticeFn setResultRanges) {
    getImpl()->inferResultRangesFromOptional(getImpl(), getOperation(), argRanges, setResultRanges);
  }
};

namespace detail {
template <typename ConcreteOp>
void InferIntRangeInterfaceTraits::Model<ConcreteOp>::inferResultRanges(
    const Concept *, Operation *op, ArrayRef<ConstantIntRanges> argRanges, SetIntRangeFn set) {
  if constexpr (hasRanges)
    cast<ConcreteOp>(op).inferResultRanges(argRanges, set);
  else
    intrange::detail::defaultInferResultRanges(InferIntRangeInterface(op), argRanges, set);
}
template <typename ConcreteOp>
void InferIntRangeInterfaceTraits::Model<ConcreteOp>::inferResultRangesFromOptional(
    const Concept *, Operation *op, ArrayRef<IntegerValueRange> argRanges, SetIntLatticeFn set) {
  if constexpr (hasOptional)
    cast<ConcreteOp>(op).inferResultRangesFromOptional(argRanges, set);
  else
    intrange::detail::defaultInferResultRangesFromOptional(InferIntRangeInterface(op), argRanges,
                                                           set);
}
template <typename ModelT, typename ConcreteOp>
void InferIntRangeInterfaceTraits::ExternalModel<ModelT, ConcreteOp>::inferResultRangesFromOptional(
    const Concept *, Operation *op, ArrayRef<IntegerValueRange> argRanges, SetIntLatticeFn set) {
  intrange::detail::defaultInferResultRangesFromOptional(InferIntRangeInterface(op), argRanges,
                                                         set);
}
} // namespace detail

} // namespace vextal

#endif // VEXTAL_INTERFACES_INFER_INT_RANGE_INTERFACE_H

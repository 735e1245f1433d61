//===- matchers.h - Matching constants and op trees -------------*- C++ -*-===//
//
// `matchPattern(value, m_Constant(&attr))` asks whether a value is produced
// by a constant-like op and binds its attribute; `m_ConstantInt(&apint)`
// accepts an integer or index constant or an integer splat; `m_Zero()` and
// `m_One()` test for those integers; `m_Op<OpTy>(m...)` matches an op class
// and, optionally, matchers on each operand.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_REWRITE_MATCHERS_H
#define VEXTAL_REWRITE_MATCHERS_H

#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/ir/op_traits.h"
#include "vextal/ir/operation.h"
#include "vextal/support/imports.h"

#include <tuple>
#include <type_traits>

namespace vextal {

namespace detail {
/// The attribute a constant-like op folds to, or null.
Attribute getConstantAttr(Operation *op);

/// An integer constant: an integer or index attribute, or a splat of
/// integer elements.
bool getConstantIntAttrValue(Attribute attr, APInt &value);

struct constant_op_matcher {
  bool match(Operation *op) { return op->hasTrait<OpTrait::ConstantLike>(); }
};

template <typename AttrT> struct constant_op_binder {
  AttrT *bind;
  explicit constant_op_binder(AttrT *bind) : bind(bind) {}
  bool match(Operation *op) {
    Attribute attr = getConstantAttr(op);
    if (!attr)
      return false;
    auto typed = dyn_cast<AttrT>(attr);
    if (!typed)
      return false;
    if (bind)
      *bind = typed;
    return true;
  }
};

struct constant_int_value_binder {
  APInt *bind;
  explicit constant_int_value_binder(APInt *bind) : bind(bind) {}
  bool match(Operation *op) {
    APInt value;
    if (!getConstantIntAttrValue(getConstantAttr(op), value))
      return false;
    if (bind)
      *bind = value;
    return true;
  }
};

/// An integer constant for which `predicate` holds.
template <typename PredicateT> struct constant_int_predicate_matcher {
  PredicateT predicate;
  bool match(Operation *op) {
    APInt value;
    return getConstantIntAttrValue(getConstantAttr(op), value) && predicate(value);
  }
};

/// Any value.
struct AnyValueMatcher {
  bool match(Value) const { return true; }
};
/// Exactly `value`.
struct PatternMatcherValue {
  Value value;
  bool match(Value other) const { return other == value; }
};

/// Applies an operand matcher: one over values directly, one over ops to
/// the operand's defining op.
template <typename MatcherT> bool matchOperand(MatcherT &matcher, Value operand) {
  if constexpr (requires(MatcherT m, Value v) { m.match(v); }) {
    return matcher.match(operand);
  } else {
    Operation *def = operand ? operand.getDefiningOp() : nullptr;
    return def && matcher.match(def);
  }
}

template <typename OpTy, typename... OperandMatchers> struct RecursivePatternMatcher {
  std::tuple<OperandMatchers...> operandMatchers;
  explicit RecursivePatternMatcher(OperandMatchers... matchers) : operandMatchers(matchers...) {}
  bool match(Operation *op) {
    if (!isa<OpTy>(op))
      return false;
    if constexpr (sizeof...(OperandMatchers) != 0) {
      if (op->getNumOperands() != sizeof...(OperandMatchers))
        return false;
      return std::apply(
          [&](auto &...matchers) {
            unsigned index = 0;
            return (matchOperand(matchers, op->getOperand(index++)) && ...);
          },
          operandMatchers);
    }
    return true;
  }
};
} // namespace detail

/// Matches `op` against an op matcher.
template <typename Pattern> bool matchPattern(Operation *op, const Pattern &pattern) {
  return op && const_cast<Pattern &>(pattern).match(op);
}

/// Matches `value` against a value matcher, or its defining op against an
/// op matcher (a block argument never matches those).
template <typename Pattern> bool matchPattern(Value value, const Pattern &pattern) {
  if (!value)
    return false;
  return detail::matchOperand(const_cast<Pattern &>(pattern), value);
}

/// A constant-like op.
inline detail::constant_op_matcher m_Constant() { return {}; }
/// A constant-like op whose value is an AttrT, bound to `*bind`.
template <typename AttrT> detail::constant_op_binder<AttrT> m_Constant(AttrT *bind) {
  return detail::constant_op_binder<AttrT>(bind);
}
/// An integer constant (or integer splat), bound to `*bind`.
inline detail::constant_int_value_binder m_ConstantInt(APInt *bind = nullptr) {
  return detail::constant_int_value_binder(bind);
}
inline auto m_Zero() {
  auto isZero = [](const APInt &value) { return value.isZero(); };
  return detail::constant_int_predicate_matcher<decltype(isZero)>{isZero};
}
inline auto m_One() {
  auto isOne = [](const APInt &value) { return value.isOne(); };
  return detail::constant_int_predicate_matcher<decltype(isOne)>{isOne};
}
inline auto m_NonZero() {
  auto nonZero = [](const APInt &value) { return !value.isZero(); };
  return detail::constant_int_predicate_matcher<decltype(nonZero)>{nonZero};
}
inline detail::AnyValueMatcher m_Any() { return {}; }
inline detail::PatternMatcherValue m_Val(Value value) { return {value}; }

/// An op of class OpTy; with operand matchers, also exactly that many
/// operands, each matching its matcher.
template <typename OpTy, typename... OperandMatchers>
detail::RecursivePatternMatcher<OpTy, OperandMatchers...> m_Op(OperandMatchers... matchers) {
  return detail::RecursivePatternMatcher<OpTy, OperandMatchers...>(matchers...);
}

} // namespace vextal

#endif // VEXTAL_REWRITE_MATCHERS_H

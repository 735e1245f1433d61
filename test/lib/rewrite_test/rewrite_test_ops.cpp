//===- rewrite_test_ops.cpp - Ops of the rewrite test dialect -------------===//

#include "test/lib/rewrite_test/rewrite_test_ops.h"

#include "vextal/ir/builtin_attributes.h"
#include "vextal/rewrite/matchers.h"

namespace vextal::rwtest {

namespace {
/// Two integer constants of the op's result type, combined by `combine`.
template <typename CombineFn>
Attribute foldIntegers(Attribute lhs, Attribute rhs, Type type, CombineFn combine) {
  // Operands that are not constant arrive as null attributes, hence the null-tolerant casts.
  auto lhsInt = dyn_cast_or_null<IntegerAttr>(lhs);
  auto rhsInt = dyn_cast_or_null<IntegerAttr>(rhs);
  // Both constants must have exactly the result type, so `combine` gets two values of equal width;
  // anything else means no fold.
  if (!lhsInt || !rhsInt || lhsInt.getType() != type || rhsInt.getType() != type)
    return {};
  // APInt arithmetic wraps at the width: in i8, 127 + 1 folds to -128.
  return IntegerAttr::get(type, combine(lhsInt.getValue(), rhsInt.getValue()));
}

bool isIntegerConstant(Attribute attr, int64_t value) {
  auto intAttr = dyn_cast_or_null<IntegerAttr>(attr);
  // The value is compared sign-extended, so an i1 true reads as -1 and does not match 1.
  return intAttr && intAttr.getValue().getSExtValue() == value;
}
} // namespace

OpFoldResult ConstantOp::fold(FoldAdaptor) { return getValueAttr(); }

// Two constants fold to their sum before the identity is tried, so 5 + 0 gives the attribute 5,
// while x + 0 gives the value x. A zero on the left of a non-constant is left alone.
OpFoldResult AddOp::fold(FoldAdaptor adaptor) {
  if (Attribute sum = foldIntegers(adaptor.getLhs(), adaptor.getRhs(), getOutput().getType(),
                                   [](const APInt &a, const APInt &b) { return a + b; }))
    return sum;
  if (isIntegerConstant(adaptor.getRhs(), 0))
    return getLhs();
  return {};
}

OpFoldResult MulOp::fold(FoldAdaptor adaptor) {
  if (Attribute product = foldIntegers(adaptor.getLhs(), adaptor.getRhs(), getOutput().getType(),
                                       [](const APInt &a, const APInt &b) { return a * b; }))
    return product;
  if (isIntegerConstant(adaptor.getRhs(), 1))
    return getLhs();
  // Constants go to the right: an in-place change that keeps the op.
  if (adaptor.getLhs() && !adaptor.getRhs()) {
    // Both operands are read before either is set; otherwise the second setOperand would see the
    // first one's result. After the swap only the right side is constant, so the condition no
    // longer holds and folding again does not swap back.
    Value lhs = getLhs(), rhs = getRhs();
    getOperation()->setOperand(0, rhs);
    getOperation()->setOperand(1, lhs);
    return getOutput();
  }
  return {};
}

void StoreOp::getEffects(SmallVectorImpl<EffectInstance> &effects) {
  effects.emplace_back(MemoryEffects::Write::get(), &getTargetMutable());
}

} // namespace vextal::rwtest

#include "rewrite_test_ops.cpp.inc"

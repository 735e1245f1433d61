//===- arith_matchers.cpp - Matching constant indices ---------------------===//

#include "vextal/dialects/arith/arith_matchers.h"

#include "vextal/dialects/arith/arith_ops.h"

namespace vextal {
namespace arith {

// Recognises index constants by casting the operation to ConstantIndexOp; the value overload and
// getConstantIndexValue both end in this check, and the bound integer is written on a match alone,
// so a failed match leaves it unchanged.
bool ConstantIndexMatcher::match(Operation *op) const {
  auto constant = dyn_cast_or_null<ConstantIndexOp>(op);
  if (!constant)
    return false;
  if (bind)
    *bind = constant.value();
  return true;
}

bool ConstantIndexMatcher::match(Value value) const {
  return value && match(value.getDefiningOp());
}

} // namespace arith

std::optional<int64_t> getConstantIndexValue(Value value) {
  int64_t result = 0;
  if (!matchConstantIndex(&result).match(value))
    return std::nullopt;
  return result;
}

} // namespace vextal

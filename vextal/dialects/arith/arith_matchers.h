//===- arith_matchers.h - Matching constant indices -------------*- C++ -*-===//
//
// `matchConstantIndex()` recognises a value (or its defining op) that is an
// `arith.constant` of index type, optionally binding its value:
//   int64_t n;
//   if (matchConstantIndex(&n).match(value)) ...
// It has the `match(Operation *)` member the generic pattern matchers call.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_DIALECTS_ARITH_ARITH_MATCHERS_H
#define VEXTAL_DIALECTS_ARITH_ARITH_MATCHERS_H

#include "vextal/ir/value.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <optional>

namespace vextal {
class Operation;

namespace arith {
class ConstantIndexMatcher {
public:
  explicit ConstantIndexMatcher(int64_t *bind = nullptr) : bind(bind) {}
  bool match(Operation *op) const;
  bool match(Value value) const;

private:
  int64_t *bind;
};
} // namespace arith

/// Matches an index `arith.constant`; stores its value in `bind` when given.
inline arith::ConstantIndexMatcher matchConstantIndex(int64_t *bind = nullptr) {
  return arith::ConstantIndexMatcher(bind);
}

/// The value of an index `arith.constant` defining `value`.
std::optional<int64_t> getConstantIndexValue(Value value);

} // namespace vextal

#endif // VEXTAL_DIALECTS_ARITH_ARITH_MATCHERS_H

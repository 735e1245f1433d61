//===- extent_arithmetic.h - Checked sums of extents and amounts -*- C++ -*-===//
//
// Result extents of concatenations and pads are sums of input extents and
// (possibly negative) pad amounts read from unverified IR. The sums here
// never overflow: a sum that leaves the 64-bit range has no value.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_OPS_CONCAT_PAD_EXTENT_ARITHMETIC_H
#define TENSOR_OPS_CONCAT_PAD_EXTENT_ARITHMETIC_H

#include "vextal/ir/builtin_types.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <optional>

namespace vextal::tensor::detail {

/// Whether one of `terms` is the dynamic marker.
inline bool hasDynamicTerm(ArrayRef<int64_t> terms) {
  for (int64_t term : terms)
    if (ShapedType::isDynamic(term))
      return true;
  return false;
}

/// The sum of the static `terms` (dynamic markers are skipped), or no value
/// when it leaves the 64-bit range. The negative terms are added first, so
/// that the running sum passes the top of the range only when the sum does;
/// negative terms that alone pass the bottom give no value either.
inline std::optional<int64_t> sumStaticTerms(ArrayRef<int64_t> terms) {
  int64_t sum = 0;
  for (bool negative : {true, false}) {
    for (int64_t term : terms) {
      if (ShapedType::isDynamic(term) || (term < 0) != negative)
        continue;
      if (__builtin_add_overflow(sum, term, &sum))
        return std::nullopt;
    }
  }
  return sum;
}

/// The padded extent low + extent + high of one dimension: dynamic when one
/// of the three is; no value when the static ones leave the 64-bit range or
/// all three give a negative extent.
inline std::optional<int64_t> getPaddedExtent(int64_t low, int64_t extent, int64_t high) {
  const int64_t terms[] = {low, extent, high};
  std::optional<int64_t> sum = sumStaticTerms(terms);
  if (!sum)
    return std::nullopt;
  if (hasDynamicTerm(terms))
    return ShapedType::kDynamic;
  if (*sum < 0)
    return std::nullopt;
  return sum;
}

} // namespace vextal::tensor::detail

#endif // TENSOR_OPS_CONCAT_PAD_EXTENT_ARITHMETIC_H

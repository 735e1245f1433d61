//===- arith_types.h - Type predicates and flags of the arith ops -*- C++ -*-===//
//
// The integer ops take signless integers or index, alone or as the elements
// of a tensor. The overflow flags say that the op's result, read as signed
// (nsw) or unsigned (nuw), never wraps; folders still wrap at the width.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_DIALECTS_ARITH_ARITH_TYPES_H
#define VEXTAL_DIALECTS_ARITH_ARITH_TYPES_H

#include "vextal/ir/type.h"
#include "vextal/support/imports.h"

#include <cstdint>

namespace vextal {
class Operation;
} // namespace vextal

namespace vextal::arith {

/// A signless integer or index type, or a tensor of one.
bool isSignlessIntegerOrIndexLike(Type type);

/// The element type of a tensor, else `type` itself.
Type getElementTypeOrSelf(Type type);

/// Whether the two operands and the result of `op` have one type.
bool haveSameTypes(Operation *op);

enum class IntegerOverflowFlags : uint32_t { none = 0, nsw = 1, nuw = 2 };

inline IntegerOverflowFlags operator|(IntegerOverflowFlags a, IntegerOverflowFlags b) {
  return static_cast<IntegerOverflowFlags>(static_cast<uint32_t>(a) | static_cast<uint32_t>(b));
}
inline IntegerOverflowFlags operator&(IntegerOverflowFlags a, IntegerOverflowFlags b) {
  return static_cast<IntegerOverflowFlags>(static_cast<uint32_t>(a) & static_cast<uint32_t>(b));
}
inline bool bitEnumContains(IntegerOverflowFlags flags, IntegerOverflowFlags bit) {
  return (flags & bit) == bit;
}

/// The flags stored as the `nsw` and `nuw` unit properties of `op`.
IntegerOverflowFlags getOverflowFlags(Operation *op);

} // namespace vextal::arith

#endif // VEXTAL_DIALECTS_ARITH_ARITH_TYPES_H

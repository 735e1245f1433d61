//===- static_value_utils.h - Mixed static/dynamic index lists --*- C++ -*-===//
//
// Ops that take offsets, sizes, strides or extents store them twice: a static
// list of int64_t in which ShapedType::kDynamic marks a dynamic entry, and
// one operand per marker. These helpers move between that pair and a single
// list of OpFoldResult (an index attribute for a static entry, the value for
// a dynamic one), read constants out of either form, and fold constant
// values back into static entries.
//
// None of them trusts its input: list lengths that disagree, markers without
// a value, integers that do not fit int64_t and non-integer attributes give
// "no value" or failure, never an out-of-bounds read.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_UTILS_STATIC_VALUE_UTILS_H
#define VEXTAL_UTILS_STATIC_VALUE_UTILS_H

#include "vextal/ir/builtin_types.h"
#include "vextal/ir/location.h"
#include "vextal/ir/op_fold_result.h"
#include "vextal/ir/value_range.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <optional>
#include <tuple>
#include <utility>

namespace vextal {

class Builder;
class OpBuilder;
class Operation;

/// One dimension of a slice: where it starts, how many elements it takes and
/// the step between them.
struct Range {
  OpFoldResult offset;
  OpFoldResult size;
  OpFoldResult stride;
};

//===----------------------------------------------------------------------===//
// Constants
//===----------------------------------------------------------------------===//

/// The integer of an IntegerAttr (index or any integer type; signless and
/// signed types read sign-extended, unsigned ones zero-extended), or of a
/// value defined by a ConstantLike op whose constant is such an attribute.
/// No value for anything else and for an integer that does not fit int64_t.
std::optional<int64_t> getConstantIntValue(OpFoldResult ofr);

/// Every entry's constant, or no value when one entry has none.
std::optional<SmallVector<int64_t>> getConstantIntValues(ArrayRef<OpFoldResult> ofrs);

/// True when `ofr` is a constant equal to `value`.
bool isConstantIntValue(OpFoldResult ofr, int64_t value);
/// True when every entry is a constant equal to `value` (also when empty).
bool areAllConstantIntValue(ArrayRef<OpFoldResult> ofrs, int64_t value);
bool isZeroInteger(OpFoldResult ofr);
bool isOneInteger(OpFoldResult ofr);

/// The constant attribute of a value defined by a ConstantLike op, else null.
/// The op's fold gives the attribute; an op that does not fold to one is read
/// through its "value" attribute.
Attribute getConstantAttribute(Value value);

/// The constant attribute when `value` is defined by a ConstantLike op, else
/// the value itself.
OpFoldResult getAsOpFoldResult(Value value);
SmallVector<OpFoldResult> getAsOpFoldResult(ValueRange values);

/// An index IntegerAttr holding `value`.
OpFoldResult getAsIndexOpFoldResult(VextalContext *ctx, int64_t value);
SmallVector<OpFoldResult> getAsIndexOpFoldResult(VextalContext *ctx, ArrayRef<int64_t> values);

/// A value entry is returned unchanged. An integer attribute entry becomes a
/// new "arith.constant" of index type at the builder's insertion point (one
/// per call; sharing is left to the folder). The op is created by name, so
/// the arith dialect must be loaded for it to be a registered op. Null for a
/// null entry or an attribute that holds no int64_t integer.
Value getValueOrCreateConstantIndexOp(OpBuilder &builder, Location loc, OpFoldResult ofr);
SmallVector<Value> getValueOrCreateConstantIndexOp(OpBuilder &builder, Location loc,
                                                   ArrayRef<OpFoldResult> ofrs);

//===----------------------------------------------------------------------===//
// Mixed lists
//===----------------------------------------------------------------------===//

/// Each static entry becomes an index attribute; each marker takes the next
/// dynamic value, in order. A marker left without a value gives a null
/// entry; values beyond the markers are ignored.
SmallVector<OpFoldResult> getMixedValues(ArrayRef<int64_t> staticValues, ValueRange dynamicValues,
                                         VextalContext *ctx);
SmallVector<OpFoldResult> getMixedValues(ArrayRef<int64_t> staticValues, ValueRange dynamicValues,
                                         Builder &builder);

/// Splits a mixed list: an integer attribute gives its integer, a value gives
/// the marker and joins the values (even a value that is a constant).
/// Anything else (null, a non-integer attribute, an integer that does not
/// fit int64_t) gives a marker without a value, so the pair fails any check
/// that markers and values match.
std::pair<SmallVector<int64_t>, SmallVector<Value>>
decomposeMixedValues(ArrayRef<OpFoldResult> mixedValues);

/// The same split, appending to existing lists.
void dispatchIndexOpFoldResult(OpFoldResult ofr, SmallVectorImpl<Value> &dynamicValues,
                               SmallVectorImpl<int64_t> &staticValues);
void dispatchIndexOpFoldResults(ArrayRef<OpFoldResult> ofrs, SmallVectorImpl<Value> &dynamicValues,
                                SmallVectorImpl<int64_t> &staticValues);

/// The number of markers strictly before position `idx` (all of them when
/// `idx` is past the end).
unsigned getNumDynamicEntriesUpToIdx(ArrayRef<int64_t> staticValues, unsigned idx);

/// The offsets, sizes and strides of `ranges`, as three lists.
std::tuple<SmallVector<OpFoldResult>, SmallVector<OpFoldResult>, SmallVector<OpFoldResult>>
getOffsetsSizesAndStrides(ArrayRef<Range> ranges);

//===----------------------------------------------------------------------===//
// Folding constants into static entries
//===----------------------------------------------------------------------===//

/// Replaces each value entry that has a constant by an index attribute of
/// it, skipping negative constants when `onlyNonNegative` and zero when
/// `onlyNonZero`. A constant equal to the dynamic marker is never folded (the
/// static list could not tell it from a marker). Existing attribute entries
/// that are not index attributes are left alone. Success iff some entry
/// changed.
LogicalResult foldDynamicIndexList(SmallVectorImpl<OpFoldResult> &ofrs,
                                   bool onlyNonNegative = false, bool onlyNonZero = false);
/// Offsets and sizes: only non-negative constants.
LogicalResult foldDynamicOffsetSizeList(SmallVectorImpl<OpFoldResult> &offsetsOrSizes);
/// Strides: every constant (zero and negative included), so the extract and
/// insert slice ops canonicalise alike.
LogicalResult foldDynamicStrideList(SmallVectorImpl<OpFoldResult> &strides);

//===----------------------------------------------------------------------===//
// Checks
//===----------------------------------------------------------------------===//

/// True iff every entry is non-negative or the dynamic marker.
bool hasValidSizesOffsets(ArrayRef<int64_t> sizesOrOffsets);

/// Succeeds when `dynamicSizes` holds one value per dynamic extent of `type`;
/// otherwise reports through `op->emitOpError` and fails. An unranked type
/// has no extents and takes no values.
LogicalResult verifyDynamicDimensionCount(Operation *op, ShapedType type, ValueRange dynamicSizes);

} // namespace vextal

#endif // VEXTAL_UTILS_STATIC_VALUE_UTILS_H

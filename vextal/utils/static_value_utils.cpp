//===- static_value_utils.cpp - Mixed static/dynamic index lists ----------===//

#include "vextal/utils/static_value_utils.h"

#include "vextal/ir/builder.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/op_builder.h"
#include "vextal/ir/op_traits.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/operation_state.h"

using namespace vextal;

//===----------------------------------------------------------------------===//
// Constants
//===----------------------------------------------------------------------===//

static std::optional<int64_t> getIntegerAttrValue(IntegerAttr attr) {
  // The type decides how the bits are read and the attribute's width alone rules nothing out: a
  // small number in a 128-bit type still gives a value.
  const APInt &value = attr.getValue();
  if (attr.getType().isUnsignedInteger()) {
    // 63 bits is the limit because the result is signed: 2^63 - 1 passes, while 2^63 would turn
    // negative in the cast and gives no value.
    if (!value.isIntN(63))
      return std::nullopt;
    // Zero extension keeps a ui8 with all bits set at 255, where sign extension would read -1.
    return static_cast<int64_t>(value.getZExtValue());
  }
  // Signless, signed and index types end here. The range test comes first because getSExtValue
  // needs a number that fits 64 signed bits. Sign extension also means an i1 with its bit set
  // reads as -1, so isOneInteger is false for it.
  if (!value.isSignedIntN(64))
    return std::nullopt;
  return value.getSExtValue();
}

Attribute vextal::getConstantAttribute(Value value) {
  if (!value)
    return {};
  // A value with no defining op, such as a block argument, has no constant to read.
  Operation *op = value.getDefiningOp();
  if (!op || !op->hasTrait<OpTrait::ConstantLike>())
    return {};
  // A constant op folds to its value without looking at operands.
  SmallVector<Attribute> operands(op->getNumOperands());
  SmallVector<OpFoldResult, 1> results;
  // The count must match before results is indexed by result number. A fold that succeeds but
  // fills in a different number of entries is ignored, and the attribute lookup below takes over.
  if (succeeded(op->fold(operands, results)) && results.size() == op->getNumResults()) {
    for (unsigned i = 0, e = op->getNumResults(); i != e; ++i)
      if (op->getResult(i) == value)
        return results[i].getAttribute();
  }
  // One "value" attribute can't tell several results apart, so this fallback is limited to ops
  // with a single result.
  if (op->getNumResults() == 1)
    return op->getAttr("value");
  return {};
}

std::optional<int64_t> vextal::getConstantIntValue(OpFoldResult ofr) {
  Attribute attr = ofr.isValue() ? getConstantAttribute(ofr.getValue()) : ofr.getAttribute();
  // The null-tolerant cast covers a value without a constant as well as a null entry; both end in
  // no value.
  if (auto intAttr = dyn_cast_or_null<IntegerAttr>(attr))
    return getIntegerAttrValue(intAttr);
  return std::nullopt;
}

std::optional<SmallVector<int64_t>> vextal::getConstantIntValues(ArrayRef<OpFoldResult> ofrs) {
  SmallVector<int64_t> values;
  values.reserve(ofrs.size());
  for (OpFoldResult ofr : ofrs) {
    std::optional<int64_t> value = getConstantIntValue(ofr);
    // All or nothing: [4, %x, 8] with an unknown %x gives no value, not [4, 8], so positions never
    // shift. An empty input gives an empty list, which is a success.
    if (!value)
      return std::nullopt;
    values.push_back(*value);
  }
  return values;
}

bool vextal::isConstantIntValue(OpFoldResult ofr, int64_t value) {
  std::optional<int64_t> constant = getConstantIntValue(ofr);
  // False covers both a different constant and an unknown one, so it doesn't prove that the entry
  // differs from the number.
  return constant && *constant == value;
}

bool vextal::areAllConstantIntValue(ArrayRef<OpFoldResult> ofrs, int64_t value) {
  return all_of(ofrs, [&](OpFoldResult ofr) { return isConstantIntValue(ofr, value); });
}

bool vextal::isZeroInteger(OpFoldResult ofr) { return isConstantIntValue(ofr, 0); }

bool vextal::isOneInteger(OpFoldResult ofr) { return isConstantIntValue(ofr, 1); }

OpFoldResult vextal::getAsOpFoldResult(Value value) {
  // The attribute keeps its own type and kind: an i32 constant stays an i32 attribute and a
  // non-integer constant is returned too. Use getAsIndexOpFoldResult where an index attribute is
  // required.
  if (Attribute attr = getConstantAttribute(value))
    return attr;
  return value;
}

SmallVector<OpFoldResult> vextal::getAsOpFoldResult(ValueRange values) {
  SmallVector<OpFoldResult> result;
  result.reserve(values.size());
  for (Value value : values)
    result.push_back(getAsOpFoldResult(value));
  return result;
}

OpFoldResult vextal::getAsIndexOpFoldResult(VextalContext *ctx, int64_t value) {
  return IntegerAttr::get(IndexType::get(ctx), value);
}

SmallVector<OpFoldResult> vextal::getAsIndexOpFoldResult(VextalContext *ctx,
                                                         ArrayRef<int64_t> values) {
  SmallVector<OpFoldResult> result;
  result.reserve(values.size());
  for (int64_t value : values)
    result.push_back(getAsIndexOpFoldResult(ctx, value));
  return result;
}

Value vextal::getValueOrCreateConstantIndexOp(OpBuilder &builder, Location loc, OpFoldResult ofr) {
  if (ofr.isValue())
    return ofr.getValue();
  // Only the integer is carried over, so an i32 attribute holding 8 becomes an index constant 8.
  std::optional<int64_t> value = getConstantIntValue(ofr);
  if (!value)
    return {};
  // Built by name: this library sits below the dialects.
  OperationState state(loc, "arith.constant");
  state.addAttribute("value", builder.getIndexAttr(*value));
  state.addTypes(builder.getIndexType());
  Operation *op = builder.create(state);
  return op ? Value(op->getResult(0)) : Value();
}

SmallVector<Value> vextal::getValueOrCreateConstantIndexOp(OpBuilder &builder, Location loc,
                                                           ArrayRef<OpFoldResult> ofrs) {
  SmallVector<Value> values;
  values.reserve(ofrs.size());
  // An entry that can't be materialised leaves a null value in its place, which keeps the result
  // aligned with ofrs; callers must check the entries.
  for (OpFoldResult ofr : ofrs)
    values.push_back(getValueOrCreateConstantIndexOp(builder, loc, ofr));
  return values;
}

//===----------------------------------------------------------------------===//
// Mixed lists
//===----------------------------------------------------------------------===//

SmallVector<OpFoldResult> vextal::getMixedValues(ArrayRef<int64_t> staticValues,
                                                 ValueRange dynamicValues, VextalContext *ctx) {
  SmallVector<OpFoldResult> result;
  result.reserve(staticValues.size());
  // Advances at markers only, so it pairs the n-th marker with the n-th value: [4, ?, 8, ?] with
  // [%a, %b] gives [4, %a, 8, %b].
  size_t nextDynamic = 0;
  for (int64_t value : staticValues) {
    if (!ShapedType::isDynamic(value)) {
      result.push_back(getAsIndexOpFoldResult(ctx, value));
      continue;
    }
    // With only %a in that example, the last marker gets a null entry, and the result still has
    // one entry per static value.
    if (nextDynamic < dynamicValues.size())
      result.push_back(dynamicValues[nextDynamic++]);
    else
      result.push_back(OpFoldResult());
  }
  return result;
}

SmallVector<OpFoldResult> vextal::getMixedValues(ArrayRef<int64_t> staticValues,
                                                 ValueRange dynamicValues, Builder &builder) {
  return getMixedValues(staticValues, dynamicValues, builder.getContext());
}

void vextal::dispatchIndexOpFoldResult(OpFoldResult ofr, SmallVectorImpl<Value> &dynamicValues,
                                       SmallVectorImpl<int64_t> &staticValues) {
  // Both lists must grow together here, since getMixedValues later pairs markers and values by
  // order alone.
  if (ofr.isValue()) {
    dynamicValues.push_back(ofr.getValue());
    staticValues.push_back(ShapedType::kDynamic);
    return;
  }
  std::optional<int64_t> value;
  if (auto intAttr = dyn_cast_or_null<IntegerAttr>(ofr.getAttribute()))
    value = getIntegerAttrValue(intAttr);
  // An attribute whose integer equals the marker also ends up as a marker without a value.
  staticValues.push_back(value ? *value : ShapedType::kDynamic);
}

void vextal::dispatchIndexOpFoldResults(ArrayRef<OpFoldResult> ofrs,
                                        SmallVectorImpl<Value> &dynamicValues,
                                        SmallVectorImpl<int64_t> &staticValues) {
  for (OpFoldResult ofr : ofrs)
    dispatchIndexOpFoldResult(ofr, dynamicValues, staticValues);
}

std::pair<SmallVector<int64_t>, SmallVector<Value>>
vextal::decomposeMixedValues(ArrayRef<OpFoldResult> mixedValues) {
  std::pair<SmallVector<int64_t>, SmallVector<Value>> result;
  result.first.reserve(mixedValues.size());
  // The argument order is the reverse of the pair's: values go to second, static entries to first.
  dispatchIndexOpFoldResults(mixedValues, result.second, result.first);
  return result;
}

unsigned vextal::getNumDynamicEntriesUpToIdx(ArrayRef<int64_t> staticValues, unsigned idx) {
  // For a marker at idx the count is also the position of its value in the dynamic list: in [?, 4,
  // ?], idx 2 gives 1. Clamping keeps a larger idx inside the list.
  size_t end = std::min<size_t>(idx, staticValues.size());
  unsigned count = 0;
  for (size_t i = 0; i != end; ++i)
    count += ShapedType::isDynamic(staticValues[i]);
  return count;
}

std::tuple<SmallVector<OpFoldResult>, SmallVector<OpFoldResult>, SmallVector<OpFoldResult>>
vextal::getOffsetsSizesAndStrides(ArrayRef<Range> ranges) {
  SmallVector<OpFoldResult> offsets, sizes, strides;
  offsets.reserve(ranges.size());
  sizes.reserve(ranges.size());
  strides.reserve(ranges.size());
  for (const Range &range : ranges) {
    offsets.push_back(range.offset);
    sizes.push_back(range.size);
    strides.push_back(range.stride);
  }
  // The moves are needed because named vectors in a braced return would otherwise be copied into
  // the tuple.
  return {std::move(offsets), std::move(sizes), std::move(strides)};
}

//===----------------------------------------------------------------------===//
// Folding constants into static entries
//===----------------------------------------------------------------------===//

LogicalResult vextal::foldDynamicIndexList(SmallVectorImpl<OpFoldResult> &ofrs,
                                           bool onlyNonNegative, bool onlyNonZero) {
  bool changed = false;
  for (OpFoldResult &ofr : ofrs) {
    // Attribute entries are skipped, so a second run over a list that was just folded finds
    // nothing new and reports failure.
    if (!ofr.isValue())
      continue;
    std::optional<int64_t> value = getConstantIntValue(ofr);
    if (!value || ShapedType::isDynamic(*value))
      continue;
    if (onlyNonNegative && *value < 0)
      continue;
    if (onlyNonZero && *value == 0)
      continue;
    // The new attribute is always of index type, whatever integer type the constant had. Entries
    // are replaced in place, so their order and number stay the same.
    ofr = getAsIndexOpFoldResult(ofr.getValue().getContext(), *value);
    changed = true;
  }
  // Failure means that nothing changed, not that the list is bad.
  return success(changed);
}

LogicalResult vextal::foldDynamicOffsetSizeList(SmallVectorImpl<OpFoldResult> &offsetsOrSizes) {
  // A negative constant stays a value, so each static entry added here also passes
  // hasValidSizesOffsets.
  return foldDynamicIndexList(offsetsOrSizes, /*onlyNonNegative=*/true, /*onlyNonZero=*/false);
}

LogicalResult vextal::foldDynamicStrideList(SmallVectorImpl<OpFoldResult> &strides) {
  return foldDynamicIndexList(strides);
}

//===----------------------------------------------------------------------===//
// Checks
//===----------------------------------------------------------------------===//

bool vextal::hasValidSizesOffsets(ArrayRef<int64_t> sizesOrOffsets) {
  // The marker is accepted by its own test, whatever its sign. An empty list passes.
  return all_of(sizesOrOffsets,
                [](int64_t value) { return value >= 0 || ShapedType::isDynamic(value); });
}

LogicalResult vextal::verifyDynamicDimensionCount(Operation *op, ShapedType type,
                                                  ValueRange dynamicSizes) {
  // The rank is tested first so that an unranked type is never asked for its dynamic extents.
  int64_t numDynamic = type.hasRank() ? type.getNumDynamicDims() : 0;
  if (static_cast<int64_t>(dynamicSizes.size()) == numDynamic)
    return success();
  return op->emitOpError() << "expected " << numDynamic << " dynamic size operand(s) for "
                           << Type(type) << ", but got " << dynamicSizes.size();
}

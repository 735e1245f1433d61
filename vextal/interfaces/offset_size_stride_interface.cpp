//===- offset_size_stride_interface.cpp - Slice-like op defaults ----------===//

#include "vextal/interfaces/offset_size_stride_interface.h"

#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"

namespace vextal {
namespace detail {

// Provides the defaults for ops whose offsets, sizes and strides each mix constants with operands.
// A static list has an entry for every position and holds a dynamic marker where an operand
// supplies the value; the operands follow in the order of their markers. Finding an operand
// therefore means counting the markers before its position, with the three operand groups laid out
// as offsets, sizes, strides. The verifier checks that markers and operands agree in number, while
// the lookups answer a missing operand with a null value.
SmallVector<OpFoldResult> getMixedList(VextalContext *ctx, ArrayRef<int64_t> staticValues,
                                       ValueRange dynamicValues) {
  SmallVector<OpFoldResult> result;
  result.reserve(staticValues.size());
  size_t next = 0;
  Type indexType = IndexType::get(ctx);
  for (int64_t entry : staticValues) {
    if (!ShapedType::isDynamic(entry)) {
      result.push_back(IntegerAttr::get(indexType, entry));
    } else if (next < dynamicValues.size()) {
      // Static [4, ?, 8, ?] with operands a and b becomes [4, a, 8, b]; only a marker moves `next`
      // on.
      result.push_back(dynamicValues[next++]);
    } else {
      // A null entry keeps the result as long as the static list, so positions still line up.
      result.push_back(OpFoldResult());
    }
  }
  return result;
}

unsigned countDynamicBefore(ArrayRef<int64_t> staticValues, unsigned idx) {
  unsigned count = 0;
  // An index past the end is cut to the list's size, so passing the size itself counts all
  // markers.
  for (size_t i = 0, e = std::min<size_t>(idx, staticValues.size()); i < e; ++i)
    if (ShapedType::isDynamic(staticValues[i]))
      ++count;
  return count;
}

static ArrayRef<int64_t> staticList(OffsetSizeAndStrideOpInterface op, OSSList list) {
  switch (list) {
  case OSSList::Offsets:
    return op.getStaticOffsets();
  case OSSList::Sizes:
    return op.getStaticSizes();
  case OSSList::Strides:
    return op.getStaticStrides();
  }
  return {};
}

static OperandRange dynamicList(OffsetSizeAndStrideOpInterface op, OSSList list) {
  switch (list) {
  case OSSList::Offsets:
    return op.getOffsets();
  case OSSList::Sizes:
    return op.getSizes();
  case OSSList::Strides:
    break;
  }
  return op.getStrides();
}

SmallVector<OpFoldResult> defaultGetMixed(OffsetSizeAndStrideOpInterface op, OSSList list) {
  return getMixedList(op.getContext(), staticList(op, list), dynamicList(op, list));
}

bool defaultIsDynamic(OffsetSizeAndStrideOpInterface op, OSSList list, unsigned idx) {
  ArrayRef<int64_t> values = staticList(op, list);
  return idx < values.size() && ShapedType::isDynamic(values[idx]);
}

int64_t defaultGetStatic(OffsetSizeAndStrideOpInterface op, OSSList list, unsigned idx) {
  ArrayRef<int64_t> values = staticList(op, list);
  // A position past the end reads as dynamic here, whereas defaultIsDynamic answers false for it.
  return idx < values.size() ? values[idx] : ShapedType::kDynamic;
}

unsigned defaultGetIndexOfDynamic(OffsetSizeAndStrideOpInterface op, OSSList list, unsigned idx) {
  unsigned index = op.getOffsetSizeAndStrideStartOperandIndex();
  if (list != OSSList::Offsets)
    index += op.getOffsets().size();
  if (list == OSSList::Strides)
    index += op.getSizes().size();
  // Say the operands start at 1, the offsets have one operand and the static sizes are [4, ?, ?].
  // Size 2 is then operand 1 + 1 + 1 = 3. The result names the right operand only if the entry at
  // `idx` is dynamic.
  return index + countDynamicBefore(staticList(op, list), idx);
}

Value defaultGetDynamic(OffsetSizeAndStrideOpInterface op, OSSList list, unsigned idx) {
  if (!defaultIsDynamic(op, list, idx))
    return Value();
  unsigned index = defaultGetIndexOfDynamic(op, list, idx);
  Operation *operation = op.getOperation();
  return index < operation->getNumOperands() ? operation->getOperand(index) : Value();
}

static bool isConstantIndex(OpFoldResult ofr, int64_t expected) {
  auto attr = dyn_cast_or_null<IntegerAttr>(ofr.getAttribute());
  // Only attributes count, so a stride passed as an operand is not a unit stride even if it is 1
  // at run time. The width test has to come before getInt, which reads the value as 64 bits.
  return attr && attr.getValue().isSignedIntN(64) && attr.getInt() == expected;
}

bool defaultHasUnitStride(OffsetSizeAndStrideOpInterface op) {
  // With no strides at all the answer is true.
  for (OpFoldResult stride : op.getMixedStrides())
    if (!isConstantIndex(stride, 1))
      return false;
  return true;
}

bool defaultHasZeroOffset(OffsetSizeAndStrideOpInterface op) {
  for (OpFoldResult offset : op.getMixedOffsets())
    if (!isConstantIndex(offset, 0))
      return false;
  return true;
}

bool sameOffsetsSizesAndStrides(OffsetSizeAndStrideOpInterface a, OffsetSizeAndStrideOpInterface b,
                                function_ref<bool(OpFoldResult, OpFoldResult)> cmp) {
  // Differing ranks are settled before any mixed list is built or `cmp` is called.
  if (a.getStaticOffsets().size() != b.getStaticOffsets().size() ||
      a.getStaticSizes().size() != b.getStaticSizes().size() ||
      a.getStaticStrides().size() != b.getStaticStrides().size())
    return false;
  auto same = [&](ArrayRef<OpFoldResult> lhs, ArrayRef<OpFoldResult> rhs) {
    if (lhs.size() != rhs.size())
      return false;
    for (size_t i = 0; i < lhs.size(); ++i)
      if (!cmp(lhs[i], rhs[i]))
        return false;
    return true;
  };
  return same(a.getMixedOffsets(), b.getMixedOffsets()) &&
         same(a.getMixedSizes(), b.getMixedSizes()) &&
         same(a.getMixedStrides(), b.getMixedStrides());
}

LogicalResult verifyOffsetSizeAndStrideOp(OffsetSizeAndStrideOpInterface op) {
  std::array<unsigned, 3> maxRanks = op.getArrayAttrMaxRanks();
  static const char *const names[] = {"offset", "size", "stride"};
  ArrayRef<int64_t> statics[] = {op.getStaticOffsets(), op.getStaticSizes(), op.getStaticStrides()};
  size_t groupSizes[] = {op.getOffsets().size(), op.getSizes().size(), op.getStrides().size()};
  // Lengths are checked for all three lists before the operand counts, so a wrong rank is reported
  // first.
  for (int k = 0; k < 3; ++k)
    if (statics[k].size() != maxRanks[k])
      return op.emitOpError() << "expected " << maxRanks[k] << " " << names[k] << " values, got "
                              << statics[k].size();
  for (int k = 0; k < 3; ++k) {
    size_t markers = countDynamicBefore(statics[k], static_cast<unsigned>(statics[k].size()));
    if (markers != groupSizes[k])
      return op.emitOpError() << "expected " << markers << " dynamic " << names[k]
                              << " operands, got " << groupSizes[k];
  }
  // Only sizes are restricted by sign: negative static offsets and strides pass, and so does a
  // size of 0. The marker is ruled out first so that it is not judged as a size.
  for (auto [pos, size] : enumerate(statics[1]))
    if (!ShapedType::isDynamic(size) && size < 0)
      return op.emitOpError() << "static size " << size << " at position " << pos << " is negative";
  return success();
}

} // namespace detail
} // namespace vextal

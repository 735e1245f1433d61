//===- test_ops.cpp - Ops of the test dialect -----------------------------===//

#include "test/lib/test_ops.h"

#include "vextal/ir/builtin_attributes.h"

namespace vextal::test {

//===----------------------------------------------------------------------===//
// SegmentedOp
//===----------------------------------------------------------------------===//

void SegmentedOp::build(OpBuilder &builder, OperationState &state, Value source,
                        ArrayRef<int64_t> sizes) {
  // Offsets 0, strides 1, one per size; all static.
  SmallVector<int64_t, 4> zeros(sizes.size(), 0), ones(sizes.size(), 1);
  build(builder, state, source.getType(), source, ValueRange(), ValueRange(), ValueRange(), sizes,
        zeros, /*nofold=*/false, static_cast<int64_t>(sizes.size()));
}

LogicalResult SegmentedOp::verify() {
  if (getStaticOffsets().size() != getStaticSizes().size())
    return emitOpError("expected as many offsets as sizes");
  return success();
}

//===----------------------------------------------------------------------===//
// FoldOp
//===----------------------------------------------------------------------===//

// The discardable attribute "fold" picks the outcome: "attr" gives the
// constant operand, "value" the operand, "in_place" marks the op and keeps its
// result; anything else does not fold.
OpFoldResult FoldOp::fold(FoldAdaptor adaptor) {
  auto kind = getOperation()->getAttrOfType<StringAttr>("fold");
  if (!kind)
    return {};
  if (kind.getValue() == "attr")
    return adaptor.getInput();
  if (kind.getValue() == "value")
    return getInput();
  if (kind.getValue() == "in_place") {
    getOperation()->setAttr("folded", UnitAttr::get(getContext()));
    return getOutput();
  }
  return {};
}

//===----------------------------------------------------------------------===//
// InferOp
//===----------------------------------------------------------------------===//

LogicalResult InferOp::inferReturnTypes(VextalContext *, std::optional<Location>,
                                        ValueRange operands, DictionaryAttr, OpaqueProperties,
                                        RegionRange, SmallVectorImpl<Type> &inferredReturnTypes) {
  if (operands.empty())
    return failure();
  inferredReturnTypes.push_back(operands[0].getType());
  return success();
}

} // namespace vextal::test

#include "test/lib/test_ops.cpp.inc"

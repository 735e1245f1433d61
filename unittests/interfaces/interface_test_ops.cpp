//===- interface_test_ops.cpp - Hand-written ops with each interface ------===//

#include "interface_test_ops.h"

namespace itest {

// Implements the itest dialect and the interface methods of its ops, so that interface code can be
// run against small, predictable ops. The constructor registers the op classes, and the methods
// then answer from operands, types and plain attributes. Attributes steer the behaviour, for
// example how many operands count as inputs or whether shape reification fails. Several methods
// clamp counts to the operands present, so an op with inconsistent attributes still gives a range
// within bounds.
ITestDialect::ITestDialect(VextalContext *ctx)
    : Dialect(getDialectNamespace(), ctx, TypeID::get<ITestDialect>()) {
  addOperations<CastOp, InferOp, DpsOp, SliceOp, DimOp, ReifyOp, RangeOp, PlainOp>();
}

bool CastOp::areCastCompatible(TypeRange inputs, TypeRange outputs) {
  if (inputs.size() != 1 || outputs.size() != 1)
    return false;
  // Shapes are not compared: tensor<4xf32> to tensor<2xf32> counts as compatible. Types that are
  // not shaped are refused.
  auto in = dyn_cast<ShapedType>(inputs[0]), out = dyn_cast<ShapedType>(outputs[0]);
  return in && out && in.getElementType() == out.getElementType();
}

LogicalResult InferOp::inferReturnTypes(VextalContext *, std::optional<Location>,
                                        ValueRange operands, DictionaryAttr, OpaqueProperties,
                                        RegionRange, SmallVectorImpl<Type> &inferred) {
  // There is no operand 0 to copy a type from, and `inferred` is left untouched.
  if (operands.empty())
    return failure();
  inferred.push_back(operands[0].getType());
  return success();
}

MutableOperandRange DpsOp::getDpsInitsMutable() {
  Operation *op = getOperation();
  auto numInputs = op->getAttrOfType<IntegerAttr>("num_inputs");
  // Without the attribute, all operands count as inits.
  unsigned inputs = numInputs ? static_cast<unsigned>(numInputs.getInt()) : 0;
  // Keeps the subtraction below from wrapping: num_inputs = 5 with 3 operands gives an empty init
  // range at the end.
  inputs = std::min(inputs, op->getNumOperands());
  return MutableOperandRange(op, inputs, op->getNumOperands() - inputs);
}

std::array<unsigned, 3> SliceOp::getArrayAttrMaxRanks() {
  auto rank = getOperation()->getAttrOfType<IntegerAttr>("rank");
  // One attribute sets the limit for offsets, sizes and strides alike, and a missing one means 0.
  unsigned r = rank ? static_cast<unsigned>(rank.getInt()) : 0;
  return {r, r, r};
}

ArrayRef<int64_t> SliceOp::staticList(StringRef name) {
  if (auto attr = getOperation()->getAttrOfType<DenseI64ArrayAttr>(name))
    return attr.asArrayRef();
  return {};
}

OperandRange SliceOp::group(unsigned g) {
  ArrayRef<int64_t> lists[] = {getStaticOffsets(), getStaticSizes(), getStaticStrides()};
  // Operand 0 is the source, so the dynamic operands begin at 1.
  unsigned start = 1, total = getOperation()->getNumOperands();
  unsigned length = 0;
  // Each turn first steps over the previous group, then counts the dynamic markers of its own.
  // With one dynamic offset and two dynamic sizes, group(1) ends with start 2 and length 2, which
  // is operands 2 and 3.
  for (unsigned i = 0; i <= g; ++i) {
    start += length;
    length =
        static_cast<unsigned>(std::count(lists[i].begin(), lists[i].end(), ShapedType::kDynamic));
  }
  // Start is clamped first, so total - start cannot wrap when the lists promise more operands than
  // exist.
  start = std::min(start, total);
  length = std::min(length, total - start);
  return getOperation()->getOperands().slice(start, length);
}

LogicalResult ReifyOp::reifyResultShapes(OpBuilder &, ReifiedRankedShapedTypeDims &shapes) {
  Operation *op = getOperation();
  if (op->hasAttr("fail"))
    return failure();
  // Shared by all results, so a second result continues with the operands the first left over.
  unsigned next = 0;
  for (Value result : op->getResults()) {
    auto type = dyn_cast<RankedTensorType>(result.getType());
    if (!type)
      return failure();
    SmallVector<OpFoldResult> extents;
    // Static extents become index attributes and dynamic ones take the next operand:
    // tensor<?x4xf32> with %n gives %n and 4. Running out of operands fails, and shapes of earlier
    // results may already have been added by then.
    for (int64_t extent : type.getShape()) {
      if (!ShapedType::isDynamic(extent)) {
        extents.push_back(IntegerAttr::get(IndexType::get(getContext()), extent));
      } else if (next < op->getNumOperands()) {
        extents.push_back(op->getOperand(next++));
      } else {
        return failure();
      }
    }
    shapes.push_back(std::move(extents));
  }
  return success();
}

void RangeOp::inferResultRanges(ArrayRef<ConstantIntRanges>, SetIntRangeFn setResultRanges) {
  auto lo = getOperation()->getAttrOfType<IntegerAttr>("lo");
  auto hi = getOperation()->getAttrOfType<IntegerAttr>("hi");
  // With either bound missing, the callback is not called and no range is reported.
  if (!lo || !hi)
    return;
  // Both bounds become 64-bit values; the unsigned cast keeps the bits of a negative bound, so -1
  // still reads as -1 in the signed range.
  setResultRanges(
      getOperation()->getResult(0),
      ConstantIntRanges::fromSigned(APInt(64, static_cast<uint64_t>(lo.getInt()), true),
                                    APInt(64, static_cast<uint64_t>(hi.getInt()), true)));
}

} // namespace itest

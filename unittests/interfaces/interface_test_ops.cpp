//===- interface_test_ops.cpp - Hand-written ops no test dialect has ------===//

#include "interface_test_ops.h"

namespace itest {

// Registers the two itest ops and gives RangeOp its integer range, read straight from the lo and
// hi attributes of the op as signed 64-bit bounds.
ITestDialect::ITestDialect(VextalContext *ctx)
    : Dialect(getDialectNamespace(), ctx, TypeID::get<ITestDialect>()) {
  addOperations<UnreifiableOp, RangeOp>();
}

void RangeOp::inferResultRanges(ArrayRef<ConstantIntRanges>, SetIntRangeFn setResultRanges) {
  auto lo = getOperation()->getAttrOfType<IntegerAttr>("lo");
  auto hi = getOperation()->getAttrOfType<IntegerAttr>("hi");
  // With either bound absent, the callback is not called and no range is reported.
  if (!lo || !hi)
    return;
  setResultRanges(
      getOperation()->getResult(0),
      ConstantIntRanges::fromSigned(APInt(64, static_cast<uint64_t>(lo.getInt()), true),
                                    APInt(64, static_cast<uint64_t>(hi.getInt()), true)));
}

} // namespace itest

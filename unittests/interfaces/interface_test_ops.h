//===- interface_test_ops.h - Hand-written ops no test dialect has --------===//
//
// The ops of the interface tests come from the test dialects (test/lib); the
// "itest" dialect holds the two that none has, written directly on Op<> and
// read in the generic form.
//
//===----------------------------------------------------------------------===//

#ifndef UNITTESTS_INTERFACES_INTERFACE_TEST_OPS_H
#define UNITTESTS_INTERFACES_INTERFACE_TEST_OPS_H

#include "vextal/interfaces/interfaces.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/dialect.h"
#include "vextal/ir/op_definition.h"

namespace itest {
using namespace vextal;

class ITestDialect : public Dialect {
public:
  explicit ITestDialect(VextalContext *ctx);
  static StringRef getDialectNamespace() { return "itest"; }
};

/// "itest.unreifiable"(...) : (...) -> tensor<..>: its reification always
/// fails.
class UnreifiableOp
    : public Op<UnreifiableOp, OpTrait::ZeroRegions, ReifyRankedShapedTypeOpInterface::Trait> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "itest.unreifiable"; }
  LogicalResult reifyResultShapes(OpBuilder &, ReifiedRankedShapedTypeDims &) { return failure(); }
};

/// "itest.range"() {lo, hi} : () -> index, with its range [lo, hi] (signed).
class RangeOp : public Op<RangeOp, OpTrait::ZeroRegions, InferIntRangeInterface::Trait> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "itest.range"; }
  void inferResultRanges(ArrayRef<ConstantIntRanges> argRanges, SetIntRangeFn setResultRanges);
};

} // namespace itest

#endif // UNITTESTS_INTERFACES_INTERFACE_TEST_OPS_H

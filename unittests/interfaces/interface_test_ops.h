//===- interface_test_ops.h - Hand-written ops with each interface --------===//
//
// A small "itest" dialect whose ops implement the interfaces under test,
// written directly on Op<> and read in the generic form.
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

/// "itest.cast"(%x) : (tensor<..>) -> tensor<..>: compatible when the
/// element types agree. Folds only through the cast interface.
class CastOp : public Op<CastOp, OpTrait::ZeroRegions, OpTrait::OneResult, OpTrait::OneOperand,
                         CastOpInterface::Trait, OpTrait::AlwaysSpeculatableImplTrait> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "itest.cast"; }
  static bool areCastCompatible(TypeRange inputs, TypeRange outputs);
};

/// "itest.infer"(%x, ...) : (T, ...) -> T: the result type is operand 0's.
class InferOp
    : public Op<InferOp, OpTrait::ZeroRegions, OpTrait::OneResult, InferTypeOpInterface::Trait> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "itest.infer"; }
  static LogicalResult inferReturnTypes(VextalContext *, std::optional<Location>,
                                        ValueRange operands, DictionaryAttr, OpaqueProperties,
                                        RegionRange, SmallVectorImpl<Type> &inferred);
};

/// "itest.dps"(%in..., %init...) {num_inputs = n}: the operands after the
/// first n are inits.
class DpsOp : public Op<DpsOp, OpTrait::ZeroRegions, DestinationStyleOpInterface::Trait> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "itest.dps"; }
  MutableOperandRange getDpsInitsMutable();
};

/// "itest.slice"(%src, %offsets..., %sizes..., %strides...) with
/// static_offsets / static_sizes / static_strides array attributes and a
/// "rank" attribute for the maximum ranks.
class SliceOp : public Op<SliceOp, OpTrait::ZeroRegions, OffsetSizeAndStrideOpInterface::Trait> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "itest.slice"; }
  unsigned getOffsetSizeAndStrideStartOperandIndex() { return 1; }
  std::array<unsigned, 3> getArrayAttrMaxRanks();
  ArrayRef<int64_t> getStaticOffsets() { return staticList("static_offsets"); }
  ArrayRef<int64_t> getStaticSizes() { return staticList("static_sizes"); }
  ArrayRef<int64_t> getStaticStrides() { return staticList("static_strides"); }
  OperandRange getOffsets() { return group(0); }
  OperandRange getSizes() { return group(1); }
  OperandRange getStrides() { return group(2); }

private:
  ArrayRef<int64_t> staticList(StringRef name);
  /// Operands of group `g`: as many as that list has markers, clamped to
  /// what the op has.
  OperandRange group(unsigned g);
};

/// "itest.dim"(%src, %index) : (T, index) -> index.
class DimOp : public Op<DimOp, OpTrait::ZeroRegions, ShapedDimOpInterface::Trait> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "itest.dim"; }
  Value getShapedValue() { return getOperation()->getOperand(0); }
  OpFoldResult getDimension() { return getOperation()->getOperand(1); }
};

/// "itest.reify"(%size...) : (index...) -> tensor<..>: each dynamic extent
/// is the next operand. With "fail" it cannot reify.
class ReifyOp : public Op<ReifyOp, OpTrait::ZeroRegions, ReifyRankedShapedTypeOpInterface::Trait> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "itest.reify"; }
  LogicalResult reifyResultShapes(OpBuilder &builder, ReifiedRankedShapedTypeDims &shapes);
};

/// "itest.range"() {lo, hi} : () -> index, with its range [lo, hi] (signed).
class RangeOp : public Op<RangeOp, OpTrait::ZeroRegions, InferIntRangeInterface::Trait> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "itest.range"; }
  void inferResultRanges(ArrayRef<ConstantIntRanges> argRanges, SetIntRangeFn setResultRanges);
};

/// "itest.plain"(...) -> (...): no interfaces of its own; external models
/// are attached to it.
class PlainOp : public Op<PlainOp> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "itest.plain"; }
};

} // namespace itest

#endif // UNITTESTS_INTERFACES_INTERFACE_TEST_OPS_H

//===- reify_shape_interface.h - Result shapes as values --------*- C++ -*-===//
//
// An op that can express the extents of its ranked shaped results in terms
// of its operands: one list per result, one entry per extent, an index
// attribute for a static extent and a value for a dynamic one.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_INTERFACES_REIFY_SHAPE_INTERFACE_H
#define VEXTAL_INTERFACES_REIFY_SHAPE_INTERFACE_H

#include "vextal/ir/interface_support.h"
#include "vextal/ir/op_fold_result.h"
#include "vextal/support/imports.h"

namespace vextal {
class OpBuilder;

using ReifiedRankedShapedTypeDims = SmallVector<SmallVector<OpFoldResult>>;

namespace detail {
/// The shape of result `resultIndex` out of `reifyResultShapes`; reports
/// "invalid result index" on `op` for an index outside the results.
FailureOr<SmallVector<OpFoldResult>> reifyShapeOfResultImpl(Operation *op, OpBuilder &builder,
                                                            int resultIndex);
/// Extent `dim` of that shape; reports "invalid dimension" on `op` for a
/// dimension outside it.
FailureOr<OpFoldResult> reifyDimOfResultImpl(Operation *op, OpBuilder &builder, int resultIndex,
                                             int dim);

struct ReifyRankedShapedTypeOpInterfaceTraits {
  struct Concept {
    LogicalResult (*reifyResultShapes)(const Concept *impl, Operation *op, OpBuilder &builder,
                                       ReifiedRankedShapedTypeDims &reifiedReturnShapes);
    FailureOr<SmallVector<OpFoldResult>> (*reifyShapeOfResult)(const Concept *impl, Operation *op,
                                                               OpBuilder &builder, int resultIndex);
    FailureOr<OpFoldResult> (*reifyDimOfResult)(const Concept *impl, Operation *op,
                                                OpBuilder &builder, int resultIndex, int dim);
  };
  template <typename ConcreteOp> struct Model : Concept {
    Model() : Concept{reifyResultShapes, reifyShapeOfResult, reifyDimOfResult} {}
    static LogicalResult reifyResultShapes(const Concept *, Operation *op, OpBuilder &builder,
                                           ReifiedRankedShapedTypeDims &shapes) {
      return cast<ConcreteOp>(op).reifyResultShapes(builder, shapes);
    }
    static FailureOr<SmallVector<OpFoldResult>>
    reifyShapeOfResult(const Concept *, Operation *op, OpBuilder &builder, int resultIndex) {
      if constexpr (requires(ConcreteOp concrete) {
                      concrete.reifyShapeOfResult(builder, resultIndex);
                    })
        return cast<ConcreteOp>(op).reifyShapeOfResult(builder, resultIndex);
      else
        return reifyShapeOfResultImpl(op, builder, resultIndex);
    }
    static FailureOr<OpFoldResult> reifyDimOfResult(const Concept *, Operation *op,
                                                    OpBuilder &builder, int resultIndex, int dim) {
      if constexpr (requires(ConcreteOp concrete) {
                      concrete.reifyDimOfResult(builder, resultIndex, dim);
                    })
        return cast<ConcreteOp>(op).reifyDimOfResult(builder, resultIndex, dim);
      else
        return reifyDimOfResultImpl(op, builder, resultIndex, dim);
    }
  };
  template <typename ModelT, typename ConcreteOp> struct ExternalModel : Concept {
    ExternalModel() : Concept{reifyResultShapes, reifyShapeOfResult, reifyDimOfResult} {}
    static LogicalResult reifyResultShapes(const Concept *impl, Operation *op, OpBuilder &builder,
                                           ReifiedRankedShapedTypeDims &shapes) {
      return static_cast<const ModelT *>(impl)->reifyResultShapes(op, builder, shapes);
    }
    static FailureOr<SmallVector<OpFoldResult>>
    reifyShapeOfResult(const Concept *, Operation *op, OpBuilder &builder, int resultIndex) {
      return reifyShapeOfResultImpl(op, builder, resultIndex);
    }
    static FailureOr<OpFoldResult> reifyDimOfResult(const Concept *, Operation *op,
                                                    OpBuilder &builder, int resultIndex, int dim) {
      return reifyDimOfResultImpl(op, builder, resultIndex, dim);
    }
  };
};
} // namespace detail

class ReifyRankedShapedTypeOpInterface
    : public OpInterface<ReifyRankedShapedTypeOpInterface,
                         detail::ReifyRankedShapedTypeOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  static StringRef getInterfaceName() { return "vextal::ReifyRankedShapedTypeOpInterface"; }

  LogicalResult reifyResultShapes(OpBuilder &builder, ReifiedRankedShapedTypeDims &shapes) {
    return getImpl()->reifyResultShapes(getImpl(), getOperation(), builder, shapes);
  }
  FailureOr<SmallVector<OpFoldResult>> reifyShapeOfResult(OpBuilder &builder, int resultIndex) {
    return getImpl()->reifyShapeOfResult(getImpl(), getOperation(), builder, resultIndex);
  }
  FailureOr<OpFoldResult> reifyDimOfResult(OpBuilder &builder, int resultIndex, int dim) {
    return getImpl()->reifyDimOfResult(getImpl(), getOperation(), builder, resultIndex, dim);
  }
};

/// Reifies the result shapes of `op`; fails when it does not implement the
/// interface or cannot reify.
LogicalResult reifyResultShapes(OpBuilder &builder, Operation *op,
                                ReifiedRankedShapedTypeDims &reifiedReturnShapes);

} // namespace vextal

#endif // VEXTAL_INTERFACES_REIFY_SHAPE_INTERFACE_H

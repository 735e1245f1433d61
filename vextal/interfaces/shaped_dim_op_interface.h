//===- shaped_dim_op_interface.h - Ops that read one extent -----*- C++ -*-===//
//
// An op that returns one extent (dimension size) of a shaped value, given
// the value and the dimension. A dimension may be a constant outside
// [0, rank): such an op is still valid, it just has no meaningful result.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_INTERFACES_SHAPED_DIM_OP_INTERFACE_H
#define VEXTAL_INTERFACES_SHAPED_DIM_OP_INTERFACE_H

#include "vextal/ir/interface_support.h"
#include "vextal/ir/op_fold_result.h"
#include "vextal/support/imports.h"

namespace vextal {

namespace detail {
/// The shaped value is shaped and the op has one index result.
LogicalResult verifyShapedDimOpInterface(Operation *op);

struct ShapedDimOpInterfaceTraits {
  struct Concept {
    Value (*getShapedValue)(const Concept *impl, Operation *op);
    OpFoldResult (*getDimension)(const Concept *impl, Operation *op);
  };
  template <typename ConcreteOp> struct Model : Concept {
    Model() : Concept{getShapedValue, getDimension} {}
    static Value getShapedValue(const Concept *, Operation *op) {
      return cast<ConcreteOp>(op).getShapedValue();
    }
    static OpFoldResult getDimension(const Concept *, Operation *op) {
      return cast<ConcreteOp>(op).getDimension();
    }
  };
  template <typename ModelT, typename ConcreteOp> struct ExternalModel : Concept {
    ExternalModel() : Concept{getShapedValue, getDimension} {}
    static Value getShapedValue(const Concept *impl, Operation *op) {
      return static_cast<const ModelT *>(impl)->getShapedValue(op);
    }
    static OpFoldResult getDimension(const Concept *impl, Operation *op) {
      return static_cast<const ModelT *>(impl)->getDimension(op);
    }
  };
};
} // namespace detail

class ShapedDimOpInterface
    : public OpInterface<ShapedDimOpInterface, detail::ShapedDimOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  static StringRef getInterfaceName() { return "vextal::ShapedDimOpInterface"; }

  Value getShapedValue() { return getImpl()->getShapedValue(getImpl(), getOperation()); }
  OpFoldResult getDimension() { return getImpl()->getDimension(getImpl(), getOperation()); }

  template <typename ConcreteOp> struct Trait : public OpInterface::Trait<ConcreteOp> {
    static LogicalResult verifyTrait(Operation *op) {
      return detail::verifyShapedDimOpInterface(op);
    }
  };
};

} // namespace vextal

#endif // VEXTAL_INTERFACES_SHAPED_DIM_OP_INTERFACE_H

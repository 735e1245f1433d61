//===- value_bounds_op_interface.h - Ops that bound their results -*- C++ -*-===//
//
// The value-bounds analysis (ValueBoundsConstraintSet) asks the op defining
// a value for the linear constraints it implies: on an index result, or on
// one extent of a shaped result. Only the method matching the result's kind
// is ever called, with 0 <= dim < rank for the shaped form; a model that
// leaves a method out adds nothing there.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_INTERFACES_VALUE_BOUNDS_OP_INTERFACE_H
#define VEXTAL_INTERFACES_VALUE_BOUNDS_OP_INTERFACE_H

#include "vextal/ir/interface_support.h"
#include "vextal/support/imports.h"

#include <cstdint>

namespace vextal {
class ValueBoundsConstraintSet;

namespace detail {
struct ValueBoundsOpInterfaceTraits {
  struct Concept {
    void (*populateBoundsForIndexValue)(const Concept *impl, Operation *op, Value value,
                                        ValueBoundsConstraintSet &cstr);
    void (*populateBoundsForShapedValueDim)(const Concept *impl, Operation *op, Value value,
                                            int64_t dim, ValueBoundsConstraintSet &cstr);
  };
  template <typename ConcreteOp> struct Model : Concept {
    Model() : Concept{populateBoundsForIndexValue, populateBoundsForShapedValueDim} {}
    static void populateBoundsForIndexValue(const Concept *, Operation *op, Value value,
                                            ValueBoundsConstraintSet &cstr) {
      if constexpr (requires(ConcreteOp c) { c.populateBoundsForIndexValue(value, cstr); })
        cast<ConcreteOp>(op).populateBoundsForIndexValue(value, cstr);
    }
    static void populateBoundsForShapedValueDim(const Concept *, Operation *op, Value value,
                                                int64_t dim, ValueBoundsConstraintSet &cstr) {
      if constexpr (requires(ConcreteOp c) { c.populateBoundsForShapedValueDim(value, dim, cstr); })
        cast<ConcreteOp>(op).populateBoundsForShapedValueDim(value, dim, cstr);
    }
  };
  template <typename ModelT, typename ConcreteOp> struct ExternalModel : Concept {
    ExternalModel() : Concept{populateBoundsForIndexValue, populateBoundsForShapedValueDim} {}
    static void populateBoundsForIndexValue(const Concept *impl, Operation *op, Value value,
                                            ValueBoundsConstraintSet &cstr) {
      if constexpr (requires(const ModelT &m) { m.populateBoundsForIndexValue(op, value, cstr); })
        static_cast<const ModelT *>(impl)->populateBoundsForIndexValue(op, value, cstr);
    }
    static void populateBoundsForShapedValueDim(const Concept *impl, Operation *op, Value value,
                                                int64_t dim, ValueBoundsConstraintSet &cstr) {
      if constexpr (requires(const ModelT &m) {
                      m.populateBoundsForShapedValueDim(op, value, dim, cstr);
                    })
        static_cast<const ModelT *>(impl)->populateBoundsForShapedValueDim(op, value, dim, cstr);
    }
  };
};
} // namespace detail

class ValueBoundsOpInterface
    : public OpInterface<ValueBoundsOpInterface, detail::ValueBoundsOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  static StringRef getInterfaceName() { return "vextal::ValueBoundsOpInterface"; }

  void populateBoundsForIndexValue(Value value, ValueBoundsConstraintSet &cstr) {
    getImpl()->populateBoundsForIndexValue(getImpl(), getOperation(), value, cstr);
  }
  void populateBoundsForShapedValueDim(Value value, int64_t dim, ValueBoundsConstraintSet &cstr) {
    getImpl()->populateBoundsForShapedValueDim(getImpl(), getOperation(), value, dim, cstr);
  }
};

} // namespace vextal

#endif // VEXTAL_INTERFACES_VALUE_BOUNDS_OP_INTERFACE_H

//===- cast_interface.h - Ops that convert between types --------*- C++ -*-===//
//
// A cast op turns its operands into results of other but compatible types;
// the op decides which pairs of type lists are compatible. The interface
// trait checks that in the first verification phase and folds an identity
// cast to its operand. It never looks through a chain of casts: a cast of a
// cast may carry information (a static extent) that folding would lose.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_INTERFACES_CAST_INTERFACE_H
#define VEXTAL_INTERFACES_CAST_INTERFACE_H

#include "vextal/ir/interface_support.h"
#include "vextal/ir/op_fold_result.h"
#include "vextal/ir/value_range.h"
#include "vextal/support/imports.h"

namespace vextal {

namespace impl {
/// Folds a cast whose single operand already has the single result's type
/// to that operand. Fails for anything else and when `foldResults` already
/// holds a result.
LogicalResult foldCastInterfaceOp(Operation *op, ArrayRef<Attribute> attrOperands,
                                  SmallVectorImpl<OpFoldResult> &foldResults);
/// Asks the op's `areCastCompatible` about its operand and result types.
LogicalResult verifyCastInterfaceOp(Operation *op);
} // namespace impl

namespace detail {
struct CastOpInterfaceTraits {
  struct Concept {
    bool (*areCastCompatible)(const Concept *impl, TypeRange inputs, TypeRange outputs);
  };
  template <typename ConcreteOp> struct Model : Concept {
    Model() : Concept{areCastCompatible} {}
    static bool areCastCompatible(const Concept *, TypeRange inputs, TypeRange outputs) {
      return ConcreteOp::areCastCompatible(inputs, outputs);
    }
  };
  template <typename ModelT, typename ConcreteOp> struct ExternalModel : Concept {
    ExternalModel() : Concept{areCastCompatible} {}
    static bool areCastCompatible(const Concept *impl, TypeRange inputs, TypeRange outputs) {
      return static_cast<const ModelT *>(impl)->areCastCompatible(inputs, outputs);
    }
  };
};
} // namespace detail

class CastOpInterface : public OpInterface<CastOpInterface, detail::CastOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  static StringRef getInterfaceName() { return "vextal::CastOpInterface"; }

  bool areCastCompatible(TypeRange inputs, TypeRange outputs) {
    return getImpl()->areCastCompatible(getImpl(), inputs, outputs);
  }

  template <typename ConcreteOp> struct Trait : public OpInterface::Trait<ConcreteOp> {
    static LogicalResult verifyTrait(Operation *op) { return impl::verifyCastInterfaceOp(op); }
    static LogicalResult foldTrait(Operation *op, ArrayRef<Attribute> operands,
                                   SmallVectorImpl<OpFoldResult> &results) {
      if (!results.empty())
        return failure();
      return impl::foldCastInterfaceOp(op, operands, results);
    }
  };
};

} // namespace vextal

#endif // VEXTAL_INTERFACES_CAST_INTERFACE_H

//===- destination_style_op_interface.h - Ops with init operands -*- C++ -*-===//
//
// A destination-style op names some of its operands "inits": the tensors or
// buffers it writes into. Each tensor init is tied to one result, in order
// (result i belongs to the i-th tensor init); buffer inits have no result.
// The op supplies its inits; everything else is derived from them.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_INTERFACES_DESTINATION_STYLE_OP_INTERFACE_H
#define VEXTAL_INTERFACES_DESTINATION_STYLE_OP_INTERFACE_H

#include "vextal/ir/interface_support.h"
#include "vextal/ir/value_range.h"
#include "vextal/support/imports.h"

namespace vextal {

namespace detail {
/// Inits are tensors or memrefs, there is one result per tensor init, and
/// each result has the type of its init.
LogicalResult verifyDestinationStyleOpInterface(Operation *op);

struct DestinationStyleOpInterfaceTraits {
  struct Concept {
    MutableOperandRange (*getDpsInitsMutable)(const Concept *impl, Operation *op);
  };
  template <typename ConcreteOp> struct Model : Concept {
    Model() : Concept{getDpsInitsMutable} {}
    static MutableOperandRange getDpsInitsMutable(const Concept *, Operation *op) {
      return cast<ConcreteOp>(op).getDpsInitsMutable();
    }
  };
  template <typename ModelT, typename ConcreteOp> struct ExternalModel : Concept {
    ExternalModel() : Concept{getDpsInitsMutable} {}
    static MutableOperandRange getDpsInitsMutable(const Concept *impl, Operation *op) {
      return static_cast<const ModelT *>(impl)->getDpsInitsMutable(op);
    }
  };
};
} // namespace detail

class DestinationStyleOpInterface
    : public OpInterface<DestinationStyleOpInterface, detail::DestinationStyleOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  static StringRef getInterfaceName() { return "vextal::DestinationStyleOpInterface"; }

  MutableOperandRange getDpsInitsMutable() {
    return getImpl()->getDpsInitsMutable(getImpl(), getOperation());
  }
  OperandRange getDpsInits() { return getDpsInitsMutable(); }
  int64_t getNumDpsInits() { return getDpsInitsMutable().size(); }
  /// Init `i`; null when there is no such init.
  OpOperand *getDpsInitOperand(int64_t i);
  bool isDpsInit(OpOperand *operand);
  /// Every operand that is not an init.
  bool isDpsInput(OpOperand *operand);
  SmallVector<OpOperand *> getDpsInputOperands();
  SmallVector<Value> getDpsInputs();
  int64_t getNumDpsInputs() { return getOperation()->getNumOperands() - getNumDpsInits(); }

  /// The result tied to a tensor init; null for a buffer init, an operand
  /// that is no init, or a result that does not exist.
  OpResult getTiedOpResult(OpOperand *operand);
  /// The init tied to `result`; null when `result` is not one of this op's.
  OpOperand *getTiedOpOperand(OpResult result);

  /// No operand or result is a memref / no operand is a tensor.
  bool hasPureTensorSemantics();
  bool hasPureBufferSemantics();

  template <typename ConcreteOp> struct Trait : public OpInterface::Trait<ConcreteOp> {
    static LogicalResult verifyRegionTrait(Operation *op) {
      return detail::verifyDestinationStyleOpInterface(op);
    }
  };
};

} // namespace vextal

#endif // VEXTAL_INTERFACES_DESTINATION_STYLE_OP_INTERFACE_H

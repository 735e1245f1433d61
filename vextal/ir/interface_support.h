//===- interface_support.h - Base templates of op interfaces -----*- C++ -*-===//
//
// An op interface is declared as
//
//   namespace detail {
//   struct FooOpInterfaceTraits {
//     struct Concept {              // one function pointer per method
//       int (*getCount)(const Concept *impl, Operation *op);
//     };
//     template <typename ConcreteOp> struct Model : Concept {
//       Model() : Concept{getCount} {}
//       static int getCount(const Concept *, Operation *op) {
//         return cast<ConcreteOp>(op).getCount();
//       }
//     };
//     template <typename ModelT, typename ConcreteOp> struct ExternalModel : Concept {
//       ExternalModel() : Concept{getCount} {}
//       static int getCount(const Concept *impl, Operation *op) {
//         return static_cast<const ModelT *>(impl)->getCount(op);
//       }
//     };
//   };
//   } // namespace detail
//   class FooOpInterface
//       : public OpInterface<FooOpInterface, detail::FooOpInterfaceTraits> {
//   public:
//     using OpInterface::OpInterface;
//     static StringRef getInterfaceName() { return "vextal::FooOpInterface"; }
//     int getCount() { return getImpl()->getCount(getImpl(), getOperation()); }
//   };
//
// Ops list `FooOpInterface::Trait` (which may be redefined by the interface,
// deriving from OpInterface::Trait, to add verifyTrait or default methods).
// External models derive from `FooOpInterface::ExternalModel<Model, Op>` and
// are attached with `Op::attachInterface<Model>(ctx)`.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_INTERFACE_SUPPORT_H
#define VEXTAL_IR_INTERFACE_SUPPORT_H

#include "vextal/ir/dialect.h"
#include "vextal/ir/op_definition.h"
#include "vextal/ir/op_traits.h"
#include "vextal/ir/operation.h"
#include "vextal/support/imports.h"

#include <cassert>

namespace vextal {

template <typename ConcreteType, typename Traits> class OpInterface : public OpState {
public:
  using Concept = typename Traits::Concept;
  template <typename ConcreteOp> using Model = typename Traits::template Model<ConcreteOp>;
  using InterfaceBase = OpInterface;

  /// Base of external models: adds the interface for attachInterface.
  template <typename ModelT, typename ConcreteOp>
  struct ExternalModel : public Traits::template ExternalModel<ModelT, ConcreteOp> {
    using Interface = ConcreteType;
  };

  /// The entry of the op trait list.
  template <typename ConcreteOp> struct Trait : public OpTrait::TraitBase<ConcreteOp, Trait> {
    static constexpr bool isOpInterfaceTrait = true;
    using Interface = ConcreteType;
  };

  OpInterface(std::nullptr_t = nullptr) : OpState(nullptr) {}
  OpInterface(Operation *op) : OpState(op), impl(op ? getInterfaceFor(op) : nullptr) {
    assert((!op || impl) && "operation does not implement this interface");
  }
  OpInterface(OpState op) : OpInterface(op.getOperation()) {}

  static bool classof(const Operation *op) {
    return getInterfaceFor(const_cast<Operation *>(op)) != nullptr;
  }
  static bool classof(const OpState &op) { return op && classof(op.getOperation()); }

  /// Resolved by the interface's name, once.
  static TypeID getInterfaceID() {
    static const TypeID id = TypeID::getByName(ConcreteType::getInterfaceName());
    return id;
  }

  /// The model of `op`, or null. Looking for an interface that the op's
  /// dialect promised but nobody implemented is a fatal error.
  static Concept *getInterfaceFor(Operation *op) {
    OperationName name = op->getName();
    if (auto *model = name.getInterface<ConcreteType>())
      return model;
    if (name.isRegistered())
      if (Dialect *dialect = name.getDialect())
        dialect->handleUseOfUndefinedPromisedInterface(name.getTypeID(), getInterfaceID(),
                                                       ConcreteType::getInterfaceName());
    return nullptr;
  }

  Concept *getImpl() const { return impl; }

private:
  Concept *impl = nullptr;
};

} // namespace vextal

#endif // VEXTAL_IR_INTERFACE_SUPPORT_H

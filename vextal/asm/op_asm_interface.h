//===- op_asm_interface.h - Naming hints for the printer --------*- C++ -*-===//
//
// OpAsmOpInterface lets an op suggest the printed names of its results, of
// the arguments and blocks of its regions, and a dialect whose prefix the
// ops nested in it may leave out. An op lists `OpAsmOpInterface::Trait` and
// defines any of
//   void getAsmResultNames(OpAsmSetValueNameFn setNameFn);
//   void getAsmBlockArgumentNames(Region &region, OpAsmSetValueNameFn setNameFn);
//   void getAsmBlockNames(OpAsmSetBlockNameFn setNameFn);
//   static StringRef getDefaultDialect();
// the others do nothing (the default dialect is empty). The default dialect
// belongs to the op class, not to one op: the parser needs it while the op's
// regions are parsed, before the op exists. External models define
// `StringRef getDefaultDialect() const` for the same reason.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_ASM_OP_ASM_INTERFACE_H
#define VEXTAL_ASM_OP_ASM_INTERFACE_H

#include "vextal/ir/interface_support.h"
#include "vextal/ir/operation.h"
#include "vextal/support/imports.h"

namespace vextal {

/// Suggests `name` as the printed name of `value` (uniqued by the printer).
using OpAsmSetValueNameFn = function_ref<void(Value value, StringRef name)>;
/// Suggests `name` as the printed name of `block`.
using OpAsmSetBlockNameFn = function_ref<void(Block *block, StringRef name)>;

namespace detail {
struct OpAsmOpInterfaceTraits {
  struct Concept {
    void (*getAsmResultNames)(const Concept *impl, Operation *op, OpAsmSetValueNameFn setNameFn);
    void (*getAsmBlockArgumentNames)(const Concept *impl, Operation *op, Region &region,
                                     OpAsmSetValueNameFn setNameFn);
    void (*getAsmBlockNames)(const Concept *impl, Operation *op, OpAsmSetBlockNameFn setNameFn);
    StringRef (*getDefaultDialect)(const Concept *impl, Operation *op);
    /// The same, without an op (the class's default dialect).
    StringRef (*getClassDefaultDialect)(const Concept *impl);
  };

  template <typename ConcreteOp> struct Model : Concept {
    Model()
        : Concept{getAsmResultNames, getAsmBlockArgumentNames, getAsmBlockNames, getDefaultDialect,
                  getClassDefaultDialect} {}
    static void getAsmResultNames(const Concept *, Operation *op, OpAsmSetValueNameFn fn) {
      if constexpr (requires(ConcreteOp concrete) { concrete.getAsmResultNames(fn); })
        cast<ConcreteOp>(op).getAsmResultNames(fn);
    }
    static void getAsmBlockArgumentNames(const Concept *, Operation *op, Region &region,
                                         OpAsmSetValueNameFn fn) {
      if constexpr (requires(ConcreteOp concrete) {
                      concrete.getAsmBlockArgumentNames(region, fn);
                    })
        cast<ConcreteOp>(op).getAsmBlockArgumentNames(region, fn);
    }
    static void getAsmBlockNames(const Concept *, Operation *op, OpAsmSetBlockNameFn fn) {
      if constexpr (requires(ConcreteOp concrete) { concrete.getAsmBlockNames(fn); })
        cast<ConcreteOp>(op).getAsmBlockNames(fn);
    }
    static StringRef getDefaultDialect(const Concept *impl, Operation *) {
      return getClassDefaultDialect(impl);
    }
    static StringRef getClassDefaultDialect(const Concept *) {
      if constexpr (requires { StringRef(ConcreteOp::getDefaultDialect()); })
        return ConcreteOp::getDefaultDialect();
      else
        return StringRef();
    }
  };

  /// External models define the same methods with a leading `Operation *`.
  template <typename ModelT, typename ConcreteOp> struct ExternalModel : Concept {
    ExternalModel()
        : Concept{getAsmResultNames, getAsmBlockArgumentNames, getAsmBlockNames, getDefaultDialect,
                  getClassDefaultDialect} {}
    static void getAsmResultNames(const Concept *impl, Operation *op, OpAsmSetValueNameFn fn) {
      if constexpr (requires(const ModelT &model) { model.getAsmResultNames(op, fn); })
        static_cast<const ModelT *>(impl)->getAsmResultNames(op, fn);
    }
    static void getAsmBlockArgumentNames(const Concept *impl, Operation *op, Region &region,
                                         OpAsmSetValueNameFn fn) {
      if constexpr (requires(const ModelT &model) {
                      model.getAsmBlockArgumentNames(op, region, fn);
                    })
        static_cast<const ModelT *>(impl)->getAsmBlockArgumentNames(op, region, fn);
    }
    static void getAsmBlockNames(const Concept *impl, Operation *op, OpAsmSetBlockNameFn fn) {
      if constexpr (requires(const ModelT &model) { model.getAsmBlockNames(op, fn); })
        static_cast<const ModelT *>(impl)->getAsmBlockNames(op, fn);
    }
    static StringRef getDefaultDialect(const Concept *impl, Operation *op) {
      if constexpr (requires(const ModelT &model) { StringRef(model.getDefaultDialect(op)); })
        return static_cast<const ModelT *>(impl)->getDefaultDialect(op);
      else
        return getClassDefaultDialect(impl);
    }
    static StringRef getClassDefaultDialect(const Concept *impl) {
      if constexpr (requires(const ModelT &model) { StringRef(model.getDefaultDialect()); })
        return static_cast<const ModelT *>(impl)->getDefaultDialect();
      else
        return StringRef();
    }
  };
};
} // namespace detail

class OpAsmOpInterface : public OpInterface<OpAsmOpInterface, detail::OpAsmOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  static StringRef getInterfaceName() { return "vextal::OpAsmOpInterface"; }

  void getAsmResultNames(OpAsmSetValueNameFn setNameFn) {
    getImpl()->getAsmResultNames(getImpl(), getOperation(), setNameFn);
  }
  void getAsmBlockArgumentNames(Region &region, OpAsmSetValueNameFn setNameFn) {
    getImpl()->getAsmBlockArgumentNames(getImpl(), getOperation(), region, setNameFn);
  }
  void getAsmBlockNames(OpAsmSetBlockNameFn setNameFn) {
    getImpl()->getAsmBlockNames(getImpl(), getOperation(), setNameFn);
  }
  StringRef getDefaultDialect() { return getImpl()->getDefaultDialect(getImpl(), getOperation()); }
};

/// The default dialect `op` sets for the ops nested in it ("" when it has
/// none or does not implement the interface).
StringRef getDefaultDialectOf(Operation *op);
/// The default dialect of the op class `name` ("" when it has none or is not
/// registered): what the parser uses for the regions of an op being parsed.
StringRef getDefaultDialectOf(OperationName name);

} // namespace vextal

#endif // VEXTAL_ASM_OP_ASM_INTERFACE_H

//===- dialect.h - A namespace of operations with shared hooks ---*- C++ -*-===//
//
// A Dialect is created once per context (through VextalContext's
// getOrLoadDialect) and registers its operations and dialect interfaces in
// its constructor. It also records interfaces that other libraries promise
// to implement for its operations: pairs (op TypeID, interface TypeID) that
// stay unresolved until a model is attached.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_DIALECT_H
#define VEXTAL_IR_DIALECT_H

#include "vextal/ir/attribute.h"
#include "vextal/ir/context.h"
#include "vextal/ir/location.h"
#include "vextal/ir/operation_name.h"
#include "vextal/ir/type.h"
#include "vextal/support/imports.h"

#include <memory>
#include <string>
#include <utility>

namespace vextal {
class DialectInterface;
class OpBuilder;
class Operation;
class RewritePatternSet;

class Dialect {
public:
  virtual ~Dialect();
  Dialect(const Dialect &) = delete;
  Dialect &operator=(const Dialect &) = delete;

  StringRef getNamespace() const { return name; }
  VextalContext *getContext() const { return context; }
  TypeID getTypeID() const { return dialectID; }

  /// Adds the dialect-wide canonicalisation patterns (none by default).
  virtual void getCanonicalizationPatterns(RewritePatternSet &results) const;
  /// Builds a constant operation of `type` holding `value`, or returns null.
  virtual Operation *materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                         Location loc);

  /// Whether operations of this namespace that are not registered are
  /// accepted (the context-wide switch allows them for every dialect).
  bool allowsUnknownOperations() const { return unknownOpsAllowed; }

  //===--- Dialect interfaces ---------------------------------------------===//
  DialectInterface *getRegisteredInterface(TypeID interfaceID) const;
  template <typename InterfaceT> InterfaceT *getRegisteredInterface() const {
    return static_cast<InterfaceT *>(getRegisteredInterface(InterfaceT::getInterfaceID()));
  }
  /// Takes ownership; a second interface of the same kind is dropped.
  void addInterface(std::unique_ptr<DialectInterface> interface);
  template <typename... InterfacesT> void addInterfaces() {
    (addInterface(std::make_unique<InterfacesT>(this)), ...);
  }

  //===--- Promised interfaces --------------------------------------------===//
  void declarePromisedInterface(TypeID opID, TypeID interfaceID);
  /// Promises InterfaceT for each operation class of OpsT, in order.
  template <typename InterfaceT, typename... OpsT> void declarePromisedInterfaces() {
    (declarePromisedInterface(TypeID::get<OpsT>(), InterfaceT::getInterfaceID()), ...);
  }
  bool hasPromisedInterface(TypeID opID, TypeID interfaceID) const;
  template <typename InterfaceT, typename OpT> bool hasPromisedInterface() const {
    return hasPromisedInterface(TypeID::get<OpT>(), InterfaceT::getInterfaceID());
  }
  size_t getNumPromisedInterfaces() const { return unresolvedPromisedInterfaces.size(); }
  /// Called when an interface is looked up and not found: a promised but
  /// never implemented interface is a fatal error.
  void handleUseOfUndefinedPromisedInterface(TypeID opID, TypeID interfaceID,
                                             StringRef interfaceName = "") const;
  /// Marks a promise as kept (an implementation was attached).
  void handleAdditionOfUndefinedPromisedInterface(TypeID opID, TypeID interfaceID) {
    unresolvedPromisedInterfaces.erase({opID, interfaceID});
  }

protected:
  Dialect(StringRef name, VextalContext *context, TypeID id);

  /// Registers the operation classes, in order.
  template <typename... OpsT> void addOperations() {
    (RegisteredOperationName::insert<OpsT>(*this), ...);
  }
  void allowUnknownOperations(bool allow = true) { unknownOpsAllowed = allow; }

private:
  std::string name;
  TypeID dialectID;
  VextalContext *context;
  bool unknownOpsAllowed = false;
  DenseMap<TypeID, std::unique_ptr<DialectInterface>> registeredInterfaces;
  DenseSet<std::pair<TypeID, TypeID>> unresolvedPromisedInterfaces;
};

namespace dialect_extension_detail {
/// Marks the promise (opID, interfaceID) of `dialect` as kept.
void handleAdditionOfUndefinedPromisedInterface(Dialect &dialect, TypeID opID, TypeID interfaceID);
} // namespace dialect_extension_detail

} // namespace vextal

#endif // VEXTAL_IR_DIALECT_H

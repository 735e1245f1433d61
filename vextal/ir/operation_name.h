//===- operation_name.h - Interned operation names and their hooks -*- C++ -*-===//
//
// An OperationName is interned per context and compares by pointer. It points
// at an OperationName::Impl: for a registered operation, the record built by
// its class (RegisteredOperationName::Model<Op>, in op_definition.h), which
// reaches every hook of the operation through one virtual table; for an
// unregistered name, a record with default hooks (discardable attributes
// only, no properties).
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_OPERATION_NAME_H
#define VEXTAL_IR_OPERATION_NAME_H

#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/interface_map.h"
#include "vextal/ir/op_fold_result.h"
#include "vextal/support/imports.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace vextal {
class Dialect;
class OpAsmParser;
class OpAsmPrinter;
class Operation;
class OperationName;
class OperationState;
class RegisteredOperationName;
class RewritePatternSet;
class VextalContext;

/// A type-erased pointer to an operation's properties record.
class OpaqueProperties {
public:
  OpaqueProperties(void *properties = nullptr) : properties(properties) {}
  template <typename T> T as() const { return static_cast<T>(properties); }
  explicit operator bool() const { return properties != nullptr; }
  void *get() const { return properties; }

private:
  void *properties;
};

/// The properties type of operations without properties.
struct EmptyProperties {
  friend bool operator==(const EmptyProperties &, const EmptyProperties &) { return true; }
};

namespace detail {

/// The record behind an OperationName. Hooks are listed in their table order.
class OperationNameImpl {
public:
  using ParseAssemblyFn = unique_function<ParseResult(OpAsmParser &, OperationState &)>;

  OperationNameImpl(StringRef name, Dialect *dialect, TypeID typeID, InterfaceMap interfaceMap,
                    TypeID propertiesTypeID = TypeID());
  virtual ~OperationNameImpl();
  OperationNameImpl(const OperationNameImpl &) = delete;
  OperationNameImpl &operator=(const OperationNameImpl &) = delete;

  virtual LogicalResult foldHook(Operation *op, ArrayRef<Attribute> operands,
                                 SmallVectorImpl<OpFoldResult> &results) = 0;
  virtual void getCanonicalizationPatterns(RewritePatternSet &results, VextalContext *context) = 0;
  virtual bool hasTrait(TypeID traitID) = 0;
  /// Empty when the operation has no custom assembly form.
  virtual ParseAssemblyFn getParseAssemblyFn() = 0;
  virtual void populateDefaultAttrs(const OperationName &name, NamedAttrList &attrs) = 0;
  virtual void printAssembly(Operation *op, OpAsmPrinter &printer, StringRef defaultDialect) = 0;
  virtual LogicalResult verifyInvariants(Operation *op) = 0;
  virtual LogicalResult verifyRegionInvariants(Operation *op) = 0;
  /// Empty optional: `name` is not an inherent attribute. A present but null
  /// attribute: it is one, currently unset.
  virtual std::optional<Attribute> getInherentAttr(Operation *op, StringRef name) = 0;
  virtual void setInherentAttr(Operation *op, StringRef name, Attribute value) = 0;
  virtual void populateInherentAttrs(Operation *op, NamedAttrList &attrs) = 0;
  virtual LogicalResult verifyInherentAttrs(OperationName opName, NamedAttrList &attributes,
                                            EmitErrorFn emitError) = 0;
  virtual int getOpPropertyByteSize() = 0;
  /// Constructs the record in `storage`: a copy of `init` when given, else
  /// value-initialised (every field null, every count 0).
  virtual void initProperties(OperationName opName, OpaqueProperties storage,
                              OpaqueProperties init) = 0;
  virtual void deleteProperties(OpaqueProperties properties) = 0;
  virtual void populateDefaultProperties(OperationName opName, OpaqueProperties properties) = 0;
  virtual LogicalResult setPropertiesFromAttr(OperationName opName, OpaqueProperties properties,
                                              Attribute attr, EmitErrorFn emitError) = 0;
  virtual Attribute getPropertiesAsAttr(Operation *op) = 0;
  virtual void copyProperties(OpaqueProperties lhs, OpaqueProperties rhs) = 0;
  virtual bool compareProperties(OpaqueProperties lhs, OpaqueProperties rhs) = 0;
  virtual hash_code hashProperties(OpaqueProperties properties) = 0;

  StringRef getName() const { return name; }
  StringRef getDialectNamespace() const;
  Dialect *getDialect() const { return dialect; }
  TypeID getTypeID() const { return typeID; }
  /// The TypeID of the properties record (EmptyProperties when none).
  TypeID getPropertiesTypeID() const { return propertiesTypeID; }
  bool isRegistered() const { return registered; }
  InterfaceMap &getInterfaceMap() { return interfaceMap; }
  ArrayRef<StringRef> getAttributeNames() const { return attributeNameRefs; }
  VextalContext *getContext() const { return context; }
  StringAttr getIdentifier() const { return identifier; }

private:
  friend class vextal::OperationName;
  friend class vextal::RegisteredOperationName;
  friend struct UnregisteredOpNameAccess;

  std::string name;
  Dialect *dialect;
  TypeID typeID;
  TypeID propertiesTypeID;
  InterfaceMap interfaceMap;
  VextalContext *context = nullptr;
  StringAttr identifier;
  bool registered = false;
  /// getOpPropertyByteSize(), asked for by every op created.
  int propertiesByteSize = 0;
  SmallVector<std::string, 4> attributeNames;
  SmallVector<StringRef, 4> attributeNameRefs;
};

/// Marks the TypeID of unregistered operation names.
struct UnregisteredOpTypeTag {};

/// One distinct type per trait template, whatever class it is applied to.
template <template <typename> class Trait> struct TraitTag {};

} // namespace detail

/// The identity of an op trait (`OpTrait::OneResult`, `NOperands<2>::Impl`,
/// `FooOpInterface::Trait`), shared by every operation that lists it.
template <template <typename> class Trait> TypeID getTraitID() {
  static const TypeID id = TypeID::get<detail::TraitTag<Trait>>();
  return id;
}

class OperationName {
public:
  using Impl = detail::OperationNameImpl;
  using ParseAssemblyFn = Impl::ParseAssemblyFn;

  /// Interns `name` in `context`.
  OperationName(StringRef name, VextalContext *context);
  explicit OperationName(Impl *impl) : impl(impl) {}

  StringRef getStringRef() const { return impl->getName(); }
  /// The text before the first '.', or the whole name.
  StringRef getDialectNamespace() const { return impl->getDialectNamespace(); }
  /// The registering dialect, or for an unregistered name the loaded dialect
  /// of its namespace (null when none).
  Dialect *getDialect() const { return impl->getDialect(); }
  StringAttr getIdentifier() const { return impl->getIdentifier(); }
  VextalContext *getContext() const { return impl->getContext(); }
  TypeID getTypeID() const { return impl->getTypeID(); }
  bool isRegistered() const { return impl->isRegistered(); }
  std::optional<RegisteredOperationName> getRegisteredInfo() const;
  ArrayRef<StringRef> getAttributeNames() const { return impl->getAttributeNames(); }

  bool hasTrait(TypeID traitID) const { return impl->hasTrait(traitID); }
  template <template <typename> class Trait> bool hasTrait() const;
  /// True when the trait is present or, for an unregistered name, might be.
  bool mightHaveTrait(TypeID traitID) const { return !isRegistered() || hasTrait(traitID); }
  template <template <typename> class Trait> bool mightHaveTrait() const;

  /// The model of interface I, or null.
  template <typename I> typename I::Concept *getInterface() const {
    return impl->getInterfaceMap().template lookup<I>();
  }
  bool hasInterface(TypeID interfaceID) const {
    return impl->getInterfaceMap().contains(interfaceID);
  }
  template <typename I> bool hasInterface() const { return hasInterface(I::getInterfaceID()); }

  // Forwarding to the hooks.
  LogicalResult foldHook(Operation *op, ArrayRef<Attribute> operands,
                         SmallVectorImpl<OpFoldResult> &results) const {
    return impl->foldHook(op, operands, results);
  }
  void getCanonicalizationPatterns(RewritePatternSet &results, VextalContext *context) const {
    impl->getCanonicalizationPatterns(results, context);
  }
  ParseAssemblyFn getParseAssemblyFn() const { return impl->getParseAssemblyFn(); }
  void populateDefaultAttrs(NamedAttrList &attrs) const {
    impl->populateDefaultAttrs(*this, attrs);
  }
  void printAssembly(Operation *op, OpAsmPrinter &p, StringRef defaultDialect) const {
    impl->printAssembly(op, p, defaultDialect);
  }
  LogicalResult verifyInvariants(Operation *op) const { return impl->verifyInvariants(op); }
  LogicalResult verifyRegionInvariants(Operation *op) const {
    return impl->verifyRegionInvariants(op);
  }
  LogicalResult verifyInherentAttrs(NamedAttrList &attributes, EmitErrorFn emitError) const {
    return impl->verifyInherentAttrs(*this, attributes, emitError);
  }
  int getOpPropertyByteSize() const { return impl->propertiesByteSize; }
  bool hasProperties() const { return getOpPropertyByteSize() != 0; }
  void initOpProperties(OpaqueProperties storage, OpaqueProperties init) const {
    impl->initProperties(*this, storage, init);
  }
  void destroyOpProperties(OpaqueProperties properties) const {
    impl->deleteProperties(properties);
  }
  void populateDefaultProperties(OpaqueProperties properties) const {
    impl->populateDefaultProperties(*this, properties);
  }
  LogicalResult setOpPropertiesFromAttribute(OpaqueProperties properties, Attribute attr,
                                             EmitErrorFn emitError) const {
    return impl->setPropertiesFromAttr(*this, properties, attr, emitError);
  }
  void copyOpProperties(OpaqueProperties lhs, OpaqueProperties rhs) const {
    impl->copyProperties(lhs, rhs);
  }
  bool compareOpProperties(OpaqueProperties lhs, OpaqueProperties rhs) const {
    return impl->compareProperties(lhs, rhs);
  }
  hash_code hashOpProperties(OpaqueProperties properties) const {
    return impl->hashProperties(properties);
  }

  Impl *getImpl() const { return impl; }
  const void *getAsOpaquePointer() const { return impl; }
  static OperationName getFromOpaquePointer(const void *ptr) {
    return OperationName(static_cast<Impl *>(const_cast<void *>(ptr)));
  }
  void print(raw_ostream &os) const;

  friend bool operator==(OperationName a, OperationName b) { return a.impl == b.impl; }
  friend bool operator!=(OperationName a, OperationName b) { return a.impl != b.impl; }

protected:
  Impl *impl;
};

inline raw_ostream &operator<<(raw_ostream &os, OperationName name) {
  name.print(os);
  return os;
}
inline hash_code hash_value(OperationName name) { return hash_value(name.getAsOpaquePointer()); }

/// An OperationName known to be registered.
class RegisteredOperationName : public OperationName {
public:
  template <typename ConcreteOp> class Model;

  /// The registration of `name` in `context`, if any.
  static std::optional<RegisteredOperationName> lookup(StringRef name, VextalContext *context);
  /// The registration of the operation class `typeID` in `context`, if any.
  static std::optional<RegisteredOperationName> lookup(TypeID typeID, VextalContext *context);

  /// Registers operation class ConcreteOp of `dialect`.
  template <typename ConcreteOp> static void insert(Dialect &dialect);
  /// Registers a record with its inherent attribute names. Registering a
  /// name twice is a fatal error.
  static void insert(std::unique_ptr<OperationName::Impl> ownedImpl, ArrayRef<StringRef> attrNames);

  Dialect &getDialect() const { return *impl->getDialect(); }

  /// Adds external interface models to this operation; a promise of the
  /// interface made by the dialect counts as kept.
  template <typename... Models> void attachInterface();

private:
  friend class OperationName;
  explicit RegisteredOperationName(Impl *impl) : OperationName(impl) {}
};

template <template <typename> class Trait> bool OperationName::hasTrait() const {
  return hasTrait(getTraitID<Trait>());
}
template <template <typename> class Trait> bool OperationName::mightHaveTrait() const {
  return mightHaveTrait(getTraitID<Trait>());
}

inline std::optional<RegisteredOperationName> OperationName::getRegisteredInfo() const {
  if (!isRegistered())
    return std::nullopt;
  return RegisteredOperationName(impl);
}

/// The registered operations of `context`, in registration order.
std::vector<RegisteredOperationName> getRegisteredOperations(VextalContext *context);

namespace detail {
/// Attaches `model` under `interfaceID` to `name`; frees it when the
/// interface is already there.
void attachInterfaceModel(RegisteredOperationName name, TypeID interfaceID, void *model,
                          InterfaceMap::Deleter deleter);
} // namespace detail

template <typename... Models> void RegisteredOperationName::attachInterface() {
  (detail::attachInterfaceModel(*this, Models::Interface::getInterfaceID(), new Models(),
                                [](void *p) { delete static_cast<Models *>(p); }),
   ...);
}

} // namespace vextal

namespace rimbor {
template <> struct DenseMapInfo<vextal::OperationName> {
  static vextal::OperationName getEmptyKey() {
    return vextal::OperationName::getFromOpaquePointer(
        reinterpret_cast<const void *>(uintptr_t(-1) << 12));
  }
  static vextal::OperationName getTombstoneKey() {
    return vextal::OperationName::getFromOpaquePointer(
        reinterpret_cast<const void *>(uintptr_t(-2) << 12));
  }
  static unsigned getHashValue(vextal::OperationName name) {
    return static_cast<unsigned>(static_cast<size_t>(hash_value(name)));
  }
  static bool isEqual(vextal::OperationName a, vextal::OperationName b) { return a == b; }
};
} // namespace rimbor

#endif // VEXTAL_IR_OPERATION_NAME_H

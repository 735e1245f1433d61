//===- operation_name.cpp - Interned operation names ----------------------===//

#include "vextal/ir/operation_name.h"

#include "vextal/ir/context.h"
#include "vextal/ir/dialect.h"
#include "vextal/ir/dialect_table.h"
#include "vextal/ir/op_definition.h"
#include "vextal/ir/operation.h"

using namespace vextal;

// Interns operation names in the context's DialectTable and implements the records behind them.
// Building an OperationName from text finds the record in operationNames or adds an
// UnregisteredOpModel there, while RegisteredOperationName::insert puts a registered record under
// its name and also indexes it by TypeID and in registration order. Both paths, like the lookups,
// hold opNameMutex while they touch these tables. Names keep raw pointers to records the table
// owns, so a replaced record is retired, not destroyed.
detail::OperationNameImpl::OperationNameImpl(StringRef name, Dialect *dialect, TypeID typeID,
                                             InterfaceMap interfaceMap, TypeID propertiesTypeID)
    : name(name.str()), dialect(dialect), typeID(typeID), propertiesTypeID(propertiesTypeID),
      interfaceMap(std::move(interfaceMap)) {}

detail::OperationNameImpl::~OperationNameImpl() = default;

// Without a dialect the text is cut at the first dot, so "a.b.c" gives "a" and a name with no dot
// comes back whole; that result points into this record's own string.
StringRef detail::OperationNameImpl::getDialectNamespace() const {
  if (dialect)
    return dialect->getNamespace();
  StringRef ref(name);
  size_t dot = ref.find('.');
  return dot == StringRef::npos ? ref : ref.substr(0, dot);
}

namespace {
/// The record of a name no dialect registered: default hooks, discardable
/// attributes only, no properties.
class UnregisteredOpModel final : public detail::OperationNameImpl {
public:
  UnregisteredOpModel(StringRef name, Dialect *dialect)
      : OperationNameImpl(name, dialect, TypeID::get<detail::UnregisteredOpTypeTag>(),
                          InterfaceMap(), TypeID::get<EmptyProperties>()) {}

  LogicalResult foldHook(Operation *, ArrayRef<Attribute>, SmallVectorImpl<OpFoldResult> &) final {
    return failure();
  }
  void getCanonicalizationPatterns(RewritePatternSet &, VextalContext *) final {}
  // False for every trait, yet OperationName::mightHaveTrait still returns true for these names
  // because it tests isRegistered first.
  bool hasTrait(TypeID) final { return false; }
  ParseAssemblyFn getParseAssemblyFn() final { return {}; }
  void populateDefaultAttrs(const OperationName &, NamedAttrList &) final {}
  void printAssembly(Operation *op, OpAsmPrinter &p, StringRef) final {
    detail::printGenericOpForm(op, p);
  }
  LogicalResult verifyInvariants(Operation *) final { return success(); }
  LogicalResult verifyRegionInvariants(Operation *) final { return success(); }
  std::optional<Attribute> getInherentAttr(Operation *, StringRef) final { return std::nullopt; }
  void setInherentAttr(Operation *, StringRef, Attribute) final {}
  void populateInherentAttrs(Operation *, NamedAttrList &) final {}
  LogicalResult verifyInherentAttrs(OperationName, NamedAttrList &, EmitErrorFn) final {
    return success();
  }
  // Agrees with propertiesByteSize, which stays at its initial 0 because the interning constructor
  // never assigns it; hasProperties reads that field, not this hook.
  int getOpPropertyByteSize() final { return 0; }
  void initProperties(OperationName, OpaqueProperties, OpaqueProperties) final {}
  void deleteProperties(OpaqueProperties) final {}
  void populateDefaultProperties(OperationName, OpaqueProperties) final {}
  LogicalResult setPropertiesFromAttr(OperationName, OpaqueProperties, Attribute,
                                      EmitErrorFn emitError) final {
    if (emitError)
      emitError() << "this operation has empty properties";
    return failure();
  }
  Attribute getPropertiesAsAttr(Operation *) final { return Attribute(); }
  void copyProperties(OpaqueProperties, OpaqueProperties) final {}
  bool compareProperties(OpaqueProperties, OpaqueProperties) final { return true; }
  hash_code hashProperties(OpaqueProperties) final { return hash_code(0); }
};
} // namespace

// Looks the name up under the lock, then on a miss releases it to find the dialect and build the
// identifier, and locks again to insert. Either way impl ends up pointing at the table's record.
OperationName::OperationName(StringRef name, VextalContext *context) {
  DialectTable &table = context->getDialectTable();
  {
    std::lock_guard<std::mutex> lock(table.opNameMutex);
    auto it = table.operationNames.find(std::string_view(name));
    if (it != table.operationNames.end()) {
      impl = it->second.get();
      return;
    }
  }
  StringRef ns = name.substr(0, name.find('.'));
  Dialect *dialect = context->getLoadedDialect(ns);
  StringAttr identifier = StringAttr::get(context, name);
  std::lock_guard<std::mutex> lock(table.opNameMutex);
  // Another thread may have added the name while the lock was free. try_emplace then yields the
  // existing entry with inserted false, and the dialect and identifier found above go unused.
  auto [it, inserted] = table.operationNames.try_emplace(name.str());
  if (inserted) {
    auto record = std::make_unique<UnregisteredOpModel>(name, dialect);
    record->context = context;
    record->identifier = identifier;
    it->second = std::move(record);
  }
  impl = it->second.get();
}

void OperationName::print(raw_ostream &os) const { os << getStringRef(); }

std::optional<RegisteredOperationName> RegisteredOperationName::lookup(StringRef name,
                                                                       VextalContext *context) {
  DialectTable &table = context->getDialectTable();
  std::lock_guard<std::mutex> lock(table.opNameMutex);
  auto it = table.operationNames.find(std::string_view(name));
  // An interned but unregistered name counts as not found; the RegisteredOperationName constructor
  // does not check the flag itself.
  if (it == table.operationNames.end() || !it->second->isRegistered())
    return std::nullopt;
  return RegisteredOperationName(it->second.get());
}

std::optional<RegisteredOperationName> RegisteredOperationName::lookup(TypeID typeID,
                                                                       VextalContext *context) {
  DialectTable &table = context->getDialectTable();
  std::lock_guard<std::mutex> lock(table.opNameMutex);
  // No isRegistered test is needed: insert sets the flag before filling this map, and the
  // interning constructor adds nothing to it.
  auto it = table.registeredByTypeID.find(typeID.getAsOpaquePointer());
  if (it == table.registeredByTypeID.end())
    return std::nullopt;
  return RegisteredOperationName(it->second);
}

void RegisteredOperationName::insert(std::unique_ptr<OperationName::Impl> ownedImpl,
                                     ArrayRef<StringRef> attrNames) {
  OperationName::Impl *impl = ownedImpl.get();
  Dialect *dialect = impl->getDialect();
  if (!dialect)
    report_fatal_error("registering operation '" + impl->name + "' without a dialect");
  VextalContext *context = dialect->getContext();
  // These fields are filled in before the record enters the table, so a thread that finds it there
  // under the lock sees it complete.
  impl->context = context;
  impl->registered = true;
  impl->propertiesByteSize = impl->getOpPropertyByteSize();
  impl->identifier = StringAttr::get(context, impl->name);
  for (StringRef attrName : attrNames)
    impl->attributeNames.push_back(attrName.str());
  // A separate loop because the refs point into the stored strings: a fifth name outgrows the four
  // inline slots and moves the strings, which can leave refs taken earlier dangling.
  for (const std::string &attrName : impl->attributeNames)
    impl->attributeNameRefs.push_back(StringRef(attrName));

  DialectTable &table = context->getDialectTable();
  std::lock_guard<std::mutex> lock(table.opNameMutex);
  if (table.registeredByTypeID.count(impl->getTypeID().getAsOpaquePointer()))
    report_fatal_error("operation class of '" + impl->name + "' is already registered");
  auto [it, inserted] = table.operationNames.try_emplace(impl->name);
  // OperationName values made earlier still point at the old record, so they compare unequal to
  // names interned from now on and keep reporting isRegistered as false.
  if (!inserted) {
    if (it->second->isRegistered())
      report_fatal_error("operation '" + impl->name + "' is already registered");
    // Ops created before the dialect was loaded keep the unregistered
    // record; it stays alive with the context.
    table.retiredOperationNames.push_back(std::move(it->second));
  }
  it->second = std::move(ownedImpl);
  table.registeredOperations.push_back(impl);
  table.registeredByTypeID[impl->getTypeID().getAsOpaquePointer()] = impl;
}

// Deals with a promise of this interface before the model goes in. The model is type-erased, so
// the deleter that knows its concrete type travels with it into the interface map.
void detail::attachInterfaceModel(RegisteredOperationName name, TypeID interfaceID, void *model,
                                  InterfaceMap::Deleter deleter) {
  dialect_extension_detail::handleAdditionOfUndefinedPromisedInterface(
      name.getDialect(), name.getTypeID(), interfaceID);
  name.getImpl()->getInterfaceMap().insert(interfaceID, model, deleter);
}

std::vector<RegisteredOperationName> vextal::getRegisteredOperations(VextalContext *context) {
  DialectTable &table = context->getDialectTable();
  std::lock_guard<std::mutex> lock(table.opNameMutex);
  std::vector<RegisteredOperationName> result;
  result.reserve(table.registeredOperations.size());
  // Dereferencing the optional is valid because insert sets the registered flag before it adds a
  // record to this list.
  for (OperationName::Impl *impl : table.registeredOperations)
    result.push_back(*OperationName(impl).getRegisteredInfo());
  return result;
}

//===- dialect.cpp - Dialects and their loading into a context ------------===//
//
// Also defines the dialect-loading members of VextalContext; their state is
// the context's DialectTable.
//
//===----------------------------------------------------------------------===//

#include "vextal/ir/dialect.h"

#include "vextal/ir/dialect_interface.h"
#include "vextal/ir/dialect_registry.h"
#include "vextal/ir/dialect_table.h"
#include "vextal/ir/operation.h"

#include <algorithm>

using namespace vextal;

namespace vextal::detail {
// Implements a dialect's interface and promise bookkeeping and the loading of dialects into a
// context. A load goes through getOrLoadDialect: it runs the constructor, stores the result in the
// context's DialectTable, binds operation names interned earlier to the new dialect through this
// accessor, and then lets the registry apply its extensions. appendDialectRegistry covers the
// opposite order, where extensions arrive after their dialects. Both paths share the table's
// registry and loadedDialects map.
struct UnregisteredOpNameAccess {
  static void setDialect(OperationNameImpl *impl, Dialect *dialect) { impl->dialect = dialect; }
};
} // namespace vextal::detail

//===----------------------------------------------------------------------===//
// Dialect
//===----------------------------------------------------------------------===//

Dialect::Dialect(StringRef name, VextalContext *context, TypeID id)
    : name(name.str()), dialectID(id), context(context) {}

Dialect::~Dialect() = default;

void Dialect::getCanonicalizationPatterns(RewritePatternSet &) const {}

Operation *Dialect::materializeConstant(OpBuilder &, Attribute, Type, Location) { return nullptr; }

// The pointer stays owned by this dialect. Null means no interface was added under that ID.
DialectInterface *Dialect::getRegisteredInterface(TypeID interfaceID) const {
  auto it = registeredInterfaces.find(interfaceID);
  return it == registeredInterfaces.end() ? nullptr : it->second.get();
}

void Dialect::addInterface(std::unique_ptr<DialectInterface> interface) {
  // The ID is read before ownership is handed on. try_emplace keeps the first entry, so a rejected
  // duplicate is destroyed by the time this returns and pointers to it must not be kept.
  TypeID id = interface->getID();
  registeredInterfaces.try_emplace(id, std::move(interface));
}

void Dialect::declarePromisedInterface(TypeID opID, TypeID interfaceID) {
  unresolvedPromisedInterfaces.insert({opID, interfaceID});
}

bool Dialect::hasPromisedInterface(TypeID opID, TypeID interfaceID) const {
  return unresolvedPromisedInterfaces.contains({opID, interfaceID});
}

void Dialect::handleUseOfUndefinedPromisedInterface(TypeID opID, TypeID interfaceID,
                                                    StringRef interfaceName) const {
  // A pair that was never promised, or whose promise was erased when a model was attached, returns
  // quietly, so an ordinary failed lookup is not an error.
  if (!hasPromisedInterface(opID, interfaceID))
    return;
  report_fatal_error("checking for an interface (`" + interfaceName.str() +
                     "`) that was promised by dialect '" + name +
                     "' but never implemented: the extension implementing it was not "
                     "registered");
}

void dialect_extension_detail::handleAdditionOfUndefinedPromisedInterface(Dialect &dialect,
                                                                          TypeID opID,
                                                                          TypeID interfaceID) {
  dialect.handleAdditionOfUndefinedPromisedInterface(opID, interfaceID);
}

//===----------------------------------------------------------------------===//
// DialectInterface and the inliner defaults
//===----------------------------------------------------------------------===//

DialectInterface::~DialectInterface() = default;
DialectInlinerInterface::~DialectInlinerInterface() = default;

// The three legality hooks refuse by default, so a dialect has to override them before its
// operations can be inlined.
bool DialectInlinerInterface::isLegalToInline(Operation *, Operation *, bool) const {
  return false;
}
bool DialectInlinerInterface::isLegalToInline(Region *, Region *, bool, IRMapping &) const {
  return false;
}
bool DialectInlinerInterface::isLegalToInline(Operation *, Region *, bool, IRMapping &) const {
  return false;
}
bool DialectInlinerInterface::shouldAnalyzeRecursively(Operation *) const { return true; }
Operation *DialectInlinerInterface::materializeCallConversion(OpBuilder &, Value, Type,
                                                              Location) const {
  return nullptr;
}
void DialectInlinerInterface::handleTerminator(Operation *, Block *) const {}
void DialectInlinerInterface::handleTerminator(Operation *, ValueRange) const {}
Value DialectInlinerInterface::handleArgument(OpBuilder &, Operation *, Operation *, Value argument,
                                              DictionaryAttr) const {
  return argument;
}
Value DialectInlinerInterface::handleResult(OpBuilder &, Operation *, Operation *, Value result,
                                            DictionaryAttr) const {
  return result;
}
void DialectInlinerInterface::processInlinedCallBlocks(Operation *,
                                                       iterator_range<Region::iterator>) const {}
bool DialectInlinerInterface::allowSingleBlockOptimization(iterator_range<Region::iterator>) const {
  return true;
}

//===----------------------------------------------------------------------===//
// DialectTable and the context's dialect members
//===----------------------------------------------------------------------===//

DialectTable::DialectTable() : registry(std::make_unique<DialectRegistry>()) {}

DialectTable::~DialectTable() {
  // Operation records may refer to their dialects; drop them first.
  registeredByTypeID.clear();
  // This vector and registeredByTypeID hold plain pointers to records owned elsewhere in the
  // table, so they are emptied before the records are destroyed.
  registeredOperations.clear();
  operationNames.clear();
  retiredOperationNames.clear();
  loadedDialects.clear();
}

DialectTable &VextalContext::getDialectTable() { return *dialectTable; }

Dialect *VextalContext::getLoadedDialect(StringRef ns) {
  DialectTable &table = getDialectTable();
  auto it = table.loadedDialects.find(std::string_view(ns));
  return it == table.loadedDialects.end() ? nullptr : it->second.get();
}

bool VextalContext::isDialectLoading(StringRef ns) const {
  const DialectTable &table = *dialectTable;
  // A linear search is enough here: the list holds just the constructors currently nested on one
  // another.
  return std::find(table.loadingDialects.begin(), table.loadingDialects.end(),
                   std::string_view(ns)) != table.loadingDialects.end();
}

// A request for a dialect whose constructor is running (a dependency cycle)
// returns null: the caller is part of that constructor and must not wait for
// it. Dialects check isDialectLoading before asking.
Dialect *VextalContext::getOrLoadDialect(StringRef ns, TypeID id,
                                         function_ref<std::unique_ptr<Dialect>()> ctor) {
  DialectTable &table = getDialectTable();
  auto it = table.loadedDialects.find(std::string_view(ns));
  if (it != table.loadedDialects.end()) {
    // Asking again with the same ID returns the existing dialect without running ctor. The
    // namespace alone does not identify a dialect, and callers may downcast the result, so a
    // different ID is fatal.
    if (it->second->getTypeID() != id)
      report_fatal_error("a different dialect is already loaded under the namespace '" + ns.str() +
                         "'");
    return it->second.get();
  }
  if (isDialectLoading(ns))
    return nullptr;

  // The namespace is pushed before ctor runs so that a nested request for it is seen as a cycle.
  // The list acts as a stack: if a's constructor loads b, it holds [a, b], and b's load pops its
  // own entry before a's constructor continues.
  table.loadingDialects.push_back(ns.str());
  std::unique_ptr<Dialect> dialect = ctor();
  table.loadingDialects.pop_back();
  Dialect *loaded = dialect.get();
  // The dialect becomes visible to getLoadedDialect here, after its constructor has finished;
  // during construction that lookup returns null. The raw pointer was taken first because the move
  // empties `dialect`.
  table.loadedDialects.emplace(ns.str(), std::move(dialect));

  // Names of this namespace interned before now belong to the dialect.
  {
    // The lock is confined to this block. std::mutex is not recursive, so an extension callback
    // that locked opNameMutex on this thread must not run while it is held.
    std::lock_guard<std::mutex> lock(table.opNameMutex);
    for (auto &entry : table.operationNames) {
      detail::OperationNameImpl *impl = entry.second.get();
      // Records that are registered or already have a dialect are left alone.
      if (!impl->isRegistered() && !impl->getDialect() && impl->getDialectNamespace() == ns)
        detail::UnregisteredOpNameAccess::setDialect(impl, loaded);
    }
  }
  // This must follow the insertion into loadedDialects: the registry finds required dialects
  // through getLoadedDialect and would silently skip the extensions waiting for this one.
  table.registry->applyExtensions(loaded);
  return loaded;
}

void VextalContext::appendDialectRegistry(const DialectRegistry &registry) {
  DialectTable &table = getDialectTable();
  // Extensions new to this context run now for the dialects already loaded;
  // the others run when their dialects load.
  SmallVector<const DialectExtensionBase *, 4> added;
  // appendTo puts new extensions at the end and skips known keys, so the indices from `before` on
  // are exactly the new ones. With 3 present and 3 offered, one of them known, the loop visits 3
  // and 4.
  size_t before = table.registry->getNumExtensions();
  registry.appendTo(*table.registry);
  for (size_t i = before, e = table.registry->getNumExtensions(); i != e; ++i)
    added.push_back(table.registry->getExtensions()[i].second.get());
  // The pointers are collected before any callback runs. Each extension is a separate heap object,
  // so its address holds even if a callback appends more extensions and the registry's vector
  // reallocates.
  for (const DialectExtensionBase *extension : added) {
    SmallVector<Dialect *, 3> dialects;
    bool allLoaded = true;
    for (StringRef name : extension->getRequiredDialects()) {
      Dialect *dialect = getLoadedDialect(name);
      if (!dialect) {
        allLoaded = false;
        break;
      }
      dialects.push_back(dialect);
    }
    // An extension that requires no dialects also passes this test and runs now. Loading a dialect
    // would never trigger it, since applyExtensions(Dialect *) looks for the dialect's namespace
    // in the required list.
    if (allLoaded)
      extension->apply(this, dialects);
  }
}

const DialectRegistry &VextalContext::getDialectRegistry() { return *getDialectTable().registry; }

void VextalContext::loadAllAvailableDialects() {
  DialectTable &table = getDialectTable();
  // getDialectNames returns a separate list, so namespaces registered by a constructor during this
  // loop are not visited.
  for (StringRef name : table.registry->getDialectNames())
    if (const DialectAllocatorFunction *ctor = table.registry->getDialectAllocator(name))
      (*ctor)(this);
}

std::vector<Dialect *> VextalContext::getLoadedDialects() {
  std::vector<Dialect *> result;
  // The map is ordered by namespace, so the result is too. The table keeps ownership.
  for (auto &entry : getDialectTable().loadedDialects)
    result.push_back(entry.second.get());
  return result;
}

bool VextalContext::allowsUnregisteredDialects() { return getDialectTable().allowUnregistered; }

void VextalContext::allowUnregisteredDialects(bool allow) {
  getDialectTable().allowUnregistered = allow;
}

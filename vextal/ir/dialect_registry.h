//===- dialect_registry.h - Dialects and extensions to load ------*- C++ -*-===//
//
// A DialectRegistry maps dialect namespaces to constructors, so a context can
// load them on demand, and holds dialect extensions: callbacks keyed by a
// TypeID that run once the dialects they name are loaded in a context (for
// example to attach external interface models). Extensions keep their
// insertion order; adding a second extension with the same key adds nothing.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_DIALECT_REGISTRY_H
#define VEXTAL_IR_DIALECT_REGISTRY_H

#include "vextal/ir/context.h"
#include "vextal/support/imports.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vextal {
class Dialect;

using DialectAllocatorFunction = std::function<Dialect *(VextalContext *)>;

class DialectExtensionBase {
public:
  virtual ~DialectExtensionBase();
  /// Namespaces of the dialects that must be loaded before `apply`.
  ArrayRef<StringRef> getRequiredDialects() const { return dialectNames; }
  /// Runs the extension; `dialects` are the required dialects, in order.
  virtual void apply(VextalContext *context, MutableArrayRef<Dialect *> dialects) const = 0;
  virtual std::unique_ptr<DialectExtensionBase> clone() const = 0;

protected:
  explicit DialectExtensionBase(ArrayRef<StringRef> dialectNames)
      : dialectNames(dialectNames.begin(), dialectNames.end()) {}

private:
  SmallVector<StringRef, 3> dialectNames;
};

/// An extension over the dialects DialectsT...; DerivedT implements
/// `void apply(VextalContext *, DialectsT *...) const`.
template <typename DerivedT, typename... DialectsT>
class DialectExtension : public DialectExtensionBase {
public:
  virtual void apply(VextalContext *context, DialectsT *...dialects) const = 0;
  std::unique_ptr<DialectExtensionBase> clone() const final {
    return std::make_unique<DerivedT>(static_cast<const DerivedT &>(*this));
  }

protected:
  DialectExtension() : DialectExtensionBase({StringRef(DialectsT::getDialectNamespace())...}) {}
  DialectExtension(const DialectExtension &) = default;

private:
  void apply(VextalContext *context, MutableArrayRef<Dialect *> dialects) const final {
    applyImpl(context, dialects, std::index_sequence_for<DialectsT...>());
  }
  template <size_t... Is>
  void applyImpl(VextalContext *context, MutableArrayRef<Dialect *> dialects,
                 std::index_sequence<Is...>) const {
    apply(context, static_cast<DialectsT *>(dialects[Is])...);
  }
};

class DialectRegistry {
public:
  DialectRegistry();
  ~DialectRegistry();
  DialectRegistry(DialectRegistry &&) noexcept;
  DialectRegistry &operator=(DialectRegistry &&) noexcept;
  DialectRegistry(const DialectRegistry &) = delete;
  DialectRegistry &operator=(const DialectRegistry &) = delete;

  template <typename DialectT> void insert() {
    insert(
        TypeID::get<DialectT>(), DialectT::getDialectNamespace(),
        [](VextalContext *context) -> Dialect * { return context->getOrLoadDialect<DialectT>(); });
  }
  template <typename First, typename Second, typename... Rest> void insert() {
    insert<First>();
    insert<Second, Rest...>();
  }
  /// Adds a constructor for `name`; a second one for the same name and id is
  /// ignored, for another id it is a fatal error.
  void insert(TypeID typeID, StringRef name, const DialectAllocatorFunction &ctor);

  /// The constructor for `name`, or null.
  const DialectAllocatorFunction *getDialectAllocator(StringRef name) const;
  /// Registered namespaces, sorted.
  std::vector<StringRef> getDialectNames() const;
  bool empty() const { return registry.empty() && extensions.empty(); }

  /// Adds `extension` under `key`. Returns false, adding nothing, when the
  /// key is already present.
  bool addExtension(TypeID key, std::unique_ptr<DialectExtensionBase> extension);
  /// An extension whose key is the callback's address, so adding the same
  /// callback twice adds one extension.
  template <typename... DialectsT>
  bool addExtension(void (*extensionFn)(VextalContext *, DialectsT *...)) {
    using FnT = void (*)(VextalContext *, DialectsT * ...);
    struct Extension : public DialectExtension<Extension, DialectsT...> {
      explicit Extension(FnT fn) : fn(fn) {}
      Extension(const Extension &) = default;
      void apply(VextalContext *context, DialectsT *...dialects) const final {
        fn(context, dialects...);
      }
      FnT fn;
    };
    return addExtension(TypeID::getFromOpaquePointer(reinterpret_cast<const void *>(extensionFn)),
                        std::make_unique<Extension>(extensionFn));
  }
  /// Extensions keyed by their class.
  template <typename... ExtensionsT> void addExtensions() {
    (addExtension(TypeID::get<ExtensionsT>(), std::make_unique<ExtensionsT>()), ...);
  }
  size_t getNumExtensions() const { return extensions.size(); }
  bool hasExtension(TypeID key) const { return extensionIndex.count(key) != 0; }

  /// Copies the dialect constructors and (cloned) extensions into `dest`.
  void appendTo(DialectRegistry &dest) const;
  /// Runs, on `context`, every extension that requires `dialect` and whose
  /// required dialects are all loaded.
  void applyExtensions(Dialect *dialect) const;
  /// Runs every extension whose required dialects are all loaded.
  void applyExtensions(VextalContext *context) const;

  /// Each extension, in insertion order.
  ArrayRef<std::pair<TypeID, std::unique_ptr<DialectExtensionBase>>> getExtensions() const {
    return extensions;
  }

private:
  void applyExtension(VextalContext *context, const DialectExtensionBase &extension) const;

  std::map<std::string, std::pair<TypeID, DialectAllocatorFunction>, std::less<>> registry;
  std::vector<std::pair<TypeID, std::unique_ptr<DialectExtensionBase>>> extensions;
  DenseMap<TypeID, unsigned> extensionIndex;
};

} // namespace vextal

#endif // VEXTAL_IR_DIALECT_REGISTRY_H

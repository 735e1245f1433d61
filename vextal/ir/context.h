//===- context.h - The owner of all uniqued IR state ------------*- C++ -*-===//
//
// VextalContext owns the uniqued types and attributes, the loaded dialects and
// registered operations (through DialectTable), the diagnostic engine and the
// text syntax its dialects add (AsmHooks). Uniquing of types and attributes
// is thread-safe, and so is reporting diagnostics. Framework passes over large
// IR (verifying, printing) spread their work over the context's thread pool
// unless multithreading is disabled on it.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_CONTEXT_H
#define VEXTAL_IR_CONTEXT_H

#include "vextal/support/imports.h"

#include <memory>
#include <vector>

namespace vextal {
class AsmHooks;
class Dialect;
class DialectRegistry;
struct DialectTable;
class DiagnosticEngine;
class StorageUniquer;
class Type;
class Attribute;

namespace detail {
struct VextalContextImpl;
} // namespace detail

class VextalContext {
public:
  VextalContext();
  explicit VextalContext(const DialectRegistry &registry);
  ~VextalContext();
  VextalContext(const VextalContext &) = delete;
  VextalContext &operator=(const VextalContext &) = delete;

  //===--------------------------------------------------------------------===//
  // Dialects. The non-template members of this group live with the dialect
  // machinery (dialect.cpp, dialect_registry.cpp).
  //===--------------------------------------------------------------------===//

  Dialect *getLoadedDialect(StringRef ns);
  template <class T> T *getLoadedDialect() {
    return static_cast<T *>(getLoadedDialect(T::getDialectNamespace()));
  }

  /// Returns the dialect `ns`, creating it through `ctor` when it is not
  /// loaded yet.
  Dialect *getOrLoadDialect(StringRef ns, TypeID id, function_ref<std::unique_ptr<Dialect>()> ctor);
  template <class T> T *getOrLoadDialect() {
    return static_cast<T *>(getOrLoadDialect(
        T::getDialectNamespace(), TypeID::get<T>(),
        [this]() -> std::unique_ptr<Dialect> { return std::make_unique<T>(this); }));
  }

  /// True while the constructor of dialect `ns` is running.
  bool isDialectLoading(StringRef ns) const;
  void appendDialectRegistry(const DialectRegistry &registry);
  const DialectRegistry &getDialectRegistry();
  void loadAllAvailableDialects();
  std::vector<Dialect *> getLoadedDialects();
  bool allowsUnregisteredDialects();
  void allowUnregisteredDialects(bool allow = true);

  /// All dialect and operation-registration state. Created with the context.
  DialectTable &getDialectTable();

  //===--------------------------------------------------------------------===//
  // Types, attributes and diagnostics.
  //===--------------------------------------------------------------------===//

  StorageUniquer &getTypeUniquer();
  StorageUniquer &getAttributeUniquer();
  DiagnosticEngine &getDiagEngine();
  /// Keyword parsers and printers of non-builtin kinds, and the printer of
  /// operations (asm_hooks.h).
  AsmHooks &getAsmHooks();

  //===--------------------------------------------------------------------===//
  // Threads.
  //===--------------------------------------------------------------------===//

  /// Whether the framework may use threads for work on this context (on by
  /// default). When off, everything runs on the calling thread.
  bool isMultithreadingEnabled();
  /// Turning it off while a parallel pass runs on this context is not allowed.
  void disableMultithreading(bool disable = true);
  void enableMultithreading(bool enable = true) { disableMultithreading(!enable); }
  /// The pool parallel passes use; its threads start on first need. Only
  /// meaningful while multithreading is enabled.
  ThreadPool &getThreadPool();

  /// Internal state (cached singleton types and attributes).
  detail::VextalContextImpl &getImpl() { return *impl; }

private:
  // Declared first so it is destroyed last: dialects may still hold types.
  std::unique_ptr<detail::VextalContextImpl> impl;
  std::unique_ptr<DialectTable> dialectTable;
};

} // namespace vextal

#endif // VEXTAL_IR_CONTEXT_H

//===- dialect_table.h - Dialect and operation registration state -*- C++ -*-===//
//
// Everything a context knows about dialects and operations: the loaded
// dialects, the registry it loads from, the dialects whose constructors are
// running, and the interned operation names (registered or not). The context
// owns one table; only the dialect and operation-name machinery touch its
// fields.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_DIALECT_TABLE_H
#define VEXTAL_IR_DIALECT_TABLE_H

#include "vextal/support/imports.h"

#include <cstddef>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace vextal {
class Dialect;
class DialectRegistry;

namespace detail {
class OperationNameImpl;

/// Hash for string keys that also accepts string views, so lookups by a
/// StringRef do not allocate.
struct TransparentStringHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const { return std::hash<std::string_view>()(s); }
};
} // namespace detail

struct DialectTable {
  DialectTable();
  ~DialectTable();
  DialectTable(const DialectTable &) = delete;
  DialectTable &operator=(const DialectTable &) = delete;

  /// Loaded dialects, by namespace (sorted, so listings are deterministic).
  std::map<std::string, std::unique_ptr<Dialect>, std::less<>> loadedDialects;
  /// Namespaces whose constructors are running, innermost last.
  std::vector<std::string> loadingDialects;
  /// The registry dialects are loaded from on request.
  std::unique_ptr<DialectRegistry> registry;
  bool allowUnregistered = false;

  /// Every interned operation name. The key is a copy of the name; the
  /// record owns its own copy too so that StringRefs to it stay valid.
  std::mutex opNameMutex;
  std::unordered_map<std::string, std::unique_ptr<detail::OperationNameImpl>,
                     detail::TransparentStringHash, std::equal_to<>>
      operationNames;
  /// Unregistered records replaced by a later registration of the same name
  /// (operations created before still point at them).
  std::vector<std::unique_ptr<detail::OperationNameImpl>> retiredOperationNames;
  /// Registered operations in registration order, and by class TypeID.
  std::vector<detail::OperationNameImpl *> registeredOperations;
  std::unordered_map<const void *, detail::OperationNameImpl *> registeredByTypeID;
};

} // namespace vextal

#endif // VEXTAL_IR_DIALECT_TABLE_H

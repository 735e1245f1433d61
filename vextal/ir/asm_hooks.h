//===- asm_hooks.h - The text syntax a context's dialects add ---*- C++ -*-===//
//
// Every context holds the textual forms that go beyond the builtin set,
// registered by the dialects loaded in it:
//   - parsers of attribute and type kinds selected by their leading keyword
//     (`affine_map<...>`), called by the text parser with the keyword
//     consumed; `type` is the type the context expects (may be null), and
//     null is returned after reporting an error;
//   - printers of those kinds, called by Attribute::print and Type::print;
//   - the text printer's way of printing operations and values, used by
//     Operation::print and by diagnostics. The printer lives above the IR:
//     loading the builtin dialect, parsing ops into the context and printing
//     one of its ops install it. Until then an operation prints as its
//     quoted name and a value as Value::print describes it.
// Nothing here is shared between contexts. Registration and lookup are
// thread-safe; a function once registered lives as long as the context, and
// a keyword or kind registered twice keeps the last.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_ASM_HOOKS_H
#define VEXTAL_IR_ASM_HOOKS_H

#include "vextal/ir/attribute.h"
#include "vextal/ir/type.h"
#include "vextal/support/imports.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace vextal {
class AsmParser;
class OpAsmPrinter;
class Operation;
class Value;

using AttributeKeywordParseFn = std::function<Attribute(AsmParser &parser, Type type)>;
using TypeKeywordParseFn = std::function<Type(AsmParser &parser)>;
using AttributePrintFn = std::function<void(Attribute, raw_ostream &, bool elideType)>;
using TypePrintFn = std::function<void(Type, raw_ostream &)>;

/// How the text printer prints IR for the layers below it.
struct OpPrintHooks {
  /// The op and everything nested, followed by a newline.
  void (*printOperation)(Operation *op, raw_ostream &os);
  /// The op's generic form on one line, regions elided (diagnostics).
  void (*printOperationLine)(Operation *op, raw_ostream &os);
  /// The value's SSA name as its scope prints it, else its description.
  void (*printValue)(Value value, raw_ostream &os);
  /// What op classes print through while the printer runs them.
  void (*printOpName)(Operation *op, OpAsmPrinter &p, StringRef defaultDialect);
  void (*printGenericOp)(Operation *op, OpAsmPrinter &p);
};

namespace detail {
/// Functions by key; lookups by a StringRef key do not allocate.
template <typename KeyT, typename FnT> class HookTable {
public:
  template <typename LookupKeyT> void add(const LookupKeyT &key, FnT fn) {
    std::unique_lock lock(mutex);
    auto &slot = fns[KeyT(key)];
    // The function replaced stays alive: a parse or print may be running it.
    if (slot)
      retired.push_back(std::move(slot));
    slot = std::make_unique<FnT>(std::move(fn));
    any.store(true, std::memory_order_release);
  }
  template <typename LookupKeyT> const FnT *lookup(const LookupKeyT &key) const {
    // Most contexts register nothing of a kind; they skip the lock.
    if (!any.load(std::memory_order_acquire))
      return nullptr;
    std::shared_lock lock(mutex);
    auto it = fns.find(key);
    return it == fns.end() ? nullptr : it->second.get();
  }

private:
  struct Hash {
    using is_transparent = void;
    size_t operator()(std::string_view key) const { return std::hash<std::string_view>()(key); }
    size_t operator()(TypeID key) const { return std::hash<TypeID>()(key); }
  };
  mutable std::shared_mutex mutex;
  std::atomic<bool> any{false};
  std::unordered_map<KeyT, std::unique_ptr<FnT>, Hash, std::equal_to<>> fns;
  std::vector<std::unique_ptr<FnT>> retired;
};
} // namespace detail

class AsmHooks {
public:
  void addAttributeKeywordParser(StringRef keyword, AttributeKeywordParseFn fn) {
    attributeParsers.add(std::string_view(keyword), std::move(fn));
  }
  void addTypeKeywordParser(StringRef keyword, TypeKeywordParseFn fn) {
    typeParsers.add(std::string_view(keyword), std::move(fn));
  }
  void addAttributePrinter(TypeID kind, AttributePrintFn fn) {
    attributePrinters.add(kind, std::move(fn));
  }
  void addTypePrinter(TypeID kind, TypePrintFn fn) { typePrinters.add(kind, std::move(fn)); }

  /// Null when nothing is registered under the key.
  const AttributeKeywordParseFn *lookupAttributeKeywordParser(StringRef keyword) const {
    return attributeParsers.lookup(std::string_view(keyword));
  }
  const TypeKeywordParseFn *lookupTypeKeywordParser(StringRef keyword) const {
    return typeParsers.lookup(std::string_view(keyword));
  }
  const AttributePrintFn *lookupAttributePrinter(TypeID kind) const {
    return attributePrinters.lookup(kind);
  }
  const TypePrintFn *lookupTypePrinter(TypeID kind) const { return typePrinters.lookup(kind); }

  /// `hooks` must outlive the context (the printer passes a constant).
  void setOpPrintHooks(const OpPrintHooks *hooks) {
    opPrintHooks.store(hooks, std::memory_order_release);
  }
  /// Null until the text printer is installed.
  const OpPrintHooks *getOpPrintHooks() const {
    return opPrintHooks.load(std::memory_order_acquire);
  }

private:
  detail::HookTable<std::string, AttributeKeywordParseFn> attributeParsers;
  detail::HookTable<std::string, TypeKeywordParseFn> typeParsers;
  detail::HookTable<TypeID, AttributePrintFn> attributePrinters;
  detail::HookTable<TypeID, TypePrintFn> typePrinters;
  std::atomic<const OpPrintHooks *> opPrintHooks{nullptr};
};

} // namespace vextal

#endif // VEXTAL_IR_ASM_HOOKS_H

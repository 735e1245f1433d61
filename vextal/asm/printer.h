//===- printer.h - Writing operations as text -------------------*- C++ -*-===//
//
// The entry points of the textual printer. An operation prints in its custom
// form when it has one, else in the generic form
//
//   %r, %s = "dialect.op"(%a, %b) <{props}> ({ region }) {attrs} : (A, B) -> (R, S)
//
// and `builtin.module` as `module {` ... `}`. OpPrintingFlags can force the
// generic form everywhere (for IR that failed verification, and tests).
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_ASM_PRINTER_H
#define VEXTAL_ASM_PRINTER_H

#include "vextal/ir/value.h"
#include "vextal/support/imports.h"

#include <memory>
#include <string>

namespace vextal {
class Block;
class Operation;
class SSANamer;
class VextalContext;

class OpPrintingFlags {
public:
  OpPrintingFlags() = default;

  /// Every op in the generic form, `builtin.module` included.
  OpPrintingFlags &printGenericOpForm(bool enable = true) {
    genericForm = enable;
    return *this;
  }
  /// ` loc(...)` after every op.
  OpPrintingFlags &enableDebugInfo(bool enable = true) {
    debugInfo = enable;
    return *this;
  }
  /// Names values as if the printed op were the whole tree, instead of
  /// matching the names a print of its isolated-from-above scope gives.
  OpPrintingFlags &useLocalScope(bool enable = true) {
    localScope = enable;
    return *this;
  }

  /// Every region as `{...}`, whatever it holds: with the generic form an
  /// op then prints on one line (as diagnostics show it).
  OpPrintingFlags &elideRegions(bool enable = true) {
    regionsElided = enable;
    return *this;
  }

  bool shouldPrintGenericOpForm() const { return genericForm; }
  bool shouldPrintDebugInfo() const { return debugInfo; }
  bool shouldUseLocalScope() const { return localScope; }
  bool shouldElideRegions() const { return regionsElided; }

private:
  bool genericForm = false;
  bool debugInfo = false;
  bool localScope = false;
  bool regionsElided = false;
};

/// Precomputed names for printing several things from one tree (values in
/// messages, ops one by one) without naming the tree each time.
class AsmState {
public:
  /// Names everything in the isolated-from-above scope enclosing `op` (or
  /// only `op` with a local scope).
  explicit AsmState(Operation *op, const OpPrintingFlags &flags = {});
  ~AsmState();
  AsmState(const AsmState &) = delete;
  AsmState &operator=(const AsmState &) = delete;

  const SSANamer &getNamer() const { return *namer; }
  const OpPrintingFlags &getFlags() const { return flags; }

private:
  std::unique_ptr<SSANamer> namer;
  OpPrintingFlags flags;
};

/// Prints `op` (and everything nested) followed by a newline.
void printOperation(Operation *op, raw_ostream &os, const OpPrintingFlags &flags = {});
void print(Operation *op, raw_ostream &os, const OpPrintingFlags &flags = {});
/// The same, using names from `state` (which must cover `op`).
void printOperation(Operation *op, raw_ostream &os, AsmState &state);
std::string printToString(Operation *op, const OpPrintingFlags &flags = {});

/// `%name` of `value` as its users print it (`%0`, `%arg1`, `%r#1`).
void printValueAsOperand(Value value, raw_ostream &os, const OpPrintingFlags &flags = {});
void printValueAsOperand(Value value, raw_ostream &os, AsmState &state);
std::string getValueAsOperandString(Value value);
/// `^bb0` for `block`.
void printBlockAsOperand(Block *block, raw_ostream &os);

/// Makes Operation::print and diagnostics in `context` print operations and
/// values through this printer. The builtin dialect does it when loaded, and
/// so do parsing operations into the context and printing one of its ops.
void registerAsmPrinterHooks(VextalContext *context);

} // namespace vextal

#endif // VEXTAL_ASM_PRINTER_H

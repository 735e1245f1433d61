//===- bytecode_test_utils.cpp - Shared helpers of the bytecode tests -----===//

#include "unittests/bytecode/bytecode_test_utils.h"

#include "tools/vextal-opt/register_dialects.h"
#include "vextal/asm/printer.h"
#include "vextal/bytecode/bytecode_writer.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/dialect_registry.h"
#include "vextal/ir/operation.h"

namespace vextal::bctest {

// Takes IR text through the steps the bytecode tests share: a context with its dialects loaded up
// front, an op parsed in it, then that op as bytecode or as text again. Ops refer to the context
// they were parsed in, so it must outlive them.
std::unique_ptr<VextalContext> makeContext(bool allowUnregistered) {
  DialectRegistry registry;
  registerOptDialects(registry);
  auto ctx = std::make_unique<VextalContext>(registry);
  ctx->loadAllAvailableDialects();
  ctx->allowUnregisteredDialects(allowUnregistered);
  return ctx;
}

OwningOpRef<Operation *> parse(VextalContext *ctx, StringRef text) {
  DiagnosticCapture diagnostics(ctx);
  ParserConfig config(ctx, /*registerSourceLines=*/false);
  return parseSourceString(text, config, "input.vx");
}

std::optional<std::string> toBytecode(Operation *op, int64_t version) {
  std::string bytes;
  raw_string_ostream os(bytes);
  BytecodeWriterConfig config;
  config.setDesiredBytecodeVersion(version);
  if (failed(writeBytecode(op, os, config)))
    return std::nullopt;
  // Pushes out whatever the stream still buffers, so bytes is complete when it is returned.
  os.flush();
  return bytes;
}

std::string print(Operation *op, bool generic) {
  OpPrintingFlags flags;
  // Debug info puts locations in the text, so comparing two prints compares them too.
  flags.printGenericOpForm(generic).enableDebugInfo();
  return printToString(op, flags);
}

} // namespace vextal::bctest

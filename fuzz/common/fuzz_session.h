//===- fuzz_session.h - Context set-up shared by the fuzzers ----*- C++ -*-===//
//
// Every fuzz input is read in a fresh context with all of vextal-opt's
// dialects loaded and unregistered operations allowed (so the generic form is
// reached however odd the names). Diagnostics are captured, never printed.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_FUZZ_COMMON_FUZZ_SESSION_H
#define VEXTAL_FUZZ_COMMON_FUZZ_SESSION_H

#include "tools/vextal-opt/register_dialects.h"
#include "vextal/asm/parser.h"
#include "vextal/bytecode/bytecode_reader.h"
#include "vextal/ir/context.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/dialect_registry.h"

#include <cstdio>
#include <cstdlib>
#include <string>

namespace vextal::fuzz {

/// Built once: the registry outlives every context made from it.
inline const DialectRegistry &getFuzzRegistry() {
  static const DialectRegistry *registry = [] {
    auto *r = new DialectRegistry();
    registerOptDialects(*r);
    return r;
  }();
  return *registry;
}

/// The context, diagnostic capture and parser configuration of one input.
struct FuzzSession {
  FuzzSession()
      : context(getFuzzRegistry()), diagnostics(&context),
        config(&context, /*registerSourceLines=*/false) {
    context.loadAllAvailableDialects();
    context.allowUnregisteredDialects();
  }

  /// Parses `printed` (the text of IR this session read) again; what one
  /// reader accepted, the text parser must accept too, else the input is a
  /// finding and the process aborts.
  OwningOpRef<Operation *> reparseOrAbort(const std::string &printed) {
    diagnostics.clear();
    return readOrAbort(parseSourceString(printed, config, "printed.vx"),
                       "printed IR does not parse again", printed);
  }
  /// The same for the bytecode this session wrote of the IR `printed`.
  OwningOpRef<Operation *> rereadOrAbort(StringRef bytes, const std::string &printed) {
    diagnostics.clear();
    return readOrAbort(readBytecode(bytes, config, "rewritten.vxbc"),
                       "written bytecode does not read again", printed);
  }

private:
  OwningOpRef<Operation *> readOrAbort(OwningOpRef<Operation *> read, const char *finding,
                                       const std::string &printed) {
    if (!read) {
      std::fprintf(stderr, "%s:\n%s\n%s\n", finding, printed.c_str(), diagnostics.str().c_str());
      std::abort();
    }
    return read;
  }

public:
  VextalContext context;
  DiagnosticCapture diagnostics;
  ParserConfig config;
};

} // namespace vextal::fuzz

#endif // VEXTAL_FUZZ_COMMON_FUZZ_SESSION_H

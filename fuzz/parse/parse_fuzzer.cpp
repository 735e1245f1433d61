//===- parse_fuzzer.cpp - Arbitrary text through parse, verify, print -----===//
//
// Every input is parsed with all of vextal-opt's dialects loaded and
// unregistered operations allowed (so the generic form is reached however
// odd the names). Diagnostics are captured, never printed. What parses is
// verified and printed, generically when it does not verify, and the
// printed text must parse again.

#include "fuzz/common/fuzz_session.h"
#include "vextal/asm/parser.h"
#include "vextal/asm/printer.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/verifier.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace vextal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StringRef text(reinterpret_cast<const char *>(data), size);
  fuzz::FuzzSession session;
  const ParserConfig &config = session.config;
  OwningOpRef<Operation *> module = parseSourceString(text, config, "fuzz.vx");
  if (!module)
    return 0;

  bool valid = succeeded(verify(module.get()));
  OpPrintingFlags flags;
  flags.printGenericOpForm(!valid);
  std::string printed = printToString(module.get(), flags);

  // What was printed must read back: the printer and the parser agree.
  session.reparseOrAbort(printed);
  return 0;
}

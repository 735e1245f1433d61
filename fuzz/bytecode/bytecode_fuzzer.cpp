//===- bytecode_fuzzer.cpp - Arbitrary bytes through the bytecode reader --===//
//
// Every input is read with all of vextal-opt's dialects loaded and
// unregistered operations allowed. Diagnostics are captured, never printed.
// What reads is verified and printed (generically when it does not verify).
// The text must parse again and print the same, and the IR written again as
// bytecode must read back and print the same.

#include "fuzz/common/fuzz_session.h"
#include "vextal/asm/parser.h"
#include "vextal/asm/printer.h"
#include "vextal/bytecode/bytecode_reader.h"
#include "vextal/bytecode/bytecode_writer.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/verifier.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace vextal;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  StringRef buffer(reinterpret_cast<const char *>(data), size);
  fuzz::FuzzSession session;
  const ParserConfig &config = session.config;
  OwningOpRef<Operation *> module = readBytecode(buffer, config, "fuzz.vxbc");
  if (!module)
    return 0;

  bool valid = succeeded(verify(module.get()));
  OpPrintingFlags flags;
  flags.printGenericOpForm(!valid).enableDebugInfo();
  std::string printed = printToString(module.get(), flags);

  // The reader and the text parser agree: what one accepts prints as text
  // the other reads as the same IR.
  OwningOpRef<Operation *> reparsed = session.reparseOrAbort(printed);
  // A root that is not a module prints bare, and is parsed into a module.
  Operation *same = reparsed.get();
  if (module->getName().getStringRef() != "builtin.module")
    same = &same->getRegion(0).front().front();
  std::string reprinted = printToString(same, flags);
  if (reprinted != printed) {
    std::fprintf(stderr, "printed IR parses as other IR:\n%s\n---\n%s\n", printed.c_str(),
                 reprinted.c_str());
    std::abort();
  }

  std::string bytes;
  {
    raw_string_ostream os(bytes);
    if (failed(writeBytecode(module.get(), os)))
      return 0; // e.g. a required property the input left out
  }
  OwningOpRef<Operation *> reread = session.rereadOrAbort(bytes, printed);
  std::string rereadText = printToString(reread.get(), flags);
  if (rereadText != printed) {
    std::fprintf(stderr, "bytecode round trip changed the IR:\n%s\n---\n%s\n", printed.c_str(),
                 rereadText.c_str());
    std::abort();
  }
  return 0;
}

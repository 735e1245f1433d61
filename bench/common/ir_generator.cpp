//===- ir_generator.cpp - Synthetic IR text for the benchmarks ------------===//

#include "bench/common/ir_generator.h"

#include "vextal/asm/parser.h"
#include "vextal/ir/context.h"

namespace vextal::bench {
namespace {
// Writes benchmark input as text and parses it into a module. Values share one index sequence, the
// two arguments first, so op k reads values k and k + 1 and defines k + 2; appendValue alone turns
// an index into a name, which keeps uses and definitions in step. With the prefix "v", index 5
// becomes %v3. generateOpChain writes the wrapper and each result name, and the op helpers append
// the rest of the line from the equals sign on.
void appendValue(std::string &out, const OpChainOptions &options, size_t index) {
  // Values 0 and 1 are the arguments; op k defines value k + 2.
  if (index < 2) {
    out += index == 0 ? "%arg0" : "%arg1";
    return;
  }
  out += '%';
  out += options.valuePrefix;
  out += std::to_string(index - 2);
}

/// ` = "test.op"(%a, %b) {tag = ...} : (i32, i32) -> i32` of op k.
void appendGenericOp(std::string &out, const OpChainOptions &options, size_t k) {
  out += " = \"test.op\"(";
  appendValue(out, options, k);
  out += ", ";
  appendValue(out, options, k + 1);
  out += ")";
  // The zero test comes first because k % 0 is undefined. With tagEvery 4, op 20 is tagged with 20
  // % 16 = 4.
  if (options.tagEvery != 0 && k % options.tagEvery == 0)
    out += " {tag = " + std::to_string(k % 16) + " : i32}";
  out += " : (i32, i32) -> i32";
}

/// ` = arith.addi %a, %b : i32` of op k.
void appendArithOp(std::string &out, const OpChainOptions &options, size_t k) {
  static const char *const kOps[] = {"addi", "muli", "addi", "subi"};
  out += " = arith.";
  out += kOps[k % 4];
  out += ' ';
  appendValue(out, options, k);
  out += ", ";
  appendValue(out, options, k + 1);
  out += " : i32";
}
} // namespace

std::string generateOpChain(size_t numOps, const OpChainOptions &options) {
  std::string out;
  // Only a capacity hint: longer lines still fit, at the price of a reallocation.
  out.reserve(numOps * 48 + 128);
  if (options.genericWrapper)
    out += "\"bench.func\"() ({\n^bb0(%arg0: i32, %arg1: i32):\n";
  else
    out += "func.func @" + options.funcName + "(%arg0: i32, %arg1: i32) -> i32 {\n";
  for (size_t k = 0; k < numOps; ++k) {
    out += "  ";
    appendValue(out, options, k + 2);
    if (options.arithOps)
      appendArithOp(out, options, k);
    else
      appendGenericOp(out, options, k);
    out += '\n';
  }
  if (options.genericWrapper) {
    out += "  \"bench.return\"(";
    // The last op, numOps - 1, defines value numOps + 1. With no ops this is %arg1, so the return
    // still names a defined value.
    appendValue(out, options, numOps + 1);
    out += ") : (i32) -> ()\n}) : () -> ()\n";
  } else {
    out += "  func.return ";
    appendValue(out, options, numOps + 1);
    out += " : i32\n}\n";
  }
  return out;
}

OwningOpRef<Operation *> parseBenchInput(VextalContext *context, const std::string &text) {
  ParserConfig config(context, /*registerSourceLines=*/false);
  OwningOpRef<Operation *> module = parseSourceString(text, config, "bench.vx");
  if (!module)
    report_fatal_error("benchmark input does not parse");
  return module;
}

} // namespace vextal::bench

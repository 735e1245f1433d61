//===- ir_generator.cpp - Synthetic IR text for the text benchmarks -------===//

#include "bench/text/ir_generator.h"

namespace vextal::bench {
namespace {
void appendValue(std::string &out, size_t index) {
  // Values 0 and 1 are the function arguments; op k defines %k.
  if (index < 2) {
    out += index == 0 ? "%arg0" : "%arg1";
    return;
  }
  out += '%';
  out += std::to_string(index - 2);
}
} // namespace

std::string generateOpChain(size_t numOps) {
  std::string out;
  out.reserve(numOps * 48 + 128);
  out += "func.func @chain(%arg0: i32, %arg1: i32) -> i32 {\n";
  for (size_t k = 0; k < numOps; ++k) {
    out += "  %";
    out += std::to_string(k);
    out += " = \"test.op\"(";
    appendValue(out, k);
    out += ", ";
    appendValue(out, k + 1);
    out += ") : (i32, i32) -> i32\n";
  }
  out += "  func.return ";
  appendValue(out, numOps + 1);
  out += " : i32\n}\n";
  return out;
}

} // namespace vextal::bench

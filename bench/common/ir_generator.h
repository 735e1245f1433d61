//===- ir_generator.h - Synthetic IR text for the benchmarks ----*- C++ -*-===//

#ifndef VEXTAL_BENCH_COMMON_IR_GENERATOR_H
#define VEXTAL_BENCH_COMMON_IR_GENERATOR_H

#include "vextal/asm/parser.h"
#include "vextal/ir/operation.h"

#include <cstddef>
#include <string>

namespace vextal {
class VextalContext;
} // namespace vextal

namespace vextal::bench {

/// How the chain of ops is wrapped and decorated.
struct OpChainOptions {
  /// A generic "bench.func" region op with a "bench.return" instead of
  /// func.func, so no dialect has to be loaded.
  bool genericWrapper = false;
  /// Name of the func.func (ignored for the generic wrapper).
  std::string funcName = "chain";
  /// Op k defines %<valuePrefix><k>.
  std::string valuePrefix;
  /// When non-zero, every tagEvery-th op (from the first) carries
  /// {tag = <k mod 16> : i32}.
  size_t tagEvery = 0;
  /// The ops in their custom form, `%k = arith.addi %a, %b : i32` (addi,
  /// muli, addi, subi in turn), instead of generic "test.op"s.
  bool arithOps = false;
};

/// A module whose body holds `numOps` generic ops
///   %k = "test.op"(%a, %b) : (i32, i32) -> i32
/// each using the two values defined before it (the two arguments first),
/// then a return of the last value. The tag needs the generic form.
std::string generateOpChain(size_t numOps, const OpChainOptions &options = {});

/// Parses `text` without source lines kept; a parse failure is fatal.
OwningOpRef<Operation *> parseBenchInput(VextalContext *context, const std::string &text);

} // namespace vextal::bench

#endif // VEXTAL_BENCH_COMMON_IR_GENERATOR_H

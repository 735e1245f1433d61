//===- ir_generator.h - Synthetic IR text for the text benchmarks -*- C++ -*-===//

#ifndef VEXTAL_BENCH_TEXT_IR_GENERATOR_H
#define VEXTAL_BENCH_TEXT_IR_GENERATOR_H

#include <cstddef>
#include <string>

namespace vextal::bench {

/// A module with one func.func whose body holds `numOps` generic ops
///   %k = "test.op"(%a, %b) : (i32, i32) -> i32
/// each using the two values defined before it, then a func.return.
std::string generateOpChain(size_t numOps);

} // namespace vextal::bench

#endif // VEXTAL_BENCH_TEXT_IR_GENERATOR_H

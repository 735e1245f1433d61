//===- heap_counter.h - Bytes held through operator new ---------*- C++ -*-===//
//
// The benchmark program replaces the global operator new and delete to keep
// count of the bytes they hold, now and at the most since the last reset.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_BENCH_TOKENS_HEAP_COUNTER_H
#define VEXTAL_BENCH_TOKENS_HEAP_COUNTER_H

#include <cstddef>

namespace vextal::bench {

size_t getHeapInUse();
/// The most held since resetHeapPeak.
size_t getHeapPeak();
void resetHeapPeak();

} // namespace vextal::bench

#endif // VEXTAL_BENCH_TOKENS_HEAP_COUNTER_H

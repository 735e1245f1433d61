//===- opt_context.h - A context with vextal-opt's dialects -----*- C++ -*-===//
//
// Header-only so that only the benchmarks linking vextal-opt's dialects pull
// them in.

#ifndef VEXTAL_BENCH_COMMON_OPT_CONTEXT_H
#define VEXTAL_BENCH_COMMON_OPT_CONTEXT_H

#include "tools/vextal-opt/register_dialects.h"
#include "vextal/ir/context.h"
#include "vextal/ir/dialect_registry.h"

#include <memory>

namespace vextal::bench {

/// Every dialect loaded; "test.op" is a generic filler op, so unregistered
/// ones are allowed.
inline std::unique_ptr<VextalContext> makeOptContext() {
  DialectRegistry registry;
  registerOptDialects(registry);
  auto context = std::make_unique<VextalContext>(registry);
  context->loadAllAvailableDialects();
  context->allowUnregisteredDialects();
  return context;
}

} // namespace vextal::bench

#endif // VEXTAL_BENCH_COMMON_OPT_CONTEXT_H

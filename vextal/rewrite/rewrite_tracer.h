//===- rewrite_tracer.h - A listener that prints rewrites -------*- C++ -*-===//
//
// Prints one line per applied pattern and per match-failure reason:
//   applied 'DebugName' to 'dialect.op' at loc(...)
//   match failure in 'DebugName' on 'dialect.op' at loc(...): reason
// A failure reported outside a pattern names no pattern.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_REWRITE_REWRITE_TRACER_H
#define VEXTAL_REWRITE_REWRITE_TRACER_H

#include "vextal/rewrite/rewriter.h"
#include "vextal/support/imports.h"

#include <string>

namespace vextal {

class RewriteTracer : public RewriterBase::ForwardingListener {
public:
  /// Prints to `os`, passing every notification on to `next`.
  explicit RewriteTracer(raw_ostream &os, OpBuilder::Listener *next = nullptr)
      : ForwardingListener(next), os(os) {}

  void notifyPatternBegin(const Pattern &pattern, Operation *op) override;
  void notifyPatternEnd(const Pattern &pattern, LogicalResult status) override;
  void notifyMatchFailure(Location loc, function_ref<void(Diagnostic &)> reason) override;

private:
  raw_ostream &os;
  const Pattern *current = nullptr;
  /// Read when the pattern begins: the op may be gone when it ends.
  std::string currentOpName;
  std::string currentLoc;
};

} // namespace vextal

#endif // VEXTAL_REWRITE_REWRITE_TRACER_H

//===- rewrite_tracer.cpp - A listener that prints rewrites ---------------===//

#include "vextal/rewrite/rewrite_tracer.h"

namespace vextal {

// Keeps the op's name and location as text, because the pattern about to run may erase the op
// before the "applied" line is printed.
void RewriteTracer::notifyPatternBegin(const Pattern &pattern, Operation *op) {
  current = &pattern;
  currentOpName = op->getName().getStringRef().str();
  currentLoc.clear();
  raw_string_ostream locStream(currentLoc);
  op->getLoc().print(locStream);
  locStream.flush();
  ForwardingListener::notifyPatternBegin(pattern, op);
}

void RewriteTracer::notifyPatternEnd(const Pattern &pattern, LogicalResult status) {
  if (succeeded(status)) {
    os << "applied '" << pattern.getDebugName() << "' to '" << currentOpName << "' at "
       << currentLoc << "\n";
    os.flush();
  }
  // From here until the next begin, a reported failure is printed without a pattern name.
  current = nullptr;
  ForwardingListener::notifyPatternEnd(pattern, status);
}

void RewriteTracer::notifyMatchFailure(Location loc, function_ref<void(Diagnostic &)> reason) {
  Diagnostic diag(loc, DiagnosticSeverity::Remark);
  // When next is a rewriter listener, reason runs twice, here and again through the forwarded
  // call, so it must give the same text each time.
  reason(diag);
  os << "match failure";
  if (current)
    os << " in '" << current->getDebugName() << "' on '" << currentOpName << "'";
  os << " at ";
  loc.print(os);
  os << ": " << diag.str() << "\n";
  os.flush();
  ForwardingListener::notifyMatchFailure(loc, reason);
}

} // namespace vextal

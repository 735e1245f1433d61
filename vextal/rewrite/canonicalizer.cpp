//===- canonicalizer.cpp - Canonicalisation of IR -------------------------===//

#include "vextal/rewrite/canonicalizer.h"

#include "vextal/ir/dialect.h"
#include "vextal/ir/operation.h"
#include "vextal/rewrite/rewrite_tracer.h"

namespace vextal {

// Gathers the canonicalization patterns of loaded dialects and registered ops into one set,
// freezes it with the caller's disable and enable lists, and runs the greedy driver over the
// root's regions. The driver's own success value is dropped: its result struct decides whether a
// warning is emitted and is copied to the caller, which must read it to learn about
// non-convergence.
void populateCanonicalizationPatterns(VextalContext *context, RewritePatternSet &patterns) {
  for (Dialect *dialect : context->getLoadedDialects())
    dialect->getCanonicalizationPatterns(patterns);
  for (RegisteredOperationName name : getRegisteredOperations(context))
    name.getCanonicalizationPatterns(patterns, context);
}

LogicalResult runCanonicalizer(Operation *root, const CanonicalizerOptions &options,
                               GreedyRewriteResult *result) {
  VextalContext *context = root->getContext();
  RewritePatternSet patterns(context);
  populateCanonicalizationPatterns(context, patterns);
  FrozenRewritePatternSet frozen(std::move(patterns), options.disabledPatterns,
                                 options.enabledPatterns);

  // A copy, because `options` is const and the listener may be swapped below.
  GreedyRewriteConfig config = options.config;
  // Built before `config.listener` is overwritten, so the tracer receives the caller's listener
  // and not itself.
  RewriteTracer tracer(options.traceStream ? *options.traceStream : errs(), config.listener);
  if (options.traceRewrites)
    config.listener = &tracer;

  GreedyRewriteResult driverResult;
  (void)applyPatternsGreedily(root, frozen, config, &driverResult);
  if (result)
    *result = driverResult;
  if (!driverResult.converged && options.warnOnNonConvergence) {
    InFlightDiagnostic diag = root->emitWarning();
    diag << "canonicalization did not converge: stopped after " << driverResult.numIterations
         << (driverResult.numIterations == 1 ? " round and " : " rounds and ")
         << driverResult.numRewrites << " rewrites";
  }
  return success();
}

} // namespace vextal

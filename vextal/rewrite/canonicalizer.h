//===- canonicalizer.h - Canonicalisation of IR -----------------*- C++ -*-===//
//
// The canonicaliser gathers the canonicalisation patterns of every loaded
// dialect and of every registered op, then runs the greedy driver over the
// regions of a root op. Optionally it traces, to a stream, each applied
// pattern with the op it matched and each match-failure reason.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_REWRITE_CANONICALIZER_H
#define VEXTAL_REWRITE_CANONICALIZER_H

#include "vextal/rewrite/greedy_driver.h"
#include "vextal/rewrite/pattern_set.h"
#include "vextal/support/imports.h"

#include <string>
#include <vector>

namespace vextal {

struct CanonicalizerOptions {
  GreedyRewriteConfig config;
  /// Patterns (by debug name or label) to leave out, or to keep alone.
  std::vector<std::string> disabledPatterns;
  std::vector<std::string> enabledPatterns;
  /// Print applied patterns and match-failure reasons to `traceStream`
  /// (standard error when null).
  bool traceRewrites = false;
  raw_ostream *traceStream = nullptr;
  /// Report non-convergence as a warning on the root op.
  bool warnOnNonConvergence = true;
};

/// Adds the patterns of every loaded dialect (by namespace), then those of
/// every registered op (in registration order).
void populateCanonicalizationPatterns(VextalContext *context, RewritePatternSet &patterns);

/// Canonicalises the regions of `root`. Not converging is not an error: it
/// is reported as a warning (when asked) and in `result`; the function then
/// still succeeds. Failure means an error was reported.
LogicalResult runCanonicalizer(Operation *root, const CanonicalizerOptions &options,
                               GreedyRewriteResult *result = nullptr);

} // namespace vextal

#endif // VEXTAL_REWRITE_CANONICALIZER_H

//===- greedy_driver.h - Applying patterns to a fixed point -----*- C++ -*-===//
//
// The greedy driver keeps a worklist of ops. For each op it erases it when
// trivially dead, else folds it (constants materialised, deduplicated and
// hoisted by an OperationFolder), else tries its patterns by benefit. What
// changed, and the users and producers it touched, go back on the worklist.
// A round ends when the worklist is empty; rounds repeat while something
// changed, up to a bound, and rewrites are bounded as well, so that patterns
// that undo each other end in a non-convergence result, never a hang.
//
// The driver works on unverified IR only when called through this API; a
// client that cannot trust its input verifies first.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_REWRITE_GREEDY_DRIVER_H
#define VEXTAL_REWRITE_GREEDY_DRIVER_H

#include "vextal/rewrite/pattern_set.h"
#include "vextal/rewrite/rewriter.h"
#include "vextal/support/imports.h"

#include <cstdint>

namespace vextal {

struct GreedyRewriteConfig {
  static constexpr int64_t kNoLimit = -1;
  /// Chosen from the size of the IR: `kRewritesPerOp` per op at the start,
  /// plus `kMinRewrites`.
  static constexpr int64_t kAutomatic = -2;
  static constexpr int64_t kRewritesPerOp = 64;
  static constexpr int64_t kMinRewrites = 4096;

  /// Process ops in pre-order (parents, then what they hold, in block
  /// order); else in post-order.
  bool useTopDownTraversal = true;
  /// Try fold hooks.
  bool enableFolding = true;
  /// Deduplicate and hoist constants.
  bool enableConstantCSE = true;
  /// Rounds over the whole IR (at least 1), or kNoLimit.
  int64_t maxIterations = 10;
  /// Folds, erasures and pattern applications over all rounds; kNoLimit,
  /// or kAutomatic.
  int64_t maxNumRewrites = kAutomatic;
  /// Hears of every change the driver makes, and of match failures.
  RewriterBase::Listener *listener = nullptr;
};

struct GreedyRewriteResult {
  /// A round found nothing to do.
  bool converged = false;
  /// The IR was changed.
  bool changed = false;
  int64_t numIterations = 0;
  int64_t numRewrites = 0;
  /// The rewrite bound stopped the driver.
  bool hitRewriteLimit = false;
};

/// Rewrites the ops in `region` (not the op holding it). Success when it
/// converged; `result`, when given, receives the details.
LogicalResult applyPatternsGreedily(Region &region, const FrozenRewritePatternSet &patterns,
                                    GreedyRewriteConfig config = GreedyRewriteConfig(),
                                    GreedyRewriteResult *result = nullptr);

/// The same over every region of `op`.
LogicalResult applyPatternsGreedily(Operation *op, const FrozenRewritePatternSet &patterns,
                                    GreedyRewriteConfig config = GreedyRewriteConfig(),
                                    GreedyRewriteResult *result = nullptr);

} // namespace vextal

#endif // VEXTAL_REWRITE_GREEDY_DRIVER_H

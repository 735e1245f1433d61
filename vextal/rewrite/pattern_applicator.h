//===- pattern_applicator.h - Trying the patterns of an op ------*- C++ -*-===//
//
// For each kind of op (operation name) the applicator merges, once, the
// patterns rooted at that name with the interface-, trait- and any-rooted
// patterns that apply to it, ordered by benefit and then by the order they
// were added. Afterwards finding an op's patterns is one hash lookup.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_REWRITE_PATTERN_APPLICATOR_H
#define VEXTAL_REWRITE_PATTERN_APPLICATOR_H

#include "vextal/rewrite/pattern_set.h"
#include "vextal/rewrite/rewriter.h"
#include "vextal/support/imports.h"

namespace vextal {

class PatternApplicator {
public:
  explicit PatternApplicator(const FrozenRewritePatternSet &patterns) : patterns(patterns) {}

  /// The patterns that may match `op`, best first.
  ArrayRef<const RewritePattern *> getPatternsFor(Operation *op);

  /// Tries the patterns of `op` until one succeeds; `canApply`, when given,
  /// may skip a pattern. The rewriter's insertion point is set before `op`
  /// for each attempt, and its listener hears of the begin and end of
  /// each.
  LogicalResult matchAndRewrite(Operation *op, PatternRewriter &rewriter,
                                function_ref<bool(const RewritePattern &)> canApply = {});

private:
  FrozenRewritePatternSet patterns;
  DenseMap<OperationName, SmallVector<const RewritePattern *, 4>> cache;
};

} // namespace vextal

#endif // VEXTAL_REWRITE_PATTERN_APPLICATOR_H

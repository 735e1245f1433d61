//===- pattern_applicator.cpp - Trying the patterns of an op --------------===//

#include "vextal/rewrite/pattern_applicator.h"

namespace vextal {

ArrayRef<const RewritePattern *> PatternApplicator::getPatternsFor(Operation *op) {
  auto [it, inserted] = cache.try_emplace(op->getName());
  if (!inserted)
    return it->second;
  // Merge two lists that are each sorted by (benefit, order).
  ArrayRef<FrozenRewritePatternSet::Entry> specific = patterns.getOpSpecificPatterns(op->getName());
  SmallVector<FrozenRewritePatternSet::Entry, 4> others;
  for (const FrozenRewritePatternSet::Entry &entry : patterns.getOtherPatterns())
    if (entry.pattern->matchesRoot(op))
      others.push_back(entry);
  auto before = [](const FrozenRewritePatternSet::Entry &a,
                   const FrozenRewritePatternSet::Entry &b) {
    if (a.pattern->getBenefit() != b.pattern->getBenefit())
      return a.pattern->getBenefit() > b.pattern->getBenefit();
    return a.order < b.order;
  };
  SmallVector<const RewritePattern *, 4> merged;
  size_t i = 0, j = 0;
  while (i < specific.size() || j < others.size()) {
    if (j == others.size() || (i < specific.size() && before(specific[i], others[j])))
      merged.push_back(specific[i++].pattern);
    else
      merged.push_back(others[j++].pattern);
  }
  // The insertion above may have moved the bucket: look it up again.
  SmallVector<const RewritePattern *, 4> &slot = cache[op->getName()];
  slot = std::move(merged);
  return slot;
}

LogicalResult
PatternApplicator::matchAndRewrite(Operation *op, PatternRewriter &rewriter,
                                   function_ref<bool(const RewritePattern &)> canApply) {
  // Copy: applying a pattern may add entries to the cache (through nested
  // drivers) and move its storage.
  SmallVector<const RewritePattern *, 4> candidates(getPatternsFor(op).begin(),
                                                    getPatternsFor(op).end());
  RewriterBase::Listener *listener = rewriter.getRewriteListener();
  for (const RewritePattern *pattern : candidates) {
    if (canApply && !canApply(*pattern))
      continue;
    rewriter.setInsertionPoint(op);
    if (listener)
      listener->notifyPatternBegin(*pattern, op);
    LogicalResult result = pattern->matchAndRewrite(op, rewriter);
    if (listener)
      listener->notifyPatternEnd(*pattern, result);
    if (succeeded(result))
      return success();
  }
  return failure();
}

} // namespace vextal

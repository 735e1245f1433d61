//===- pattern_set.cpp - Sets of rewrite patterns -------------------------===//

#include "vextal/rewrite/pattern_set.h"

#include <algorithm>

namespace vextal {

// Filters a pattern set once and keeps the result sorted for lookup. The constructor drops
// unwanted patterns, takes ownership of the rest and files each under its root operation name or
// in a common list; PatternApplicator merges the two. The lists hold plain pointers to patterns in
// `owned`, so they are valid only while this Impl lives.
struct FrozenRewritePatternSet::Impl {
  std::vector<std::unique_ptr<RewritePattern>> owned;
  DenseMap<OperationName, SmallVector<Entry, 2>> opSpecific;
  SmallVector<Entry, 4> others;
};

namespace {
bool isNamedIn(const RewritePattern &pattern, ArrayRef<std::string> names) {
  for (const std::string &name : names) {
    if (pattern.getDebugName() == StringRef(name))
      return true;
    for (const std::string &label : pattern.getDebugLabels())
      if (label == name)
        return true;
  }
  return false;
}

void sortByBenefit(SmallVectorImpl<FrozenRewritePatternSet::Entry> &entries) {
  // The sort must be stable: equal benefits keep rising order numbers, which the merge in
  // PatternApplicator relies on. Benefits 1, 5, 1 with orders 0, 1, 2 come out as orders 1, 0, 2.
  std::stable_sort(entries.begin(), entries.end(), [](const auto &a, const auto &b) {
    return a.pattern->getBenefit() > b.pattern->getBenefit();
  });
}
} // namespace

FrozenRewritePatternSet::FrozenRewritePatternSet() : impl(std::make_shared<Impl>()) {}

FrozenRewritePatternSet::FrozenRewritePatternSet(RewritePatternSet &&patterns,
                                                 ArrayRef<std::string> disabled,
                                                 ArrayRef<std::string> enabled) {
  auto newImpl = std::make_shared<Impl>();
  unsigned order = 0;
  for (std::unique_ptr<RewritePattern> &pattern : patterns.getNativePatterns()) {
    // Being named in `disabled` wins over `enabled`, and an empty `enabled` admits all other
    // patterns that can match.
    if (!pattern || pattern->getBenefit().isImpossibleToMatch() || isNamedIn(*pattern, disabled) ||
        (!enabled.empty() && !isNamedIn(*pattern, enabled)))
      continue;
    // Numbers run across both kinds of list, so ties between them can be settled later; skipped
    // patterns use none.
    Entry entry{pattern.get(), order++};
    if (std::optional<OperationName> root = pattern->getRootKindName())
      newImpl->opSpecific[*root].push_back(entry);
    else
      newImpl->others.push_back(entry);
    newImpl->owned.push_back(std::move(pattern));
  }
  patterns.clear();
  for (auto &bucket : newImpl->opSpecific)
    sortByBenefit(bucket.second);
  sortByBenefit(newImpl->others);
  impl = std::move(newImpl);
}

ArrayRef<FrozenRewritePatternSet::Entry>
FrozenRewritePatternSet::getOpSpecificPatterns(OperationName name) const {
  auto it = impl->opSpecific.find(name);
  if (it == impl->opSpecific.end())
    return {};
  return it->second;
}

ArrayRef<FrozenRewritePatternSet::Entry> FrozenRewritePatternSet::getOtherPatterns() const {
  return impl->others;
}

size_t FrozenRewritePatternSet::size() const { return impl->owned.size(); }

} // namespace vextal

//===- pattern_set.h - Sets of rewrite patterns -----------------*- C++ -*-===//
//
// RewritePatternSet collects patterns in the order they are added.
// FrozenRewritePatternSet is its immutable, shareable form, indexed by root:
// patterns of an operation name are found by that name, the others (rooted
// at an interface, a trait or any op) are kept apart so that each kind of
// op is checked against them once.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_REWRITE_PATTERN_SET_H
#define VEXTAL_REWRITE_PATTERN_SET_H

#include "vextal/rewrite/pattern.h"
#include "vextal/support/imports.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace vextal {

class RewritePatternSet {
public:
  explicit RewritePatternSet(VextalContext *context) : context(context) {}
  RewritePatternSet(VextalContext *context, std::unique_ptr<RewritePattern> pattern)
      : context(context) {
    add(std::move(pattern));
  }
  RewritePatternSet(RewritePatternSet &&) = default;
  RewritePatternSet &operator=(RewritePatternSet &&) = default;

  VextalContext *getContext() const { return context; }
  std::vector<std::unique_ptr<RewritePattern>> &getNativePatterns() { return patterns; }
  size_t size() const { return patterns.size(); }
  bool empty() const { return patterns.empty(); }
  void clear() { patterns.clear(); }

  /// Constructs each of Ts, in order, from the same arguments (typically
  /// the context). At least one class: else `add(std::make_unique<P>(...))`
  /// would land here and add nothing.
  template <typename... Ts, typename Arg, typename... Args>
  requires(sizeof...(Ts) > 0) RewritePatternSet &add(Arg &&arg, Args &&...args) {
    (addImpl<Ts>({}, arg, args...), ...);
    return *this;
  }
  /// The same, with debug labels on each pattern.
  template <typename... Ts, typename Arg, typename... Args>
  requires(sizeof...(Ts) > 0) RewritePatternSet &addWithLabel(ArrayRef<StringRef> labels, Arg &&arg,
                                                              Args &&...args) {
    (addImpl<Ts>(labels, arg, args...), ...);
    return *this;
  }
  RewritePatternSet &add(std::unique_ptr<RewritePattern> pattern) {
    patterns.push_back(std::move(pattern));
    return *this;
  }

private:
  template <typename T, typename... Args> void addImpl(ArrayRef<StringRef> labels, Args &&...args) {
    std::unique_ptr<T> pattern = RewritePattern::create<T>(std::forward<Args>(args)...);
    pattern->addDebugLabels(labels);
    patterns.push_back(std::move(pattern));
  }

  VextalContext *context;
  std::vector<std::unique_ptr<RewritePattern>> patterns;
};

class FrozenRewritePatternSet {
public:
  /// A pattern with its position in the original set (ties of benefit go
  /// to the earlier one).
  struct Entry {
    const RewritePattern *pattern;
    unsigned order;
  };

  FrozenRewritePatternSet();
  /// Takes the patterns of `patterns`. A pattern whose debug name or one of
  /// whose labels is in `disabled` is dropped; when `enabled` is not empty,
  /// only patterns named or labelled there are kept. Patterns that can
  /// never match are dropped too.
  FrozenRewritePatternSet(RewritePatternSet &&patterns, ArrayRef<std::string> disabled = {},
                          ArrayRef<std::string> enabled = {});

  /// Patterns rooted at `name`, in benefit order.
  ArrayRef<Entry> getOpSpecificPatterns(OperationName name) const;
  /// Patterns rooted at an interface, a trait or any op, in benefit order.
  ArrayRef<Entry> getOtherPatterns() const;
  size_t size() const;

private:
  struct Impl;
  std::shared_ptr<const Impl> impl;
};

} // namespace vextal

#endif // VEXTAL_REWRITE_PATTERN_SET_H

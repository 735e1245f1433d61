//===- test_support.h - Shared fixture of the rewrite tests -----*- C++ -*-===//

#ifndef VEXTAL_UNITTESTS_REWRITE_TEST_SUPPORT_H
#define VEXTAL_UNITTESTS_REWRITE_TEST_SUPPORT_H

#include "test/lib/rewrite_test/rewrite_test_ops.h"
#include "vextal/asm/parser.h"
#include "vextal/ir/context.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/rewrite/rewriter.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace vextal::rewrite_test {

/// A context with builtin, func and rwtest loaded; every diagnostic is
/// captured instead of printed.
class RewriteTest : public ::testing::Test {
protected:
  RewriteTest();

  /// Parses `text` (generic op forms); fails the test on a parse error.
  OwningOpRef<Operation *> parse(StringRef text);
  /// The textual form of `op`.
  static std::string print(Operation *op);
  /// The first op named `name` in `root` (pre-order), or null.
  static Operation *find(Operation *root, StringRef name);
  static unsigned count(Operation *root, StringRef name);

  VextalContext context;
  std::vector<std::string> diagnostics;

private:
  std::optional<ScopedDiagnosticHandler> handler;
};

/// Records every notification as a line of text.
struct RecordingListener : public RewriterBase::Listener {
  void notifyOperationInserted(Operation *op, OpBuilder::InsertPoint previous) override;
  void notifyOperationModified(Operation *op) override;
  void notifyOperationReplaced(Operation *op, ValueRange replacement) override;
  void notifyOperationErased(Operation *op) override;
  void notifyPatternEnd(const Pattern &pattern, LogicalResult status) override;
  void notifyMatchFailure(Location loc, function_ref<void(Diagnostic &)> reason) override;

  /// The events whose text starts with `prefix`.
  std::vector<std::string> with(StringRef prefix) const;

  std::vector<std::string> events;
  std::vector<std::string> reasons;
};

} // namespace vextal::rewrite_test

#endif // VEXTAL_UNITTESTS_REWRITE_TEST_SUPPORT_H

//===- test_support.cpp - Shared fixture of the rewrite tests -------------===//

#include "unittests/rewrite/test_support.h"

#include "vextal/asm/printer.h"
#include "vextal/dialects/builtin/builtin_dialect.h"
#include "vextal/dialects/func/func_dialect.h"

namespace vextal::rewrite_test {

// The handler is set up last, after the dialects are loaded. It is also declared after `context`
// and `diagnostics`, so it is destroyed before both and cannot outlive what it refers to.
RewriteTest::RewriteTest() {
  context.getOrLoadDialect<BuiltinDialect>();
  context.getOrLoadDialect<func::FuncDialect>();
  context.getOrLoadDialect<rwtest::RewriteTestDialect>();
  handler.emplace(&context, [this](Diagnostic &diag) { diagnostics.push_back(diag.str()); });
}

OwningOpRef<Operation *> RewriteTest::parse(StringRef text) {
  OwningOpRef<Operation *> module = parseSourceString(text, ParserConfig(&context, false));
  // Non-fatal, because a function that returns a value cannot use `ASSERT_TRUE`. The caller gets a
  // null module after a parse error and has to check it before use.
  EXPECT_TRUE(module) << "parse failed: " << (diagnostics.empty() ? "" : diagnostics.back());
  return module;
}

std::string RewriteTest::print(Operation *op) { return printToString(op); }

Operation *RewriteTest::find(Operation *root, StringRef name) {
  Operation *found = nullptr;
  // Pre-order visits an op before its nested ops, so of two nested ops with the same name the
  // outer one is found. The interrupt keeps a later match from overwriting the first.
  root->walk<WalkOrder::PreOrder>([&](Operation *op) {
    if (op->getName().getStringRef() != name)
      return WalkResult::advance();
    found = op;
    return WalkResult::interrupt();
  });
  return found;
}

unsigned RewriteTest::count(Operation *root, StringRef name) {
  unsigned n = 0;
  // The comparison adds 1 or 0 per visited op.
  root->walk([&](Operation *op) { n += op->getName().getStringRef() == name; });
  return n;
}

// The previous position is ignored, so a moved op and a new one leave the same text.
void RecordingListener::notifyOperationInserted(Operation *op, OpBuilder::InsertPoint) {
  events.push_back("inserted " + op->getName().getStringRef().str());
}
void RecordingListener::notifyOperationModified(Operation *op) {
  events.push_back("modified " + op->getName().getStringRef().str());
}
void RecordingListener::notifyOperationReplaced(Operation *op, ValueRange) {
  events.push_back("replaced " + op->getName().getStringRef().str());
}
void RecordingListener::notifyOperationErased(Operation *op) {
  events.push_back("erased " + op->getName().getStringRef().str());
}
void RecordingListener::notifyPatternEnd(const Pattern &pattern, LogicalResult status) {
  // Failed patterns leave no event here.
  if (succeeded(status))
    events.push_back("applied " + pattern.getDebugName().str());
}
void RecordingListener::notifyMatchFailure(Location loc, function_ref<void(Diagnostic &)> reason) {
  // The diagnostic is local and never emitted, so the text does not reach the fixture's
  // `diagnostics`. It is stored bare in `reasons` and prefixed in `events`.
  Diagnostic diag(loc, DiagnosticSeverity::Remark);
  reason(diag);
  reasons.push_back(diag.str());
  events.push_back("failure " + diag.str());
}

// Keeps the recorded order and returns copies, so clearing `events` later does not affect the
// result.
std::vector<std::string> RecordingListener::with(StringRef prefix) const {
  std::vector<std::string> result;
  for (const std::string &event : events)
    if (StringRef(event).starts_with(prefix))
      result.push_back(event);
  return result;
}

} // namespace vextal::rewrite_test

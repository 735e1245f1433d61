//===- parser_test_utils.h - Shared fixture of the parser tests -*- C++ -*-===//

#ifndef UNITTESTS_ASM_PARSER_PARSER_TEST_UTILS_H
#define UNITTESTS_ASM_PARSER_PARSER_TEST_UTILS_H

#include "test_dialect.h"

#include "vextal/asm/parser.h"
#include "vextal/ir/builder.h"
#include "vextal/ir/context.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/operation.h"

#include <gtest/gtest.h>

#include <string>

namespace vextal::testing {

/// A context with the ptest dialect loaded and unregistered dialects allowed
/// (so "test.op" works in the generic form), capturing diagnostics.
class ParserTest : public ::testing::Test {
protected:
  ParserTest() : builder(&ctx), capture(&ctx) {
    ctx.getOrLoadDialect<ptest::PTestDialect>();
    ctx.allowUnregisteredDialects(true);
  }

  OwningOpRef<Operation *> parse(StringRef text) {
    return parseSourceString(text, ParserConfig(&ctx, false), "input.vx");
  }

  /// The single error of a failed parse as "line:col: message".
  std::string parseError(StringRef text) {
    capture.clear();
    OwningOpRef<Operation *> op = parse(text);
    if (op)
      return "<parsed>";
    if (capture.size() != 1)
      return "<" + std::to_string(capture.size()) + " diagnostics>";
    const CapturedDiagnostic &diag = capture.getDiagnostics()[0];
    std::string where = "?:?";
    if (auto loc = dyn_cast<FileLineColLoc>(diag.loc))
      where = std::to_string(loc.getLine()) + ":" + std::to_string(loc.getColumn());
    return where + ": " + diag.message;
  }

  /// The first op in the body of the parsed module.
  static Operation &firstOp(Operation *module) { return module->getRegion(0).front().front(); }

  VextalContext ctx;
  Builder builder;
  DiagnosticCapture capture;
};

} // namespace vextal::testing

#endif // UNITTESTS_ASM_PARSER_PARSER_TEST_UTILS_H

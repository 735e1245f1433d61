//===- dialects_test_support.h - Context and IR helpers for dialect tests -===//

#ifndef VEXTAL_UNITTESTS_DIALECTS_DIALECTS_TEST_SUPPORT_H
#define VEXTAL_UNITTESTS_DIALECTS_DIALECTS_TEST_SUPPORT_H

#include "vextal/asm/parser.h"
#include "vextal/asm/printer.h"
#include "vextal/dialects/affine/affine_dialect.h"
#include "vextal/dialects/affine/affine_map_attr.h"
#include "vextal/dialects/arith/arith_dialect.h"
#include "vextal/dialects/builtin/builtin_dialect.h"
#include "vextal/dialects/builtin/builtin_ops.h"
#include "vextal/dialects/complex/complex_dialect.h"
#include "vextal/dialects/func/func_dialect.h"
#include "vextal/ir/block.h"
#include "vextal/ir/context.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/op_builder.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/verifier.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace vextal::dialects_test {

/// A context with the sibling dialects, a block to build in, and captured
/// diagnostics.
class DialectsTest : public ::testing::Test {
protected:
  // Dialects are loaded before the module is created, since ModuleOp belongs to the builtin
  // dialect. A test using a further dialect must load it itself.
  DialectsTest() : builder(&ctx), diagnostics(&ctx) {
    ctx.getOrLoadDialect<BuiltinDialect>();
    ctx.getOrLoadDialect<func::FuncDialect>();
    ctx.getOrLoadDialect<arith::ArithDialect>();
    ctx.getOrLoadDialect<affine::AffineDialect>();
    ctx.getOrLoadDialect<complex::ComplexDialect>();
    module = ModuleOp::create(builder.getUnknownLoc());
    // New ops are appended to the module body until a test moves the insertion point.
    builder.setInsertionPointToEnd(module.getBody());
  }
  // Runs before the members are destroyed, so the module is erased while its context still exists.
  ~DialectsTest() override { module->erase(); }

  Location loc() { return builder.getUnknownLoc(); }
  // Counts only ops directly in the module body, not those nested in their regions.
  size_t numOps() { return module.getBody()->getOperations().size(); }

  /// Parses `text` as one module; null (with `diagnostics` filled) on error.
  OwningOpRef<Operation *> parse(StringRef text) {
    // The parsed module is separate from the fixture's `module`, and the returned reference owns
    // it.
    return parseSourceString(text, ParserConfig(&ctx));
  }

  /// The map of `affine_map<text>`, or a null optional on a parse error.
  std::optional<AffineMap> parseMap(StringRef text) {
    // The caller passes only the inner text: "(d0) -> (d0)" is parsed as "affine_map<(d0) ->
    // (d0)>".
    Attribute attr = parseAttribute(("affine_map<" + text.str() + ">"), &ctx);
    // Covers both a null attribute from a failed parse and an attribute of another kind.
    auto mapAttr = dyn_cast_or_null<AffineMapAttr>(attr);
    if (!mapAttr)
      return std::nullopt;
    return mapAttr.getValue();
  }

  static std::string str(const AffineMap &map) {
    std::string text;
    raw_string_ostream os(text);
    map.print(os);
    // Pushes any buffered output into `text` before it is returned; the other overloads do the
    // same.
    os.flush();
    return text;
  }
  static std::string str(AffineExpr expr) {
    std::string text;
    raw_string_ostream os(text);
    expr.print(os);
    os.flush();
    return text;
  }
  static std::string str(Attribute attr) {
    std::string text;
    raw_string_ostream os(text);
    attr.print(os);
    os.flush();
    return text;
  }

  // Must stay the first member: the builder and the diagnostic capture are constructed from its
  // address and destroyed before it.
  VextalContext ctx;
  OpBuilder builder;
  DiagnosticCapture diagnostics;
  ModuleOp module;
};

} // namespace vextal::dialects_test

#endif // VEXTAL_UNITTESTS_DIALECTS_DIALECTS_TEST_SUPPORT_H

//===- diagnostics_test.cpp - Values and source lines in diagnostics -------===//

#include "parser_test_utils.h"

#include "vextal/asm/printer.h"
#include "vextal/ir/block.h"
#include "vextal/ir/region.h"

#include <functional>

namespace vextal::testing {
namespace {

// Checks how values, operations and source lines appear in diagnostics. The tests emit an error,
// which the fixture's `capture` records, and compare either the recorded message or, for source
// lines, the full output of render(). That helper rebuilds a diagnostic from the recorded
// location, severity and text and hands it to the engine of `ctx`, which must be the context that
// parsed the source. Loops clear `capture` before each case, because the checks read index 0.
class DiagnosticsTest : public ParserTest {
protected:
  /// Everything the engine prints for `diag`, source lines included.
  std::string render(const CapturedDiagnostic &captured) {
    Diagnostic diag(captured.loc, captured.severity);
    diag << captured.message;
    std::string text;
    {
      // The inner scope destroys the stream before `text` is returned, so nothing can be left in
      // its buffer.
      raw_string_ostream os(text);
      ctx.getDiagEngine().render(os, diag);
    }
    return text;
  }
};

TEST_F(DiagnosticsTest, ValuesPrintTheirSSANames) {
  OwningOpRef<Operation *> module = parse("%0 = \"u.a\"() : () -> i32\n"
                                          "\"u.loop\"() ({\n"
                                          "^bb0(%i: index):\n"
                                          "  %x = \"u.b\"(%i, %0) : (index, i32) -> i32\n"
                                          "}) : () -> ()\n");
  ASSERT_TRUE(module);
  Block &body = module->getRegion(0).front();
  Operation &loop = *std::next(body.begin());
  Block &loopBody = loop.getRegion(0).front();
  // The names %i and %x of the source are not kept. Numbering runs on into the nested region:
  // `result` takes %0, so `inner` becomes %1, while the entry block's argument is counted apart as
  // %arg0.
  Value result = body.front().getResult(0);
  Value argument = loopBody.getArgument(0);
  Value inner = loopBody.front().getResult(0);
  // Belongs to no region, so there is no enclosing operation whose print could give its argument a
  // name.
  Block detached;
  Value orphan = detached.addArgument(builder.getI32Type(), builder.getUnknownLoc());

  struct Case {
    Value value;
    const char *expected;
  } cases[] = {
      {result, "%0"},
      // Arguments of an entry block without hints.
      {argument, "%arg0"},
      {inner, "%1"},
      // In no printed tree: the short description.
      {orphan, "<block argument #0 : i32>"},
  };
  for (const Case &c : cases) {
    capture.clear();
    // The temporary diagnostic is reported at the end of this statement, so the message is already
    // captured on the next line.
    emitError(builder.getUnknownLoc()) << "bad " << c.value;
    ASSERT_EQ(capture.size(), 1u);
    EXPECT_EQ(capture.getMessages()[0], std::string("bad ") + c.expected);
  }
  // Derived handles print the same way.
  capture.clear();
  emitError(builder.getUnknownLoc()) << cast<OpResult>(result);
  EXPECT_EQ(capture.getMessages()[0], "%0");
}

TEST_F(DiagnosticsTest, OperationsPrintTheirGenericFormOnOneLine) {
  OwningOpRef<Operation *> module =
      parse("%0 = \"u.a\"() : () -> i32\n"
            "\"u.loop\"() ({\n"
            "^bb0(%i: index):\n"
            "  %x = \"u.b\"(%i, %0) {k = 1 : i32} : (index, i32) -> i32\n"
            "}, {\n"
            "}) : () -> ()\n"
            "\"ptest.props\"() <{value = 3}> : () -> ()\n");
  ASSERT_TRUE(module) << capture.str();
  Block &body = module->getRegion(0).front();
  Operation &loop = *std::next(body.begin());
  Operation *inner = &loop.getRegion(0).front().front();
  auto props = cast<ptest::PropsOp>(&body.back());

  struct Case {
    // A callback rather than a value, since the cases stream different types: an Operation by
    // reference, by pointer, a typed op handle and a null pointer.
    std::function<void(InFlightDiagnostic &)> stream;
    const char *expected;
  } cases[] = {
      // Every region, empty or not, is elided.
      {[&](InFlightDiagnostic &d) { d << loop; }, "\"u.loop\"() ({...}, {...}) : () -> ()"},
      // Results and operands carry the names a print of the scope gives.
      {[&](InFlightDiagnostic &d) { d << inner; },
       "%1 = \"u.b\"(%arg0, %0) {k = 1 : i32} : (index, i32) -> i32"},
      {[&](InFlightDiagnostic &d) { d << props; }, "\"ptest.props\"() <{value = 3}> : () -> ()"},
      {[&](InFlightDiagnostic &d) { d << static_cast<Operation *>(nullptr); },
       "<<NULL OPERATION>>"},
  };
  for (const Case &c : cases) {
    capture.clear();
    InFlightDiagnostic diag = emitError(builder.getUnknownLoc());
    c.stream(diag);
    // `diag` is a named variable that lives until the end of the iteration; without this call
    // nothing would be captured yet when the size is checked.
    diag.report();
    ASSERT_EQ(capture.size(), 1u);
    EXPECT_EQ(capture.getMessages()[0], c.expected);
  }
}

TEST_F(DiagnosticsTest, WithoutThePrinterAnOperationShowsItsName) {
  // Nothing has parsed into or printed from this context.
  VextalContext bare;
  bare.allowUnregisteredDialects();
  // The fixture's `capture` listens to `ctx`, so errors of this second context need a capture of
  // their own.
  DiagnosticCapture bareCapture(&bare);
  Operation *op =
      Operation::create(UnknownLoc::get(&bare), OperationName("u.op", &bare), TypeRange(),
                        ValueRange(), NamedAttrList(), OpaqueProperties(nullptr), 0);
  // Only the quoted name is expected, without the operand list and type that the generic form
  // would add.
  emitError(UnknownLoc::get(&bare)) << "bad " << op;
  ASSERT_EQ(bareCapture.size(), 1u);
  EXPECT_EQ(bareCapture.getMessages()[0], "bad \"u.op\"");
  // The operation was never put into a block, so nothing else frees it; it has to go before `bare`
  // is destroyed.
  op->erase();
}

TEST_F(DiagnosticsTest, EachBufferShowsItsOwnLines) {
  // Two files, and two chunks of a third that keep its line numbers.
  ASSERT_TRUE(parseSourceString("\"u.a\"() : () -> ()\n", ParserConfig(&ctx), "a.vx"));
  // The parse results are not kept, so the lines shown later must come from text held for the
  // context, not from the IR.
  ASSERT_TRUE(parseSourceString("\"u.b\"() : () -> ()\n", ParserConfig(&ctx), "b.vx"));
  ASSERT_TRUE(parseSourceString("\"u.c1\"() : () -> ()\n", ParserConfig(&ctx, true, 1), "c.vx"));
  ASSERT_TRUE(parseSourceString("\"u.c5\"() : () -> ()\n", ParserConfig(&ctx, true, 5), "c.vx"));
  // Parsing a file again replaces its text.
  ASSERT_TRUE(parseSourceString("\"u.b2\"() : () -> ()\n", ParserConfig(&ctx), "b.vx"));

  struct Case {
    const char *file;
    unsigned line;
    const char *expectedLine;
  } cases[] = {
      {"a.vx", 1, "\"u.a\"() : () -> ()\n"},
      {"b.vx", 1, "\"u.b2\"() : () -> ()\n"},
      {"c.vx", 1, "\"u.c1\"() : () -> ()\n"},
      {"c.vx", 5, "\"u.c5\"() : () -> ()\n"},
      {"c.vx", 3, nullptr},
      {"d.vx", 1, nullptr},
  };
  for (const Case &c : cases) {
    capture.clear();
    emitError(FileLineColLoc::get(&ctx, c.file, c.line, 2), "oops");
    ASSERT_EQ(capture.size(), 1u);
    std::string header = std::string(c.file) + ":" + std::to_string(c.line) + ":2: error: oops\n";
    std::string expected = c.expectedLine ? header + c.expectedLine + " ^\n" : header;
    EXPECT_EQ(render(capture.getDiagnostics()[0]), expected) << c.file << ":" << c.line;
  }
}

} // namespace
} // namespace vextal::testing

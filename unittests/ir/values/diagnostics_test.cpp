//===- diagnostics_test.cpp - Reporting, handlers and rendering -----------===//

#include "vextal/ir/builder.h"
#include "vextal/ir/diagnostics.h"

#include <gtest/gtest.h>

#include <thread>

using namespace vextal;

namespace {
// Covers a diagnostic from the message being streamed together to the text a user reads. Some
// tests emit through the engine and look at what a capture or handler received; others build a
// diagnostic by hand and have the engine render it, with source lines supplied by a callback set
// on that engine. Each test gets its own context, so handlers and callbacks do not carry over to
// the next one.
class DiagnosticsTest : public ::testing::Test {
protected:
  VextalContext ctx;
  Builder b{&ctx};

  std::string render(const Diagnostic &diag) {
    std::string text;
    raw_string_ostream os(text);
    ctx.getDiagEngine().render(os, diag);
    return text;
  }
};

TEST_F(DiagnosticsTest, MessageArgumentsPrintBare) {
  DiagnosticCapture diags(&ctx);
  Type tensor = RankedTensorType::get({ShapedType::kDynamic}, b.getF32Type());
  emitError(b.getUnknownLoc()) << "expected " << 3u << " but got " << tensor << ", "
                               << b.getI32IntegerAttr(7) << ", " << -2 << ", " << true << ", "
                               << std::string("s") << "; "
                               << ArrayRef<Type>({b.getI32Type(), b.getIndexType()});
  ASSERT_EQ(diags.size(), 1u);
  EXPECT_EQ(diags.getMessages()[0],
            "expected 3 but got tensor<?xf32>, 7 : i32, -2, true, s; i32, index");
  EXPECT_EQ(diags.getDiagnostics()[0].severity, DiagnosticSeverity::Error);
  EXPECT_EQ(diags.getDiagnostics()[0].loc, b.getUnknownLoc());
}

TEST_F(DiagnosticsTest, ConvertsToFailure) {
  DiagnosticCapture diags(&ctx);
  auto check = [&]() -> LogicalResult { return emitError(b.getUnknownLoc(), "bad"); };
  EXPECT_TRUE(failed(check()));
  auto parse = [&]() -> ParseResult { return emitError(b.getUnknownLoc(), "bad"); };
  // A ParseResult converts to true on failure, the reverse of what a plain success flag would
  // give.
  EXPECT_TRUE(static_cast<bool>(parse()));
  auto value = [&]() -> FailureOr<int> { return emitError(b.getUnknownLoc(), "bad"); };
  EXPECT_TRUE(failed(value()));
  EXPECT_EQ(diags.size(), 3u);

  InFlightDiagnostic dropped = emitWarning(b.getUnknownLoc(), "dropped");
  // An abandoned diagnostic is not reported, so the count stays at the three from the conversions
  // above.
  dropped.abandon();
  EXPECT_EQ(diags.size(), 3u);
}

TEST_F(DiagnosticsTest, RendersSourceLineCaretAndNotes) {
  ctx.getDiagEngine().setSourceLineProvider(
      [](StringRef file, unsigned line) -> std::optional<std::string> {
        if (file == "in.vx" && line == 2)
          return std::string("\t%0 = foo");
        return std::nullopt;
      });
  Diagnostic diag(b.getFileLineColLoc("in.vx", 2, 3), DiagnosticSeverity::Error);
  diag << "unknown op";
  diag.attachNote(b.getFileLineColLoc("in.vx", 9, 1)) << "see here";
  // A note without a location takes that of its diagnostic, so the source line and caret appear a
  // second time.
  diag.attachNote() << "again";
  // Columns count from 1, so column 3 is the '0' after the tab and '%'. The caret line repeats the
  // tab and turns '%' into a space, which keeps the caret aligned at whatever width a tab has.
  EXPECT_EQ(render(diag), "in.vx:2:3: error: unknown op\n"
                          "\t%0 = foo\n"
                          "\t ^\n"
                          "in.vx:9:1: note: see here\n"
                          "in.vx:2:3: note: again\n"
                          "\t%0 = foo\n"
                          "\t ^\n");

  struct Case {
    Location loc;
    DiagnosticSeverity severity;
    const char *text;
  } cases[] = {
      {b.getUnknownLoc(), DiagnosticSeverity::Error, "<unknown>:0:0: error: m\n"},
      {b.getFileLineColLoc("x.vx", 1, 1), DiagnosticSeverity::Warning, "x.vx:1:1: warning: m\n"},
      {b.getFileLineColLoc("x.vx", 1, 1), DiagnosticSeverity::Remark, "x.vx:1:1: remark: m\n"},
  };
  for (const Case &c : cases) {
    Diagnostic d(c.loc, c.severity);
    d << "m";
    EXPECT_EQ(render(d), c.text);
  }
}

TEST_F(DiagnosticsTest, LongSourceLinesShowAWindowAroundTheColumn) {
  // 'a'..'z' over and over, a tab at offset 1 and a two-byte character at
  // offset 2, 1000 characters in all.
  std::string line(1000, ' ');
  for (size_t i = 0; i < line.size(); ++i)
    line[i] = static_cast<char>('a' + i % 26);
  line[1] = '\t';
  // Two bytes replace two bytes, so the offsets used in the cases below still hold.
  line.replace(2, 2, "\xC3\xA9");
  // The line is captured by reference, so assigning to it further down changes what the engine is
  // given.
  ctx.getDiagEngine().setSourceLineProvider([&](StringRef, unsigned) { return line; });
  auto render = [&](unsigned column) {
    Diagnostic diag(b.getFileLineColLoc("in.vx", 1, column), DiagnosticSeverity::Error);
    diag << "m";
    std::string text = this->render(diag);
    return text.substr(text.find('\n') + 1);
  };
  // Column 501 is offset 500, so the window covers offsets 450 to 549 and the caret follows 3 dots
  // and 50 characters, 53 in all. Columns past the end are treated as the end: the window starts
  // at 900 and the caret follows 3 + 100. For column 5 the two-byte character takes one space in
  // the caret line.
  struct Case {
    unsigned column;
    std::string shown, caret;
  } cases[] = {
      // Near the start: the first 100 characters, the caret in them.
      {5, line.substr(0, 100) + "...", " \t ^"},
      // In the middle: 50 before the column, 50 from it.
      {501, "..." + line.substr(450, 100) + "...", std::string(53, ' ') + "^"},
      // At the end of the line, and past it (a location no parser made).
      {1001, "..." + line.substr(900), std::string(103, ' ') + "^"},
      {4000000000u, "..." + line.substr(900), std::string(103, ' ') + "^"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(render(c.column), c.shown + "\n" + c.caret + "\n") << "column " << c.column;

  // A cut never splits a character, and a short line shows whole.
  line = std::string(49, 'x') + "\xC3\xA9" + std::string(200, 'y');
  // Column 101 would start the window at offset 50, the second byte of the two-byte character at
  // 49. The start moves back to 49, leaving room for 99 of the 'y's. The caret follows 3 dots,
  // that character and 49 'y's, again 53.
  EXPECT_EQ(render(101),
            "...\xC3\xA9" + std::string(99, 'y') + "...\n" + std::string(53, ' ') + "^\n");
  line = "%0 = foo";
  EXPECT_EQ(render(6), "%0 = foo\n     ^\n");
}

TEST_F(DiagnosticsTest, NewestHandlerFirst) {
  std::vector<std::string> order;
  DiagnosticEngine &engine = ctx.getDiagEngine();
  DiagnosticEngine::HandlerID outer =
      engine.registerHandler([&](Diagnostic &) { order.push_back("outer"); });
  {
    // Declines, so the older handler sees it next.
    ScopedDiagnosticHandler inner(&ctx, [&](Diagnostic &) -> LogicalResult {
      order.push_back("inner");
      return failure();
    });
    // Reaches both handlers, newest first. The inner one is gone when its scope ends, so the
    // second error reaches the outer one alone.
    emitError(b.getUnknownLoc(), "one");
  }
  emitError(b.getUnknownLoc(), "two");
  engine.eraseHandler(outer);
  EXPECT_EQ(order, (std::vector<std::string>{"inner", "outer", "outer"}));

  // Notes are captured with their diagnostic.
  DiagnosticCapture diags(&ctx);
  {
    // The diagnostic is reported when it goes out of scope, so the note has to be attached inside
    // this block.
    InFlightDiagnostic diag = emitError(b.getUnknownLoc(), "top");
    diag.attachNote() << "detail";
  }
  ASSERT_EQ(diags.size(), 1u);
  ASSERT_EQ(diags.getDiagnostics()[0].notes.size(), 1u);
  EXPECT_EQ(diags.getDiagnostics()[0].notes[0].message, "detail");
  EXPECT_EQ(diags.str(), "error: top\nnote: detail\n");
}

TEST_F(DiagnosticsTest, ConcurrentEmission) {
  DiagnosticCapture diags(&ctx);
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&]() {
      for (int i = 0; i < 100; ++i)
        emitError(b.getUnknownLoc(), "x");
    });
  for (std::thread &thread : threads)
    thread.join();
  // 8 threads with 100 errors each. The count is read after the joins, and a lost update would
  // make it smaller.
  EXPECT_EQ(diags.size(), 800u);
}
} // namespace

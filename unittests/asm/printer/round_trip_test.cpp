//===- round_trip_test.cpp - Print, parse, print is a fixed point ----------===//

#include "unittests/asm/printer/printer_fixture.h"
#include "vextal/asm/parser.h"
#include "vextal/ir/diagnostics.h"

namespace vextal::printer_test {
namespace {

// Holds printer and parser to each other: text that was printed once must parse and print again
// unchanged. These inputs need not be in printed form themselves, since
// PrintParsePrintIsAFixedPoint compares the first print with the second and not with the input.
// RoundTripTest::parseAndPrint does one parse and one print, and the tests chain it by feeding its
// result back in. Two more tests cover ops written without their dialect prefix inside
// `ptest.region`.
const char *const kRoundTripInputs[] = {
    // Generic ops: several results, properties, attributes, regions.
    "%0:2 = \"u.src\"() : () -> (i32, f32)\n"
    "%1 = \"u.use\"(%0#1, %0#0) {a = 1, b, \"odd key\" = \"s\"} : (f32, i32) -> i64\n"
    "%2 = \"ptest.props\"() <{value = 5 : i32}> : () -> index\n"
    "\"u.loop\"(%2) ({\n"
    "^bb0(%i: index, %j: f32):\n"
    "  \"u.body\"(%i, %j, %1) : (index, f32, i64) -> ()\n"
    "}, {\n"
    "}) : (index) -> ()\n",
    // Several blocks with arguments.
    "\"u.cfg\"() ({\n"
    "  %c = \"u.c\"() : () -> i32\n"
    "  \"u.br\"(%c) : (i32) -> ()\n"
    "^bb1(%x: i32):\n"
    "  \"u.ret\"(%x) : (i32) -> ()\n"
    "}) : () -> ()\n",
    // Custom forms, terminators, index lists.
    "%0 = \"u.src\"() : () -> tensor<8xf32>\n"
    "%1 = \"u.idx\"() : () -> index\n"
    "%2 = ptest.custom %1, %1 {keep = 1} : (index, index) -> i32\n"
    "%3:2 = ptest.custom : () -> (i32, f32)\n"
    "ptest.slice %0[0, %1, -4] : tensor<8xf32>\n"
    "ptest.slice %0[] : tensor<8xf32>\n"
    "ptest.yield %2, %3#1 : i32, f32\n",
    // Hints, uniquing and isolated scopes.
    "%x = \"ptest.named\"() {hints = [\"x\"]} : () -> i32\n"
    "%x_0 = \"ptest.named\"() {hints = [\"x\"]} : () -> i32\n"
    "%p:2, %q = \"ptest.named\"() {hints = [\"p\", \"\", \"q\"]} : () -> (i32, i32, i32)\n"
    "\"u.use\"(%p#1, %q, %x_0) : (i32, i32, i32) -> ()\n"
    "\"ptest.isolated\"() ({\n"
    "^bb0(%arg0: index):\n"
    "  %0 = \"u.a\"(%arg0) : (index) -> i32\n"
    "}) : () -> ()\n"
    "\"ptest.isolated\"() ({\n"
    "^bb0(%arg0: index):\n"
    "  %0 = \"u.a\"(%arg0) : (index) -> i32\n"
    "}) : () -> ()\n",
    // A module with a name and attributes.
    "module @m attributes {x = 1} {\n"
    "  \"u.op\"() : () -> ()\n"
    "}\n",
};

class RoundTripTest : public PrinterTest {
public:
  // Uses EXPECT and a placeholder result because gtest's ASSERT macros return from the function
  // and so need it to be void. The module is erased on return; only its text survives.
  std::string parseAndPrint(StringRef text, const OpPrintingFlags &flags) {
    DiagnosticCapture diags(&ctx);
    OwningOpRef<Operation *> module = parseSourceString(text, ParserConfig(&ctx));
    EXPECT_TRUE(module) << text.str() << "\n" << diags.str();
    if (!module)
      return "<parse failure>";
    return print(module.get(), flags);
  }
};

TEST_F(RoundTripTest, PrintParsePrintIsAFixedPoint) {
  for (bool generic : {false, true}) {
    OpPrintingFlags flags;
    flags.printGenericOpForm(generic);
    for (const char *input : kRoundTripInputs) {
      // The first print normalises the input. %c in the second input, for example, is only a
      // spelling in the text and not a hint, so it comes out as %0.
      std::string first = parseAndPrint(input, flags);
      std::string second = parseAndPrint(first, flags);
      EXPECT_EQ(first, second) << "generic=" << generic << "\n" << input;
      // The generic print reads back to the same custom print.
      if (generic) {
        EXPECT_EQ(parseAndPrint(first, {}), parseAndPrint(input, {})) << input;
      }
    }
  }
}

TEST_F(RoundTripTest, DefaultDialectPrefixIsDropped) {
  // Inside ptest.region, ptest ops print without their prefix; printed
  // text comes back unchanged.
  const char *canonical = "module {\n"
                          "  %0 = \"u.src\"() : () -> i32\n"
                          "  %1 = ptest.custom %0 : (i32) -> i32\n"
                          "  ptest.region {\n"
                          "  ^bb0(%arg0: i32):\n"
                          "    %2 = custom %arg0, %1 : (i32, i32) -> f32\n"
                          "    \"u.op\"(%2) : (f32) -> ()\n"
                          "    yield %arg0 : i32\n"
                          "  }\n"
                          "}\n";
  EXPECT_EQ(parseAndPrint(canonical, {}), canonical);
  // The generic form spells out full op names, so the short ones in the last print must come from
  // the printer and not from the input.
  std::string generic = parseAndPrint(canonical, OpPrintingFlags().printGenericOpForm());
  EXPECT_EQ(parseAndPrint(generic, {}), canonical);
}

TEST_F(RoundTripTest, BareNamesResolveOnlyInsideTheDefaultDialect) {
  // The same spelling means ptest.yield inside ptest.region and nothing
  // outside it, whichever the parser meets first.
  const char *inside = "ptest.region {\n"
                       "^bb0(%a: i32):\n"
                       "  yield %a : i32\n"
                       "}\n";
  // Printing generically shows which op the bare `yield` resolved to.
  std::string printed = parseAndPrint(inside, OpPrintingFlags().printGenericOpForm());
  EXPECT_NE(printed.find("\"ptest.yield\""), std::string::npos) << printed;

  const char *outside = "ptest.region {\n"
                        "^bb0(%a: i32):\n"
                        "  yield %a : i32\n"
                        "}\n"
                        "yield\n";
  DiagnosticCapture diags(&ctx);
  EXPECT_FALSE(parseSourceString(outside, ParserConfig(&ctx)));
  // One diagnostic means the inner `yield` was accepted and only the last line failed.
  ASSERT_EQ(diags.size(), 1u);
  // rfind with position 0 can match only at the start, so this tests a prefix and leaves the rest
  // of the message free.
  EXPECT_EQ(diags.getMessages()[0].rfind("unregistered operation 'yield'", 0), 0u) << diags.str();
}

} // namespace
} // namespace vextal::printer_test

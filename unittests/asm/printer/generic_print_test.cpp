//===- generic_print_test.cpp - The generic op form and modules ------------===//

#include "unittests/asm/printer/printer_fixture.h"

#include <functional>

namespace vextal::printer_test {
namespace {

// Builds operations in memory, prints them and compares the text with exact strings, line ends
// included. A row's build callback receives the running fixture, creates its ops through it and
// returns the one to print; check sets the row's flags and does the comparison. The later tests
// build their own ops and print through other routes: the operation's own print method, an op
// nested in a module, and names kept in one AsmState for several prints.
struct GenericCase {
  const char *name;
  // Takes the fixture as an argument, because the table is a constant built outside any test.
  std::function<Operation *(PrinterTest &)> build;
  const char *expected;
  bool generic = false;
  bool debugInfo = false;
};

class GenericPrintTest : public PrinterTest {
public:
  // A mismatch is not fatal, so the remaining rows still run; the row's name in the message tells
  // which one failed.
  void check(const GenericCase &c) {
    OpPrintingFlags flags;
    flags.printGenericOpForm(c.generic).enableDebugInfo(c.debugInfo);
    EXPECT_EQ(print(c.build(*this), flags), c.expected) << c.name;
  }
};

// Rows that leave generic off still expect the quoted form for ptest.props, which defines no print
// method, whereas builtin.module changes with the flag.
const GenericCase kGenericCases[] = {
    {"bare op", [](PrinterTest &t) { return t.create("u.op"); }, "\"u.op\"() : () -> ()\n"},
    {"quoted name escapes", [](PrinterTest &t) { return t.create("u.a\"b"); },
     "\"u.a\\\"b\"() : () -> ()\n"},
    {"attributes sorted, unit bare, odd key quoted",
     [](PrinterTest &t) {
       // Given as z, a, flag, odd key and expected in sorted order. The key with a space needs
       // quotes, since it is no bare identifier.
       return t.create("u.op", {}, {},
                       {t.named("z", t.builder.getStringAttr("s")),
                        t.named("a", t.builder.getI64IntegerAttr(1)),
                        t.named("flag", t.builder.getUnitAttr()),
                        t.named("odd key", t.builder.getI64IntegerAttr(2))});
     },
     "\"u.op\"() {a = 1, flag, \"odd key\" = 2, z = \"s\"} : () -> ()\n"},
    {"one result", [](PrinterTest &t) { return t.create("u.op", {}, {t.i32()}); },
     "%0 = \"u.op\"() : () -> i32\n"},
    {"two results share one name",
     [](PrinterTest &t) {
       return t.create("u.op", {}, {t.i32(), t.f32()});
     },
     "%0:2 = \"u.op\"() : () -> (i32, f32)\n"},
    {"function-typed result is wrapped",
     [](PrinterTest &t) {
       // Without the extra parentheses the output would run two arrows together, and the result
       // type could not be told from the op's own function type.
       return t.create("u.op", {}, {t.builder.getFunctionType({t.i32()}, {t.i32()})});
     },
     "%0 = \"u.op\"() : () -> ((i32) -> i32)\n"},
    {"properties of a registered op",
     [](PrinterTest &t) {
       // The op declares "value" as its property, so it moves into the angle brackets, while
       // "extra" stays in the ordinary dictionary.
       return t.create("ptest.props", {}, {t.i32()},
                       {t.named("value", t.builder.getI64IntegerAttr(5)),
                        t.named("extra", t.builder.getUnitAttr())});
     },
     "%0 = \"ptest.props\"() <{value = 5}> {extra} : () -> i32\n"},
    {"properties in the forced generic form",
     [](PrinterTest &t) {
       return t.create("ptest.props", {}, {}, {t.named("value", t.builder.getStringAttr("v"))});
     },
     "\"ptest.props\"() <{value = \"v\"}> : () -> ()\n", /*generic=*/true},
    {"op without properties prints no <>",
     [](PrinterTest &t) { return t.create("ptest.named", {}, {t.i32()}); },
     "%0 = \"ptest.named\"() : () -> i32\n"},
    {"regions: arguments, empty block, empty region",
     [](PrinterTest &t) {
       // Three regions, of which the last gets no block at all. The second gets a block without
       // contents, and its label is what tells the two apart in the text.
       Operation *op = t.create("u.loop", {}, {}, {}, 3);
       Block *body = t.addBlock(op->getRegion(0), {t.index(), t.f32()});
       t.create("u.yield", {body->getArgument(0)}, {}, {}, 0, body);
       t.addBlock(op->getRegion(1));
       return op;
     },
     "\"u.loop\"() ({\n"
     "^bb0(%arg0: index, %arg1: f32):\n"
     "  \"u.yield\"(%arg0) : (index) -> ()\n"
     "}, {\n"
     "^bb0:\n"
     "}, {\n"
     "}) : () -> ()\n"},
    {"several blocks: entry label, numbered non-entry arguments",
     [](PrinterTest &t) {
       // The entry block has no arguments, but with a second block present it is labelled all the
       // same. The argument of the later block draws from the same counter as results, hence %1
       // after %0 and not %arg0.
       Operation *op = t.create("u.cfg", {}, {}, {}, 1);
       Block *entry = t.addBlock(op->getRegion(0));
       Block *next = t.addBlock(op->getRegion(0), {t.i32()});
       Operation *c = t.create("u.c", {}, {t.i32()}, {}, 0, entry);
       t.create("u.br", {c->getResult(0)}, {}, {}, 0, entry);
       t.create("u.ret", {next->getArgument(0)}, {}, {}, 0, next);
       return op;
     },
     "\"u.cfg\"() ({\n"
     "^bb0:\n"
     "  %0 = \"u.c\"() : () -> i32\n"
     "  \"u.br\"(%0) : (i32) -> ()\n"
     "^bb1(%1: i32):\n"
     "  \"u.ret\"(%1) : (i32) -> ()\n"
     "}) : () -> ()\n"},
    {"module with nested regions indents by two",
     [](PrinterTest &t) {
       Block *body;
       Operation *module = t.createModule(body);
       Operation *src = t.create("u.src", {}, {t.i32(), t.f32()}, {}, 0, body);
       // Uses the second of two results, so the name needs a suffix: %0#1.
       Operation *wrap = t.create("u.wrap", {src->getResult(1)}, {t.f32()}, {}, 1, body);
       Block *inner = t.addBlock(wrap->getRegion(0), {t.f32()});
       t.create("u.use", {src->getResult(0), inner->getArgument(0)}, {}, {}, 0, inner);
       return module;
     },
     "module {\n"
     "  %0:2 = \"u.src\"() : () -> (i32, f32)\n"
     "  %1 = \"u.wrap\"(%0#1) ({\n"
     "  ^bb0(%arg0: f32):\n"
     "    \"u.use\"(%0#0, %arg0) : (i32, f32) -> ()\n"
     "  }) : (f32) -> f32\n"
     "}\n"},
    {"empty module",
     [](PrinterTest &t) {
       Block *body;
       return t.createModule(body);
     },
     "module {\n}\n"},
    {"module with a name and attributes",
     [](PrinterTest &t) {
       Block *body;
       // sym_name is printed as @m after the keyword and left out of the attribute list.
       Operation *module = t.createModule(body, {t.named("sym_name", t.builder.getStringAttr("m")),
                                                 t.named("x", t.builder.getI64IntegerAttr(1))});
       t.create("u.op", {}, {}, {}, 0, body);
       return module;
     },
     "module @m attributes {x = 1} {\n"
     "  \"u.op\"() : () -> ()\n"
     "}\n"},
    {"module in the generic form",
     [](PrinterTest &t) {
       Block *body;
       Operation *module = t.createModule(body, {t.named("x", t.builder.getUnitAttr())});
       t.create("u.op", {}, {}, {}, 0, body);
       return module;
     },
     "\"builtin.module\"() ({\n"
     "  \"u.op\"() : () -> ()\n"
     "}) {x} : () -> ()\n",
     /*generic=*/true},
    {"locations with debug info",
     [](PrinterTest &t) {
       Operation *op = t.create("u.op", {}, {t.i32()});
       op->setLoc(FileLineColLoc::get(&t.ctx, "f.vx", 3, 7));
       return op;
     },
     "%0 = \"u.op\"() : () -> i32 loc(\"f.vx\":3:7)\n", /*generic=*/false, /*debugInfo=*/true},
};

TEST_F(GenericPrintTest, Table) {
  for (const GenericCase &c : kGenericCases)
    check(c);
}

TEST_F(GenericPrintTest, OperationPrintUsesThePrinterOfItsContext) {
  Operation *op = create("u.op", {}, {i32()});
  // Makes a new string per call; the flush puts the text in it before it is returned.
  auto printed = [&] {
    std::string text;
    raw_string_ostream os(text);
    op->print(os);
    os.flush();
    return text;
  };
  // The fixture loads the builtin dialect, which installs the printer in
  // this context; installing it again changes nothing.
  EXPECT_EQ(printed(), "%0 = \"u.op\"() : () -> i32\n");
  registerAsmPrinterHooks(&ctx);
  EXPECT_EQ(printed(), "%0 = \"u.op\"() : () -> i32\n");
}

TEST_F(GenericPrintTest, NestedOpPrintsWithItsScopeNames) {
  Block *body;
  createModule(body);
  // Its result has no use but takes %0, so the names %1 and %2 below show that the numbering comes
  // from the whole module.
  create("u.a", {}, {i32()}, {}, 0, body);
  Operation *b = create("u.b", {}, {i32(), i32()}, {}, 0, body);
  Operation *c = create("u.c", {b->getResult(1)}, {i32()}, {}, 0, body);

  // The names a print of the whole module gives.
  EXPECT_EQ(print(c), "%2 = \"u.c\"(%1#1) : (i32) -> i32\n");
  EXPECT_EQ(getValueAsOperandString(b->getResult(1)), "%1#1");
  EXPECT_EQ(getValueAsOperandString(c->getResult(0)), "%2");
  // A local scope knows nothing outside the op.
  EXPECT_EQ(print(c, OpPrintingFlags().useLocalScope()),
            "%0 = \"u.c\"(<<UNKNOWN SSA VALUE>>) : (i32) -> i32\n");
}

TEST_F(GenericPrintTest, AsmStateNamesOnceForManyPrints) {
  Block *body;
  Operation *module = createModule(body);
  Operation *outer = create("u.wrap", {}, {}, {}, 1, body);
  Block *inner = addBlock(outer->getRegion(0), {index()});
  Operation *use = create("u.use", {inner->getArgument(0)}, {i32()}, {}, 0, inner);

  // Made once all the ops exist, as both prints below take their names from it.
  AsmState state(module);
  std::string text;
  {
    // The inner scope destroys the stream before text is compared, so nothing is left in a buffer.
    raw_string_ostream os(text);
    printValueAsOperand(inner->getArgument(0), os, state);
    os << ' ';
    printOperation(use, os, state);
  }
  EXPECT_EQ(text, "%arg0 %0 = \"u.use\"(%arg0) : (index) -> i32\n");
  std::string block;
  {
    raw_string_ostream os(block);
    // Called without a state: the name comes from the block's place as the first one in its
    // region.
    printBlockAsOperand(inner, os);
  }
  EXPECT_EQ(block, "^bb0");
}

} // namespace
} // namespace vextal::printer_test

//===- custom_print_test.cpp - Custom op printers and the printer API ------===//

#include "unittests/asm/printer/printer_fixture.h"

#include <functional>

namespace vextal::printer_test {
namespace {

// Checks the exact text that custom printers produce through OpAsmPrinter. Many tests hand a
// lambda to `printWithHook`, which runs it as the print method of a temporary `ptest.hook` op and
// returns just what it wrote. The others build ops, often inside a module, and compare the
// complete output. The hook is a static member shared by all tests and nothing here resets it, so
// a test has to install its own before it prints such an op.
class CustomPrintTest : public PrinterTest {
public:
  /// Prints a `ptest.hook` op whose print runs `body`; returns the text after
  /// "ptest.hook".
  std::string printWithHook(std::function<void(OpAsmPrinter &, Operation *)> body,
                            ArrayRef<Value> operands = {}) {
    HookOp::hook = std::move(body);
    Operation *op = create("ptest.hook", operands);
    std::string text = print(op);
    op->erase();
    // The op was erased by hand, so its entry must leave `owned` as well. This relies on `create`
    // having put it at the back.
    owned.pop_back();
    EXPECT_EQ(text.substr(0, 10), "ptest.hook");
    // Drops the ten characters of the op name and the final newline, eleven in all. For
    // "ptest.hook {a = 1}\n", 19 characters long, the eight of " {a = 1}" remain.
    return text.substr(10, text.size() - 11);
  }
};

TEST_F(CustomPrintTest, OptionalAttrDictLeadingBlankAndElision) {
  // An empty dictionary and one whose entries are all elided both print nothing, not even the
  // leading blank. Eliding a name that is absent, like `c`, changes nothing.
  struct Case {
    std::vector<std::pair<const char *, int64_t>> attrs;
    std::vector<StringRef> elided;
    const char *expected;
  } cases[] = {
      {{}, {}, ""},
      {{{"a", 1}}, {}, " {a = 1}"},
      {{{"a", 1}, {"b", 2}}, {"a"}, " {b = 2}"},
      {{{"a", 1}, {"b", 2}}, {"a", "b"}, ""},
      {{{"a", 1}, {"b", 2}}, {"c"}, " {a = 1, b = 2}"},
  };
  for (const Case &c : cases) {
    SmallVector<NamedAttribute, 4> attrs;
    for (auto [name, value] : c.attrs)
      attrs.push_back(named(name, builder.getI64IntegerAttr(value)));
    DictionaryAttr dict = DictionaryAttr::get(&ctx, attrs);
    EXPECT_EQ(printWithHook([&](OpAsmPrinter &p, Operation *) {
                p.printOptionalAttrDict(dict.getValue(), c.elided);
              }),
              c.expected);
    // The keyword depends on what remains after elision: " {b = 2}" becomes " attributes {b = 2}",
    // while an empty result prints no keyword.
    EXPECT_EQ(printWithHook([&](OpAsmPrinter &p, Operation *) {
                p.printOptionalAttrDictWithKeyword(dict.getValue(), c.elided);
              }),
              *c.expected ? std::string(" attributes") + c.expected : std::string());
  }
}

TEST_F(CustomPrintTest, FunctionalAndArrowTypes) {
  // Used as a sole result below. A single plain result loses its parentheses, but a function type
  // keeps them, because `(index) -> (i32) -> f32` would be ambiguous.
  Type fn = builder.getFunctionType({i32()}, {f32()});
  struct Case {
    std::vector<Type> inputs, results;
    const char *expected;
  } cases[] = {
      {{}, {}, "() -> ()"},
      {{i32()}, {f32()}, "(i32) -> f32"},
      {{i32(), f32()}, {f32()}, "(i32, f32) -> f32"},
      {{}, {i32(), f32()}, "() -> (i32, f32)"},
      {{index()}, {fn}, "(index) -> ((i32) -> f32)"},
  };
  for (const Case &c : cases)
    EXPECT_EQ(printWithHook([&](OpAsmPrinter &p, Operation *) {
                p.printFunctionalType(TypeRange(ArrayRef<Type>(c.inputs)),
                                      TypeRange(ArrayRef<Type>(c.results)));
              }),
              c.expected);

  // The bars mark where each call begins and ends. Nothing appears before the first one, since an
  // empty list omits the arrow too; one type goes bare and two are put in parentheses.
  EXPECT_EQ(printWithHook([&](OpAsmPrinter &p, Operation *) {
              p.printOptionalArrowTypeList(TypeRange());
              p << '|';
              p.printOptionalArrowTypeList(TypeRange({i32()}));
              p << '|';
              Type two[] = {i32(), f32()};
              p.printOptionalArrowTypeList(TypeRange(ArrayRef<Type>(two)));
            }),
            "| -> i32| -> (i32, f32)");
}

TEST_F(CustomPrintTest, AttributesKeywordsAndStreaming) {
  // The stripped form removes the `array<i64: ...>` wrapper, leaving `[]` for an empty array. The
  // i32 attribute shows the difference between the last two calls: `4 : i32` with its type and `4`
  // without.
  EXPECT_EQ(printWithHook([&](OpAsmPrinter &p, Operation *) {
              p << ' ';
              p.printStrippedAttrOrType(builder.getDenseI64ArrayAttr({1, -2}));
              p << ' ';
              p.printStrippedAttrOrType(builder.getDenseI64ArrayAttr({}));
              p << ' ';
              p.printStrippedAttrOrType(builder.getI64IntegerAttr(3));
              p << ' ';
              p.printAttribute(IntegerAttr::get(i32(), 4));
              p << ' ';
              p.printAttributeWithoutType(IntegerAttr::get(i32(), 4));
            }),
            " [1, -2] [] 3 4 : i32 4");
  // A dot is allowed in a bare keyword but a blank forces quotes. A symbol starting with a digit
  // is quoted after the `@`, and a quote inside a string is escaped.
  EXPECT_EQ(printWithHook([&](OpAsmPrinter &p, Operation *) {
              p << ' ';
              p.printKeywordOrString("plain_id.x");
              p << ' ';
              p.printKeywordOrString("needs quotes");
              p << ' ';
              p.printSymbolName("f");
              p << ' ';
              p.printSymbolName("9lives");
              p << ' ';
              p.printString("a\"b");
            }),
            " plain_id.x \"needs quotes\" @f @\"9lives\" \"a\\\"b\"");
  // Covers the stream operator for several argument types. The bool prints as a word, and the i64
  // attribute prints as `9` with no type suffix.
  EXPECT_EQ(printWithHook([&](OpAsmPrinter &p, Operation *) {
              p << ' ' << 42 << ' ' << int64_t(-7) << ' ' << "s" << ' ' << StringRef("r") << ' '
                << true << ' ' << i32() << ' ' << builder.getI64IntegerAttr(9);
            }),
            " 42 -7 s r true i32 9");
}

TEST_F(CustomPrintTest, OperandsAndTypeRanges) {
  Block *body;
  createModule(body);
  Operation *src = create("u.src", {}, {i32(), f32()}, {}, 0, body);
  // Installed directly instead of through `printWithHook`, because the hook op has to sit in the
  // same block as the op defining its operands.
  HookOp::hook = [](OpAsmPrinter &p, Operation *op) {
    p << ' ' << op->getOperands() << " : " << op->getOperandTypes();
    p << ' ';
    p.printOperand(op->getOperand(0));
  };
  Operation *hook = create("ptest.hook", {src->getResult(0), src->getResult(1)}, {}, {}, 0, body);
  // Both operands are results of one op, so they share the number `%0` and differ in the `#`
  // index. Streaming the range and calling `printOperand` give the same spelling.
  EXPECT_EQ(print(hook), "ptest.hook %0#0, %0#1 : i32, f32 %0#0\n");
}

TEST_F(CustomPrintTest, CustomOpForms) {
  Block *body;
  Operation *module = createModule(body);
  Operation *src = create("u.src", {}, {i32()}, {}, 0, body);
  Value v = src->getResult(0);
  // The three custom ops have one, two and no results, which covers a plain result name, a group
  // such as `%2:2` and no name at all.
  create("ptest.custom", {v, v}, {i32()},
         {named("keep", builder.getI64IntegerAttr(1)), named("skip", builder.getUnitAttr())}, 0,
         body);
  create("ptest.custom", {v}, {i32(), f32()}, {named("skip", builder.getUnitAttr())}, 0, body);
  create("ptest.custom", {}, {}, {}, 0, body);

  EXPECT_EQ(print(module), "module {\n"
                           "  %0 = \"u.src\"() : () -> i32\n"
                           "  %1 = ptest.custom %0, %0 {keep = 1} : (i32, i32) -> i32\n"
                           "  %2:2 = ptest.custom %0 : (i32) -> (i32, f32)\n"
                           "  ptest.custom : () -> ()\n"
                           "}\n");
  // The generic form bypasses the custom printer: op names are quoted, the module becomes
  // `builtin.module`, and `skip`, which the custom form leaves out, shows up again.
  EXPECT_EQ(print(module, OpPrintingFlags().printGenericOpForm()),
            "\"builtin.module\"() ({\n"
            "  %0 = \"u.src\"() : () -> i32\n"
            "  %1 = \"ptest.custom\"(%0, %0) {keep = 1, skip} : (i32, i32) -> i32\n"
            "  %2:2 = \"ptest.custom\"(%0) {skip} : (i32) -> (i32, f32)\n"
            "  \"ptest.custom\"() : () -> ()\n"
            "}) : () -> ()\n");
}

TEST_F(CustomPrintTest, RegionFlagsAndDefaultDialect) {
  // Inside `ptest.region` the ops of its default dialect lose their prefix, so `ptest.custom`
  // prints as `custom` and `ptest.yield` as `yield`, while `u.op` stays generic.
  struct Case {
    bool noEntryArgs, noTerminators, yieldOperand;
    const char *expected;
  } cases[] = {
      {false, false, true,
       "ptest.region {\n"
       "^bb0(%arg0: i32):\n"
       "  \"u.op\"() : () -> ()\n"
       "  custom : () -> ()\n"
       "  yield %arg0 : i32\n"
       "}\n"},
      {true, false, false,
       "ptest.region attributes {no_entry_args} {\n"
       "  \"u.op\"() : () -> ()\n"
       "  custom : () -> ()\n"
       "  yield\n"
       "}\n"},
      {false, true, false,
       "ptest.region attributes {no_terminators} {\n"
       "^bb0(%arg0: i32):\n"
       "  \"u.op\"() : () -> ()\n"
       "  custom : () -> ()\n"
       "}\n"},
  };
  for (const Case &c : cases) {
    // The flags travel as unit attributes on the op, which is why they also show up in the
    // expected `attributes {...}` text.
    SmallVector<NamedAttribute, 2> attrs;
    if (c.noEntryArgs)
      attrs.push_back(named("no_entry_args", builder.getUnitAttr()));
    if (c.noTerminators)
      attrs.push_back(named("no_terminators", builder.getUnitAttr()));
    Operation *op = create("ptest.region", {}, {}, attrs, 1);
    Block *body = addBlock(op->getRegion(0), {i32()});
    create("u.op", {}, {}, {}, 0, body);
    create("ptest.custom", {}, {}, {}, 0, body);
    // The yield uses `%arg0` only in the case that prints the block header; without that header
    // the text would use a name it never introduces. A yield is created for `no_terminators` too,
    // so its absence from the output comes from the printer.
    if (c.yieldOperand)
      create("ptest.yield", {body->getArgument(0)}, {}, {}, 0, body);
    else
      create("ptest.yield", {}, {}, {}, 0, body);
    EXPECT_EQ(print(op), c.expected);
  }
}

TEST_F(CustomPrintTest, NewlineAndIndent) {
  Block *body;
  Operation *module = createModule(body);
  HookOp::hook = [](OpAsmPrinter &p, Operation *) {
    p << " {";
    // The indent has to change before the newline it should affect, because `printNewline` also
    // writes the indentation. Inside the module body `x` therefore lands at four blanks, and the
    // closing brace returns to two.
    p.increaseIndent();
    p.printNewline();
    p << "x";
    p.decreaseIndent();
    p.printNewline();
    p << "}";
  };
  create("ptest.hook", {}, {}, {}, 0, body);
  EXPECT_EQ(print(module), "module {\n"
                           "  ptest.hook {\n"
                           "    x\n"
                           "  }\n"
                           "}\n");
}

} // namespace
} // namespace vextal::printer_test

//===- ssa_naming_test.cpp - Result, argument and block names --------------===//

#include "unittests/asm/printer/printer_fixture.h"

namespace vextal::printer_test {
namespace {

// Checks which names results, block arguments and blocks get, mostly through `ptest.named`, whose
// attributes supply hints. Result hints run through a table: nameResults turns each entry into a
// module, prints it and keeps only the definitions. The other tests build their IR by hand and
// compare the printed text. Between them they show that hints are cleaned up and made unique by a
// suffix, that unhinted results count up from %0, that unhinted entry arguments become %argN, and
// that isolated ops start afresh.
class SSANamingTest : public PrinterTest {
public:
  /// Prints a module holding one `ptest.named` per entry of `hints` (each
  /// list names that op's results; its size is the result count), and
  /// returns the result definitions, one line each.
  std::string nameResults(std::vector<std::vector<const char *>> hints) {
    Block *body;
    Operation *module = createModule(body);
    for (const std::vector<const char *> &opHints : hints) {
      SmallVector<Attribute, 4> strs;
      SmallVector<Type, 4> types;
      bool any = false;
      for (const char *hint : opHints) {
        // A null hint becomes a unit attribute, which NamedOp skips because it is not a string.
        // The placeholder keeps later hints at the index of their result.
        strs.push_back(hint ? Attribute(builder.getStringAttr(hint))
                            : Attribute(builder.getUnitAttr()));
        types.push_back(i32());
        any |= hint != nullptr;
      }
      SmallVector<NamedAttribute, 1> attrs;
      // An op without any hint gets no attribute, which NamedOp also takes as no hints.
      if (any)
        attrs.push_back(named("hints", builder.getArrayAttr(strs)));
      create("ptest.named", {}, types, attrs, 0, body);
    }
    std::string text = print(module);
    // Keep only "%... =" of each line.
    std::string defs;
    size_t pos = 0;
    // Cuts from the first % of a line to the " = " before the op name, then jumps to the next line
    // so that the attributes are not scanned. `%a:2, %b = "ptest.named"() ...` leaves `%a:2, %b`.
    while ((pos = text.find('%', pos)) != std::string::npos) {
      size_t end = text.find(" = ", pos);
      defs += text.substr(pos, end - pos) + "\n";
      pos = text.find('\n', end);
    }
    return defs;
  }
};

TEST_F(SSANamingTest, ResultHints) {
  // Suffixes take the first free number: with x_0 already used, hints x and x give %x and %x_1.
  // Hints that look like generated names get a suffix at once, so "0" becomes %0_0 even before any
  // counter value is printed, and "arg0" becomes %arg0_0.
  struct Case {
    const char *name;
    // Within one op a hint opens a group that also covers the unhinted results after it: {"a",
    // nullptr, "b"} puts results 0 and 1 under %a and result 2 under %b.
    std::vector<std::vector<const char *>> hints;
    const char *expected;
  } cases[] = {
      {"no hints count up", {{nullptr}, {nullptr}}, "%0\n%1\n"},
      {"equal hints get suffixes", {{"x"}, {"x"}, {"x"}}, "%x\n%x_0\n%x_1\n"},
      {"hints do not use up numbers", {{nullptr}, {"x"}, {nullptr}}, "%0\n%x\n%1\n"},
      {"invalid characters become _", {{"a b/c"}, {"c-1"}, {"$.ok"}}, "%a_b_c\n%c-1\n%$.ok\n"},
      {"a numeric hint never meets a counter", {{"0"}, {nullptr}, {"0"}}, "%0_0\n%0\n%0_1\n"},
      {"an argN hint is uniqued", {{"arg0"}}, "%arg0_0\n"},
      {"an explicit suffix is respected", {{"x_0"}, {"x"}, {"x"}}, "%x_0\n%x\n%x_1\n"},
      {"hints split the results into groups", {{"a", nullptr, "b"}}, "%a:2, %b\n"},
      {"an unnamed leading group is numbered", {{nullptr, "b", nullptr}}, "%0, %b:2\n"},
      {"one name for several results", {{"p", nullptr}}, "%p:2\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(nameResults(c.hints), c.expected) << c.name;
    // Each case leaves one module behind. It is erased here and dropped from the list so that the
    // destructor does not erase it again.
    for (Operation *op : owned)
      op->erase();
    owned.clear();
  }
}

TEST_F(SSANamingTest, GroupUsesCarryTheirIndex) {
  Block *body;
  Operation *module = createModule(body);
  // The empty middle hint counts as none, so results 0 and 1 share %a and need #0 and #1 at their
  // uses, while %b stands for one result and needs no index.
  Operation *op = create("ptest.named", {}, {i32(), i32(), i32()},
                         {named("hints", strings({"a", "", "b"}))}, 0, body);
  create("u.use", {op->getResult(0), op->getResult(1), op->getResult(2)}, {}, {}, 0, body);
  EXPECT_EQ(print(module), "module {\n"
                           "  %a:2, %b = \"ptest.named\"() {hints = [\"a\", \"\", \"b\"]} : () -> "
                           "(i32, i32, i32)\n"
                           "  \"u.use\"(%a#0, %a#1, %b) : (i32, i32, i32) -> ()\n"
                           "}\n");
}

TEST_F(SSANamingTest, ArgumentAndBlockHints) {
  Operation *op = create(
      "ptest.named", {}, {},
      {named("arg_hints", strings({"i", "0"})), named("block_hints", strings({"entry", "bb1"}))},
      1);
  // Two hints for three arguments: the first gives %i, "0" becomes %0_0 to stay clear of the
  // counter, and the unhinted third is %arg0, because hinted arguments do not advance the argument
  // number.
  Block *entry = addBlock(op->getRegion(0), {index(), index(), index()});
  // NamedOp hints entry arguments only, so this one is numbered and gets the %0 that the hint "0"
  // left free. The block hint "bb1" turns into ^bb1_0 for the same reason.
  Block *exit = addBlock(op->getRegion(0), {i32()});
  // There is no third block hint, and the hinted blocks used up no number, so this one is ^bb0.
  Block *third = addBlock(op->getRegion(0));
  create("u.use", {entry->getArgument(0), entry->getArgument(1), entry->getArgument(2)}, {}, {}, 0,
         entry);
  create("u.use", {exit->getArgument(0)}, {}, {}, 0, exit);
  create("u.end", {}, {}, {}, 0, third);
  std::string text = print(op, OpPrintingFlags().printGenericOpForm());
  EXPECT_EQ(text,
            "\"ptest.named\"() ({\n"
            "^entry(%i: index, %0_0: index, %arg0: index):\n"
            "  \"u.use\"(%i, %0_0, %arg0) : (index, index, index) -> ()\n"
            "^bb1_0(%0: i32):\n"
            "  \"u.use\"(%0) : (i32) -> ()\n"
            "^bb0:\n"
            "  \"u.end\"() : () -> ()\n"
            "}) {arg_hints = [\"i\", \"0\"], block_hints = [\"entry\", \"bb1\"]} : () -> ()\n");
}

TEST_F(SSANamingTest, IsolatedScopesRestartNames) {
  Block *body;
  Operation *module = createModule(body);
  create("ptest.named", {}, {i32()}, {named("hints", strings({"x"}))}, 0, body);
  create("u.a", {}, {i32()}, {}, 0, body);
  // Built twice to show that nothing leaks out of an isolated op: both copies print %x, %0 and
  // %arg0, although the module body already uses %x and %0.
  for (int i = 0; i < 2; ++i) {
    Operation *iso = create("ptest.isolated", {}, {}, {}, 1, body);
    Block *inner = addBlock(iso->getRegion(0), {index()});
    create("ptest.named", {}, {i32()}, {named("hints", strings({"x"}))}, 0, inner);
    create("u.b", {inner->getArgument(0)}, {i32()}, {}, 0, inner);
  }
  // A plain region shares the enclosing scope.
  Operation *wrap = create("u.wrap", {}, {}, {}, 1, body);
  // Here the outer %x is visible, so the inner hint becomes %x_0, and u.c goes on counting with
  // %1.
  Block *inner = addBlock(wrap->getRegion(0), {index()});
  create("ptest.named", {}, {i32()}, {named("hints", strings({"x"}))}, 0, inner);
  create("u.c", {}, {i32()}, {}, 0, inner);
  // Numbers are not handed back when a region closes: u.c took %1, so this is %2.
  create("u.d", {}, {i32()}, {}, 0, body);

  EXPECT_EQ(print(module), "module {\n"
                           "  %x = \"ptest.named\"() {hints = [\"x\"]} : () -> i32\n"
                           "  %0 = \"u.a\"() : () -> i32\n"
                           "  \"ptest.isolated\"() ({\n"
                           "  ^bb0(%arg0: index):\n"
                           "    %x = \"ptest.named\"() {hints = [\"x\"]} : () -> i32\n"
                           "    %0 = \"u.b\"(%arg0) : (index) -> i32\n"
                           "  }) : () -> ()\n"
                           "  \"ptest.isolated\"() ({\n"
                           "  ^bb0(%arg0: index):\n"
                           "    %x = \"ptest.named\"() {hints = [\"x\"]} : () -> i32\n"
                           "    %0 = \"u.b\"(%arg0) : (index) -> i32\n"
                           "  }) : () -> ()\n"
                           "  \"u.wrap\"() ({\n"
                           "  ^bb0(%arg0: index):\n"
                           "    %x_0 = \"ptest.named\"() {hints = [\"x\"]} : () -> i32\n"
                           "    %1 = \"u.c\"() : () -> i32\n"
                           "  }) : () -> ()\n"
                           "  %2 = \"u.d\"() : () -> i32\n"
                           "}\n");
}

TEST_F(SSANamingTest, ValuesOutsideTheScopeAndNullValues) {
  Block *body;
  createModule(body);
  Operation *iso = create("ptest.isolated", {}, {}, {}, 1, body);
  Block *inner = addBlock(iso->getRegion(0), {index()});
  Operation *user = create("u.use", {inner->getArgument(0)}, {}, {}, 0, inner);
  EXPECT_EQ(getValueAsOperandString(inner->getArgument(0)), "%arg0");
  // A null value prints as a marker, so asking for its name is allowed.
  EXPECT_EQ(getValueAsOperandString(Value()), "<<NULL VALUE>>");
  // Printed alone, the op still finds the name its operand has in the enclosing ptest.isolated.
  EXPECT_EQ(print(user), "\"u.use\"(%arg0) : (index) -> ()\n");
}

} // namespace
} // namespace vextal::printer_test

//===- dynamic_index_list_test.cpp - `[0, %a, 4]` lists --------------------===//

#include "unittests/asm/printer/printer_fixture.h"
#include "vextal/asm/parser.h"
#include "vextal/ir/diagnostics.h"

#include <limits>

namespace vextal::printer_test {
namespace {

// Checks the list syntax in which constants and SSA values share one pair of brackets, in both
// directions. The printing half builds `ptest.slice` and `ptest.hook` ops in memory and compares
// their text; the parsing half hands text to parseSourceString and compares the `static_indices`
// attribute and the operand count that come back. In both, ShapedType::kDynamic in the static
// array marks a position whose value is taken from the operands, in order. The slice's source is
// operand 0, so index values start at operand 1.
class DynamicIndexListTest : public PrinterTest {
public:
  /// Prints `ptest.slice` over a source and `numDynamic` index values.
  std::string printSlice(ArrayRef<int64_t> indices, unsigned numDynamic) {
    Block *body;
    createModule(body);
    Operation *src = create("u.src", {}, {RankedTensorType::get({8}, f32())}, {}, 0, body);
    SmallVector<Value, 4> operands = {src->getResult(0)};
    // The first value is hinted "a" and later ones "b", so two values read as %a and %b in the
    // expected text.
    for (unsigned i = 0; i < numDynamic; ++i)
      operands.push_back(
          create("ptest.named", {}, {index()}, {named("hints", strings({i ? "b" : "a"}))}, 0, body)
              ->getResult(0));
    Operation *slice =
        create("ptest.slice", operands, {},
               {named("static_indices", builder.getDenseI64ArrayAttr(indices))}, 0, body);
    // Only the slice is printed, but its names come from the enclosing module: the unhinted source
    // is %0, and the hinted values use up no number.
    return print(slice);
  }
};

TEST_F(DynamicIndexListTest, Print) {
  constexpr int64_t kDyn = ShapedType::kDynamic;
  struct Case {
    std::vector<int64_t> indices;
    unsigned numDynamic;
    const char *expected;
  } cases[] = {
      {{0, kDyn, 4}, 1, "ptest.slice %0[0, %a, 4] : tensor<8xf32>\n"},
      {{}, 0, "ptest.slice %0[] : tensor<8xf32>\n"},
      {{kDyn, -3, kDyn}, 2, "ptest.slice %0[%a, -3, %b] : tensor<8xf32>\n"},
      {{std::numeric_limits<int64_t>::max()},
       0,
       "ptest.slice %0[9223372036854775807] : tensor<8xf32>\n"},
      // More markers than values: invalid IR still prints without crashing.
      {{kDyn, kDyn}, 1, "ptest.slice %0[%a, <<MISSING OPERAND>>] : tensor<8xf32>\n"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(printSlice(c.indices, c.numDynamic), c.expected);
    // `owned` holds just the module, since the other ops went into its body. The list is cleared
    // after erasing because the fixture's destructor erases whatever is still in it.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
      (*it)->erase();
    owned.clear();
  }
}

TEST_F(DynamicIndexListTest, PrintScalablesTypesAndDelimiters) {
  Block *body;
  createModule(body);
  Value a =
      create("ptest.named", {}, {index()}, {named("hints", strings({"a"}))}, 0, body)->getResult(0);
  // The op has one operand, and each call that passes the operands starts again from %a.
  HookOp::hook = [](OpAsmPrinter &p, Operation *op) {
    constexpr int64_t kDyn = ShapedType::kDynamic;
    Type indexType = op->getOperand(0).getType();
    p << ' ';
    // The scalable flags bracket single elements, constant or not: 4 becomes `[4]` and the marker
    // becomes `[%a]`.
    printDynamicIndexList(p, op, op->getOperands(), {4, kDyn}, {true, true});
    p << ' ';
    // Given types, a value is followed by its type while a constant stays bare.
    printDynamicIndexList(p, op, op->getOperands(), {kDyn, 2}, {}, TypeRange(indexType));
    p << ' ';
    printDynamicIndexList(p, op, op->getOperands(), {1, kDyn}, {}, {}, AsmParser::Delimiter::Paren);
    p << ' ';
    // An empty list still prints its delimiters.
    printDynamicIndexList(p, op, {}, {}, {}, {}, AsmParser::Delimiter::Paren);
  };
  Operation *hook = create("ptest.hook", {a}, {}, {}, 0, body);
  EXPECT_EQ(print(hook), "ptest.hook [[4], [%a]] [%a : index, 2] (1, %a) ()\n");
}

class DynamicIndexListParseTest : public PrinterTest {
public:
  OwningOpRef<Operation *> parse(StringRef list) {
    std::string text = "%src = \"u.src\"() : () -> tensor<8xf32>\n"
                       "%a = \"u.a\"() : () -> index\n"
                       "%b = \"u.b\"() : () -> index\n"
                       "ptest.slice %src" +
                       list.str() + " : tensor<8xf32>\n";
    return parseSourceString(text, ParserConfig(&ctx));
  }
  // Looks only at the first block of region 0 and does not descend into nested ops; nullptr when
  // there is no slice.
  static Operation *findSlice(Operation *module) {
    for (Operation &op : module->getRegion(0).front())
      if (op.getName().getStringRef() == "ptest.slice")
        return &op;
    return nullptr;
  }
};

TEST_F(DynamicIndexListParseTest, ParsesIntegersAndOperands) {
  constexpr int64_t kDyn = ShapedType::kDynamic;
  // The last case ends in -9223372036854775807, one above the int64_t minimum that is reserved as
  // the marker, so it is still an ordinary constant.
  struct Case {
    const char *list;
    std::vector<int64_t> indices;
    unsigned numDynamic;
  } cases[] = {
      {"[0, %a, 4]", {0, kDyn, 4}, 1},
      {"[]", {}, 0},
      {"[-1, %b, %a, -9223372036854775807]", {-1, kDyn, kDyn, -9223372036854775807}, 2},
  };
  for (const Case &c : cases) {
    DiagnosticCapture diags(&ctx);
    OwningOpRef<Operation *> module = parse(c.list);
    ASSERT_TRUE(module) << c.list << ": " << diags.str();
    Operation *slice = findSlice(module.get());
    ASSERT_TRUE(slice);
    auto indices = slice->getAttrOfType<DenseI64ArrayAttr>("static_indices");
    ASSERT_TRUE(indices);
    EXPECT_EQ(std::vector<int64_t>(indices.begin(), indices.end()), c.indices) << c.list;
    // The extra 1 is the source: `[0, %a, 4]` gives two operands.
    EXPECT_EQ(slice->getNumOperands(), 1 + c.numDynamic) << c.list;
  }
}

TEST_F(DynamicIndexListParseTest, Refusals) {
  struct Case {
    const char *list;
    const char *message;
  } cases[] = {
      {"[-9223372036854775808]", "expected an integer other than the dynamic marker"},
      {"[1, ]", "expected SSA value or integer"},
      {"[1.5]", "expected SSA value or integer"},
  };
  for (const Case &c : cases) {
    DiagnosticCapture diags(&ctx);
    OwningOpRef<Operation *> module = parse(c.list);
    EXPECT_FALSE(module) << c.list;
    ASSERT_FALSE(diags.empty()) << c.list;
    // Only the first diagnostic is compared; follow-up messages may differ.
    EXPECT_EQ(diags.getMessages().front(), c.message) << c.list;
  }
}

} // namespace
} // namespace vextal::printer_test

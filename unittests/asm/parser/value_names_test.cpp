//===- value_names_test.cpp - SSA names and repeated dictionaries ---------===//
//
// Names of the `%<prefix><number>` shape take a different path through the
// parser's value scopes than other names; both must resolve alike. Repeated
// attribute dictionaries are parsed once and reused.
//
//===----------------------------------------------------------------------===//

#include "parser_test_utils.h"

#include "vextal/ir/block.h"
#include "vextal/ir/region.h"

#include <string>
#include <vector>

namespace vextal::testing {
namespace {

// Parses small modules from strings and checks which definition an operand name resolves to, which
// error a bad name gives, and how repeated attribute dictionaries and the nesting limit behave.
// Two tables feed the parameterized tests: a row's text goes through the fixture's parse or
// parseError, and the outcome is compared with the row's expectation. Successful parses are
// checked on the operations themselves, failing ones on the whole message with its line and
// column. The last test computes its text, since it needs hundreds of nested regions.
struct NameCase {
  const char *name;
  const char *text;
  /// The ops that define the operands of the last top-level op, in order.
  std::vector<const char *> definers;
};

class ValueNames : public ParserTest, public ::testing::WithParamInterface<NameCase> {};

// The op under test is the last one in the module's first block, so a row's text has to end with
// it. Definitions are told apart by op name alone, so two definitions in one row need different op
// names or a mix-up would go unnoticed.
TEST_P(ValueNames, ResolveToTheirDefinitions) {
  const NameCase &c = GetParam();
  OwningOpRef<Operation *> module = parse(c.text);
  ASSERT_TRUE(module) << capture.str();
  Operation &use = module->getRegion(0).front().back();
  // Fatal on a mismatch, because the loop indexes definers by operand number and would run past
  // its end if the op had more operands than the row lists.
  ASSERT_EQ(use.getNumOperands(), c.definers.size());
  for (unsigned i = 0; i < use.getNumOperands(); ++i) {
    Operation *def = use.getOperand(i).getDefiningOp();
    ASSERT_TRUE(def) << "operand " << i;
    EXPECT_EQ(def->getName().getStringRef(), c.definers[i]) << "operand " << i;
  }
}

// Rows with several operands use them in another order than they are defined, so matching by
// position fails. In LeadingZerosAreOtherNames, %v01 must give test.b and %v1 test.a, though both
// read as the number 1. In ForwardReferences, the %v5 inside the region belongs to test.a and ends
// with the region, so the last op must find test.c.
const NameCase kNameCases[] = {
    {"PrefixedNumbers",
     "%v0 = \"test.a\"() : () -> i1\n%v1 = \"test.b\"() : () -> i1\n"
     "\"test.use\"(%v1, %v0) : (i1, i1) -> ()",
     {"test.b", "test.a"}},
    {"SameNumberOtherPrefix",
     "%x3 = \"test.a\"() : () -> i1\n%y3 = \"test.b\"() : () -> i1\n%3 = \"test.c\"() : () -> i1\n"
     "\"test.use\"(%3, %y3, %x3) : (i1, i1, i1) -> ()",
     {"test.c", "test.b", "test.a"}},
    {"LeadingZerosAreOtherNames",
     "%v1 = \"test.a\"() : () -> i1\n%v01 = \"test.b\"() : () -> i1\n%0 = \"test.c\"() : () -> i1\n"
     "%00 = \"test.d\"() : () -> i1\n\"test.use\"(%v01, %v1, %00, %0) : (i1, i1, i1, i1) -> ()",
     {"test.b", "test.a", "test.d", "test.c"}},
    {"SparseAndLongNumbers",
     "%v1 = \"test.a\"() : () -> i1\n%v99999999 = \"test.b\"() : () -> i1\n"
     "%v123456789 = \"test.c\"() : () -> i1\n%v1234567890 = \"test.d\"() : () -> i1\n"
     "%v2 = \"test.e\"() : () -> i1\n"
     "\"test.use\"(%v1234567890, %v123456789, %v99999999, %v2, %v1) : (i1, i1, i1, i1, i1) -> ()",
     {"test.d", "test.c", "test.b", "test.e", "test.a"}},
    {"DigitsInsideThePrefix",
     "%c-1 = \"test.a\"() : () -> i1\n%c1 = \"test.b\"() : () -> i1\n%a1b2 = \"test.c\"() : () -> "
     "i1\n"
     "%a1b = \"test.d\"() : () -> i1\n\"test.use\"(%c1, %c-1, %a1b, %a1b2) : (i1, i1, i1, i1) -> "
     "()",
     {"test.b", "test.a", "test.d", "test.c"}},
    {"ManyPrefixes",
     "%a1 = \"test.a\"() : () -> i1\n%b1 = \"test.b\"() : () -> i1\n%cc1 = \"test.c\"() : () -> "
     "i1\n"
     "%ddd1 = \"test.d\"() : () -> i1\n%e_1 = \"test.e\"() : () -> i1\n%f.1 = \"test.f\"() : () -> "
     "i1\n"
     "%g$1 = \"test.g\"() : () -> i1\n%hh_1 = \"test.h\"() : () -> i1\n%i2 = \"test.i\"() : () -> "
     "i1\n"
     "%jjjj1 = \"test.j\"() : () -> i1\n"
     "\"test.use\"(%jjjj1, %i2, %hh_1, %g$1, %f.1, %e_1, %ddd1, %cc1, %b1, %a1) : "
     "(i1, i1, i1, i1, i1, i1, i1, i1, i1, i1) -> ()",
     {"test.j", "test.i", "test.h", "test.g", "test.f", "test.e", "test.d", "test.c", "test.b",
      "test.a"}},
    {"NamesWithoutNumbers",
     "%cst = \"test.a\"() : () -> i1\n%arg = \"test.b\"() : () -> i1\n"
     "\"test.use\"(%arg, %cst) : (i1, i1) -> ()",
     {"test.b", "test.a"}},
    {"ResultGroups",
     "%v3:2 = \"test.a\"() : () -> (i1, i1)\n%r:2 = \"test.b\"() : () -> (i1, i1)\n"
     "\"test.use\"(%r#1, %v3#1, %v3) : (i1, i1, i1) -> ()",
     {"test.b", "test.a", "test.a"}},
    {"ForwardReferences",
     "\"test.r\"() ({\n  \"test.fwd\"(%v5, %w) : (i1, i1) -> ()\n"
     "  %v5 = \"test.a\"() : () -> i1\n  %w = \"test.b\"() : () -> i1\n"
     "}) : () -> ()\n%v5 = \"test.c\"() : () -> i1\n\"test.use\"(%v5) : (i1) -> ()",
     {"test.c"}},
    {"RegionNamesEndWithTheRegion",
     "%v1 = \"test.a\"() : () -> i1\n\"test.r\"() ({\n  %v2 = \"test.b\"() : () -> i1\n"
     "  %x = \"test.c\"() : () -> i1\n}) : () -> ()\n%v2 = \"test.d\"() : () -> i1\n"
     "%x = \"test.e\"() : () -> i1\n\"test.use\"(%v2, %x, %v1) : (i1, i1, i1) -> ()",
     {"test.d", "test.e", "test.a"}},
};

// The row's name becomes the last part of the test name. Googletest accepts only letters, digits
// and underscores there and wants them unique, so row names hold no spaces.
INSTANTIATE_TEST_SUITE_P(Parser, ValueNames, ::testing::ValuesIn(kNameCases),
                         [](const auto &info) { return std::string(info.param.name); });

// The ForwardReferences row looks only at the use after the region. This checks the use inside it,
// which is read before %v5 has a definition and must end up bound to the later one.
TEST_F(ParserTest, ForwardReferenceInRegionSeesItsOwnDefinition) {
  OwningOpRef<Operation *> module = parse("\"test.r\"() ({\n  \"test.fwd\"(%v5) : (i1) -> ()\n"
                                          "  %v5 = \"test.a\"() : () -> i1\n}) : () -> ()");
  ASSERT_TRUE(module) << capture.str();
  Block &inner = module->getRegion(0).front().front().getRegion(0).front();
  EXPECT_EQ(inner.front().getOperand(0).getDefiningOp(), &inner.back());
}

struct NameErrorCase {
  const char *name;
  const char *text;
  const char *message;
};

class ValueNameErrors : public ParserTest, public ::testing::WithParamInterface<NameErrorCase> {};

TEST_P(ValueNameErrors, AreReported) { EXPECT_EQ(parseError(GetParam().text), GetParam().message); }

// Columns count from 1 and point at the percent sign: in "test.b"(%v1) the quoted name fills
// columns 1 to 8 and the parenthesis 9, so the value name starts at 10. A group of two results has
// numbers 0 and 1, which makes %v3#2 the first one out of range.
const NameErrorCase kNameErrorCases[] = {
    {"PrefixedRedefinition", "%v1 = \"test.a\"() : () -> i1\n%v1 = \"test.b\"() : () -> i1",
     "2:1: redefinition of SSA value '%v1'"},
    {"SparseRedefinition",
     "%v99999999 = \"test.a\"() : () -> i1\n%v99999999 = \"test.b\"() : () -> i1",
     "2:1: redefinition of SSA value '%v99999999'"},
    {"LeadingZeroIsNotTheNumber", "%v01 = \"test.a\"() : () -> i1\n\"test.b\"(%v1) : (i1) -> ()",
     "2:10: use of undeclared SSA value name '%v1'"},
    {"PrefixOnlyIsNotDefined", "%v1 = \"test.a\"() : () -> i1\n\"test.b\"(%v) : (i1) -> ()",
     "2:10: use of undeclared SSA value name '%v'"},
    {"OutOfRegionScope",
     "\"test.r\"() ({\n  %v2 = \"test.a\"() : () -> i1\n}) : () -> ()\n\"test.b\"(%v2) : (i1) -> "
     "()",
     "4:10: use of undeclared SSA value name '%v2'"},
    {"PrefixedResultNumberOutOfRange",
     "%v3:2 = \"test.a\"() : () -> (i1, i1)\n\"test.b\"(%v3#2) : (i1) -> ()",
     "2:10: use of value '%v3#2' refers to a result that does not exist: '%v3' has 2 results"},
    {"PrefixedTypeMismatch", "%v3 = \"test.a\"() : () -> i1\n\"test.b\"(%v3) : (i32) -> ()",
     "2:10: use of value '%v3' expects different type than prior uses: i32 vs i1"},
};

INSTANTIATE_TEST_SUITE_P(Parser, ValueNameErrors, ::testing::ValuesIn(kNameErrorCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(ParserTest, RepeatedDictionariesParseAlike) {
  OwningOpRef<Operation *> module = parse(R"(
    "test.a"() {n = {k = 1 : i32}, t = 2} : () -> ()
    "test.a"() {n = {k = 1 : i32}, t = 2} : () -> ()
    "test.b"() {t = 2, n = {k = 1 : i32}} : () -> ()
    "test.c"() {n = {k = 1 : i32}, t = 2}// trailing comment
    : () -> ()
    "test.d"() {n = {k = 1 : i32}, t = 3} : () -> ()
    "test.e"() {t = 2, s = "}"} : () -> ()
  )");
  ASSERT_TRUE(module) << capture.str();
  Block &body = module->getRegion(0).front();
  std::vector<Operation *> ops;
  for (Operation &op : body)
    ops.push_back(&op);
  ASSERT_EQ(ops.size(), 6u);
  DictionaryAttr first = ops[0]->getAttrDictionary();
  ASSERT_EQ(first.size(), 2u);
  EXPECT_EQ(first.get("t"), builder.getI64IntegerAttr(2));
  // Op 2 lists the keys the other way round and still has to compare equal, so key order must not
  // matter.
  for (int i : {1, 2, 3})
    EXPECT_EQ(ops[i]->getAttrDictionary(), first) << i;
  // Spelled like the first dictionary up to the last value; a reuse that compared less than the
  // whole text would yield 2.
  EXPECT_EQ(ops[4]->getAttr("t"), builder.getI64IntegerAttr(3));
  // The brace in the string must not be taken for the end of the dictionary.
  EXPECT_EQ(ops[5]->getAttr("s"), builder.getStringAttr("}"));
}

/// `{a = [[1]]}` nested `depth` regions deep, after `prefix`.
std::string deepDictionary(unsigned depth, const std::string &prefix) {
  // Each region opening takes one unindented line, so with no prefix the dictionary op stands on
  // line depth + 1, and a one-line prefix moves it one further. The expected positions depend on
  // this.
  std::string text = prefix;
  for (unsigned i = 0; i < depth; ++i)
    text += "\"test.r\"() ({\n";
  text += "\"test.a\"() {a = [[1]]} : () -> ()\n";
  for (unsigned i = 0; i < depth; ++i)
    text += "}) : () -> ()\n";
  return text;
}

TEST_F(ParserTest, RepeatedDictionaryStillHonoursTheNestingCap) {
  // Regions, the dictionary and two arrays: one level too many, parsed or
  // taken from the cache.
  std::string message = "nesting is too deep: more than 256 levels of regions, types or attributes";
  std::string prefix = "\"test.a\"() {a = [[1]]} : () -> ()\n";
  // 254 regions, one dictionary and two arrays make 257 levels. Column 18 is the second opening
  // bracket, where the level over the cap starts.
  EXPECT_EQ(parseError(deepDictionary(254, "")), "255:18: " + message);
  EXPECT_EQ(parseError(deepDictionary(254, prefix)), "256:18: " + message);
  // Exactly at the cap, but the module the operations go into is one more
  // level, either way.
  std::string inModule = message + ", with the module that holds the file's operations";
  // 253 regions and the three attribute levels make 256, and the implicit module adds the 257th.
  EXPECT_EQ(parseError(deepDictionary(253, "")), "254:18: " + inModule);
  // Here the repeat is reported at the dictionary's opening brace, column 12, and not at the inner
  // bracket.
  EXPECT_EQ(parseError(deepDictionary(253, prefix)), "255:12: " + inModule);
  // Spells the module out, which costs one level and one line; the parser then adds no module
  // level of its own.
  auto module = [](const std::string &body) {
    return "\"builtin.module\"() ({\n" + body + "}) : () -> ()";
  };
  EXPECT_EQ(parseError(module(deepDictionary(253, prefix))), "256:18: " + message);
  // 252 regions, three attribute levels and the module give exactly 256, which is still accepted,
  // whether the module is implicit or written.
  EXPECT_TRUE(parse(deepDictionary(252, prefix))) << capture.str();
  EXPECT_TRUE(parse(module(deepDictionary(252, prefix)))) << capture.str();
}

} // namespace
} // namespace vextal::testing

//===- error_test.cpp - Located refusals of malformed input ---------------===//

#include "parser_test_utils.h"

#include <string>

namespace vextal::testing {
namespace {

// Feeds malformed text to the parser and checks the reported position and message, then stresses
// it with deep nesting, truncated input and changed bytes. Table rows pass through errorCases(),
// which adjusts some of them, into the parameterized ParseErrors test; there locationOf() turns a
// row's anchor text into the expected line and column. The truncation and mutation tests share one
// rich input and require a failed parse to leave exactly one diagnostic.
struct ErrorCase {
  // Doubles as the suffix of the generated test name and as the key errorCases() looks for, so it
  // must be unique and made of letters, digits or underscores.
  const char *name;
  const char *text;
  /// The error points at the first occurrence of this text (the end of the
  /// input when empty).
  const char *anchor;
  // The text after `line:column: `, compared in full.
  const char *message;
  // Rows that give false make the context refuse operations it does not know; the others may use
  // made-up names such as test.op.
  bool allowUnregistered = true;
};

// Counts lines and columns from 1. In the Redefinition row the anchor is a line break followed by
// %a; stepping over the break lands on the second definition, giving 2:1.
std::string locationOf(StringRef text, StringRef anchor) {
  // For the 15 characters of the TruncatedOperands row, an empty anchor gives offset 15 and so
  // 1:16, one column past the last character.
  size_t offset = anchor.empty() ? text.size() : text.find(anchor);
  // An anchor may start with a line break to pick a later line.
  if (anchor.starts_with('\n'))
    ++offset;
  unsigned line = 1, column = 1;
  for (size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') {
      ++line;
      column = 1;
    } else {
      ++column;
    }
  }
  return std::to_string(line) + ":" + std::to_string(column);
}

// ParserTest is already a gtest fixture, so the parameter comes from WithParamInterface;
// TestWithParam would bring in a second Test base.
class ParseErrors : public ParserTest, public ::testing::WithParamInterface<ErrorCase> {};

TEST_P(ParseErrors, ReportsOneLocatedDiagnostic) {
  const ErrorCase &c = GetParam();
  ctx.allowUnregisteredDialects(c.allowUnregistered);
  std::string expected = locationOf(c.text, c.anchor) + ": " + c.message;
  EXPECT_EQ(parseError(c.text), expected);
}

// Anchors match their first occurrence, so some carry extra characters to get past an earlier one:
// `%a)` picks the use in UseTypeMismatch, not the definition. Messages given here for ZeroWidth,
// WrongTypeKind and TrailingLocation are overwritten in errorCases(), so change those there.
const ErrorCase kErrorCases[] = {
    {"TruncatedOperands", "%0 = \"test.op\"(", "",
     "expected SSA value name, but reached the end of the input"},
    {"TruncatedRegion", "\"test.op\"() ({", "", "expected '}' to close the region"},
    {"TruncatedType", "\"test.op\"() : (i32", "", "expected ')', but reached the end of the input"},
    {"BadToken", "\"test.op\"() : () -> ~", "~", "unexpected character"},
    {"UnknownType", "\"test.op\"() : () -> foo", "foo", "unknown type 'foo'"},
    {"IntegerWidth", "\"test.op\"() : () -> i16777217", "i16777217",
     "integer bitwidth must be in [1, 16777216], but got 16777217"},
    {"WidthOverflow", "\"test.op\"() : () -> i99999999999", "i9",
     "integer bitwidth must be in [1, 16777216], but got 99999999999"},
    {"ZeroWidth", "\"test.op\"() : () -> i0", "i0", "<checked by IntegerType::verify>"},
    {"IntegerOverflow", "\"test.op\"() {v = 300 : i8} : () -> ()", "300",
     "integer constant out of range for type i8"},
    {"HugeLiteral", "\"test.op\"() {v = 100000000000000000000} : () -> ()", "1000",
     "integer constant out of range for type i64"},
    {"DimensionOverflow", "\"test.op\"() : () -> tensor<99999999999999999999xf32>", "9999",
     "dimension size is too large"},
    {"MissingX", "\"test.op\"() : () -> tensor<4f32>", "f32>", "expected 'x' in dimension list"},
    {"UnterminatedString", "\"test.op\"() {s = \"abc} : () -> ()", "\"abc",
     "expected '\"' in string literal"},
    {"BadEscape", "\"test.op\"() {s = \"a\\q\"} : () -> ()", "\\q",
     "unknown escape in string literal"},
    {"UndefinedValue", "\"test.op\"(%nope) : (i32) -> ()", "%nope",
     "use of undeclared SSA value name '%nope'"},
    {"UndefinedResultNumber", "%a = \"test.a\"() : () -> i1\n\"test.b\"(%a#1) : (i1) -> ()", "%a#1",
     "use of value '%a#1' refers to a result that does not exist: '%a' has 1 result"},
    {"Redefinition", "%a = \"test.a\"() : () -> i1\n%a = \"test.b\"() : () -> i1", "\n%a",
     "redefinition of SSA value '%a'"},
    {"UseTypeMismatch", "%a = \"test.a\"() : () -> i1\n\"test.b\"(%a) : (i32) -> ()", "%a)",
     "use of value '%a' expects different type than prior uses: i32 vs i1"},
    {"ForwardTypeMismatch", "\"test.b\"(%a) : (i32) -> ()\n%a = \"test.a\"() : () -> i1", "\n%a",
     "definition of SSA value '%a' has type i1, but it was used with type i32"},
    {"OperandTypeCount", "%a = \"test.a\"() : () -> i1\n\"test.b\"(%a) : () -> ()", "() -> ()",
     "number of operands and types do not match: got 1 operands and 0 types"},
    {"ResultCount", "%a, %b = \"test.a\"() : () -> i1", "%a",
     "operation defines 1 results but was provided 2 to bind"},
    {"DuplicateKey", "\"test.op\"() {a, a} : () -> ()", "a}",
     "duplicate key 'a' in dictionary attribute"},
    {"DenseShape", "\"test.op\"() {d = dense<[1, 2]> : tensor<3xi32>} : () -> ()", "[1",
     "inferred shape of elements literal ([2]) does not match type ([3])"},
    {"DenseRagged", "\"test.op\"() {d = dense<[[1], [2, 3]]> : tensor<2x2xi32>} : () -> ()", "[2",
     "tensor literal is invalid; sizes are not consistent between elements"},
    {"BlockRedefinition", "\"test.op\"() ({\n^a:\n^a:\n}) : () -> ()", "^a:\n}",
     "redefinition of block '^a'"},
    {"EmptyProperties", "\"ptest.empty\"() <{}> : () -> ()", "{}",
     "this operation has empty properties"},
    {"PropertiesConversion", "\"ptest.props\"() <{value = \"s\"}> : () -> ()", "{value",
     "'value' must be an integer attribute"},
    {"UnregisteredOp", "\"ptest.nope\"() : () -> ()", "\"ptest",
     "unregistered operation 'ptest.nope' found in dialect ('ptest') that does not allow "
     "unknown operations",
     false},
    {"UnknownDialect", "\"foo.bar\"() : () -> ()", "\"foo",
     "unregistered dialect 'foo' of operation 'foo.bar'", false},
    {"UnknownCustomOp", "foo.bar %x", "foo",
     "unregistered operation 'foo.bar' has no custom assembly form; write it in the generic "
     "form"},
    {"NoCustomForm", "ptest.empty", "ptest",
     "operation 'ptest.empty' has no custom assembly form; use the generic form"},
    {"WrongTypeKind", "%a = \"test.src\"() : () -> i32\n%c = ptest.cast %a : i32 to i32", "i32\n%c",
     "<replaced below>"},
    {"WrongAttrKind", "ptest.list [] sizes array<i32: 1> : index", "array",
     "invalid kind of attribute specified"},
    {"IntegerTooLarge", "ptest.small 300 (1)", "300", "integer value too large"},
    {"ResolveCount", "%b = \"test.a\"() : () -> index\nptest.list [%b] sizes [1] : index", "[%b",
     "number of operands and types do not match: got 1 operands and 2 types"},
    {"TrailingLocation", "\"test.op\"() : () -> () loc(\"f\":1)", ")", "<see below>"},
};

std::vector<ErrorCase> errorCases() {
  // Works on a copy because the table is const. The rows hold pointers to string literals, so
  // copying them is shallow and the text outlives the vector.
  std::vector<ErrorCase> cases(std::begin(kErrorCases), std::end(kErrorCases));
  for (ErrorCase &c : cases) {
    // Wrapped in std::string to compare characters; two const char pointers would compare
    // addresses.
    if (std::string(c.name) == "WrongTypeKind") {
      // The typed parse reports at the type after `to`.
      c.anchor = "i32";
      // The source type is i64 so that the first `i32` in the text is the target type. The
      // expected position is 2:29.
      c.text = "%a = \"test.src\"() : () -> i64\n%c = ptest.cast %a : i64 to i32";
      c.message = "invalid kind of type specified: expected builtin.tensor, but found i32";
    } else if (std::string(c.name) == "ZeroWidth") {
      // Zero lies just below the accepted range, as 16777217 in the IntegerWidth row lies just
      // above it.
      c.message = "integer bitwidth must be in [1, 16777216], but got 0";
    } else if (std::string(c.name) == "TrailingLocation") {
      // After line number 1 the parser needs a colon and a column but meets `x`, so the error
      // belongs at the `x`.
      c.text = "\"test.op\"() : () -> () loc(\"f\":1 x)";
      c.anchor = "x)";
      c.message = "expected ':' in file location";
    }
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Cases, ParseErrors, ::testing::ValuesIn(errorCases()),
                         [](const ::testing::TestParamInfo<ErrorCase> &info) {
                           // Gives names such as
                           // Cases/ParseErrors.ReportsOneLocatedDiagnostic/BadToken, where gtest
                           // would otherwise use the row's index.
                           return std::string(info.param.name);
                         });

// One limit of 256 levels covers attributes, types and regions, and each input goes well past it.
// The first three checks also fix the exact token where parsing gives up.
TEST_F(ParserTest, NestingIsCapped) {
  // The dictionary takes the first level, so the 256th '[' is refused.
  std::string attrs = "\"test.op\"() {a = " + std::string(100000, '[') + "} : () -> ()";
  std::string message = "nesting is too deep: more than 256 levels of regions, types or "
                        "attributes";
  // Seventeen characters precede the first bracket, which is therefore in column 18. The
  // dictionary and 255 brackets fill the 256 levels, so the refusal is 255 columns further on, at
  // 273.
  EXPECT_EQ(parseError(attrs), "1:" + std::to_string(18 + 255) + ": " + message);

  std::string types = "\"test.op\"() : () -> ";
  for (int i = 0; i < 300; ++i)
    types += "tensor<complex<";
  // A pair of `tensor<complex<` is 15 characters and two levels. 128 pairs use up the limit, so
  // the 129th `tensor` is refused, at column 21 + 1920 = 1941.
  EXPECT_EQ(parseError(types), "1:" + std::to_string(21 + 128 * 15) + ": " + message);

  std::string regions;
  for (int i = 0; i < 300; ++i)
    regions += "\"test.op\"() ({\n";
  EXPECT_EQ(parseError(regions), "257:14: " + message);

  std::string functions = "\"test.op\"() : () -> " + std::string(5000, '(');
  // Only the message is checked here, not where it is reported.
  EXPECT_NE(parseError(functions).find(message), std::string::npos);
}

/// An input touching most of the grammar, for truncation and mutation.
const char *kRichInput = R"(%a, %b:2 = "test.src"() {k = [1 : i32, -2.5, "s\n", @sym::@n],
    d = dense<[[1, 2], [3, 4]]> : tensor<2x2xi32>, c = dense<(1.0, 2.0)> : tensor<complex<f32>>,
    arr = array<i64: 1, 2>, t = tensor<4x?xf32, "enc">, u} : () -> (i32, f32, tensor<*xf32>)
%c = ptest.cast %b#1 : tensor<*xf32> to tensor<4xf32> loc("x.vx":1:2)
ptest.loop (%i: index) {
  %r = "test.op"(%i, %a) ({ ^bb1(%z: memref<4x?xi8>): "test.y"() : () -> () }) : (index, i32) -> (() -> ())
}
"ptest.props"() <{value = 3 : i64}> : () -> () loc(unknown)
)";

// Guards the two tests below: if the rich input itself stopped parsing, they would exercise little
// beyond the point of failure.
TEST_F(ParserTest, RichInputParses) {
  OwningOpRef<Operation *> module = parse(kRichInput);
  EXPECT_TRUE(module) << capture.str();
}

// Tries each proper prefix, starting with the empty one. A prefix may parse, but then silently;
// otherwise it must give one diagnostic that has a file position.
TEST_F(ParserTest, EveryTruncationFailsCleanly) {
  std::string text = kRichInput;
  for (size_t n = 0; n < text.size(); ++n) {
    capture.clear();
    // This is a view into the full text, so the byte after it is more input and not a NUL. Only
    // the length tells the parser where to stop.
    OwningOpRef<Operation *> module = parse(StringRef(text.data(), n));
    if (module) {
      EXPECT_TRUE(capture.empty()) << "prefix " << n;
      continue;
    }
    // An ASSERT, since the next line reads the first entry and needs it to exist.
    ASSERT_EQ(capture.size(), 1u) << "prefix " << n << ":\n" << capture.str();
    EXPECT_TRUE(isa<FileLineColLoc>(capture.getDiagnostics()[0].loc)) << "prefix " << n;
  }
}

// Changes one byte at a time, trying twelve replacements at each position, most of them characters
// that open, close or start a token. Nothing is said about which changes should parse, only that
// the result and the diagnostic count agree.
TEST_F(ParserTest, MutatedInputNeverCrashes) {
  std::string original = kRichInput;
  const char replacements[] = {'\0', '"', '\\', '[', '}', '(', '%', 'x', '9', '-', '#', '<'};
  for (size_t i = 0; i < original.size(); ++i) {
    for (char r : replacements) {
      // Starting from the original again keeps exactly one byte changed. A std::string carries its
      // length, so the NUL replacement stays inside the text.
      std::string text = original;
      text[i] = r;
      capture.clear();
      OwningOpRef<Operation *> module = parse(text);
      // The replacement is printed as a number because a NUL would be unreadable in the failure
      // message.
      EXPECT_EQ(capture.size(), module ? 0u : 1u) << "byte " << i << " -> " << int(r);
    }
  }
}

} // namespace
} // namespace vextal::testing

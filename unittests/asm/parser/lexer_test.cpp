//===- lexer_test.cpp - Tokens and source positions -----------------------===//

#include "vextal/asm/lexer.h"
#include "vextal/asm/source_buffer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vextal;

namespace {

// Runs the lexer over short texts and checks the tokens it cuts from them, then checks how a
// source buffer turns a pointer into its text back into a line and column. Two tables feed
// parameterized tests that pull tokens one by one, up to the end of the text or the first error.
// An error token's spelling points into the lexed text, so its offset comes from subtracting
// pointers. Escapes stay raw in a spelling and are decoded by separate getters.
struct LexCase {
  const char *text;
  std::vector<std::pair<Token::Kind, const char *>> tokens;
};

class LexerTokens : public ::testing::TestWithParam<LexCase> {};

TEST_P(LexerTokens, SplitsIntoSlices) {
  const LexCase &c = GetParam();
  Lexer lexer(c.text);
  // A missing token shows up here as a wrong kind, and a surplus one at the eof check below, so a
  // case has to list the tokens of its whole text.
  for (const auto &[kind, spelling] : c.tokens) {
    Token tok = lexer.lexToken();
    EXPECT_EQ(tok.getKind(), kind) << "at '" << spelling << "' in " << c.text;
    EXPECT_EQ(tok.getSpelling().str(), spelling);
  }
  EXPECT_TRUE(lexer.lexToken().is(Token::eof)) << c.text;
}

// Spellings keep their sigils, quotes and backslashes. `%r#12` is one token, `1.0e+20` takes its
// signed exponent, and `7.` is a float with no digits after the point. The `x` in `4xe5` ends the
// number, giving `4` and `xe5`, while `0x2A` is one hexadecimal integer.
INSTANTIATE_TEST_SUITE_P(
    Cases, LexerTokens,
    ::testing::Values(LexCase{"foo arith.addi _x$1",
                              {{Token::bare_identifier, "foo"},
                               {Token::bare_identifier, "arith.addi"},
                               {Token::bare_identifier, "_x$1"}}},
                      LexCase{"%0 %arg0 %c-1 %r#12 ^bb0",
                              {{Token::percent_identifier, "%0"},
                               {Token::percent_identifier, "%arg0"},
                               {Token::percent_identifier, "%c-1"},
                               {Token::percent_identifier, "%r#12"},
                               {Token::caret_identifier, "^bb0"}}},
                      LexCase{"@sym @\"a b\"",
                              {{Token::at_identifier, "@sym"}, {Token::at_identifier, "@\"a b\""}}},
                      LexCase{"42 0x2A 1.5 1.0e+20 2e3 7.",
                              {{Token::integer, "42"},
                               {Token::integer, "0x2A"},
                               {Token::floatliteral, "1.5"},
                               {Token::floatliteral, "1.0e+20"},
                               {Token::floatliteral, "2e3"},
                               {Token::floatliteral, "7."}}},
                      // Shapes: the type parser splits the `x`s.
                      LexCase{"4x?xf32",
                              {{Token::integer, "4"},
                               {Token::bare_identifier, "x"},
                               {Token::question, "?"},
                               {Token::bare_identifier, "xf32"}}},
                      LexCase{"4xe5", {{Token::integer, "4"}, {Token::bare_identifier, "xe5"}}},
                      LexCase{"( ) [ ] { } < > , : = -> ? * + - |",
                              {{Token::l_paren, "("},
                               {Token::r_paren, ")"},
                               {Token::l_square, "["},
                               {Token::r_square, "]"},
                               {Token::l_brace, "{"},
                               {Token::r_brace, "}"},
                               {Token::less, "<"},
                               {Token::greater, ">"},
                               {Token::comma, ","},
                               {Token::colon, ":"},
                               {Token::equal, "="},
                               {Token::arrow, "->"},
                               {Token::question, "?"},
                               {Token::star, "*"},
                               {Token::plus, "+"},
                               {Token::minus, "-"},
                               {Token::vertical_bar, "|"}}},
                      LexCase{"a // comment ) \n b",
                              {{Token::bare_identifier, "a"}, {Token::bare_identifier, "b"}}},
                      LexCase{"\"a\\n\\\"\\41\"", {{Token::string, "\"a\\n\\\"\\41\""}}}));

struct LexErrorCase {
  const char *text;
  size_t errorOffset;
  const char *message;
};

class LexerErrors : public ::testing::TestWithParam<LexErrorCase> {};

TEST_P(LexerErrors, ReportsAtFault) {
  const LexErrorCase &c = GetParam();
  Lexer lexer(c.text);
  Token tok = lexer.lexToken();
  // Stopping at eof as well lets a text that gives no error leave the loop and fail at the
  // assertion.
  while (tok.isNot(Token::error) && tok.isNot(Token::eof))
    tok = lexer.lexToken();
  ASSERT_TRUE(tok.is(Token::error)) << c.text;
  // For `x "abc` the opening quote is byte 2, after `x` and a space.
  EXPECT_EQ(static_cast<size_t>(tok.getSpelling().data() - c.text), c.errorOffset);
  EXPECT_EQ(lexer.getErrorMessage().str(), c.message);
}

// An unterminated string is reported at its opening quote, and a line break ends the search, so
// the quote after `cd` closes nothing. A bad escape is reported at its backslash, byte 2 in
// `"a\qb"`. `\4` fails because a hexadecimal escape needs two digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, LexerErrors,
    ::testing::Values(LexErrorCase{"x \"abc", 2, "expected '\"' in string literal"},
                      LexErrorCase{"\"ab\ncd\"", 0, "expected '\"' in string literal"},
                      LexErrorCase{"\"a\\qb\"", 2, "unknown escape in string literal"},
                      LexErrorCase{"\"a\\4\"", 2, "unknown escape in string literal"},
                      LexErrorCase{"% x", 0, "invalid SSA name"},
                      LexErrorCase{"^", 0, "invalid block name"},
                      LexErrorCase{"@", 0, "expected symbol name after '@'"},
                      LexErrorCase{"a / b", 2, "unexpected character '/'"},
                      LexErrorCase{"a ~", 2, "unexpected character"}));

TEST(Lexer, DecodesStrings) {
  // Once C++ has read the literal, the lexer sees `"a\n\t\"\\\41" @"x\22y"`. `\41` and `\22` are
  // hexadecimal character codes, for `A` and a double quote.
  Lexer lexer("\"a\\n\\t\\\"\\\\\\41\" @\"x\\22y\"");
  EXPECT_EQ(lexer.lexToken().getStringValue(), "a\n\t\"\\A");
  EXPECT_EQ(lexer.lexToken().getSymbolReference(), "x\"y");
}

TEST(Lexer, NulByteIsAnErrorNotTheEnd) {
  // The explicit length keeps the bytes from the NUL on; built from the bare literal, the string
  // would end after `a`.
  std::string text("a\0b", 3);
  Lexer lexer(text);
  EXPECT_TRUE(lexer.lexToken().is(Token::bare_identifier));
  EXPECT_TRUE(lexer.lexToken().is(Token::error));
}

TEST(SourceBuffer, LineAndColumn) {
  SourceBuffer buffer("f.vx", "ab\ncd\r\n\nxyz", /*firstLine=*/10);
  StringRef text = buffer.getText();
  using LC = std::pair<unsigned, unsigned>;
  EXPECT_EQ(buffer.getLineAndColumn(text.data()), LC(10, 1));
  EXPECT_EQ(buffer.getLineAndColumn(text.data() + 4), LC(11, 2));
  EXPECT_EQ(buffer.getLineAndColumn(text.data() + 10), LC(13, 3));
  // Backwards after forwards, and the end of the text.
  EXPECT_EQ(buffer.getLineAndColumn(text.data() + 1), LC(10, 2));
  // One past the last byte still has a position: offset 11 on a line starting at 8 is column 4.
  EXPECT_EQ(buffer.getLineAndColumn(text.data() + text.size()), LC(13, 4));
  EXPECT_EQ(buffer.getLineText(11)->str(), "cd");
  EXPECT_EQ(buffer.getLineText(12)->str(), "");
  EXPECT_FALSE(buffer.getLineText(9).has_value());
  EXPECT_FALSE(buffer.getLineText(14).has_value());
}

TEST(SourceBuffer, SkipsAByteOrderMarkOnlyAtTheStartOfAFile) {
  // The literal is split because a `\x` escape takes all the hexadecimal digits that follow, and
  // `a` and `b` are such digits.
  SourceBuffer file("f.vx", "\xEF\xBB\xBF"
                            "ab\ncd");
  EXPECT_EQ(file.getText().str(), "ab\ncd");
  EXPECT_EQ(file.getLineAndColumn(file.getText().data()), (std::pair<unsigned, unsigned>(1, 1)));
  EXPECT_EQ(file.getLineText(1)->str(), "ab");
  // A later chunk of a file does not start the file.
  SourceBuffer chunk("f.vx",
                     "\xEF\xBB\xBF"
                     "ab",
                     /*firstLine=*/5);
  EXPECT_EQ(chunk.getText().str(), "\xEF\xBB\xBF"
                                   "ab");
  // Only one mark goes.
  SourceBuffer twice("f.vx", "\xEF\xBB\xBF\xEF\xBB\xBF");
  EXPECT_EQ(twice.getText().str(), "\xEF\xBB\xBF");
}

} // namespace

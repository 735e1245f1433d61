//===- lexer.cpp - Splits the textual form into tokens --------------------===//

#include "vextal/asm/lexer.h"

#include <array>

namespace vextal {

// Turns text into tokens in one forward scan: lexToken skips blanks and `//` comments, consumes
// one character and picks a helper by it. The helper gets the token's start, moves the shared
// cursor curPtr past the rest and returns a slice of the source, so nothing is decoded here.
// Lookahead is checked against bufferEnd before it is read, as the text needs no terminator.
// Faults come back as error tokens, with the reason left in errorMessage until the next fault
// replaces it.
static const char kUnterminatedString[] = "expected '\"' in string literal";
static const char kBadEscape[] = "unknown escape in string literal";

namespace {
/// Character classes, one bit each, looked up in a table: the hot loops
/// test one class per character.
enum CharClass : uint8_t {
  kDigit = 1,
  kHexDigit = 2,
  kLetter = 4,
  /// Letters, digits, `_`, `$` and `.`.
  kIdentifierChar = 8,
  /// What `%name` and `^name` allow after the sigil: the above and `-`.
  kSuffixChar = 16,
  kBlank = 32,
  /// What ends the plain run of a string body.
  kStringStop = 64,
};

// Uses `|=` because the classes overlap: `a` ends up as letter, hex digit, identifier and suffix
// character. `_` is not a letter here, so lexToken tests for it separately; `$` and `.` can
// continue a bare identifier but not start one.
constexpr std::array<uint8_t, 256> makeCharClasses() {
  std::array<uint8_t, 256> table{};
  for (int c = '0'; c <= '9'; ++c)
    table[c] |= kDigit | kHexDigit | kIdentifierChar | kSuffixChar;
  for (int c = 'a'; c <= 'z'; ++c)
    table[c] |= kLetter | kIdentifierChar | kSuffixChar;
  for (int c = 'A'; c <= 'Z'; ++c)
    table[c] |= kLetter | kIdentifierChar | kSuffixChar;
  for (int c = 'a'; c <= 'f'; ++c)
    table[c] |= kHexDigit;
  for (int c = 'A'; c <= 'F'; ++c)
    table[c] |= kHexDigit;
  for (char c : {'_', '$', '.'})
    table[static_cast<uint8_t>(c)] |= kIdentifierChar | kSuffixChar;
  // `-` joins only the suffix class, so `%a-b` is one token while a bare `a-b` is three.
  table['-'] |= kSuffixChar;
  for (char c : {' ', '\t', '\n', '\r'})
    table[static_cast<uint8_t>(c)] |= kBlank;
  for (char c : {'"', '\\', '\n', '\r'})
    table[static_cast<uint8_t>(c)] |= kStringStop;
  return table;
}
constexpr std::array<uint8_t, 256> kCharClasses = makeCharClasses();

// The cast matters where char is signed: a byte of 0x80 or above would otherwise give a negative
// index. Such bytes have no class.
bool is(char c, uint8_t classes) { return kCharClasses[static_cast<uint8_t>(c)] & classes; }
bool isDigit(char c) { return is(c, kDigit); }
bool isHexDigit(char c) { return is(c, kHexDigit); }
bool isLetter(char c) { return is(c, kLetter); }
} // namespace

// The message is kept by reference, so it has to outlive its use; callers here pass literals or
// the static arrays above. A fault at the end of the buffer gives an empty token.
Token Lexer::emitError(const char *loc, const char *message) {
  errorMessage = message;
  // A one-character token at the fault, so the caret points at it.
  const char *end = loc < bufferEnd ? loc + 1 : loc;
  return Token(Token::error, StringRef(loc, static_cast<size_t>(end - loc)));
}

// Flattening builds the token in place of the result; the helpers each return
// a Token by value.
#if defined(__GNUC__)
__attribute__((flatten))
#endif
void Lexer::lexToken(Token &result) {
  result = lexToken();
}

Token Lexer::lexToken() {
  if (reinterpret_cast<uintptr_t>(curPtr) >= releaser.getNextMark()) [[unlikely]]
    releaser.advance(curPtr);
  while (true) {
    while (curPtr < bufferEnd && is(*curPtr, kBlank))
      ++curPtr;
    const char *start = curPtr;
    if (curPtr >= bufferEnd)
      return Token(Token::eof, StringRef(bufferEnd, 0));
    char c = *curPtr++;
    switch (c) {
    case ' ':
    case '\t':
    case '\n':
    case '\r':
      continue;
    case '(':
      return formToken(Token::l_paren, start);
    case ')':
      return formToken(Token::r_paren, start);
    case '[':
      return formToken(Token::l_square, start);
    case ']':
      return formToken(Token::r_square, start);
    case '{':
      return formToken(Token::l_brace, start);
    case '}':
      return formToken(Token::r_brace, start);
    case '<':
      return formToken(Token::less, start);
    case '>':
      return formToken(Token::greater, start);
    case ',':
      return formToken(Token::comma, start);
    case ':':
      return formToken(Token::colon, start);
    case '=':
      return formToken(Token::equal, start);
    case '?':
      return formToken(Token::question, start);
    case '*':
      return formToken(Token::star, start);
    case '+':
      return formToken(Token::plus, start);
    case '|':
      return formToken(Token::vertical_bar, start);
    case '-':
      // A leading sign stays out of the number: `-5` gives minus, then the integer `5`. `->` has
      // to be tried first, or it would split into minus and greater.
      if (curPtr < bufferEnd && *curPtr == '>') {
        ++curPtr;
        return formToken(Token::arrow, start);
      }
      return formToken(Token::minus, start);
    case '/':
      if (curPtr < bufferEnd && *curPtr == '/') {
        while (curPtr < bufferEnd && *curPtr != '\n')
          ++curPtr;
        continue;
      }
      return emitError(start, "unexpected character '/'");
    case '"':
      return lexString(start);
    case '@':
      return lexAtIdentifier(start);
    case '%':
      return lexPrefixedIdentifier(start, Token::percent_identifier);
    case '^':
      return lexPrefixedIdentifier(start, Token::caret_identifier);
    case '#':
      return lexPrefixedIdentifier(start, Token::hash_identifier);
    case '!':
      return lexPrefixedIdentifier(start, Token::exclamation_identifier);
    default:
      if (isLetter(c) || c == '_')
        return lexIdentifier(start);
      if (isDigit(c))
        return lexNumber(start);
      return emitError(start, "unexpected character");
    }
  }
}

Token Lexer::lexIdentifier(const char *start) {
  while (curPtr < bufferEnd && is(*curPtr, kIdentifierChar))
    ++curPtr;
  return formToken(Token::bare_identifier, start);
}

Token Lexer::lexPrefixedIdentifier(const char *start, Token::Kind kind) {
  // Cleared for every sigil, so a mark has to be read before the next prefixed name is lexed.
  resultNumberMark = nullptr;
  const char *nameStart = curPtr;
  while (curPtr < bufferEnd && is(*curPtr, kSuffixChar))
    ++curPtr;
  if (curPtr == nameStart) {
    switch (kind) {
    case Token::percent_identifier:
      return emitError(start, "invalid SSA name");
    case Token::caret_identifier:
      return emitError(start, "invalid block name");
    default:
      return emitError(start, "invalid identifier");
    }
  }
  // `%r#1` names result 1 of group `%r`: one token, split by the parser.
  if (kind != Token::percent_identifier)
    return formToken(kind, start);
  // A digit must follow the `#`: `%r#12` is one token with the mark on its `#`, while `%r#x` ends
  // after `%r` and `#x` becomes a hash identifier.
  if (curPtr + 1 < bufferEnd && *curPtr == '#' && isDigit(curPtr[1])) {
    resultNumberMark = curPtr;
    curPtr += 1;
    while (curPtr < bufferEnd && isDigit(*curPtr))
      ++curPtr;
  }
  return formToken(kind, start);
}

Token Lexer::lexAtIdentifier(const char *start) {
  if (curPtr < bufferEnd && *curPtr == '"') {
    ++curPtr;
    if (const char *message = skipStringBody())
      return emitError(message == kUnterminatedString ? start : curPtr, message);
    return formToken(Token::at_identifier, start);
  }
  const char *nameStart = curPtr;
  while (curPtr < bufferEnd && is(*curPtr, kSuffixChar))
    ++curPtr;
  if (curPtr == nameStart)
    return emitError(start, "expected symbol name after '@'");
  return formToken(Token::at_identifier, start);
}

// Entered with curPtr just past the first digit. `0xf32` is one hexadecimal integer because `f` is
// a hex digit, while `4xf32` gives `4` and then the identifier `xf32`, so a dimension list cannot
// take these tokens as they come.
Token Lexer::lexNumber(const char *start) {
  // Hexadecimal: 0x followed by at least one hex digit.
  if (*start == '0' && curPtr + 1 < bufferEnd && *curPtr == 'x' && isHexDigit(curPtr[1])) {
    curPtr += 1;
    while (curPtr < bufferEnd && isHexDigit(*curPtr))
      ++curPtr;
    return formToken(Token::integer, start);
  }
  while (curPtr < bufferEnd && isDigit(*curPtr))
    ++curPtr;
  bool isFloat = false;
  if (curPtr < bufferEnd && *curPtr == '.') {
    isFloat = true;
    ++curPtr;
    while (curPtr < bufferEnd && isDigit(*curPtr))
      ++curPtr;
  }
  // An exponent needs digits, so `4xe5`-like shapes are never floats.
  if (curPtr < bufferEnd && (*curPtr == 'e' || *curPtr == 'E')) {
    // Looks ahead through `p` so that curPtr stays put until a digit is found: `2e-3` is one
    // float, but `2e+` gives the integer `2` and leaves `e` and `+` for later tokens.
    const char *p = curPtr + 1;
    if (p < bufferEnd && (*p == '+' || *p == '-'))
      ++p;
    if (p < bufferEnd && isDigit(*p)) {
      isFloat = true;
      curPtr = p;
      while (curPtr < bufferEnd && isDigit(*curPtr))
        ++curPtr;
    }
  }
  return formToken(isFloat ? Token::floatliteral : Token::integer, start);
}

// Only checks the body; escapes stay undecoded in the token. Callers tell the two failures apart
// by comparing the returned pointer with kUnterminatedString, so that very array has to be
// returned, not an equal literal.
const char *Lexer::skipStringBody() {
  while (true) {
    if (curPtr >= bufferEnd)
      return kUnterminatedString;
    char c = *curPtr;
    if (!is(c, kStringStop)) {
      ++curPtr;
      continue;
    }
    if (c == '"') {
      ++curPtr;
      return nullptr;
    }
    // A raw line break ends the string as unterminated, so a missing quote does not swallow the
    // following lines.
    if (c == '\n' || c == '\r')
      return kUnterminatedString;
    // An escape.
    const char *escape = curPtr;
    if (curPtr + 1 >= bufferEnd) {
      curPtr = escape;
      return kBadEscape;
    }
    char next = curPtr[1];
    if (next == 'n' || next == 't' || next == '"' || next == '\\') {
      curPtr += 2;
      continue;
    }
    if (curPtr + 2 < bufferEnd && isHexDigit(next) && isHexDigit(curPtr[2])) {
      curPtr += 3;
      continue;
    }
    curPtr = escape;
    return kBadEscape;
  }
}

Token Lexer::lexString(const char *start) {
  // An unterminated string is reported at its opening quote, a bad escape
  // at the backslash.
  if (const char *message = skipStringBody())
    return emitError(message == kUnterminatedString ? start : curPtr, message);
  return formToken(Token::string, start);
}

} // namespace vextal

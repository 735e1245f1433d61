//===- token.cpp - A token of the textual form ----------------------------===//

#include "vextal/asm/token.h"

namespace vextal {

// Turns the spelling of a token into values: numbers, string contents, symbol names, and names of
// kinds for messages. Integer conversion and string decoding both get their digits from
// hexDigitValue, whose -1 marks a character that is no digit. Results are worked out from the
// source slice on each call, and nothing is stored in the token.
int hexDigitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'f')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'F')
    return c - 'A' + 10;
  return -1;
}

std::optional<uint64_t> Token::getUInt64IntegerValue() const {
  if (isNot(integer))
    return std::nullopt;
  bool hex = isHexInteger();
  StringRef spelling = getSpelling();
  StringRef digits = hex ? spelling.drop_front(2) : spelling;
  unsigned radix = hex ? 16 : 10;
  uint64_t value = 0;
  for (char c : digits) {
    int digit = hexDigitValue(c);
    // The radix test matters for decimals: hexDigitValue gives 10 for `a`, which only base 16 may
    // take.
    if (digit < 0 || unsigned(digit) >= radix)
      return std::nullopt;
    // Tested before the multiplication, so the step below cannot wrap. In base 10, after
    // 1844674407370955161 a digit 5 still passes and gives UINT64_MAX, while a 6 lowers the limit
    // to 1844674407370955160 and is refused.
    if (value > (UINT64_MAX - unsigned(digit)) / radix)
      return std::nullopt;
    value = value * radix + unsigned(digit);
  }
  return value;
}

std::string decodeStringBody(StringRef body) {
  std::string result;
  result.reserve(body.size());
  for (size_t i = 0, e = body.size(); i < e; ++i) {
    char c = body[i];
    if (c != '\\' || i + 1 >= e) {
      result.push_back(c);
      continue;
    }
    char next = body[++i];
    switch (next) {
    case 'n':
      result.push_back('\n');
      break;
    case 't':
      result.push_back('\t');
      break;
    case '"':
    case '\\':
      result.push_back(next);
      break;
    default: {
      // `\41` gives hi 4 and lo 1, so 4 * 16 + 1 = 65, the letter A.
      int hi = hexDigitValue(next);
      int lo = i + 1 < e ? hexDigitValue(body[i + 1]) : -1;
      if (hi < 0 || lo < 0) {
        // Unchecked input: keep it verbatim rather than guess.
        result.push_back('\\');
        result.push_back(next);
        break;
      }
      ++i;
      result.push_back(static_cast<char>(hi * 16 + lo));
      break;
    }
    }
  }
  return result;
}

std::string Token::getStringValue() const {
  StringRef text = getSpelling();
  if (is(at_identifier))
    text = text.drop_front();
  // The size test keeps a lone quote from counting as both ends.
  if (text.size() >= 2 && text.front() == '"' && text.back() == '"')
    return decodeStringBody(text.drop_front().drop_back());
  return text.str();
}

std::string Token::getSymbolReference() const {
  // Only peeks behind the `@`; getStringValue starts again from the whole spelling and drops the
  // `@` itself.
  StringRef text = getSpelling().drop_front();
  if (text.starts_with('"'))
    return getStringValue();
  return text.str();
}

StringRef Token::getKindName(Kind kind) {
  switch (kind) {
  case eof:
    return "end of file";
  case error:
    return "invalid token";
  case bare_identifier:
    return "identifier";
  case at_identifier:
    return "symbol name";
  case percent_identifier:
    return "SSA value name";
  case caret_identifier:
    return "block name";
  case hash_identifier:
    return "'#' name";
  case exclamation_identifier:
    return "'!' name";
  case integer:
    return "integer";
  case floatliteral:
    return "floating point literal";
  case string:
    return "string";
  case l_paren:
    return "'('";
  case r_paren:
    return "')'";
  case l_square:
    return "'['";
  case r_square:
    return "']'";
  case l_brace:
    return "'{'";
  case r_brace:
    return "'}'";
  case less:
    return "'<'";
  case greater:
    return "'>'";
  case comma:
    return "','";
  case colon:
    return "':'";
  case equal:
    return "'='";
  case arrow:
    return "'->'";
  case question:
    return "'?'";
  case star:
    return "'*'";
  case plus:
    return "'+'";
  case minus:
    return "'-'";
  case vertical_bar:
    return "'|'";
  }
  return "token";
}

} // namespace vextal

//===- token.h - A token of the textual form --------------------*- C++ -*-===//
//
// A Token is a kind and a slice of the source text; it never copies.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_ASM_TOKEN_H
#define VEXTAL_ASM_TOKEN_H

#include "vextal/asm/source_buffer.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <optional>
#include <string>

namespace vextal {

class Token {
public:
  enum Kind : uint8_t {
    eof,
    error,
    // Identifiers.
    bare_identifier,        // foo, i32, tensor, dialect.op
    at_identifier,          // @foo, @"quoted"
    percent_identifier,     // %0, %arg0, %c-1
    caret_identifier,       // ^bb0
    hash_identifier,        // #alias (reserved)
    exclamation_identifier, // !alias (reserved)
    // Literals.
    integer,      // 42, 0x2A
    floatliteral, // 1.5, 1.0e+20
    string,       // "text"
    // Punctuation.
    l_paren,
    r_paren,
    l_square,
    r_square,
    l_brace,
    r_brace,
    less,
    greater,
    comma,
    colon,
    equal,
    arrow,
    question,
    star,
    plus,
    minus,
    vertical_bar,
  };

  Token() = default;
  Token(Kind kind, StringRef spelling) : kind(kind), spelling(spelling) {}

  Kind getKind() const { return kind; }
  bool is(Kind k) const { return kind == k; }
  bool isNot(Kind k) const { return kind != k; }
  template <typename... Ks> bool isAny(Kind k, Ks... ks) const {
    return kind == k || ((kind == ks) || ...);
  }
  /// A bare identifier spelled `keyword`.
  bool isKeyword(StringRef keyword) const { return kind == bare_identifier && spelling == keyword; }

  StringRef getSpelling() const { return spelling; }
  SMLoc getLoc() const { return SMLoc::getFromPointer(spelling.data()); }
  SMLoc getEndLoc() const { return SMLoc::getFromPointer(spelling.data() + spelling.size()); }

  /// The value of an integer token when it fits 64 unsigned bits.
  std::optional<uint64_t> getUInt64IntegerValue() const;
  /// Whether an integer token is written in hexadecimal.
  bool isHexInteger() const { return kind == integer && spelling.starts_with("0x"); }

  /// The decoded contents of a string token (or of a quoted `@"..."`
  /// identifier). The lexer has checked the escapes.
  std::string getStringValue() const;
  /// The name of an at-identifier without `@`, decoded when quoted.
  std::string getSymbolReference() const;

  /// A human readable name of a token kind, for messages ("'('", "integer").
  static StringRef getKindName(Kind kind);

private:
  Kind kind = eof;
  StringRef spelling;
};

/// Decodes the body of a quoted string (without the quotes), whose escapes
/// the lexer has checked: \n \t \" \\ and \XX (two hex digits).
std::string decodeStringBody(StringRef body);

} // namespace vextal

#endif // VEXTAL_ASM_TOKEN_H

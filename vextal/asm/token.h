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
  Token(Kind kind, StringRef spelling)
      : ptr(spelling.data()), kindAndSize(uint64_t(kind) | (uint64_t(spelling.size()) << 8)) {}

  Kind getKind() const { return static_cast<Kind>(static_cast<uint8_t>(kindAndSize)); }
  bool is(Kind k) const { return getKind() == k; }
  bool isNot(Kind k) const { return getKind() != k; }
  template <typename... Ks> bool isAny(Kind k, Ks... ks) const {
    Kind kind = getKind();
    return kind == k || ((kind == ks) || ...);
  }
  /// A bare identifier spelled `keyword`.
  bool isKeyword(StringRef keyword) const {
    return getKind() == bare_identifier && getSpelling() == keyword;
  }

  StringRef getSpelling() const { return StringRef(ptr, static_cast<size_t>(kindAndSize >> 8)); }
  SMLoc getLoc() const { return SMLoc::getFromPointer(ptr); }
  SMLoc getEndLoc() const { return SMLoc::getFromPointer(ptr + (kindAndSize >> 8)); }

  /// The value of an integer token when it fits 64 unsigned bits.
  std::optional<uint64_t> getUInt64IntegerValue() const;
  /// Whether an integer token is written in hexadecimal.
  bool isHexInteger() const { return is(integer) && getSpelling().starts_with("0x"); }

  /// The decoded contents of a string token (or of a quoted `@"..."`
  /// identifier). The lexer has checked the escapes.
  std::string getStringValue() const;
  /// The name of an at-identifier without `@`, decoded when quoted.
  std::string getSymbolReference() const;

  /// A human readable name of a token kind, for messages ("'('", "integer").
  static StringRef getKindName(Kind kind);

private:
  // Sixteen bytes, so a token is returned in registers: the kind in the low
  // byte, the length of the spelling above it.
  const char *ptr = nullptr;
  uint64_t kindAndSize = eof;
};

/// The value of a hexadecimal digit, -1 for any other character.
int hexDigitValue(char c);

/// Decodes the body of a quoted string (without the quotes), whose escapes
/// the lexer has checked: \n \t \" \\ and \XX (two hex digits).
std::string decodeStringBody(StringRef body);

} // namespace vextal

#endif // VEXTAL_ASM_TOKEN_H

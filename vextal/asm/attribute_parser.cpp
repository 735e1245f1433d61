//===- attribute_parser.cpp - The grammar of attributes -------------------===//
//
//   attribute ::= `true` | `false` | `unit` | string | `@`symbol (`::@`symbol)*
//               | `-`? integer (`:` type)? | `-`? float (`:` type)?
//               | `[` attribute-list? `]` | `{` (name (`=` attribute)?)-list? `}`
//               | `array<` type (`:` elements)? `>`
//               | `dense<` literal `>` (`:` shaped-type)?
//               | `dense_resource<` name `>` (`:` shaped-type)?
//               | `loc(...)` | keyword registered by a dialect | type
//
// When the caller knows the type of a literal it passes it, and then no
// `: type` is read (the op's syntax prints the type elsewhere).
//
//===----------------------------------------------------------------------===//

#include "vextal/asm/parser_state.h"
#include "vextal/ir/dense_elements.h"

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstring>

namespace vextal::detail {

//===----------------------------------------------------------------------===//
// Integers
//===----------------------------------------------------------------------===//

/// The value of an integer token, negated when `negative`, as a signed APInt
/// just wide enough; nullopt when the magnitude needs more than `maxBits`
/// bits, which a long literal shows by its digit count, before any
/// arithmetic.
static std::optional<APInt> buildIntegerValue(const Token &tok, bool negative,
                                              unsigned maxBits = IntegerType::kMaxWidth) {
  // Literals that fit in 64 unsigned bits take this path and come back 65 bits wide. The extra bit
  // leaves room for the sign, so 18446744073709551615 stays positive and its negation is still
  // exact. `maxBits` is not consulted here, so callers with a target type still have to run the
  // result through fitIntegerValue.
  if (std::optional<uint64_t> small = tok.getUInt64IntegerValue(); small) {
    APInt value(65, *small);
    if (negative)
      value = -value;
    return value;
  }
  bool hex = tok.isHexInteger();
  StringRef digits = hex ? tok.getSpelling().drop_front(2) : tok.getSpelling();
  // Leading zeros add nothing to the magnitude, and counting them would inflate the width
  // estimated from the digit count below.
  digits = digits.drop_while([](char c) { return c == '0'; });
  // Bits of the magnitude, rounded up (log2(10) < 3.322), plus a sign bit.
  uint64_t magnitudeBits =
      hex ? uint64_t(digits.size()) * 4 : uint64_t(digits.size()) * 3322 / 1000 + 1;
  // A 30-digit decimal literal is estimated at 30 * 3322 / 1000 + 1 = 100 bits, so 101 with the
  // sign. When the target is an i64, `maxBits` is 64 and the width stays at 65 however long the
  // literal is, which bounds the cost of the conversion.
  unsigned numBits = static_cast<unsigned>(std::min<uint64_t>(magnitudeBits, maxBits)) + 1;
  std::optional<APInt> value = APInt::fromString(numBits, digits, hex ? 16 : 10);
  if (value && negative)
    *value = -*value;
  return value;
}

/// The most magnitude bits an integer of `type` (integer or index) holds.
static unsigned getMagnitudeBits(Type type) {
  // The full width counts even for a signed type, where one bit holds the sign. This is only an
  // upper bound for buildIntegerValue; the exact range is decided later by fitIntegerValue.
  if (auto intType = dyn_cast<IntegerType>(type))
    return intType.getWidth();
  return 64;
}

/// Fits a signed `value` into `type` (integer or index), refusing values
/// outside the type's range; signless types accept both readings.
static std::optional<APInt> fitIntegerValue(const APInt &value, Type type) {
  // These defaults describe index, which is handled as a signless 64-bit integer.
  unsigned width = 64;
  bool isSigned = false, isUnsigned = false;
  if (auto intType = dyn_cast<IntegerType>(type)) {
    width = intType.getWidth();
    isSigned = intType.isSigned();
    isUnsigned = intType.isUnsigned();
  }
  // For i8 the signed reading admits -128 to 127 and the unsigned one 0 to 255, so a signless i8
  // takes -128 to 255. There 255 and -1 end up as the same bits, while 300 and -129 are refused.
  bool fitsSigned = value.isSignedIntN(width);
  bool fitsUnsigned = value.isNonNegative() && value.isIntN(width);
  if (isSigned ? !fitsSigned : isUnsigned ? !fitsUnsigned : !(fitsSigned || fitsUnsigned))
    return std::nullopt;
  // Truncation loses no information once the range check has passed, because the dropped bits only
  // repeat the sign or are zero.
  if (value.getBitWidth() > width)
    return value.trunc(width);
  // The value carries its own sign bit, so sign extension preserves it: `5 : i128` arrives here 65
  // bits wide and is widened to 128.
  return value.sext(width);
}

// Returns nullopt, with nothing consumed, only when the current token is neither a minus nor an
// integer. Once a minus has been consumed the parser is committed, and a missing integer is an
// error. The width of `result` follows the literal (65 bits for anything that fits in 64), so
// callers must resize it themselves.
OptionalParseResult Parser::parseOptionalInteger(APInt &result) {
  bool negative = false;
  if (getToken().is(Token::minus)) {
    negative = true;
    consumeToken();
    if (getToken().isNot(Token::integer))
      return emitWrongTokenError("integer value");
  } else if (getToken().isNot(Token::integer)) {
    return std::nullopt;
  }
  std::optional<APInt> value = buildIntegerValue(getToken(), negative);
  if (!value)
    return emitError("integer value too large");
  result = *value;
  consumeToken();
  return success();
}

// A type from the caller wins and leaves any ':' unread for the caller's own syntax. The literal
// parsers below pass a non-null default, so for them a null result means that the type after ':'
// failed to parse and they can return without reporting again.
Type Parser::parseOptionalLiteralType(Type type, Type defaultType) {
  if (type)
    return type;
  if (consumeIf(Token::colon))
    return parseType();
  return defaultType;
}

/// The bits of a hexadecimal float literal (`0x7FC00000` for a NaN of f32),
/// as wide as `floatType`; reports and returns nullopt on a leading minus or
/// a literal too wide for the type.
static std::optional<APInt> readHexFloatBits(Parser &parser, const Token &tok, bool negative,
                                             FloatType floatType, SMLoc loc) {
  // The digits are the raw bit pattern, sign bit included, so a minus has no meaning here.
  // Negative one as an f32 is written 0xBF800000.
  if (negative) {
    parser.emitError(loc, "hexadecimal float literal should not have a leading minus");
    return std::nullopt;
  }
  // The first two characters are the `0x` prefix. Parsing at exactly the float's width is what
  // refuses excess digits: an f32 has room for eight hexadecimal digits.
  std::optional<APInt> bits =
      APInt::fromString(floatType.getWidth(), tok.getSpelling().drop_front(2), 16);
  if (!bits)
    parser.emitError(loc, "hexadecimal float constant out of range for type ") << floatType;
  return bits;
}

// Handles an integer token whose meaning depends on its type: a number for integer and index
// types, a bit pattern for float types. The current token must be that integer; a preceding minus
// has already been consumed and is passed as `negative`, with `loc` at the start of the whole
// literal.
Attribute Parser::parseIntegerOrHexFloatAttr(Type type, bool negative, SMLoc loc) {
  // The token is copied because the type after it has to be read before the digits can be
  // interpreted, and reading the type moves the parser on.
  Token tok = getToken();
  consumeToken();
  type = parseOptionalLiteralType(type, builder.getI64Type());
  if (!type)
    return {};

  if (auto floatType = dyn_cast<FloatType>(type)) {
    // `1 : f32` is refused here, while `1.0 : f32` reaches parseFloatAttr and `0x3F800000 : f32`
    // gives the same value through its bits.
    if (!tok.isHexInteger()) {
      emitError(loc, "unexpected decimal integer literal for a floating point value");
      return {};
    }
    std::optional<APInt> bits = readHexFloatBits(*this, tok, negative, floatType, loc);
    if (!bits)
      return {};
    return FloatAttr::get(type, APFloat(floatType.getFloatSemantics(), *bits));
  }
  if (!type.isIntOrIndex()) {
    emitError(loc, "integer literal not valid for specified type ") << type;
    return {};
  }
  std::optional<APInt> value = buildIntegerValue(tok, negative, getMagnitudeBits(type));
  // Both failures, a literal too long for the type's width and a value outside its range, collapse
  // into a null `fitted` and share one message. For example, `256 : i8` is built without trouble
  // and then refused by the fit.
  std::optional<APInt> fitted = value ? fitIntegerValue(*value, type) : std::nullopt;
  if (!fitted) {
    emitError(loc, "integer constant out of range for type ") << type;
    return {};
  }
  return IntegerAttr::get(type, *fitted);
}

/// Reads a float literal token into `sem`; reports and returns nullopt on a
/// malformed or out-of-range literal.
static std::optional<APFloat> readFloat(Parser &parser, const Token &tok,
                                        const rimbor::fltSemantics &sem, Type type, SMLoc loc) {
  // No status asked: telling exact from inexact costs big-integer work per
  // literal, and a literal (digits only) is infinite only when it overflows.
  std::optional<APFloat> value = APFloat::fromString(sem, tok.getSpelling());
  if (!value) {
    parser.emitError(loc, "invalid floating point literal");
    return std::nullopt;
  }
  // With f32, 1.0e40 overflows to infinity and is reported here. An intended infinity has to be
  // written as hexadecimal bits, 0x7F800000 for f32, which does not pass through this function.
  if (value->isInfinity()) {
    parser.emitError(loc, "floating point value out of range for type ") << type;
    return std::nullopt;
  }
  return value;
}

// Works like parseIntegerOrHexFloatAttr for tokens with a fraction or exponent: the token is
// copied, then the type is read, then the text is converted in that type's own semantics.
// Converting directly avoids rounding twice, first to f64 and then to a narrower type.
Attribute Parser::parseFloatAttr(Type type, bool negative, SMLoc loc) {
  Token tok = getToken();
  consumeToken();
  type = parseOptionalLiteralType(type, builder.getF64Type());
  if (!type)
    return {};
  auto floatType = dyn_cast<FloatType>(type);
  if (!floatType) {
    emitError(loc, "floating point value not valid for specified type ") << type;
    return {};
  }
  std::optional<APFloat> value = readFloat(*this, tok, floatType.getFloatSemantics(), type, loc);
  if (!value)
    return {};
  // The token never includes the minus, so the sign is applied afterwards. Flipping the sign bit
  // also turns 0.0 into -0.0, which a subtraction from zero would not do.
  if (negative)
    value->changeSign();
  return FloatAttr::get(type, *value);
}

//===----------------------------------------------------------------------===//
// Dense arrays
//===----------------------------------------------------------------------===//

static bool isDenseArrayElementType(Type type) {
  // parseDenseArrayElement relies on this list: it writes a float as either 4 or 8 bytes and moves
  // an integer through a uint64_t. Admitting another type here means extending that function as
  // well.
  return type.isSignlessInteger(1) || type.isSignlessInteger(8) || type.isSignlessInteger(16) ||
         type.isSignlessInteger(32) || type.isSignlessInteger(64) || type.isF32() || type.isF64();
}

/// Appends one element of a dense array to `raw`.
static ParseResult parseDenseArrayElement(Parser &parser, Type elementType,
                                          SmallVectorImpl<char> &raw) {
  SMLoc loc = parser.getToken().getLoc();
  // An i1 may be written as a keyword or as a number. Anything but `true` and `false` falls
  // through to the integer path, which accepts 0, 1 and -1; the last two are the same single bit.
  if (elementType.isSignlessInteger(1)) {
    if (parser.getToken().isKeyword("true") || parser.getToken().isKeyword("false")) {
      raw.push_back(parser.getToken().isKeyword("true") ? 1 : 0);
      parser.consumeToken();
      return success();
    }
  }
  if (auto floatType = dyn_cast<FloatType>(elementType)) {
    bool negative = parser.consumeIf(Token::minus);
    const Token &tok = parser.getToken();
    // Integer tokens are allowed as well, so `array<f32: 1, 2.5>` is valid even though a lone `1 :
    // f32` is not. Decimal ones go through readFloat, hexadecimal ones are taken as bits.
    if (tok.isNot(Token::floatliteral) && tok.isNot(Token::integer))
      return parser.emitWrongTokenError("floating point value");
    std::optional<APFloat> value;
    // A NaN prints as its bits.
    if (tok.isHexInteger()) {
      if (std::optional<APInt> bits = readHexFloatBits(parser, tok, negative, floatType, loc))
        value = APFloat(floatType.getFloatSemantics(), *bits);
    } else {
      value = readFloat(parser, tok, floatType.getFloatSemantics(), elementType, loc);
      if (value && negative)
        value->changeSign();
    }
    // Both helpers have already reported the problem, so no second diagnostic is issued.
    if (!value)
      return failure();
    // The token is consumed only after its text has been converted, since `tok` stands for the
    // parser's current token.
    parser.consumeToken();
    if (elementType.isF32()) {
      float f = value->convertToFloat();
      raw.append(reinterpret_cast<const char *>(&f), reinterpret_cast<const char *>(&f) + 4);
    } else {
      double d = value->convertToDouble();
      raw.append(reinterpret_cast<const char *>(&d), reinterpret_cast<const char *>(&d) + 8);
    }
    return success();
  }
  bool negative = parser.consumeIf(Token::minus);
  if (parser.getToken().isNot(Token::integer))
    return parser.emitWrongTokenError("integer value");
  std::optional<APInt> value =
      buildIntegerValue(parser.getToken(), negative, getMagnitudeBits(elementType));
  // The whole range check happens on the APInt; after it the value has exactly the element's
  // width, at most 64 bits, so getZExtValue below cannot lose anything.
  std::optional<APInt> fitted = value ? fitIntegerValue(*value, elementType) : std::nullopt;
  if (!fitted)
    return parser.emitError(loc, "integer constant out of range for type ") << elementType;
  parser.consumeToken();
  // An i1 gives 1 / 8 = 0, so the minimum of one byte applies. An i16 of 258 is written as the
  // bytes 2 and 1, low byte first, and -1 as 255 and 255.
  unsigned bytes = std::max(1u, fitted->getBitWidth() / 8);
  uint64_t bits = fitted->getZExtValue();
  for (unsigned i = 0; i < bytes; ++i)
    raw.push_back(static_cast<char>((bits >> (8 * i)) & 0xFF));
  return success();
}

/// `[elements]` of a dense array after its type is known.
static ParseResult parseDenseArrayBody(Parser &parser, Type elementType, Token::Kind close,
                                       StringRef closeText, Attribute &result) {
  // `raw` collects the element bytes back to back while `count` tracks the elements. An immediate
  // closing token gives an empty array. After a comma another element is required, so a trailing
  // comma is an error.
  SmallVector<char, 64> raw;
  int64_t count = 0;
  if (!parser.consumeIf(close)) {
    do {
      if (parseDenseArrayElement(parser, elementType, raw))
        return failure();
      ++count;
    } while (parser.consumeIf(Token::comma));
    if (parser.parseToken(close, closeText))
      return failure();
  }
  // Element bytes are little endian; the array stores host order.
  if constexpr (std::endian::native == std::endian::big) {
    unsigned bytes = std::max(1u, elementType.getIntOrFloatBitWidth() / 8);
    for (size_t i = 0; i + bytes <= raw.size(); i += bytes)
      std::reverse(raw.begin() + i, raw.begin() + i + bytes);
  }
  result = DenseArrayAttr::get(elementType, count, ArrayRef<char>(raw.data(), raw.size()));
  return success();
}

// Reads the bare `[1, 2, 3]` form for callers that already know the element type. It differs from
// parseDenseArrayAttr only in the brackets and in where the type comes from; elements go through
// the same parseDenseArrayBody.
ParseResult Parser::parseStrippedDenseArray(Type elementType, Attribute &result) {
  if (!isDenseArrayElementType(elementType))
    return emitError("unsupported dense array element type ") << elementType;
  if (parseToken(Token::l_square, "'['"))
    return failure();
  return parseDenseArrayBody(*this, elementType, Token::r_square, "']'", result);
}

Attribute Parser::parseDenseArrayAttr() {
  consumeToken(); // array
  if (parseToken(Token::less, "'<' after 'array'"))
    return {};
  // Kept so that an unsupported type is reported where it is written, not at the token after it.
  SMLoc typeLoc = getToken().getLoc();
  Type elementType = parseType();
  if (!elementType)
    return {};
  if (!isDenseArrayElementType(elementType)) {
    emitError(typeLoc, "expected i1, i8, i16, i32, i64, f32 or f64 element type of a dense "
                       "array, but got ")
        << elementType;
    return {};
  }
  Attribute result;
  // `array<i32>` without a colon is the empty array, so the closing `>` is tested before the colon
  // is demanded.
  if (consumeIf(Token::greater))
    return DenseArrayAttr::get(elementType, 0, {});
  if (parseToken(Token::colon, "':' or '>' in dense array") ||
      parseDenseArrayBody(*this, elementType, Token::greater, "'>' in dense array", result))
    return {};
  return result;
}

//===----------------------------------------------------------------------===//
// Dense elements
//===----------------------------------------------------------------------===//
//
// A literal is read twice. The first reading, before the type that follows
// it is known, checks its structure and finds its shape; the second, once
// the type is known, converts each element straight into the attribute's
// storage. Holding the elements in between took tens of bytes each, many
// times the text they came from.

namespace {
/// The structure of a `dense<...>` literal: its shape and leaves.
struct DenseLiteralShape {
  // Extents by nesting level, outermost first. While parsing, -1 marks a level whose list has not
  // ended yet. For `[[1, 2], [3, 4]]` the first inner list makes this [-1, 2], and the end of the
  // outer list turns it into [2, 2].
  SmallVector<int64_t, 4> shape;
  /// Depth at which scalars (or complex pairs) sit; -1 before the first.
  int leafDepth = -1;
  // Whether the leaves are `(re, im)` pairs. Set by the first leaf and binding for later ones; it
  // stays false when the literal has no elements.
  bool complex = false;
  // Separates `dense<5>`, one value for the whole shape, from `dense<[5]>`, a list that must match
  // the shape.
  bool sawList = false;
  /// Scalars read, two per complex element.
  uint64_t numScalars = 0;

  // Recursive: `depth` is the number of lists already open around the current token, so the caller
  // starts with 0.
  ParseResult parse(Parser &parser, unsigned depth);
  ParseResult skipScalar(Parser &parser);
  ParseResult setLeaf(Parser &parser, unsigned depth, bool isComplex, SMLoc loc);
  /// Whether a literal of this shape fills `type`. An empty list also fills
  /// a type whose extents past the first zero it cannot spell (`[]` for
  /// tensor<0x3xi32>).
  bool matches(ArrayRef<int64_t> type) const {
    ArrayRef<int64_t> literal(shape);
    if (literal == type)
      return true;
    // `[[], []]` has the shape [2, 0] and therefore also fills tensor<2x0x5xi32>, because the
    // extents it does spell are a prefix of the type's.
    return numScalars == 0 && !literal.empty() && literal.back() == 0 &&
           literal.size() < type.size() && type.take_front(literal.size()) == literal;
  }
};
} // namespace

ParseResult DenseLiteralShape::skipScalar(Parser &parser) {
  // Only the kind of token is checked. Range and fit with the element type wait for
  // DenseScalarWriter, because the type has not been read yet. A minus before `true` or `false` is
  // refused here, so the writer need not consider it.
  bool negative = parser.consumeIf(Token::minus);
  const Token &tok = parser.getToken();
  if (!tok.isAny(Token::integer, Token::floatliteral) &&
      !(!negative && (tok.isKeyword("true") || tok.isKeyword("false"))))
    return parser.emitWrongTokenError("element literal");
  ++numScalars;
  parser.consumeToken();
  return success();
}

ParseResult DenseLiteralShape::setLeaf(Parser &parser, unsigned depth, bool isComplex, SMLoc loc) {
  // The first leaf fixes the depth and the kind for the whole literal. Later ones must agree, so
  // `[1, [2]]` fails with depths 1 and 2, and `[1, (2, 3)]` fails on the kind.
  if (leafDepth < 0) {
    leafDepth = static_cast<int>(depth);
    complex = isComplex;
    return success();
  }
  if (leafDepth != static_cast<int>(depth) || complex != isComplex)
    return parser.emitError(loc, "tensor literal is invalid; ranks are not consistent between "
                                 "elements");
  return success();
}

ParseResult DenseLiteralShape::parse(Parser &parser, unsigned depth) {
  SMLoc loc = parser.getToken().getLoc();
  if (parser.getToken().is(Token::l_square)) {
    // Stays alive through the recursive calls below, so each open list counts against the nesting
    // cap and an over-deep literal ends in a diagnostic.
    NestingGuard guard(parser, loc);
    if (guard.failed())
      return failure();
    sawList = true;
    parser.consumeToken();
    int64_t count = 0;
    if (!parser.consumeIf(Token::r_square)) {
      do {
        if (parse(parser, depth + 1))
          return failure();
        ++count;
      } while (parser.consumeIf(Token::comma));
      if (parser.parseToken(Token::r_square, "']' in element literal"))
        return failure();
    } else if (leafDepth >= 0 && leafDepth <= static_cast<int>(depth)) {
      // An empty list has no leaf of its own to expose a rank mismatch, so its depth is compared
      // with the leaves seen so far. In `[1, []]` leaves sit at depth 1, and so does the empty
      // list. By contrast, `[[1], []]` passes this test and fails the size comparison below, 1
      // against 0.
      return parser.emitError(loc, "tensor literal is invalid; ranks are not consistent between "
                                   "elements");
    }
    // Inner lists finish first, so levels are filled in any order.
    if (shape.size() <= depth)
      shape.resize(depth + 1, -1);
    // The first list to end at this level sets the extent, and its siblings must repeat it: in
    // `[[1, 2], [3]]` the second inner list brings 1 where 2 is recorded.
    if (shape[depth] < 0) {
      shape[depth] = count;
    } else if (shape[depth] != count) {
      return parser.emitError(loc, "tensor literal is invalid; sizes are not consistent between "
                                   "elements");
    }
    return success();
  }
  if (parser.getToken().is(Token::l_paren)) {
    parser.consumeToken();
    // One call to setLeaf but two to skipScalar: a pair is a single leaf in the shape and two
    // scalars in storage.
    if (setLeaf(parser, depth, /*isComplex=*/true, loc) || skipScalar(parser) ||
        parser.parseToken(Token::comma, "',' in complex literal") || skipScalar(parser) ||
        parser.parseToken(Token::r_paren, "')' in complex literal"))
      return failure();
    return success();
  }
  if (setLeaf(parser, depth, /*isComplex=*/false, loc))
    return failure();
  // Catches a scalar beside an empty list, as in `[[], 1]`. The empty list recorded an extent for
  // level 1 but no leaf depth, so setLeaf accepts the 1 as the first leaf and only the length of
  // `shape` reveals the conflict.
  if (shape.size() > depth)
    return parser.emitError(loc, "tensor literal is invalid; ranks are not consistent between "
                                 "elements");
  return skipScalar(parser);
}

static std::string formatShape(ArrayRef<int64_t> shape) {
  std::string text = "[";
  for (size_t i = 0; i < shape.size(); ++i) {
    if (i)
      text += ", ";
    text += ShapedType::isDynamic(shape[i]) ? std::string("?") : std::to_string(shape[i]);
  }
  return text + "]";
}

namespace {
/// Converts the scalars of a literal whose structure DenseLiteralShape has
/// checked into the storage layout of the element type: little endian,
/// ceil(width / 8) bytes each, the parts of a complex element in a row.
class DenseScalarWriter {
public:
  DenseScalarWriter(Parser &parser, Type scalarType)
      : parser(parser), scalarType(scalarType), floatType(dyn_cast<FloatType>(scalarType)) {
    width = floatType ? floatType.getWidth() : getMagnitudeBits(scalarType);
    // Rounds up to whole bytes: an i17 takes (17 + 7) / 8 = 3 bytes and an i1 takes one.
    bytes = (width + 7) / 8;
    if (auto intType = dyn_cast<IntegerType>(scalarType)) {
      isSigned = intType.isSigned();
      isUnsigned = intType.isUnsigned();
    }
  }
  size_t getScalarBytes() const { return bytes; }

  /// Reads the literal from the current token to `end` (its closing `>`),
  /// appending each scalar at `out`.
  ParseResult writeAll(const char *end, char *out) {
    // Brackets, commas and parentheses are skipped without looking at their order, which is sound
    // only because DenseLiteralShape has accepted the same text. Source order is then the order in
    // storage. `out` must have room for `numScalars` times getScalarBytes() bytes.
    while (parser.getToken().getLoc().getPointer() < end) {
      if (parser.getToken().isAny(Token::l_square, Token::r_square, Token::comma, Token::l_paren,
                                  Token::r_paren)) {
        parser.consumeToken();
        continue;
      }
      SMLoc loc = parser.getToken().getLoc();
      bool negative = parser.consumeIf(Token::minus);
      if (floatType ? writeFloat(loc, negative, out) : writeInteger(loc, negative, out))
        return failure();
      // Both writers leave the scalar as the current token, so advancing happens here, once per
      // value.
      parser.consumeToken();
      out += bytes;
    }
    return success();
  }

private:
  void store(char *dst, uint64_t bits) const {
    // The test on `b` keeps the shift below 64, the most that is defined for a uint64_t.
    for (size_t b = 0; b < bytes; ++b)
      dst[b] = static_cast<char>(b < 8 ? bits >> (8 * b) : 0);
  }
  void store(char *dst, const APInt &value) const {
    // An APInt keeps its value in 64-bit words, lowest first, so byte 9 of an i128 is found in
    // word 1, shifted down by 8.
    const uint64_t *words = value.getRawData();
    for (size_t b = 0; b < bytes; ++b)
      dst[b] = static_cast<char>(words[b / 8] >> (8 * (b % 8)));
  }

  /// What fitIntegerValue accepts, for a magnitude of at most 64 bits.
  bool fits(uint64_t magnitude, bool negative) const {
    // Zero suits every width and signedness, and `-0` is accepted even for an unsigned type, as it
    // is by fitIntegerValue.
    if (magnitude == 0)
      return true;
    // Requires a width of at most 64, which writeInteger checks before calling. For width 8
    // `signedMax` is 127, and a negative magnitude may be one larger, so -128 fits and -129 does
    // not.
    uint64_t signedMax = (uint64_t(1) << (width - 1)) - 1;
    // Width 64 is singled out because shifting a 64-bit value by 64 is undefined.
    uint64_t unsignedMax = width == 64 ? ~uint64_t(0) : (uint64_t(1) << width) - 1;
    bool fitsSigned = negative ? magnitude <= signedMax + 1 : magnitude <= signedMax;
    bool fitsUnsigned = !negative && magnitude <= unsignedMax;
    return isSigned ? fitsSigned : isUnsigned ? fitsUnsigned : fitsSigned || fitsUnsigned;
  }

  ParseResult writeInteger(SMLoc loc, bool negative, char *dst) {
    const Token &tok = parser.getToken();
    // The first reading let no identifier through except `true` and `false`, so testing for one of
    // them is enough to tell which it is.
    if (tok.is(Token::bare_identifier)) {
      if (!scalarType.isSignlessInteger(1))
        return parser.emitError(loc, "expected integer elements, but parsed boolean");
      *dst = tok.isKeyword("true") ? 1 : 0;
      return success();
    }
    if (tok.is(Token::floatliteral))
      return parser.emitError(loc, "expected integer elements, but parsed floating-point");
    if (width <= 64) {
      // The common case avoids building an APInt for each element. Types wider than 64 bits, and
      // literals whose magnitude does not fit in a uint64_t, continue to the general path below.
      if (std::optional<uint64_t> magnitude = tok.getUInt64IntegerValue()) {
        if (!fits(*magnitude, negative))
          return parser.emitError(loc, "integer constant out of range for type ") << scalarType;
        // Unsigned subtraction from zero yields the two's complement pattern: -2 as an i16 is
        // stored as the bytes FE FF.
        store(dst, negative ? 0 - *magnitude : *magnitude);
        return success();
      }
    }
    std::optional<APInt> value = buildIntegerValue(tok, negative, width);
    std::optional<APInt> fitted = value ? fitIntegerValue(*value, scalarType) : std::nullopt;
    if (!fitted)
      return parser.emitError(loc, "integer constant out of range for type ") << scalarType;
    store(dst, *fitted);
    return success();
  }

  // Decimal integer tokens are accepted as floats, so `dense<1> : tensor<4xf32>` holds 1.0.
  // Hexadecimal integers are bit patterns and bypass the conversion.
  ParseResult writeFloat(SMLoc loc, bool negative, char *dst) {
    const Token &tok = parser.getToken();
    if (tok.is(Token::bare_identifier))
      return parser.emitError(loc, "expected floating-point elements, but parsed boolean");
    if (tok.isHexInteger()) {
      std::optional<APInt> bits = readHexFloatBits(parser, tok, negative, floatType, loc);
      if (!bits)
        return failure();
      store(dst, *bits);
      return success();
    }
    std::optional<APFloat> value =
        readFloat(parser, tok, floatType.getFloatSemantics(), scalarType, loc);
    if (!value)
      return failure();
    if (negative)
      value->changeSign();
    store(dst, value->bitcastToAPInt());
    return success();
  }

  Parser &parser;
  Type scalarType;
  // Null when the scalars are integers or index; writeAll chooses the writer by this.
  FloatType floatType;
  unsigned width;
  size_t bytes;
  bool isSigned = false, isUnsigned = false;
};

/// The bytes of a `"0x..."` literal; false when it is not one.
bool decodeHexLiteral(const Token &tok, std::vector<char> &raw) {
  StringRef body = tok.getSpelling().drop_front().drop_back();
  // Declared outside the branch because `body` may point into it for the rest of the function.
  std::string decoded;
  if (body.contains('\\')) {
    decoded = tok.getStringValue();
    body = decoded;
  }
  // An odd number of digits cannot form whole bytes. A bare `"0x"` is accepted and yields no
  // bytes.
  if (!body.consume_front("0x") || body.size() % 2 != 0)
    return false;
  raw.resize(body.size() / 2);
  for (size_t i = 0; i < raw.size(); ++i) {
    // Each pair gives one byte, high digit first, so `"0x0A1B"` becomes 0A 1B. When a bad digit is
    // met `raw` is left partly filled, and the caller must go by the return value.
    int hi = hexDigitValue(body[2 * i]), lo = hexDigitValue(body[2 * i + 1]);
    if (hi < 0 || lo < 0)
      return false;
    raw[i] = static_cast<char>(hi * 16 + lo);
  }
  return true;
}
} // namespace

/// The statically shaped type of an elements attribute: `type` when the
/// context supplies one, else parsed after ':'. Null after an error, which
/// names the attribute by `kind`.
static ShapedType parseStaticShapedAttrType(Parser &parser, Type type, StringRef colonWhat,
                                            StringRef kind) {
  SMLoc typeLoc = parser.getToken().getLoc();
  if (!type) {
    if (parser.parseToken(Token::colon, colonWhat))
      return {};
    type = parser.parseType();
    if (!type)
      return {};
  }
  auto shaped = dyn_cast<ShapedType>(type);
  // The number of elements has to be known to check the literal or the raw bytes against the type,
  // so a type with dynamic extents is refused along with unshaped ones.
  if (!shaped || !shaped.hasStaticShape()) {
    parser.emitError(typeLoc) << kind
                              << " type must be a statically shaped tensor or memref, but got "
                              << type;
    return {};
  }
  return shaped;
}

// Reads a quoted hexadecimal string, a single splat value or nested lists. A type supplied by the
// caller replaces the one after ':'. The hexadecimal form goes straight to the attribute, while
// the other two are checked for structure first and converted in a second pass over the same text.
Attribute Parser::parseDenseElementsAttr(Type type) {
  consumeToken(); // dense
  if (parseToken(Token::less, "'<' after 'dense'"))
    return {};
  DenseLiteralShape literal;
  SMLoc literalLoc = getToken().getLoc();
  std::vector<char> raw;
  bool isHex = getToken().is(Token::string);
  // Decoding has to happen while the string is still the current token. A bad string is not
  // reported yet: the parser goes on through the type and reports it afterwards.
  bool validHex = isHex && decodeHexLiteral(getToken(), raw);
  if (isHex)
    consumeToken();
  else if (literal.parse(*this, 0))
    return {};
  // The position of the closing `>`, where the second reading has to stop.
  const char *literalEnd = getToken().getLoc().getPointer();
  if (parseToken(Token::greater, "'>' in dense elements attribute"))
    return {};
  SMLoc typeLoc = getToken().getLoc();
  ShapedType shaped = parseStaticShapedAttrType(
      *this, type, "':' and the type of the dense elements attribute", "elements literal");
  if (!shaped)
    return {};
  // Lets the element count check report at the type, where the extents are written, instead of at
  // the literal.
  auto emitAtType = [&] { return emitError(typeLoc); };
  Type elementType = shaped.getElementType();
  if (!DenseElementsAttr::isValidElementType(elementType)) {
    emitError(typeLoc, "unsupported dense elements element type ") << elementType;
    return {};
  }
  if (failed(shaped.getNumElementsChecked(emitAtType)))
    return {};

  if (isHex) {
    if (!validHex) {
      emitError(literalLoc, "expected a hexadecimal string of bytes (\"0x...\")");
      return {};
    }
    // Yields null when the byte count does not suit the type. `raw` has been moved from and must
    // not be read after this. Since a string opens no lists, no nesting was counted while reading
    // it, which is why the levels are checked separately below.
    DenseElementsAttr attr = DenseElementsAttr::getFromRawBuffer(shaped, std::move(raw));
    if (!attr) {
      emitError(literalLoc, "elements hex data size is invalid for provided type ") << shaped;
      return {};
    }
    // Printed, it is a list of lists.
    if (checkNestingLevels(literalLoc, NestingMeter::getDenseLiteralLevels(attr)))
      return {};
    return attr;
  }

  // A splat has no shape to compare with the type; its single element is passed on as it is.
  bool isSplat = !literal.sawList;
  if (!isSplat && !literal.matches(shaped.getShape())) {
    emitError(literalLoc, "inferred shape of elements literal (")
        << formatShape(literal.shape) << ") does not match type (" << formatShape(shaped.getShape())
        << ")";
    return {};
  }
  auto complexType = dyn_cast<ComplexType>(elementType);
  // An empty list never sets `complex`, so without the test on `numScalars` `dense<[]>` could not
  // be given a complex element type.
  if (complexType && literal.numScalars && !literal.complex) {
    emitError(literalLoc, "expected complex elements (written as (re, im))");
    return {};
  }
  if (!complexType && literal.complex) {
    emitError(literalLoc, "complex literal for a non-complex element type ") << elementType;
    return {};
  }

  // Read the literal again, into storage, then go on after the type.
  const char *resumeAt = getToken().getLoc().getPointer();
  // A complex element is written as two scalars of its component type, so the writer only ever
  // deals with integers and floats.
  DenseScalarWriter writer(*this, complexType ? complexType.getElementType() : elementType);
  // `numScalars` already counts both parts of a pair: three complex<f32> elements are 6 scalars of
  // 4 bytes, 24 bytes in all.
  raw.resize(literal.numScalars * writer.getScalarBytes());
  resetToken(literalLoc.getPointer());
  if (writer.writeAll(literalEnd, raw.data()))
    return {};
  // Needed because the second reading stops at the `>`. Without it the caller would meet that
  // token, and any type after it, a second time.
  resetToken(resumeAt);
  return DenseElementsAttr::getFromRawBuffer(shaped, std::move(raw));
}

// Accepts the name either as an identifier or as a quoted string. No contents are looked up here;
// the attribute is made from the shaped type and the name alone.
Attribute Parser::parseDenseResourceAttr(Type type) {
  consumeToken(); // dense_resource
  if (parseToken(Token::less, "'<' after 'dense_resource'"))
    return {};
  std::string name;
  if (getToken().is(Token::bare_identifier)) {
    name = getTokenSpelling().str();
  } else if (getToken().is(Token::string)) {
    name = getToken().getStringValue();
  } else {
    emitWrongTokenError("resource name");
    return {};
  }
  consumeToken();
  if (parseToken(Token::greater, "'>' in dense_resource attribute"))
    return {};
  ShapedType shaped = parseStaticShapedAttrType(
      *this, type, "':' and the type of the dense_resource attribute", "dense_resource");
  if (!shaped)
    return {};
  return DenseResourceElementsAttr::get(shaped, name);
}

//===----------------------------------------------------------------------===//
// Containers, symbols and dispatch
//===----------------------------------------------------------------------===//

namespace {
/// The text of the dictionary at `start` up to its closing brace, with a
/// hash of it; empty when it is long or holds a string or a comment (which
/// may hide braces).
StringRef scanDictionaryText(const char *start, const char *end, uint32_t &hash) {
  // Bounds the scan, so a large dictionary costs at most 256 characters of looking ahead before it
  // is parsed normally.
  const char *limit = end - start > 256 ? start + 256 : end;
  uint32_t h = 2166136261u;
  unsigned depth = 0;
  for (const char *p = start; p < limit; ++p) {
    char c = *p;
    h = (h ^ static_cast<uint8_t>(c)) * 16777619u;
    if (c == '{') {
      ++depth;
    } else if (c == '}') {
      // `start` must point at an opening brace, or this count would wrap below zero. For `{a =
      // {b}}` the depth runs 1, 2, 1, 0 and the text returned is all 9 characters.
      if (--depth == 0) {
        // Folds high bits into the low ones, since the caller picks its cache slot from the lowest
        // five bits.
        hash = h ^ (h >> 15);
        return StringRef(start, static_cast<size_t>(p + 1 - start));
      }
    } else if (c == '"' || c == '/') {
      return {};
    }
  }
  return {};
}
} // namespace

ParseResult Parser::parseAttributeDict(NamedAttrList &result) {
  // Only a dictionary parsed into an empty list is cached: what was there
  // before takes part in neither the duplicate check nor the dictionary.
  ParserState::CachedDictionary *slot = nullptr;
  StringRef text;
  if (result.empty() && getToken().is(Token::l_brace)) {
    uint32_t hash = 0;
    text = scanDictionaryText(getToken().getLoc().getPointer(), state.lex.getBufferEnd(), hash);
    if (!text.empty()) {
      // The cache has 32 slots, and a dictionary that lands on an occupied one replaces it.
      // Different texts can share a slot, so the full text is compared before a hit is believed.
      // An entry that would exceed the nesting cap at the current depth is not used; the ordinary
      // parse below then applies the cap itself.
      slot = &state.dictionaryCache[hash & 31];
      if (slot->text.size() == text.size() &&
          std::memcmp(slot->text.data(), text.data(), text.size()) == 0 &&
          state.depth + slot->depth <= kMaxNestingDepth) {
        (void)checkNestingLevels(getToken().getLoc(), slot->depth); // notes reaching the cap
        result = NamedAttrList(slot->dictionary);
        // Records the depth this dictionary would have reached had it been parsed, so an enclosing
        // dictionary that is cached later stores the right depth.
        state.peakDepth = std::max(state.peakDepth, state.depth + slot->depth);
        // Moves the lexer to just after the closing brace, as a full parse would have done.
        resetToken(text.data() + text.size());
        return success();
      }
    }
  }
  // `peakDepth` is lowered to the current depth so that the body's own peak can be measured, then
  // raised again to the larger of the two. At depth 2 with an outer peak of 5 and a body reaching
  // 4, the cache entry gets 4 - 2 = 2 and the peak returns to 5.
  unsigned outerPeak = state.peakDepth, depth = state.depth, hooks = state.hookCalls;
  state.peakDepth = depth;
  ParseResult parsed = parseAttributeDictBody(result);
  unsigned peak = state.peakDepth;
  state.peakDepth = std::max(outerPeak, peak);
  // A dictionary whose parsing ran a dialect's keyword parser is not cached, because the result of
  // such a hook need not depend on the text alone.
  if (failed(parsed) || !slot || state.hookCalls != hooks)
    return parsed;
  // The braces matched by the scan are the parsed ones; make sure anyway.
  const char *next = getToken().getLoc().getPointer();
  const char *end = text.data() + text.size();
  if (next < end)
    return parsed;
  for (const char *p = end; p < next; ++p)
    if (*p != ' ' && *p != '\t' && *p != '\n' && *p != '\r')
      return parsed;
  *slot = {text, result.getDictionary(getContext()), peak - depth};
  return parsed;
}

ParseResult Parser::parseAttributeDictBody(NamedAttrList &result) {
  SMLoc loc = getToken().getLoc();
  NestingGuard guard(*this, loc);
  if (guard.failed())
    return failure();
  if (parseToken(Token::l_brace, "'{'"))
    return failure();
  if (consumeIf(Token::r_brace))
    return success();
  // Names are compared by pointer, which works because equal StringAttrs of one context are the
  // same object. The set covers only this dictionary's names, not entries that were already in
  // `result`.
  SmallDenseSet<const void *, 8> seen;
  do {
    SMLoc nameLoc = getToken().getLoc();
    StringAttr name;
    if (getToken().is(Token::bare_identifier)) {
      name = StringAttr::get(getContext(), getTokenSpelling());
    } else if (getToken().is(Token::string)) {
      name = StringAttr::get(getContext(), getToken().getStringValue());
      // Only a quoted name can be empty, so the test is needed in this branch alone.
      if (name.empty())
        return emitError(nameLoc, "expected non-empty attribute name");
    } else {
      return emitWrongTokenError("attribute name");
    }
    consumeToken();
    // Quoted and bare spellings of a name are the same key, so `{a, "a" = 1}` is a duplicate.
    if (!seen.insert(name.getAsOpaquePointer()).second)
      return emitError(nameLoc, "duplicate key '")
             << name.getValue() << "' in dictionary attribute";
    Attribute value;
    if (consumeIf(Token::equal)) {
      value = parseAttribute();
      if (!value)
        return failure();
    } else {
      // A name without `=` stands for a flag and gets the unit attribute.
      value = builder.getUnitAttr();
    }
    result.append(name, value);
  } while (consumeIf(Token::comma));
  return parseToken(Token::r_brace, "'}' in attribute dictionary");
}

// Expects an `@` identifier as the current token and reads further parts as long as `::@` follows
// it directly. `@a::@b::@c` becomes the root `a` with `b` and `c` nested, while a single symbol
// yields the flat form.
Attribute Parser::parseSymbolRefAttr() {
  StringAttr root = StringAttr::get(getContext(), getToken().getSymbolReference());
  SmallVector<FlatSymbolRefAttr, 2> nested;
  while (true) {
    const char *end = getToken().getEndLoc().getPointer();
    const char *bufferEnd = state.lex.getBufferEnd();
    // Looks at the raw characters after the token, not at the next token, so a space before `::`
    // ends the reference. The length test comes first to keep memcmp inside the buffer.
    if (bufferEnd - end < 3 || std::memcmp(end, "::@", 3) != 0)
      break;
    // Skips the two colons and lexes again from the `@`.
    resetToken(end + 2);
    if (getToken().isNot(Token::at_identifier)) {
      emitWrongTokenError("symbol reference after '::'");
      return {};
    }
    nested.push_back(FlatSymbolRefAttr::get(getContext(), getToken().getSymbolReference()));
  }
  consumeToken();
  if (nested.empty())
    return FlatSymbolRefAttr::get(root);
  return SymbolRefAttr::get(root, nested);
}

// Has to agree with the cases of parseAttribute: a start missing here makes parseOptionalAttribute
// treat a present attribute as absent. It looks at one token only, so a minus counts as a start
// even when no number follows, and parseAttribute then reports the error.
bool Parser::isAttributeStart() const {
  const Token &tok = getToken();
  switch (tok.getKind()) {
  case Token::at_identifier:
  case Token::string:
  case Token::l_square:
  case Token::l_brace:
  case Token::minus:
  case Token::integer:
  case Token::floatliteral:
  case Token::l_paren:
    return true;
  case Token::bare_identifier: {
    StringRef s = tok.getSpelling();
    return s == "true" || s == "false" || s == "unit" || s == "array" || s == "dense" ||
           s == "dense_resource" || s == "loc" || lookupAttributeKeywordParser(s) || isTypeStart();
  }
  default:
    return false;
  }
}

// Has three outcomes: nullopt with nothing consumed, success with `result` set, or failure with a
// null `result` once parseAttribute has given up.
OptionalParseResult Parser::parseOptionalAttribute(Attribute &result, Type type) {
  if (!isAttributeStart())
    return std::nullopt;
  result = parseAttribute(type);
  return success(static_cast<bool>(result));
}

// Dispatches on the current token and returns null after an error. `type` reaches only numbers,
// `dense`, `dense_resource` and the parsers registered by dialects. Elements of an array and
// values of a dictionary are parsed without it, so each carries its own type.
Attribute Parser::parseAttribute(Type type) {
  const Token &tok = getToken();
  SMLoc loc = tok.getLoc();
  switch (tok.getKind()) {
  case Token::at_identifier:
    return parseSymbolRefAttr();
  case Token::string: {
    Attribute attr = StringAttr::get(getContext(), tok.getStringValue());
    consumeToken();
    return attr;
  }
  case Token::l_square: {
    NestingGuard guard(*this, loc);
    if (guard.failed())
      return {};
    consumeToken();
    SmallVector<Attribute, 8> elements;
    if (!consumeIf(Token::r_square)) {
      do {
        Attribute element = parseAttribute();
        if (!element)
          return {};
        elements.push_back(element);
      } while (consumeIf(Token::comma));
      if (parseToken(Token::r_square, "']' in array attribute"))
        return {};
    }
    return ArrayAttr::get(getContext(), elements);
  }
  case Token::l_brace: {
    // Starts empty, which is the condition parseAttributeDict sets for using its cache.
    NamedAttrList attrs;
    if (parseAttributeDict(attrs))
      return {};
    return attrs.getDictionary(getContext());
  }
  case Token::minus: {
    // `loc` was taken before this, so errors about the number point at its sign.
    consumeToken();
    if (getToken().is(Token::integer))
      return parseIntegerOrHexFloatAttr(type, /*negative=*/true, loc);
    if (getToken().is(Token::floatliteral))
      return parseFloatAttr(type, /*negative=*/true, loc);
    emitWrongTokenError("integer or floating point value after '-'");
    return {};
  }
  case Token::integer:
    return parseIntegerOrHexFloatAttr(type, /*negative=*/false, loc);
  case Token::floatliteral:
    return parseFloatAttr(type, /*negative=*/false, loc);
  case Token::l_paren: {
    Type value = parseType();
    return value ? TypeAttr::get(value) : Attribute();
  }
  case Token::bare_identifier: {
    // The built-in words are tested first, then keywords registered by dialects, then types. A
    // registered keyword therefore cannot replace `dense`, but it does take precedence over a type
    // that starts with the same word.
    StringRef s = tok.getSpelling();
    if (s == "true" || s == "false") {
      consumeToken();
      return builder.getBoolAttr(s == "true");
    }
    if (s == "unit") {
      consumeToken();
      return builder.getUnitAttr();
    }
    if (s == "array")
      return parseDenseArrayAttr();
    if (s == "dense")
      return parseDenseElementsAttr(type);
    if (s == "dense_resource")
      return parseDenseResourceAttr(type);
    if (s == "loc") {
      LocationAttr result;
      if (parseLocation(result))
        return {};
      return result;
    }
    if (const AttributeKeywordParseFn *fn = lookupAttributeKeywordParser(s)) {
      NestingGuard guard(*this, loc);
      if (guard.failed())
        return {};
      consumeToken();
      // Tells an enclosing parseAttributeDict that a hook has run, which keeps that dictionary out
      // of the cache.
      ++state.hookCalls;
      AsmParserImpl<AsmParser> asmParser(*this, loc);
      Attribute attr = (*fn)(asmParser, type);
      // A hook may return null without saying why. This ensures that a failure always comes with a
      // diagnostic, without adding a second one when an error has already been reported.
      if (!attr && !hadError())
        emitError(loc, "failed to parse attribute '") << s << "'";
      return attr;
    }
    if (isTypeStart()) {
      Type value = parseType();
      return value ? TypeAttr::get(value) : Attribute();
    }
    emitError(loc, "expected attribute value");
    return {};
  }
  default:
    emitWrongTokenError("attribute value");
    return {};
  }
}

} // namespace vextal::detail

//===- type_parser.cpp - The grammar of types -----------------------------===//
//
//   type          ::= function-type | non-function-type
//   function-type ::= `(` type-list? `)` `->` (non-function-type | `(` type-list? `)`)
//   non-function  ::= `i`N | `si`N | `ui`N | `index` | `f16` | `bf16` | `f32` | `f64`
//                   | `none` | `token` | `complex<` type `>`
//                   | `tensor<` (`*x` type | dims type (`,` attribute)?) `>`
//                   | `memref<` dims type `>` | keyword registered by a dialect
//   dims          ::= ((integer | `?`) `x`)*
//
//===----------------------------------------------------------------------===//

#include "vextal/asm/parser_state.h"

namespace vextal::detail {

// Parses types by recursive descent over one current token: parseType separates function types
// from the rest, and the leading keyword then selects a simple, integer, shaped or dialect type.
// Failure travels up as a null Type or a failed ParseResult; the latter tests true on failure, so
// `||` chains stop at the first error. Function, complex, tensor, memref and dialect types open a
// NestingGuard before they recurse and give up when it has failed. Shapes do not follow token
// boundaries, so the dimension code repositions the lexer with resetToken.
bool Parser::isTypeStart() const {
  const Token &tok = getToken();
  if (tok.is(Token::l_paren))
    return true;
  if (tok.isNot(Token::bare_identifier))
    return false;
  StringRef s = tok.getSpelling();
  if (s == "index" || s == "f16" || s == "bf16" || s == "f32" || s == "f64" || s == "none" ||
      s == "token" || s == "complex" || s == "tensor" || s == "memref")
    return true;
  StringRef digits = s;
  if (!digits.consume_front("i") && !digits.consume_front("si") && !digits.consume_front("ui"))
    return lookupTypeKeywordParser(s) != nullptr;
  // The width is not judged here: `i99999999999` still counts as a type start, so that
  // parseIntegerTypeKeyword can report it.
  return !digits.empty() && all_of(digits, [](char c) { return c >= '0' && c <= '9'; });
}

// Has three outcomes: nullopt when no type starts here, with the current token untouched so the
// caller can try something else; failure when a type started but did not parse; success with
// `result` set.
OptionalParseResult Parser::parseOptionalType(Type &result) {
  if (!isTypeStart())
    return std::nullopt;
  result = parseType();
  return success(static_cast<bool>(result));
}

Type Parser::parseType() {
  if (getToken().is(Token::l_paren))
    return parseFunctionType();
  return parseNonFunctionType();
}

// Needs at least one type, and one more after each comma, so a trailing comma is an error. Types
// are appended, and those read before a failure stay in `result`.
ParseResult Parser::parseTypeListNoParens(SmallVectorImpl<Type> &result) {
  do {
    Type type = parseType();
    if (!type)
      return failure();
    result.push_back(type);
  } while (consumeIf(Token::comma));
  return success();
}

ParseResult Parser::parseTypeListParens(SmallVectorImpl<Type> &result) {
  if (parseToken(Token::l_paren, "'('"))
    return failure();
  // `()` has to be caught here, since parseTypeListNoParens does not accept an empty list.
  if (consumeIf(Token::r_paren))
    return success();
  if (parseTypeListNoParens(result))
    return failure();
  return parseToken(Token::r_paren, "')'");
}

ParseResult Parser::parseFunctionResultTypes(SmallVectorImpl<Type> &result) {
  // The parentheses are the function type's own syntax, not a level: each
  // type in them counts its own.
  if (getToken().is(Token::l_paren))
    return parseTypeListParens(result);
  // A function type as the single result needs its own parentheses: in `() -> () -> i32` the
  // second `()` is taken as an empty result list, and the type ends there. `() -> (() -> i32)`
  // returns a function.
  Type type = parseNonFunctionType();
  if (!type)
    return failure();
  result.push_back(type);
  return success();
}

Type Parser::parseFunctionType() {
  NestingGuard guard(*this, getToken().getLoc());
  if (guard.failed())
    return {};
  SmallVector<Type, 4> inputs, results;
  if (parseTypeListParens(inputs) || parseToken(Token::arrow, "'->' in function type") ||
      parseFunctionResultTypes(results))
    return {};
  return FunctionType::get(getContext(), inputs, results);
}

// Returns null in two ways. Without an error, the spelling is not a prefix followed by digits and
// may still be another keyword; with an error, it was an integer type with a bad width. The token
// is left for the caller to consume.
Type Parser::parseIntegerTypeKeyword(StringRef spelling) {
  IntegerType::SignednessSemantics signedness = IntegerType::Signless;
  StringRef digits = spelling;
  if (digits.consume_front("si"))
    signedness = IntegerType::Signed;
  else if (digits.consume_front("ui"))
    signedness = IntegerType::Unsigned;
  else if (!digits.consume_front("i"))
    return {};
  if (digits.empty() || !all_of(digits, [](char c) { return c >= '0' && c <= '9'; }))
    return {};
  SMLoc loc = getToken().getLoc();
  unsigned width = 0;
  // getAsInteger returns true on failure, which for a string of digits means a number too large
  // for `unsigned`. Widths that convert but are out of range are left to getChecked.
  if (digits.getAsInteger(10, width)) {
    emitError(loc, "integer bitwidth must be in [1, ")
        << IntegerType::kMaxWidth << "], but got " << digits;
    return Type();
  }
  // Errors come back as a null type; the caller checks hadError.
  Type type =
      IntegerType::getChecked([&] { return emitError(loc); }, getContext(), width, signedness);
  if (!type && !hadError())
    emitError(loc, "invalid integer type");
  return type;
}

Type Parser::parseNonFunctionType() {
  const Token &tok = getToken();
  if (tok.isNot(Token::bare_identifier)) {
    emitWrongTokenError("type");
    return {};
  }
  StringRef spelling = tok.getSpelling();

  // Single-keyword types: cached, since they dominate real input.
  if (const Type *cached = state.keywordTypeCache.lookup(spelling)) {
    consumeToken();
    return *cached;
  }
  Type simple;
  if (spelling == "index")
    simple = builder.getIndexType();
  else if (spelling == "f16")
    simple = builder.getF16Type();
  else if (spelling == "bf16")
    simple = builder.getBF16Type();
  else if (spelling == "f32")
    simple = builder.getF32Type();
  else if (spelling == "f64")
    simple = builder.getF64Type();
  else if (spelling == "none")
    simple = builder.getNoneType();
  else if (spelling == "token")
    simple = TokenType::get(getContext());
  else if (spelling.starts_with('i') || spelling.starts_with("si") || spelling.starts_with("ui")) {
    simple = parseIntegerTypeKeyword(spelling);
    // A null without an error means the spelling merely begins like an integer type, so the search
    // goes on to the keywords below.
    if (!simple && hadError())
      return {};
  }
  if (simple) {
    // Only types fully determined by their keyword get this far, `i32` included. A type with
    // parameters, such as `tensor`, must not be cached under its keyword, or later uses would skip
    // their parameters.
    state.keywordTypeCache.insert(spelling, simple);
    consumeToken();
    return simple;
  }

  if (spelling == "complex")
    return parseComplexType();
  if (spelling == "tensor")
    return parseTensorType();
  if (spelling == "memref")
    return parseMemRefType();
  if (const TypeKeywordParseFn *fn = lookupTypeKeywordParser(spelling)) {
    SMLoc loc = tok.getLoc();
    // Stays alive while the hook runs, so types the hook parses in turn count as nested inside
    // this one.
    NestingGuard guard(*this, loc);
    if (guard.failed())
      return {};
    consumeToken();
    ++state.hookCalls;
    AsmParserImpl<AsmParser> asmParser(*this, loc);
    Type type = (*fn)(asmParser);
    // A hook may return null without a message; one is added here so that the failure is not
    // silent.
    if (!type && !hadError())
      emitError(loc, "failed to parse type '") << spelling << "'";
    return type;
  }
  emitError("unknown type '") << spelling << "'";
  return {};
}

Type Parser::parseComplexType() {
  SMLoc loc = getToken().getLoc();
  NestingGuard guard(*this, loc);
  if (guard.failed())
    return {};
  consumeToken();
  if (parseToken(Token::less, "'<' in complex type"))
    return {};
  // Kept so that an element type refused by getChecked is reported at the element and not at the
  // `complex` keyword.
  SMLoc elementLoc = getToken().getLoc();
  Type element = parseType();
  if (!element || parseToken(Token::greater, "'>' in complex type"))
    return {};
  return ComplexType::getChecked([&] { return emitError(elementLoc); }, element);
}

ParseResult Parser::parseXInDimensionList() {
  const Token &tok = getToken();
  if (tok.isNot(Token::bare_identifier) || !tok.getSpelling().starts_with('x'))
    return emitWrongTokenError("'x' in dimension list");
  // A lone `x`, as in `4 x f32`, is a whole token and can simply be consumed.
  if (tok.getSpelling().size() == 1)
    consumeToken();
  else
    resetToken(tok.getSpelling().data() + 1); // `xf32`: keep lexing after the x
  return success();
}

// Appends the extents of a shape. With withTrailingX every extent must be followed by `x`, and the
// list ends at the first token that is no extent: `4x?xf32` gives 4 and kDynamic and leaves `f32`
// as the current token. Without it `x` only separates, so `2x3` ends after the 3. Both forms
// accept an empty list.
ParseResult Parser::parseDimensionListRanked(SmallVectorImpl<int64_t> &dimensions,
                                             bool allowDynamic, bool withTrailingX) {
  // Reads the extent under the current token and moves past it and past an
  // `x` that follows it directly. The `x` is taken from the text: lexing on
  // would read the rest of a `2x2x2...` run as one identifier, again for
  // every extent. Returns whether an `x` followed (with blanks between, the
  // lexer splits it off as usual).
  auto parseExtent = [&](bool &sawX) -> ParseResult {
    const Token &tok = getToken();
    const char *end = tok.getEndLoc().getPointer();
    if (tok.is(Token::question)) {
      if (!allowDynamic)
        return emitError("expected static shape");
      dimensions.push_back(ShapedType::kDynamic);
    } else if (tok.isHexInteger()) {
      // `0x4` lexes as a hexadecimal integer; in a shape it is 0, x, 4.
      dimensions.push_back(0);
      // Ends the extent right after the `0`, so the `x` test below applies to the `x` of the
      // prefix. `0x4xf32` then continues at `4xf32` and gives the shape 0, 4.
      end = tok.getSpelling().data() + 1;
    } else {
      std::optional<uint64_t> value = tok.getUInt64IntegerValue();
      // Extents are stored signed; a larger value would turn negative in the cast below.
      if (!value || *value > uint64_t(INT64_MAX))
        return emitError("dimension size is too large");
      dimensions.push_back(static_cast<int64_t>(*value));
    }
    // The bound is tested first, so the character behind the last token of the buffer is not read.
    if (end < state.lex.getBufferEnd() && *end == 'x') {
      resetToken(end + 1);
      sawX = true;
      return success();
    }
    resetToken(end);
    sawX = getToken().is(Token::bare_identifier) && getTokenSpelling().starts_with('x');
    // Succeeds when there is no `x`, or when there is one and it could be consumed.
    return success(!sawX || !parseXInDimensionList());
  };
  auto atExtent = [&] { return getToken().isAny(Token::integer, Token::question); };

  bool sawX = false;
  if (withTrailingX) {
    while (atExtent()) {
      if (parseExtent(sawX))
        return failure();
      if (!sawX)
        return emitWrongTokenError("'x' in dimension list");
    }
    return success();
  }
  if (!atExtent())
    return success();
  // An `x` promises another extent, so the loop runs again without asking atExtent.
  do {
    if (parseExtent(sawX))
      return failure();
  } while (sawX);
  return success();
}

Type Parser::parseTensorType() {
  SMLoc loc = getToken().getLoc();
  NestingGuard guard(*this, loc);
  if (guard.failed())
    return {};
  consumeToken();
  if (parseToken(Token::less, "'<' in tensor type"))
    return {};

  if (consumeIf(Token::star)) {
    if (parseXInDimensionList())
      return {};
    SMLoc elementLoc = getToken().getLoc();
    Type element = parseType();
    if (!element || parseToken(Token::greater, "'>' in tensor type"))
      return {};
    return UnrankedTensorType::getChecked([&] { return emitError(elementLoc); }, element);
  }

  SmallVector<int64_t, 4> shape;
  if (parseDimensionListRanked(shape))
    return {};
  SMLoc elementLoc = getToken().getLoc();
  Type element = parseType();
  if (!element)
    return {};
  Attribute encoding;
  // The encoding stays null without a comma; after a comma an attribute is required.
  if (consumeIf(Token::comma)) {
    encoding = parseAttribute();
    if (!encoding)
      return {};
  }
  if (parseToken(Token::greater, "'>' in tensor type"))
    return {};
  return RankedTensorType::getChecked([&] { return emitError(elementLoc); }, shape, element,
                                      encoding);
}

Type Parser::parseMemRefType() {
  SMLoc loc = getToken().getLoc();
  NestingGuard guard(*this, loc);
  if (guard.failed())
    return {};
  consumeToken();
  if (parseToken(Token::less, "'<' in memref type"))
    return {};
  // Gets its own message; otherwise the `*` would end an empty dimension list and be reported as a
  // missing type.
  if (getToken().is(Token::star)) {
    emitError("unranked memref types are not supported");
    return {};
  }
  SmallVector<int64_t, 4> shape;
  if (parseDimensionListRanked(shape))
    return {};
  SMLoc elementLoc = getToken().getLoc();
  Type element = parseType();
  if (!element || parseToken(Token::greater, "'>' in memref type"))
    return {};
  return MemRefType::getChecked([&] { return emitError(elementLoc); }, shape, element);
}

} // namespace vextal::detail

//===- parser_state.h - Internal state of the text parser -------*- C++ -*-===//
//
// Not part of the public interface. ParserState is shared by every parser of
// one input (token stream, buffer, error flag, caches); Parser holds the
// token helpers and the type, attribute and location grammars; the
// operation grammar builds on it in operation_parser.cpp. AsmParserImpl
// implements the AsmParser interface over a Parser.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_ASM_PARSER_STATE_H
#define VEXTAL_ASM_PARSER_STATE_H

#include "vextal/asm/lexer.h"
#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/parser.h"
#include "vextal/asm/source_buffer.h"
#include "vextal/ir/asm_hooks.h"
#include "vextal/ir/builder.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/location.h"
#include "vextal/ir/nesting.h"

#include <cstdint>
#include <cstring>
#include <optional>
#include <string>

namespace vextal::detail {

/// A direct-mapped cache in front of a map keyed by spellings in the text:
/// a file repeats a handful of type and op spellings, and comparing a few
/// bytes is cheaper than hashing them into the map every time.
template <typename T, unsigned Bits = 5> class SpellingCache {
public:
  const T *lookup(StringRef key) const {
    const Entry &entry = entries[indexOf(key)];
    if (entry.key.size() != key.size() || !entry.key.data() ||
        std::memcmp(entry.key.data(), key.data(), key.size()) != 0)
      return nullptr;
    return &entry.value;
  }
  void insert(StringRef key, T value) { entries[indexOf(key)] = Entry{key, value}; }

private:
  struct Entry {
    StringRef key;
    T value{};
  };
  static unsigned indexOf(StringRef key) {
    // The first and last eight bytes are plenty for a few names.
    size_t n = key.size();
    const char *p = key.data();
    uint64_t hash;
    if (n >= 8) {
      uint64_t head, tail;
      std::memcpy(&head, p, 8);
      std::memcpy(&tail, p + n - 8, 8);
      hash = head * 0x9E3779B97F4A7C15ull ^ (tail + n) * 0xC2B2AE3D27D4EB4Full;
    } else {
      hash = n;
      for (size_t i = 0; i < n; ++i)
        hash = (hash << 8) | static_cast<uint8_t>(p[i]);
      hash *= 0x9E3779B97F4A7C15ull;
    }
    return static_cast<unsigned>(hash >> (64 - Bits));
  }
  Entry entries[1u << Bits];
};

struct ParserState {
  ParserState(const SourceBuffer &buffer, VextalContext *context)
      : buffer(buffer), lex(buffer.getText()), context(context),
        fileName(StringAttr::get(context, buffer.getName())),
        fileIndex(OpLocation::getFileIndex(fileName)) {
    if (const FileBuffer *file = buffer.getFile())
      lex.releasePassedPages(*file);
    lex.lexToken(curToken);
  }
  ParserState(const ParserState &) = delete;
  ParserState &operator=(const ParserState &) = delete;

  const SourceBuffer &buffer;
  Lexer lex;
  Token curToken;
  VextalContext *context;
  StringAttr fileName;
  /// The file's index for packed op locations.
  uint32_t fileIndex;
  /// Current nesting depth of regions, types and attributes (the rule of
  /// vextal/ir/nesting.h; capped, which also keeps hostile input from
  /// exhausting the stack).
  unsigned depth = 0;
  /// Where the nesting first reached the cap: one level too many once the
  /// file's operations are put in a module.
  SMLoc limitReachedLoc;
  /// Levels of what custom syntax builds without the grammar seeing them.
  NestingMeter meter;
  /// Set by the first error; later errors are dropped so one fault gives
  /// one diagnostic.
  bool hadError = false;
  /// Types spelled by a single keyword (i32, f32, index), by spelling; a
  /// miss just parses the keyword again.
  // parse 1e4 / 1e6 arith ops: 7.1 / 5.4 -> 7.6 / 5.6 M ops/s (bench_text BM_ParseArith)
  SpellingCache<Type> keywordTypeCache;
  /// Dialect keyword parsers run so far: what they return may depend on
  /// more than the text they read, so a dictionary that ran one is not
  /// cached.
  unsigned hookCalls = 0;
  /// Deepest nesting reached since the innermost dictionary began.
  unsigned peakDepth = 0;
  /// Attribute dictionaries by their text: ops repeat a few of them, and
  /// the same bytes always parse to the same dictionary.
  struct CachedDictionary {
    StringRef text;
    DictionaryAttr dictionary;
    /// Nesting levels the parse entered, counting the dictionary's own.
    unsigned depth = 0;
  };
  // parse 1e4 / 1e6 tagged ops: 5.0 / 4.0 -> 5.9 / 4.3 M ops/s (bench_bytecode BM_ParseText)
  CachedDictionary dictionaryCache[32];
};

class Parser {
public:
  explicit Parser(ParserState &state) : state(state), builder(state.context) {}

  ParserState &getState() { return state; }
  VextalContext *getContext() const { return state.context; }
  Builder &getBuilder() { return builder; }

  //===--- Tokens ---------------------------------------------------------===//

  const Token &getToken() const { return state.curToken; }
  StringRef getTokenSpelling() const { return state.curToken.getSpelling(); }
  void consumeToken() { state.lex.lexToken(state.curToken); }
  bool consumeIf(Token::Kind kind) {
    if (state.curToken.isNot(kind))
      return false;
    consumeToken();
    return true;
  }
  /// Restarts lexing at `ptr` (inside the buffer).
  void resetToken(const char *ptr) {
    state.lex.resetPointer(ptr);
    state.lex.lexToken(state.curToken);
  }
  /// Consumes a token of `kind` or reports "expected <what>".
  ParseResult parseToken(Token::Kind kind, StringRef what);

  //===--- Diagnostics ----------------------------------------------------===//

  Location getEncodedSourceLocation(SMLoc loc);
  /// The same, packed when it fits: an op's location costs no storage then.
  OpLocation getPackedSourceLocation(SMLoc loc);
  /// An error at `loc`; inactive (and silent) after the first error.
  InFlightDiagnostic emitError(SMLoc loc, StringRef message = {});
  InFlightDiagnostic emitError(StringRef message = {}) {
    return emitError(getToken().getLoc(), message);
  }
  /// An error about the current token not being `expected`: the lexer's own
  /// message for a malformed token, else "expected <expected>".
  InFlightDiagnostic emitWrongTokenError(StringRef expected);
  bool hadError() const { return state.hadError; }

  /// Enters one nesting level; fails with a diagnostic beyond the cap.
  ParseResult enterNesting(SMLoc loc) {
    // Short of the last level there is nothing to check or to note.
    if (state.depth + 1 >= kMaxNestingDepth && checkNestingLevels(loc, 1))
      return failure();
    if (++state.depth > state.peakDepth)
      state.peakDepth = state.depth;
    return success();
  }
  void exitNesting() { --state.depth; }
  /// Checks `levels` more levels (at `loc`) against the cap without entering
  /// them: for what was parsed before, or built by custom syntax.
  ParseResult checkNestingLevels(SMLoc loc, unsigned levels);

  //===--- Types (type_parser.cpp) ----------------------------------------===//

  Type parseType();
  OptionalParseResult parseOptionalType(Type &result);
  /// Whether the current token can begin a type.
  bool isTypeStart() const;
  ParseResult parseTypeListNoParens(SmallVectorImpl<Type> &result);
  /// `(T, ...)`, possibly empty.
  ParseResult parseTypeListParens(SmallVectorImpl<Type> &result);
  /// One non-function type, or a parenthesized list.
  ParseResult parseFunctionResultTypes(SmallVectorImpl<Type> &result);
  ParseResult parseDimensionListRanked(SmallVectorImpl<int64_t> &dimensions,
                                       bool allowDynamic = true, bool withTrailingX = true);
  /// Consumes the `x` that follows an extent, splitting `xf32` into x, f32.
  ParseResult parseXInDimensionList();

  //===--- Attributes (attribute_parser.cpp) ------------------------------===//

  Attribute parseAttribute(Type type = {});
  OptionalParseResult parseOptionalAttribute(Attribute &result, Type type = {});
  /// Whether the current token can begin an attribute.
  bool isAttributeStart() const;
  /// `{...}` appended to `result`; names must not repeat.
  ParseResult parseAttributeDict(NamedAttrList &result);
  ParseResult parseStrippedDenseArray(Type elementType, Attribute &result);
  /// An optionally negative integer literal as a signed APInt.
  OptionalParseResult parseOptionalInteger(APInt &result);
  /// `@name`, `@"quoted"` or `@a::@b` (current token is an at-identifier).
  Attribute parseSymbolRefAttr();

  //===--- Locations (location_parser.cpp) --------------------------------===//

  /// `loc(...)` with `loc` as the current token.
  ParseResult parseLocation(LocationAttr &result);
  /// The same, a file location packed when it fits.
  ParseResult parseLocation(OpLocation &result);
  /// A `loc(...)` when one comes next.
  ParseResult parseOptionalTrailingLocation(std::optional<Location> &result);
  /// An op's `loc(...)` when one comes next (else `result` is left alone).
  ParseResult parseOptionalTrailingLocation(OpLocation &result);

  /// The parsers the context's dialects registered for `keyword`, or null.
  const AttributeKeywordParseFn *lookupAttributeKeywordParser(StringRef keyword) const;
  const TypeKeywordParseFn *lookupTypeKeywordParser(StringRef keyword) const;

protected:
  ParserState &state;
  Builder builder;

private:
  Type parseNonFunctionType();
  Type parseFunctionType();
  Type parseComplexType();
  Type parseTensorType();
  Type parseMemRefType();
  Type parseIntegerTypeKeyword(StringRef spelling);

  /// parseAttributeDict without the cache.
  ParseResult parseAttributeDictBody(NamedAttrList &result);
  Attribute parseIntegerOrHexFloatAttr(Type type, bool negative, SMLoc loc);
  Attribute parseFloatAttr(Type type, bool negative, SMLoc loc);
  Attribute parseDenseArrayAttr();
  Attribute parseDenseElementsAttr(Type type);
  Attribute parseDenseResourceAttr(Type type);
  /// The optional `: type` of a literal, else `type`, else `defaultType`.
  Type parseOptionalLiteralType(Type type, Type defaultType);
};

/// Parses operations until the end of the input into `block`, then checks
/// that every forward reference was defined. Implemented with the operation
/// grammar in operation_parser.cpp.
LogicalResult parseOperations(ParserState &state, Block *block);

/// RAII nesting level; check `failed()` right after construction.
class NestingGuard {
public:
  NestingGuard(Parser &parser, SMLoc loc) : parser(parser), entered(!parser.enterNesting(loc)) {}
  ~NestingGuard() {
    if (entered)
      parser.exitNesting();
  }
  NestingGuard(const NestingGuard &) = delete;
  NestingGuard &operator=(const NestingGuard &) = delete;
  bool failed() const { return !entered; }

private:
  Parser &parser;
  bool entered;
};

/// The AsmParser interface over a Parser; BaseT is AsmParser or OpAsmParser.
template <typename BaseT> class AsmParserImpl : public BaseT {
public:
  using Delimiter = AsmParser::Delimiter;

  AsmParserImpl(Parser &parser, SMLoc nameLoc) : parser(parser), nameLoc(nameLoc) {}

  VextalContext *getContext() const override { return parser.getContext(); }
  Builder &getBuilder() const override { return parser.getBuilder(); }
  SMLoc getNameLoc() const override { return nameLoc; }
  SMLoc getCurrentLocation() override { return parser.getToken().getLoc(); }
  Location getEncodedSourceLoc(SMLoc loc) override { return parser.getEncodedSourceLocation(loc); }
  InFlightDiagnostic emitError(SMLoc loc, StringRef message = {}) override {
    return parser.emitError(loc, message);
  }

#define VEXTAL_ASM_PUNCTUATION(Name, Kind, Text)                                                   \
  ParseResult parse##Name() override { return parser.parseToken(Token::Kind, Text); }              \
  ParseResult parseOptional##Name() override { return success(parser.consumeIf(Token::Kind)); }
  VEXTAL_ASM_PUNCTUATION(Comma, comma, "','")
  VEXTAL_ASM_PUNCTUATION(Colon, colon, "':'")
  VEXTAL_ASM_PUNCTUATION(Equal, equal, "'='")
  VEXTAL_ASM_PUNCTUATION(Arrow, arrow, "'->'")
  VEXTAL_ASM_PUNCTUATION(LParen, l_paren, "'('")
  VEXTAL_ASM_PUNCTUATION(RParen, r_paren, "')'")
  VEXTAL_ASM_PUNCTUATION(LSquare, l_square, "'['")
  VEXTAL_ASM_PUNCTUATION(RSquare, r_square, "']'")
  VEXTAL_ASM_PUNCTUATION(LBrace, l_brace, "'{'")
  VEXTAL_ASM_PUNCTUATION(RBrace, r_brace, "'}'")
  VEXTAL_ASM_PUNCTUATION(Less, less, "'<'")
  VEXTAL_ASM_PUNCTUATION(Greater, greater, "'>'")
  VEXTAL_ASM_PUNCTUATION(Question, question, "'?'")
  VEXTAL_ASM_PUNCTUATION(Star, star, "'*'")
  VEXTAL_ASM_PUNCTUATION(Plus, plus, "'+'")
  VEXTAL_ASM_PUNCTUATION(Minus, minus, "'-'")
  VEXTAL_ASM_PUNCTUATION(VerticalBar, vertical_bar, "'|'")
#undef VEXTAL_ASM_PUNCTUATION

  ParseResult parseCommaSeparatedList(Delimiter delimiter, function_ref<ParseResult()> elementFn,
                                      StringRef contextMessage = {}) override {
    Token::Kind open = Token::eof, close = Token::eof;
    StringRef openText, closeText;
    bool optional = false;
    switch (delimiter) {
    case Delimiter::None:
      break;
    case Delimiter::OptionalParen:
      optional = true;
      [[fallthrough]];
    case Delimiter::Paren:
      open = Token::l_paren, close = Token::r_paren, openText = "'('", closeText = "')'";
      break;
    case Delimiter::OptionalSquare:
      optional = true;
      [[fallthrough]];
    case Delimiter::Square:
      open = Token::l_square, close = Token::r_square, openText = "'['", closeText = "']'";
      break;
    case Delimiter::OptionalLessGreater:
      optional = true;
      [[fallthrough]];
    case Delimiter::LessGreater:
      open = Token::less, close = Token::greater, openText = "'<'", closeText = "'>'";
      break;
    case Delimiter::OptionalBraces:
      optional = true;
      [[fallthrough]];
    case Delimiter::Braces:
      open = Token::l_brace, close = Token::r_brace, openText = "'{'", closeText = "'}'";
      break;
    }
    if (open != Token::eof) {
      if (!parser.getToken().is(open)) {
        if (optional)
          return success();
        return parser.emitWrongTokenError(openText) << contextMessage;
      }
      parser.consumeToken();
      if (parser.consumeIf(close))
        return success();
    }
    do {
      if (elementFn())
        return failure();
    } while (parser.consumeIf(Token::comma));
    if (open != Token::eof && !parser.consumeIf(close))
      return parser.emitWrongTokenError(closeText) << contextMessage;
    return success();
  }
  using BaseT::parseCommaSeparatedList;

  ParseResult parseOptionalKeyword(StringRef keyword) override {
    if (!parser.getToken().isKeyword(keyword))
      return failure();
    parser.consumeToken();
    return success();
  }
  ParseResult parseOptionalKeyword(StringRef *keyword) override {
    if (!parser.getToken().is(Token::bare_identifier))
      return failure();
    *keyword = parser.getTokenSpelling();
    parser.consumeToken();
    return success();
  }
  ParseResult parseOptionalKeyword(StringRef *keyword, ArrayRef<StringRef> allowedValues) override {
    if (!parser.getToken().is(Token::bare_identifier))
      return failure();
    StringRef spelling = parser.getTokenSpelling();
    for (StringRef allowed : allowedValues) {
      if (allowed == spelling) {
        *keyword = spelling;
        parser.consumeToken();
        return success();
      }
    }
    return failure();
  }
  ParseResult parseOptionalKeywordOrString(std::string *result) override {
    StringRef keyword;
    if (succeeded(parseOptionalKeyword(&keyword))) {
      *result = keyword.str();
      return success();
    }
    return parseOptionalString(result);
  }
  ParseResult parseOptionalString(std::string *string) override {
    if (!parser.getToken().is(Token::string))
      return failure();
    if (string)
      *string = parser.getToken().getStringValue();
    parser.consumeToken();
    return success();
  }
  OptionalParseResult parseOptionalInteger(APInt &result) override {
    return parser.parseOptionalInteger(result);
  }
  using BaseT::parseOptionalInteger;
  ParseResult parseFloat(double &result) override {
    bool negative = parser.consumeIf(Token::minus);
    const Token &tok = parser.getToken();
    if (tok.is(Token::integer) && !tok.isHexInteger()) {
      std::optional<uint64_t> value = tok.getUInt64IntegerValue();
      if (!value)
        return parser.emitError("integer value too large");
      result = static_cast<double>(*value);
    } else if (tok.is(Token::floatliteral)) {
      if (tok.getSpelling().getAsDouble(result))
        return parser.emitError("invalid floating point literal");
    } else {
      return parser.emitWrongTokenError("floating point value");
    }
    if (negative)
      result = -result;
    parser.consumeToken();
    return success();
  }

  ParseResult parseType(Type &result) override {
    result = parser.parseType();
    return failure(!result);
  }
  using BaseT::parseType;
  OptionalParseResult parseOptionalType(Type &result) override {
    return parser.parseOptionalType(result);
  }
  ParseResult parseFunctionResultTypes(SmallVectorImpl<Type> &result) override {
    return parser.parseFunctionResultTypes(result);
  }
  ParseResult parseDimensionList(SmallVectorImpl<int64_t> &dimensions, bool allowDynamic = true,
                                 bool withTrailingX = true) override {
    return parser.parseDimensionListRanked(dimensions, allowDynamic, withTrailingX);
  }

  ParseResult parseAttribute(Attribute &result, Type type = {}) override {
    result = parser.parseAttribute(type);
    return failure(!result);
  }
  using BaseT::parseAttribute;
  OptionalParseResult parseOptionalAttribute(Attribute &result, Type type = {}) override {
    return parser.parseOptionalAttribute(result, type);
  }
  using BaseT::parseOptionalAttribute;
  ParseResult parseStrippedDenseArray(Type elementType, Attribute &result) override {
    return parser.parseStrippedDenseArray(elementType, result);
  }
  ParseResult parseOptionalAttrDict(NamedAttrList &result) override {
    if (!parser.getToken().is(Token::l_brace))
      return success();
    return parser.parseAttributeDict(result);
  }
  ParseResult parseOptionalAttrDictWithKeyword(NamedAttrList &result) override {
    if (failed(parseOptionalKeyword("attributes")))
      return success();
    return parser.parseAttributeDict(result);
  }
  ParseResult parseOptionalSymbolName(StringAttr &result) override {
    if (!parser.getToken().is(Token::at_identifier))
      return failure();
    result = StringAttr::get(getContext(), parser.getToken().getSymbolReference());
    parser.consumeToken();
    return success();
  }
  ParseResult parseOptionalLocationSpecifier(std::optional<Location> &result) override {
    return parser.parseOptionalTrailingLocation(result);
  }

protected:
  bool isFullAttributeFormNext() override {
    const Token &tok = parser.getToken();
    return tok.is(Token::bare_identifier) && tok.getSpelling() == "array";
  }

  Parser &parser;
  SMLoc nameLoc;
};

} // namespace vextal::detail

#endif // VEXTAL_ASM_PARSER_STATE_H

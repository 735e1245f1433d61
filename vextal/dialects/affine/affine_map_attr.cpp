//===- affine_map_attr.cpp - The affine_map attribute and its syntax ------===//
//
// The body parser reads sums of products, left to right:
//   expr   ::= term (('+' | '-') term)*
//   term   ::= factor (('*' | 'floordiv' | 'ceildiv' | 'mod') factor)*
//   factor ::= integer | '-' factor | '(' expr ')' | dimension or symbol name
// Every step builds through the simplifying operators. Nesting depth and
// the number of operators are bounded so that hostile input cannot exhaust
// the stack of the recursive passes over the expression.
//
//===----------------------------------------------------------------------===//

#include "vextal/dialects/affine/affine_map_attr.h"

#include "vextal/asm/op_asm_parser.h"
#include "vextal/dialects/affine/affine_dialect.h"
#include "vextal/ir/asm_hooks.h"
#include "vextal/ir/context.h"

namespace vextal {

// Creates uniqued affine map attributes and converts them to and from text of the form
// `affine_map<(d0)[s0] -> (d0 + s0)>`. Reading goes from the registered keyword hook to a
// recursive-descent parser that declares the names first and then builds each result bottom-up,
// looking the names up as it goes. Both limits are counted in that parser while it builds. The
// finished map goes through the same creation function as one made in code, and printing is left
// to the map itself.
AffineMapAttr AffineMapAttr::get(AffineMap map) {
  assert(map.getContext() && "the map has no context; pass one");
  return get(map.getContext(), map);
}

AffineMapAttr AffineMapAttr::get(VextalContext *context, AffineMap map) {
  context->getOrLoadDialect<affine::AffineDialect>();
  // Map equality ignores the context, so a map stored without one would also answer lookups for
  // equal maps that have one. Filling it in first keeps the stored map's context non-null.
  if (!map.getContext())
    map = AffineMap::get(map.getNumDims(), map.getNumSymbols(), map.getResults(), context);
  return context->getAttributeUniquer().get<detail::AffineMapAttrStorage>(
      TypeID::get<AffineMapAttr>(), map);
}

namespace {

// The two limits catch different shapes: `((d0))` nests without any operator, while `d0 + d1 + d2
// + ...` stays flat in the text but can still build a deep left-leaning tree.
constexpr unsigned kMaxNesting = 128;
constexpr unsigned kMaxOperators = 4096;

// Good for one map body. A null AffineExpr from any parse method means the error has already been
// reported, so callers just pass it up.
class AffineMapParser {
public:
  explicit AffineMapParser(AsmParser &parser) : parser(parser), context(parser.getContext()) {}

  std::optional<AffineMap> parse() {
    unsigned numDims = 0, numSymbols = 0;
    // The order matters: results can only refer to names that are already declared. The symbol
    // list may be absent.
    if (parseNames(AsmParser::Delimiter::Paren, /*isSymbol=*/false, numDims) ||
        parseNames(AsmParser::Delimiter::OptionalSquare, /*isSymbol=*/true, numSymbols) ||
        parser.parseArrow())
      return std::nullopt;
    SmallVector<AffineExpr, 4> results;
    if (parser.parseCommaSeparatedList(AsmParser::Delimiter::Paren, [&]() -> ParseResult {
          AffineExpr expr = parseExpr();
          if (!expr)
            return failure();
          results.push_back(expr);
          return success();
        }))
      return std::nullopt;
    // The unchecked `get` is enough here, because every name resolves to a position below its
    // final count. Passing the context gives `() -> ()` one as well.
    return AffineMap::get(numDims, numSymbols, results, context);
  }

private:
  // `count` doubles as the next position, so `(i, j)[n]` binds i to d0, j to d1 and n to s0. Both
  // lists share `names`, so `(i)[i]` is a redefinition.
  ParseResult parseNames(AsmParser::Delimiter delimiter, bool isSymbol, unsigned &count) {
    return parser.parseCommaSeparatedList(delimiter, [&]() -> ParseResult {
      SMLoc loc = parser.getCurrentLocation();
      StringRef name;
      if (failed(parser.parseOptionalKeyword(&name)))
        return parser.emitError(loc, isSymbol ? "expected symbol identifier"
                                              : "expected dimension identifier");
      // After a factor these words are taken as operators, so a dimension with such a name would
      // be ambiguous.
      if (name == "mod" || name == "floordiv" || name == "ceildiv")
        return parser.emitError(loc, "'") << name << "' is an operator, not an identifier";
      for (auto &entry : names)
        if (entry.first == name)
          return parser.emitError(loc, "redefinition of identifier '") << name << "'";
      AffineExpr expr =
          isSymbol ? getAffineSymbolExpr(count, context) : getAffineDimExpr(count, context);
      names.push_back({name, expr});
      ++count;
      return success();
    });
  }

  // The count runs over all results of the map, not per expression. The 4096th operator is
  // accepted and the next one fails.
  bool countOperator(SMLoc loc) {
    if (++numOperators <= kMaxOperators)
      return true;
    parser.emitError(loc, "affine expression has more than ") << kMaxOperators << " operators";
    return false;
  }

  AffineExpr parseExpr() {
    AffineExpr lhs = parseTerm();
    while (lhs) {
      SMLoc loc = parser.getCurrentLocation();
      bool plus = succeeded(parser.parseOptionalPlus());
      if (!plus && failed(parser.parseOptionalMinus()))
        break;
      if (!countOperator(loc))
        return {};
      AffineExpr rhs = parseTerm();
      if (!rhs)
        return {};
      // Folding into `lhs` makes the operators left-associative: `d0 - d1 - d2` is `(d0 - d1) -
      // d2`.
      lhs = plus ? lhs + rhs : lhs - rhs;
    }
    return lhs;
  }

  AffineExpr parseTerm() {
    AffineExpr lhs = parseFactor();
    while (lhs) {
      SMLoc loc = parser.getCurrentLocation();
      AffineExprKind kind;
      if (succeeded(parser.parseOptionalStar()))
        kind = AffineExprKind::Mul;
      else if (succeeded(parser.parseOptionalKeyword("floordiv")))
        kind = AffineExprKind::FloorDiv;
      else if (succeeded(parser.parseOptionalKeyword("ceildiv")))
        kind = AffineExprKind::CeilDiv;
      else if (succeeded(parser.parseOptionalKeyword("mod")))
        kind = AffineExprKind::Mod;
      else
        break;
      if (!countOperator(loc))
        return {};
      AffineExpr rhs = parseFactor();
      if (!rhs)
        return {};
      // `d0 * 4 floordiv 2` groups as `(d0 * 4) floordiv 2`. A zero divisor is no parse error: `5
      // floordiv 0` stays as an unfolded operation.
      lhs = getAffineBinaryOpExpr(kind, lhs, rhs);
    }
    return lhs;
  }

  AffineExpr parseFactor() {
    SMLoc loc = parser.getCurrentLocation();
    // Parentheses and unary minus both recurse through here, so this one check bounds the
    // recursion. 127 pairs of parentheses around `d0` pass, since `d0` is the 128th factor; one
    // more pair fails.
    if (depth >= kMaxNesting) {
      parser.emitError(loc, "affine expression nested too deeply");
      return {};
    }
    ++depth;
    AffineExpr result = parseFactorImpl(loc);
    --depth;
    return result;
  }

  AffineExpr parseFactorImpl(SMLoc loc) {
    if (succeeded(parser.parseOptionalLParen())) {
      AffineExpr inner = parseExpr();
      if (!inner || parser.parseRParen())
        return {};
      return inner;
    }
    if (succeeded(parser.parseOptionalMinus())) {
      // A literal right after the minus is read as one negative number, so
      // that the smallest int64_t is written as itself.
      APInt literal;
      SMLoc literalLoc = parser.getCurrentLocation();
      OptionalParseResult parsed = parser.parseOptionalInteger(literal);
      // No value means that no integer follows and other forms may be tried; a value that is a
      // failure means a broken literal.
      if (parsed.has_value()) {
        if (failed(*parsed))
          return {};
        std::optional<uint64_t> magnitude =
            literal.isNegative() ? std::nullopt : literal.tryZExtValue();
        if (!magnitude || *magnitude > uint64_t(1) << 63) {
          parser.emitError(literalLoc, "affine constant does not fit in 64 bits");
          return {};
        }
        // 2^63 has no positive int64_t counterpart to negate, so it is mapped to INT64_MIN
        // directly. Smaller magnitudes, such as 5, are cast and then negated.
        int64_t value =
            *magnitude == uint64_t(1) << 63 ? INT64_MIN : -static_cast<int64_t>(*magnitude);
        return getAffineConstantExpr(value, context);
      }
      if (!countOperator(loc))
        return {};
      // Minus applies to a single factor, so `-d0 floordiv 2` is `(-d0) floordiv 2`.
      AffineExpr operand = parseFactor();
      return operand ? -operand : AffineExpr();
    }
    APInt literal;
    OptionalParseResult parsed = parser.parseOptionalInteger(literal);
    if (parsed.has_value()) {
      if (failed(*parsed))
        return {};
      std::optional<int64_t> value = literal.trySExtValue();
      if (!value) {
        parser.emitError(loc, "affine constant does not fit in 64 bits");
        return {};
      }
      return getAffineConstantExpr(*value, context);
    }
    StringRef name;
    if (succeeded(parser.parseOptionalKeyword(&name))) {
      for (auto &entry : names)
        if (entry.first == name)
          return entry.second;
      parser.emitError(loc, "use of undeclared identifier '") << name << "'";
      return {};
    }
    parser.emitError(loc, "expected affine expression");
    return {};
  }

  AsmParser &parser;
  VextalContext *context;
  // Holds references to the identifiers, not copies, so their text must stay alive while the
  // parser runs.
  SmallVector<std::pair<StringRef, AffineExpr>, 8> names;
  unsigned depth = 0;
  unsigned numOperators = 0;
};

} // namespace

std::optional<AffineMap> parseAffineMapBody(AsmParser &parser) {
  return AffineMapParser(parser).parse();
}

// The printer and the keyword parser must agree on the `affine_map<...>` spelling, or printed
// attributes could not be read back.
void registerAffineMapAttrSyntax(VextalContext *context) {
  AsmHooks &hooks = context->getAsmHooks();
  hooks.addAttributePrinter(TypeID::get<AffineMapAttr>(),
                            [](Attribute attr, raw_ostream &os, bool /*elideType*/) {
                              os << "affine_map<";
                              cast<AffineMapAttr>(attr).getValue().print(os);
                              os << '>';
                            });
  hooks.addAttributeKeywordParser("affine_map", [](AsmParser &parser, Type) -> Attribute {
    if (parser.parseLess())
      return {};
    std::optional<AffineMap> map = parseAffineMapBody(parser);
    if (!map || parser.parseGreater())
      return {};
    return AffineMapAttr::get(parser.getContext(), *map);
  });
}

} // namespace vextal

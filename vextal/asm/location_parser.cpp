//===- location_parser.cpp - The grammar of locations ---------------------===//
//
//   location ::= `loc(` (`unknown` | string `:` integer `:` integer) `)`
//
//===----------------------------------------------------------------------===//

#include "vextal/asm/parser_state.h"

#include <limits>

namespace vextal::detail {

// Builds an unknown or a file location from the text, starting on the `loc` keyword, which the
// caller must have checked because it is consumed unseen. The file name is taken out of its token
// before the parser advances, then one loop reads line and column in that order. `result` is set
// before the closing parenthesis is checked, so it can hold a location even when the parse fails.
ParseResult Parser::parseLocation(LocationAttr &result) {
  consumeToken(); // loc
  if (parseToken(Token::l_paren, "'(' in location"))
    return failure();
  if (getToken().isKeyword("unknown")) {
    consumeToken();
    result = UnknownLoc::get(getContext());
    return parseToken(Token::r_paren, "')' in location");
  }
  if (getToken().isNot(Token::string))
    return emitWrongTokenError("location: a file name string or 'unknown'");
  std::string file = getToken().getStringValue();
  consumeToken();
  unsigned numbers[2] = {0, 0};
  for (unsigned &number : numbers) {
    if (parseToken(Token::colon, "':' in file location"))
      return failure();
    if (getToken().isNot(Token::integer))
      return emitWrongTokenError("line and column numbers in file location");
    std::optional<uint64_t> value = getToken().getUInt64IntegerValue();
    // Refusing values above the range of unsigned keeps the cast below from truncating.
    if (!value || *value > std::numeric_limits<unsigned>::max())
      return emitError("location number is too large");
    number = static_cast<unsigned>(*value);
    consumeToken();
  }
  result = FileLineColLoc::get(getContext(), file, numbers[0], numbers[1]);
  return parseToken(Token::r_paren, "')' in location");
}

// Absence counts as success and leaves `result` untouched.
ParseResult Parser::parseOptionalTrailingLocation(std::optional<Location> &result) {
  if (!getToken().isKeyword("loc"))
    return success();
  LocationAttr loc;
  if (parseLocation(loc))
    return failure();
  result = Location(loc);
  return success();
}

} // namespace vextal::detail

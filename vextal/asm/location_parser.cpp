//===- location_parser.cpp - The grammar of locations ---------------------===//
//
//   location ::= `loc(` (`unknown` | string `:` integer `:` integer) `)`
//
//===----------------------------------------------------------------------===//

#include "vextal/asm/parser_state.h"

#include <limits>

namespace vextal::detail {

// Parses `loc(...)` into an OpLocation, which this overload then turns into an attribute through
// the context. The optional forms look for the `loc` keyword first; when it is absent they succeed
// without touching the result, so a caller sees its own initial value. They hand over with `loc`
// still the current token, which the OpLocation overload consumes.
ParseResult Parser::parseLocation(LocationAttr &result) {
  OpLocation loc;
  if (parseLocation(loc))
    return failure();
  result = loc.getLocation(getContext());
  return success();
}

// Drops the current token unchecked, so the caller must already know that it is `loc`.
ParseResult Parser::parseLocation(OpLocation &result) {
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
    // Line and column must each fit unsigned: where that has 32 bits, 4294967295 passes and
    // 4294967296 is refused rather than truncated.
    std::optional<uint64_t> value = getToken().getUInt64IntegerValue();
    if (!value || *value > std::numeric_limits<unsigned>::max())
      return emitError("location number is too large");
    number = static_cast<unsigned>(*value);
    consumeToken();
  }
  StringAttr fileAttr = StringAttr::get(getContext(), file);
  // A module printed with its locations costs no location storage either.
  result = OpLocation::getPacked(OpLocation::getFileIndex(fileAttr), numbers[0], numbers[1]);
  // An empty result means the packed form was not available; the attribute then carries the same
  // file, line and column.
  if (!result)
    result = FileLineColLoc::get(fileAttr, numbers[0], numbers[1]);
  return parseToken(Token::r_paren, "')' in location");
}

ParseResult Parser::parseOptionalTrailingLocation(std::optional<Location> &result) {
  if (!getToken().isKeyword("loc"))
    return success();
  LocationAttr loc;
  if (parseLocation(loc))
    return failure();
  result = Location(loc);
  return success();
}

ParseResult Parser::parseOptionalTrailingLocation(OpLocation &result) {
  if (!getToken().isKeyword("loc"))
    return success();
  return parseLocation(result);
}

} // namespace vextal::detail

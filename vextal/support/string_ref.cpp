//===- string_ref.cpp - StringRef parsing and case mapping ----------------===//

#include "vextal/support/string_ref.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace rimbor {

// Case mapping and number parsing for StringRef. Case changes touch ASCII letters alone and ignore
// the locale, leaving other bytes as they are. Integer parsing works on a local copy of the
// reference: the radix is detected if requested, digits are accumulated with an overflow check,
// and the caller's view moves forward on success alone. The parsers return true on error.
static char toLower(char c) { return (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c; }
static char toUpper(char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; }

bool StringRef::equals_insensitive(StringRef other) const {
  if (len != other.len)
    return false;
  for (size_t i = 0; i < len; ++i)
    if (toLower(ptr[i]) != toLower(other.ptr[i]))
      return false;
  return true;
}

std::string StringRef::lower() const {
  std::string result(ptr, len);
  for (char &c : result)
    c = toLower(c);
  return result;
}

std::string StringRef::upper() const {
  std::string result(ptr, len);
  for (char &c : result)
    c = toUpper(c);
  return result;
}

static unsigned detectRadix(StringRef &str) {
  if (str.size() >= 2 && str[0] == '0') {
    char marker = toLower(str[1]);
    if (marker == 'x' || marker == 'b' || marker == 'o') {
      // Only take the prefix when a digit follows, so "0x" alone parses as 0.
      unsigned radix = marker == 'x' ? 16 : marker == 'b' ? 2 : 8;
      StringRef rest = str.substr(2);
      char c = rest.empty() ? '\0' : toLower(rest[0]);
      unsigned digit = (c >= '0' && c <= '9')   ? unsigned(c - '0')
                       : (c >= 'a' && c <= 'z') ? unsigned(c - 'a' + 10)
                                                : 99;
      if (digit < radix) {
        str = rest;
        return radix;
      }
      // The prefix is not taken, so "0x" parses as the digit 0 in decimal and leaves "x"
      // unconsumed.
      return 10;
    }
    // A leading 0 is left in place as a valid octal digit: "017" gives 15, while "08" gives 0 and
    // leaves "8".
    return 8;
  }
  return 10;
}

bool StringRef::consumeUnsigned(unsigned radix, uint64_t &out) {
  StringRef rest = *this;
  if (radix == 0)
    radix = detectRadix(rest);
  if (radix < 2 || radix > 36)
    return true;
  uint64_t value = 0;
  size_t i = 0;
  for (; i < rest.size(); ++i) {
    char c = toLower(rest[i]);
    unsigned digit;
    if (c >= '0' && c <= '9')
      digit = unsigned(c - '0');
    else if (c >= 'a' && c <= 'z')
      digit = unsigned(c - 'a' + 10);
    else
      break;
    if (digit >= radix)
      break;
    // Tests before multiplying, since unsigned wraparound would go unnoticed. In radix 10 with
    // digit 5 the bound is (max - 5) / 10, the largest value for which value * 10 + 5 still fits.
    if (value > (std::numeric_limits<uint64_t>::max() - digit) / radix)
      return true;
    value = value * radix + digit;
  }
  if (i == 0)
    return true;
  out = value;
  *this = rest.substr(i);
  return false;
}

bool StringRef::getAsDouble(double &out, bool allowInexact) const {
  // strtod skips leading whitespace, so it has to be refused here.
  if (empty() || std::isspace(static_cast<unsigned char>(front())))
    return true;
  // strtod needs a null terminator, which a StringRef does not guarantee.
  std::string copy = str();
  char *endPtr = nullptr;
  // strtod does not clear errno on success, so a stale ERANGE would be mistaken for its own.
  errno = 0;
  double value = std::strtod(copy.c_str(), &endPtr);
  // Trailing characters or an embedded null stop the parse early and count as an error.
  if (endPtr != copy.c_str() + copy.size())
    return true;
  if (errno == ERANGE && !allowInexact)
    return true;
  out = value;
  return false;
}

} // namespace rimbor

//===- ap_int_parse.cpp - APInt from a run of digits ----------------------===//
//
// A power-of-two radix places each digit's bits directly. Any other radix
// reads the digits in 64-bit chunks and joins the two halves of a long run
// with one multiplication by a power of the radix (divide and conquer, with
// Karatsuba products), so a million decimal digits take a fraction of a
// second where multiplying the whole value by the radix for each digit takes
// minutes. A value that cannot fit is refused from its digit count before
// any arithmetic.
//
//===----------------------------------------------------------------------===//

#include "vextal/support/ap_int.h"
#include "vextal/support/ap_int_words.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

using namespace rimbor;

namespace {
using namespace rimbor::detail::words;

/// Runs of up to this many 64-bit chunks are converted chunk by chunk.
constexpr size_t kChunkedConversion = 32;

int digitValue(char c) {
  if (c >= '0' && c <= '9')
    return c - '0';
  if (c >= 'a' && c <= 'z')
    return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z')
    return c - 'A' + 10;
  return -1;
}

/// Converts runs of digits of one radix that is not a power of two.
class ChunkedConverter {
public:
  explicit ChunkedConverter(unsigned radix) : radix(radix) {
    // The most digits whose value always fits in 64 bits.
    uint64_t power = radix;
    chunkDigits = 1;
    while (power <= UINT64_MAX / radix) {
      power *= radix;
      ++chunkDigits;
    }
    powers.push_back(Words{power});
  }

  /// The value of `n` valid digits at `digits`, trimmed.
  Words convert(const char *digits, size_t n) {
    if (n <= chunkDigits * kChunkedConversion)
      return convertChunked(digits, n);
    // The low part is a power-of-two number of chunks, so its scale is one
    // of the squared powers.
    size_t level = 0;
    while (chunkDigits << (level + 1) < n)
      ++level;
    size_t lowDigits = chunkDigits << level;
    Words high = convert(digits, n - lowDigits);
    Words low = convert(digits + (n - lowDigits), lowDigits);
    Words out = multiply(high, getPower(level));
    out.resize(std::max(out.size(), low.size()) + 1, 0);
    addAt(out, low, 0);
    trim(out);
    return out;
  }

private:
  uint64_t readChunk(const char *digits, size_t n) const {
    uint64_t value = 0;
    for (size_t i = 0; i < n; ++i)
      value = value * radix + static_cast<unsigned>(digitValue(digits[i]));
    return value;
  }

  Words convertChunked(const char *digits, size_t n) {
    size_t first = n % chunkDigits ? n % chunkDigits : chunkDigits;
    Words out{readChunk(digits, first)};
    uint64_t scale = powers[0][0];
    for (size_t i = first; i < n; i += chunkDigits) {
      uint64_t carry = readChunk(digits + i, chunkDigits);
      for (uint64_t &word : out) {
        WideWord t = WideWord(word) * scale + carry;
        word = static_cast<uint64_t>(t);
        carry = static_cast<uint64_t>(t >> 64);
      }
      if (carry)
        out.push_back(carry);
    }
    trim(out);
    return out;
  }

  /// radix^(chunkDigits * 2^level).
  const Words &getPower(size_t level) {
    while (powers.size() <= level)
      powers.push_back(multiply(powers.back(), powers.back()));
    return powers[level];
  }

  unsigned radix;
  size_t chunkDigits;
  std::vector<Words> powers;
};

/// The digits of a power-of-two radix, `bitsPerDigit` bits each.
Words convertPowerOfTwo(const char *digits, size_t n, unsigned bitsPerDigit) {
  Words out((n * bitsPerDigit + 63) / 64, 0);
  size_t bit = 0;
  for (size_t i = n; i-- > 0; bit += bitsPerDigit) {
    uint64_t value = static_cast<unsigned>(digitValue(digits[i]));
    out[bit / 64] |= value << (bit % 64);
    if (bit % 64 + bitsPerDigit > 64)
      out[bit / 64 + 1] |= value >> (64 - bit % 64);
  }
  trim(out);
  return out;
}

/// A lower bound of the bits of a value of `n` significant digits in `radix`.
uint64_t minimumBits(size_t n, unsigned radix) {
  // radix^(n-1) <= value; the slack keeps the bound below the exact one.
  double bits = double(n - 1) * std::log2(double(radix)) * (1 - 1e-12);
  return static_cast<uint64_t>(bits) + 1;
}
} // namespace

std::optional<APInt> APInt::fromString(unsigned numBits, StringRef text, unsigned radix) {
  assert(numBits > 0 && "APInt width must be at least 1");
  assert(radix >= 2 && radix <= 36 && "unsupported radix");
  const char *digits = text.data();
  size_t n = text.size();
  bool negative = false;
  if (n && (*digits == '-' || *digits == '+')) {
    negative = *digits == '-';
    ++digits, --n;
  }
  if (n == 0)
    return std::nullopt;
  for (size_t i = 0; i < n; ++i) {
    int d = digitValue(digits[i]);
    if (d < 0 || static_cast<unsigned>(d) >= radix)
      return std::nullopt;
  }
  while (n && *digits == '0')
    ++digits, --n;
  if (n == 0)
    return APInt(numBits, 0);

  Words words;
  if (std::has_single_bit(radix)) {
    unsigned bitsPerDigit = static_cast<unsigned>(std::countr_zero(radix));
    uint64_t bits = uint64_t(n - 1) * bitsPerDigit +
                    static_cast<unsigned>(std::bit_width(unsigned(digitValue(digits[0]))));
    if (bits > numBits)
      return std::nullopt;
    words = convertPowerOfTwo(digits, n, bitsPerDigit);
  } else {
    if (minimumBits(n, radix) > numBits)
      return std::nullopt;
    words = ChunkedConverter(radix).convert(digits, n);
  }
  if (64 * uint64_t(words.size() - 1) + std::bit_width(words.back()) > numBits)
    return std::nullopt;
  APInt value(numBits, ArrayRef<uint64_t>(words.data(), words.size()));
  if (negative) {
    // The magnitude may be at most 2^(numBits-1).
    if (value.ugt(getSignedMinValue(numBits)))
      return std::nullopt;
    value.negate();
  }
  return value;
}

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

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>
#include <vector>

using namespace rimbor;

namespace {
__extension__ typedef unsigned __int128 WideWord;
using Words = std::vector<uint64_t>;

/// A view of little-endian words.
struct Span {
  const uint64_t *data;
  size_t size;
  Span(const Words &words) : data(words.data()), size(words.size()) {}
  Span(const uint64_t *data, size_t size) : data(data), size(size) {}
  Span slice(size_t begin, size_t end) const {
    end = std::min(end, size);
    begin = std::min(begin, end);
    return Span(data + begin, end - begin);
  }
};

/// Below this many words a schoolbook product is faster than Karatsuba.
constexpr size_t kKaratsubaWords = 32;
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

void trim(Words &words) {
  while (!words.empty() && words.back() == 0)
    words.pop_back();
}

/// `out[offset...] += value`, carrying as far as needed (`out` has room).
void addAt(Words &out, Span value, size_t offset) {
  uint64_t carry = 0;
  size_t i = 0;
  for (; i < value.size; ++i) {
    WideWord sum = WideWord(out[offset + i]) + value.data[i] + carry;
    out[offset + i] = static_cast<uint64_t>(sum);
    carry = static_cast<uint64_t>(sum >> 64);
  }
  for (size_t j = offset + i; carry && j < out.size(); ++j) {
    out[j] += 1;
    carry = out[j] == 0;
  }
}

/// `out -= value`, where the result is known not to be negative.
void subtract(Words &out, Span value) {
  uint64_t borrow = 0;
  for (size_t i = 0; i < out.size() && (i < value.size || borrow); ++i) {
    uint64_t rhs = i < value.size ? value.data[i] : 0;
    WideWord diff = WideWord(out[i]) - rhs - borrow;
    out[i] = static_cast<uint64_t>(diff);
    borrow = static_cast<uint64_t>(diff >> 64) ? 1 : 0;
  }
}

Words sum(Span a, Span b) {
  Words out(std::max(a.size, b.size) + 1, 0);
  addAt(out, a, 0);
  addAt(out, b, 0);
  trim(out);
  return out;
}

Words multiply(Span a, Span b);

Words multiplySchoolbook(Span a, Span b) {
  Words out(a.size + b.size, 0);
  for (size_t i = 0; i < a.size; ++i) {
    uint64_t carry = 0;
    for (size_t j = 0; j < b.size; ++j) {
      WideWord t = WideWord(a.data[i]) * b.data[j] + out[i + j] + carry;
      out[i + j] = static_cast<uint64_t>(t);
      carry = static_cast<uint64_t>(t >> 64);
    }
    out[i + b.size] = carry;
  }
  return out;
}

/// a * b with a and b of similar length: three half-size products.
Words multiplyKaratsuba(Span a, Span b) {
  size_t half = std::max(a.size, b.size) / 2;
  Span a0 = a.slice(0, half), a1 = a.slice(half, a.size);
  Span b0 = b.slice(0, half), b1 = b.slice(half, b.size);
  Words low = multiply(a0, b0);
  Words high = multiply(a1, b1);
  Words middle = multiply(sum(a0, a1), sum(b0, b1));
  subtract(middle, low);
  subtract(middle, high);
  Words out(a.size + b.size + 1, 0);
  addAt(out, low, 0);
  trim(middle);
  addAt(out, middle, half);
  addAt(out, high, 2 * half);
  return out;
}

Words multiply(Span a, Span b) {
  while (a.size && a.data[a.size - 1] == 0)
    --a.size;
  while (b.size && b.data[b.size - 1] == 0)
    --b.size;
  if (a.size < b.size)
    std::swap(a, b);
  Words out;
  if (b.size == 0)
    return out;
  if (b.size < kKaratsubaWords) {
    out = multiplySchoolbook(a, b);
  } else if (a.size >= 2 * b.size) {
    // Lopsided: b times each b-sized piece of a.
    out.assign(a.size + b.size + 1, 0);
    for (size_t offset = 0; offset < a.size; offset += b.size)
      addAt(out, multiply(a.slice(offset, offset + b.size), b), offset);
  } else {
    out = multiplyKaratsuba(a, b);
  }
  trim(out);
  return out;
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

//===- ap_int_format.cpp - The digits of an APInt -------------------------===//
//
// A power-of-two radix reads each digit's bits directly. Any other radix
// splits a wide value by a power of the radix about half its size and
// prints the quotient and the zero-padded remainder (divide and conquer).
// The divisions multiply by a reciprocal found by Newton's iteration, with
// Karatsuba products, so a million digits take well under a second where
// dividing the whole value by the radix for each few digits takes minutes.
//
//===----------------------------------------------------------------------===//

#include "vextal/support/ap_int.h"
#include "vextal/support/ap_int_words.h"

#include <bit>
#include <string>

using namespace rimbor;

namespace {
using namespace rimbor::detail::words;

constexpr char kDigits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
/// Values of up to this many words are divided by one chunk at a time.
constexpr size_t kChunkedWords = 32;
/// Reciprocals of up to this many words are found by long division.
constexpr size_t kLongReciprocalWords = 8;

Words copyOf(Span a) { return Words(a.data, a.data + a.size); }

/// a * 2^bits, for bits < 64.
Words shiftLeftBits(Span a, unsigned bits) {
  Words out(a.size + 1, 0);
  for (size_t i = 0; i < a.size; ++i) {
    out[i] |= a.data[i] << bits;
    if (bits)
      out[i + 1] = a.data[i] >> (64 - bits);
  }
  trim(out);
  return out;
}

/// a / 2^bits, for bits < 64.
Words shiftRightBits(Span a, unsigned bits) {
  Words out(a.size, 0);
  for (size_t i = 0; i < a.size; ++i) {
    out[i] = a.data[i] >> bits;
    if (bits && i + 1 < a.size)
      out[i] |= a.data[i + 1] << (64 - bits);
  }
  trim(out);
  return out;
}

/// a / B^n, where B is 2^64.
Words dropLowWords(Span a, size_t n) { return copyOf(a.slice(n, a.size)); }

/// a * B^n.
Words appendLowWords(Span a, size_t n) {
  Words out(n, 0);
  out.insert(out.end(), a.data, a.data + a.size);
  trim(out);
  return out;
}

/// B^n.
Words powerOfBase(size_t n) {
  Words out(n + 1, 0);
  out[n] = 1;
  return out;
}

void addOne(Words &a) {
  a.push_back(0);
  addAt(a, Words{1}, 0);
  trim(a);
}

void subtractOne(Words &a) {
  subtract(a, Words{1});
  trim(a);
}

/// floor(B^(2m) / d) by long division, one bit at a time, for a short d of
/// m words.
Words longReciprocal(Span d) {
  size_t m = d.size;
  Words remainder, quotient(2 * m + 1, 0);
  for (size_t bit = 128 * m + 1; bit-- > 0;) {
    remainder = shiftLeftBits(remainder, 1);
    if (bit == 128 * m) {
      if (remainder.empty())
        remainder.push_back(0);
      remainder[0] |= 1;
    }
    if (compare(remainder, d) >= 0) {
      remainder.resize(std::max(remainder.size(), d.size), 0);
      subtract(remainder, d);
      trim(remainder);
      quotient[bit / 64] |= uint64_t(1) << (bit % 64);
    }
  }
  trim(quotient);
  return quotient;
}

/// floor(B^(2m) / d) for d of m words whose top bit is set.
Words reciprocal(Span d) {
  size_t m = d.size;
  if (m <= kLongReciprocalWords)
    return longReciprocal(d);
  // The reciprocal of the top half, scaled, is good to about half the
  // words; one Newton step v + v * (B^2m - d * v) / B^2m doubles that.
  size_t h = (m + 1) / 2;
  Words v = appendLowWords(reciprocal(d.slice(m - h, m)), m - h);
  Words target = powerOfBase(2 * m);
  Words product = multiply(d, v);
  if (compare(product, target) <= 0) {
    Words error = target;
    subtract(error, product);
    trim(error);
    Words step = dropLowWords(multiply(v, error), 2 * m);
    v.resize(std::max(v.size(), step.size()) + 1, 0);
    addAt(v, step, 0);
    trim(v);
  } else {
    subtract(product, target);
    trim(product);
    Words step = dropLowWords(multiply(v, product), 2 * m);
    subtract(v, step);
    trim(v);
  }
  // What is left is a few units; make it exact.
  product = multiply(d, v);
  while (compare(product, target) > 0) {
    subtractOne(v);
    subtract(product, d);
    trim(product);
  }
  for (;;) {
    Words slack = target;
    subtract(slack, product);
    trim(slack);
    if (compare(slack, d) < 0)
      break;
    addOne(v);
    product.resize(std::max(product.size(), d.size) + 1, 0);
    addAt(product, d, 0);
    trim(product);
  }
  return v;
}

/// radix^(chunkDigits * 2^level) for each level, with what dividing by it
/// needs: the power shifted until its top bit is set, and the reciprocal of
/// that.
struct Power {
  Words value;
  Words normalized;
  unsigned shift = 0;
  Words inverse;
  size_t digits = 0;
};

class DigitWriter {
public:
  DigitWriter(unsigned radix, std::string &out) : radix(radix), out(out) {
    uint64_t power = radix;
    chunkDigits = 1;
    while (power <= UINT64_MAX / radix) {
      power *= radix;
      ++chunkDigits;
    }
    chunk = power;
  }

  /// Appends the digits of `value`; with `width`, exactly that many, zeros
  /// first.
  void write(Words value, size_t width) {
    trim(value);
    if (value.size() <= kChunkedWords)
      return writeChunked(std::move(value), width);
    // The largest power of at most half the words leaves a quotient.
    size_t level = 0;
    while (getPower(level + 1).value.size() <= (value.size() + 1) / 2)
      ++level;
    Power &power = getPower(level);
    if (power.inverse.empty())
      power.inverse = reciprocal(power.normalized);
    size_t lowDigits = power.digits;
    Words remainder;
    Words quotient = divide(value, power, remainder);
    write(std::move(quotient), width ? width - lowDigits : 0);
    write(std::move(remainder), lowDigits);
  }

private:
  void writeChunked(Words value, size_t width) {
    std::string reversed;
    while (!value.empty()) {
      uint64_t rem = 0;
      for (size_t i = value.size(); i-- > 0;) {
        WideWord cur = (WideWord(rem) << 64) | value[i];
        value[i] = static_cast<uint64_t>(cur / chunk);
        rem = static_cast<uint64_t>(cur % chunk);
      }
      trim(value);
      for (unsigned i = 0; i != chunkDigits && (!value.empty() || rem != 0); ++i) {
        reversed.push_back(kDigits[rem % radix]);
        rem /= radix;
      }
    }
    if (reversed.size() < width)
      reversed.append(width - reversed.size(), '0');
    if (reversed.empty())
      reversed.push_back('0');
    out.append(reversed.rbegin(), reversed.rend());
  }

  /// value / power, leaving value % power in `remainder`: long division in
  /// base B^m, each step a product with the reciprocal.
  Words divide(Span value, const Power &power, Words &remainder) {
    const Words &d = power.normalized;
    size_t m = d.size();
    Words x = shiftLeftBits(value, power.shift);
    size_t steps = (x.size() + m - 1) / m;
    Words quotient(steps * m, 0);
    Words rem;
    for (size_t step = steps; step-- > 0;) {
      // rem * B^m + the step's words is below d * B^m <= B^2m.
      Words current = appendLowWords(rem, m);
      current.resize(std::max(current.size(), m), 0);
      Span digit = Span(x).slice(step * m, step * m + m);
      std::copy(digit.data, digit.data + digit.size, current.begin());
      trim(current);
      Words q = dropLowWords(multiply(current, power.inverse), 2 * m);
      rem = current;
      Words qd = multiply(q, d);
      rem.resize(std::max(rem.size(), qd.size()), 0);
      subtract(rem, qd);
      trim(rem);
      // The reciprocal is rounded down, so q is low by at most two.
      while (compare(rem, d) >= 0) {
        rem.resize(std::max(rem.size(), d.size()), 0);
        subtract(rem, d);
        trim(rem);
        addOne(q);
      }
      std::copy(q.begin(), q.end(), quotient.begin() + step * m);
    }
    trim(quotient);
    remainder = shiftRightBits(rem, power.shift);
    return quotient;
  }

  Power &getPower(size_t level) {
    while (powers.size() <= level) {
      Power next;
      if (powers.empty()) {
        next.value = Words{chunk};
        next.digits = chunkDigits;
      } else {
        next.value = multiply(powers.back().value, powers.back().value);
        next.digits = 2 * powers.back().digits;
      }
      next.shift = static_cast<unsigned>(std::countl_zero(next.value.back()));
      next.normalized = shiftLeftBits(next.value, next.shift);
      powers.push_back(std::move(next));
    }
    return powers[level];
  }

  unsigned radix;
  std::string &out;
  uint64_t chunk;
  unsigned chunkDigits;
  std::vector<Power> powers;
};

void writePowerOfTwo(Span value, unsigned bitsPerDigit, std::string &out) {
  uint64_t bits =
      value.size ? 64 * (value.size - 1) + std::bit_width(value.data[value.size - 1]) : 0;
  if (bits == 0) {
    out.push_back('0');
    return;
  }
  uint64_t mask = (uint64_t(1) << bitsPerDigit) - 1;
  for (uint64_t digit = (bits + bitsPerDigit - 1) / bitsPerDigit; digit-- > 0;) {
    uint64_t bit = digit * bitsPerDigit;
    uint64_t d = value.data[bit / 64] >> (bit % 64);
    if (bit % 64 + bitsPerDigit > 64 && bit / 64 + 1 < value.size)
      d |= value.data[bit / 64 + 1] << (64 - bit % 64);
    out.push_back(kDigits[d & mask]);
  }
}
} // namespace

std::string APInt::toString(unsigned radix, bool isSigned) const {
  assert(radix >= 2 && radix <= 36 && "unsupported radix");
  bool negative = isSigned && isNegative();
  APInt magnitude = negative ? -*this : *this;
  Words words(magnitude.getRawData(), magnitude.getRawData() + magnitude.getNumWords());
  trim(words);
  std::string out;
  if (negative)
    out.push_back('-');
  if (std::has_single_bit(radix))
    writePowerOfTwo(words, static_cast<unsigned>(std::countr_zero(radix)), out);
  else
    DigitWriter(radix, out).write(std::move(words), 0);
  return out;
}

//===- ap_int_words.cpp - Arithmetic on runs of 64-bit words --------------===//

#include "vextal/support/ap_int_words.h"

namespace rimbor::detail::words {

/// Below this many words a schoolbook product is faster than Karatsuba.
constexpr size_t kKaratsubaWords = 32;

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

namespace {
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

} // namespace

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

int compare(Span a, Span b) {
  while (a.size && a.data[a.size - 1] == 0)
    --a.size;
  while (b.size && b.data[b.size - 1] == 0)
    --b.size;
  if (a.size != b.size)
    return a.size < b.size ? -1 : 1;
  for (size_t i = a.size; i-- > 0;)
    if (a.data[i] != b.data[i])
      return a.data[i] < b.data[i] ? -1 : 1;
  return 0;
}

} // namespace rimbor::detail::words

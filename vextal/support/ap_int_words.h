//===- ap_int_words.h - Arithmetic on runs of 64-bit words ------*- C++ -*-===//
//
// Little-endian runs of words for the radix conversions of APInt, which work
// on values of up to millions of bits: products are Karatsuba above a few
// dozen words, so converting between text and binary stays subquadratic.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_AP_INT_WORDS_H
#define VEXTAL_SUPPORT_AP_INT_WORDS_H

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace rimbor::detail::words {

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

/// Drops high zero words.
void trim(Words &words);
/// `out[offset...] += value`, carrying as far as needed (`out` has room).
void addAt(Words &out, Span value, size_t offset);
/// `out -= value`, where the result is known not to be negative.
void subtract(Words &out, Span value);
/// a + b, trimmed.
Words sum(Span a, Span b);
/// a * b, trimmed.
Words multiply(Span a, Span b);
/// -1, 0 or 1 as a <, = or > b (high zero words ignored).
int compare(Span a, Span b);

} // namespace rimbor::detail::words

#endif // VEXTAL_SUPPORT_AP_INT_WORDS_H

//===- string_ref_test.cpp - StringRef ------------------------------------===//

#include "vextal/support/string_ref.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>

using namespace rimbor;

namespace {

/// One parse: input, radix, expected value (nullopt: must fail), and what
/// consumeInteger leaves behind.
template <typename T> struct IntCase {
  const char *input;
  unsigned radix;
  std::optional<T> expected;
  const char *rest;
};

// Runs each case through consumeInteger and then getAsInteger, both of which return true on
// failure. For "42abc" the first succeeds with 42 and leaves "abc", while the second fails because
// of those leftover letters.
template <typename T> void runCases(std::initializer_list<IntCase<T>> cases) {
  for (const IntCase<T> &c : cases) {
    StringRef str(c.input);
    // No case expects 77, so an output left untouched can be told from a parsed one.
    T value = T(77);
    bool failed = str.consumeInteger(c.radix, value);
    EXPECT_EQ(failed, !c.expected.has_value()) << c.input;
    if (c.expected) {
      EXPECT_EQ(value, *c.expected) << c.input;
      EXPECT_EQ(str, StringRef(c.rest)) << c.input;
    } else {
      EXPECT_EQ(value, T(77)) << "output changed on failure: " << c.input;
      EXPECT_EQ(str, StringRef(c.input)) << "input consumed on failure: " << c.input;
    }
    // getAsInteger accepts only a complete integer.
    T whole = T(0);
    bool wholeFailed = StringRef(c.input).getAsInteger(c.radix, whole);
    // The first character of rest is read to see whether anything was left over, so a case that
    // parses must give a non-null rest.
    EXPECT_EQ(wholeFailed, !c.expected || *c.rest != '\0') << c.input;
  }
}

// Radix 0 takes the base from the prefix, so "0b101" is 5 and both "0o17" and "017" are 15. "0x"
// without digits yields just the zero and leaves the x. Radices 1 and 37 are rejected, as is a
// minus sign for an unsigned type.
TEST(StringRefInteger, Unsigned64) {
  runCases<uint64_t>({
      {"0", 10, 0, ""},
      {"42abc", 10, 42, "abc"},
      {"18446744073709551615", 10, UINT64_MAX, ""},
      {"18446744073709551616", 10, std::nullopt, ""},
      {"99999999999999999999999", 10, std::nullopt, ""},
      {"ffffffffffffffff", 16, UINT64_MAX, ""},
      {"1ffffffffffffffff", 16, std::nullopt, ""},
      {"0x1F", 0, 31, ""},
      {"0b101", 0, 5, ""},
      {"0o17", 0, 15, ""},
      {"017", 0, 15, ""},
      {"0x", 0, 0, "x"},
      {"", 10, std::nullopt, ""},
      {"-1", 10, std::nullopt, ""},
      {"z", 10, std::nullopt, ""},
      {"12", 1, std::nullopt, ""},
      {"12", 37, std::nullopt, ""},
  });
}

// Each type is tried at its limits and one step past them. The lowest int64_t has a magnitude one
// above the highest, so it needs care when negating. The int8_t cases show that the range comes
// from the output type: 128 is a fine integer but fails there.
TEST(StringRefInteger, SignedRanges) {
  runCases<int64_t>({
      {"-9223372036854775808", 10, INT64_MIN, ""},
      {"9223372036854775807", 10, INT64_MAX, ""},
      {"9223372036854775808", 10, std::nullopt, ""},
      {"-9223372036854775809", 10, std::nullopt, ""},
      {"-0x10", 0, -16, ""},
      {"-", 10, std::nullopt, ""},
      {"-12,", 10, -12, ","},
  });
  runCases<int8_t>({
      {"127", 10, 127, ""},
      {"128", 10, std::nullopt, ""},
      {"-128", 10, -128, ""},
      {"-129", 10, std::nullopt, ""},
  });
  runCases<uint32_t>({
      {"4294967295", 10, UINT32_MAX, ""},
      {"4294967296", 10, std::nullopt, ""},
  });
}

TEST(StringRef, SearchingAndSlicing) {
  StringRef str("key = value");
  EXPECT_EQ(str.find('='), 4u);
  EXPECT_EQ(str.find("val"), 6u);
  EXPECT_EQ(str.find('x'), StringRef::npos);
  EXPECT_EQ(str.find('k', 100), StringRef::npos);
  // The separator is dropped but the spaces around it stay, giving "key " and " value", hence the
  // trims below.
  auto [key, value] = str.split('=');
  EXPECT_EQ(key.trim(), "key");
  EXPECT_EQ(value.trim(), "value");
  EXPECT_EQ(str.split(" = ").second, "value");
  EXPECT_EQ(StringRef("a.b.c").rsplit('.').first, "a.b");
  // Out-of-range positions clamp instead of reading past the end.
  EXPECT_EQ(str.substr(100), "");
  // An end before the start gives an empty slice.
  EXPECT_EQ(str.slice(4, 2), "");
  EXPECT_EQ(str.take_back(5), "value");
  EXPECT_EQ(str.take_back(50), str);
  StringRef prefixed("--flag");
  EXPECT_TRUE(prefixed.consume_front("--"));
  // The prefix is already gone, so this call reports false and must leave "flag" as it is.
  EXPECT_FALSE(prefixed.consume_front("--"));
  EXPECT_EQ(prefixed, "flag");
  EXPECT_EQ(StringRef("   ").trim(), "");
  EXPECT_TRUE(StringRef("ABC").equals_insensitive("abc"));
  EXPECT_EQ(StringRef("aB1").upper(), "AB1");
}

TEST(StringRef, OrderingIsUnsignedBytewise) {
  EXPECT_LT(StringRef("a"), StringRef("b"));
  EXPECT_LT(StringRef("ab"), StringRef("abc"));
  // As a signed char, 0xff would be negative and sort before 'z'; compared as unsigned it sorts
  // after.
  EXPECT_LT(StringRef("z"), StringRef("\xff"));
  // The result is exactly -1, not the difference between the bytes.
  EXPECT_EQ(StringRef("abc").compare("abd"), -1);
  EXPECT_EQ(StringRef(), StringRef(""));
  // The same text sits in two different buffers, so the hash must depend on the characters and not
  // on the address.
  EXPECT_EQ(hash_value(StringRef("same")), hash_value(StringRef(std::string("same"))));
}

TEST(StringRef, Doubles) {
  double value = 0;
  // getAsDouble also returns true on failure, so false here means the text was parsed.
  EXPECT_FALSE(StringRef("1.5e3").getAsDouble(value));
  EXPECT_EQ(value, 1500.0);
  EXPECT_TRUE(StringRef("1.5x").getAsDouble(value));
  EXPECT_TRUE(StringRef("").getAsDouble(value));
  // Leading space is an error rather than being skipped.
  EXPECT_TRUE(StringRef(" 1").getAsDouble(value));
  // 1e999 is beyond the range of a double, so it cannot be represented when inexact results are
  // refused.
  EXPECT_TRUE(StringRef("1e999").getAsDouble(value, /*allowInexact=*/false));
}

} // namespace

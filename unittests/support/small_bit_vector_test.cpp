/*
 * Checks a bit vector that keeps up to 64 bits inline and moves to heap storage above that. The
 * parameterized tests run the same steps at sizes around that limit, so both storage forms must
 * give the same answers. The plain tests then mix operands of different sizes, where the rules for
 * the shared prefix, the result size and equality matter. Two helpers support them: one builds a
 * vector from a list of bit positions, the other reads the set positions back in order.
 */
#include "vextal/support/small_bit_vector.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

using namespace rimbor;

namespace {

// Each position must be below size. Repeating one has no effect, as setting a bit twice changes
// nothing.
SmallBitVector make(unsigned size, std::initializer_list<unsigned> bits) {
  SmallBitVector v(size);
  for (unsigned b : bits)
    v.set(b);
  return v;
}

std::vector<unsigned> setBits(const SmallBitVector &v) {
  std::vector<unsigned> out;
  for (unsigned i : v.set_bits())
    out.push_back(i);
  return out;
}

// Sizes on both sides of the inline word.
class SmallBitVectorSizeTest : public testing::TestWithParam<unsigned> {};

TEST_P(SmallBitVectorSizeTest, ClearAndFull) {
  unsigned n = GetParam();
  SmallBitVector clear(n);
  EXPECT_EQ(clear.size(), n);
  EXPECT_EQ(clear.empty(), n == 0);
  EXPECT_EQ(clear.isSmall(), n <= 64);
  EXPECT_EQ(clear.count(), 0u);
  EXPECT_TRUE(clear.none());
  EXPECT_FALSE(clear.any());
  // An empty vector satisfies both all() and none(), since there is no bit to contradict either.
  EXPECT_EQ(clear.all(), n == 0);
  EXPECT_EQ(clear.find_first(), -1);
  EXPECT_EQ(clear.find_last(), -1);
  EXPECT_EQ(clear.find_first_unset(), n == 0 ? -1 : 0);
  EXPECT_TRUE(setBits(clear).empty());

  SmallBitVector full(n, true);
  EXPECT_EQ(full.count(), n);
  EXPECT_TRUE(full.all());
  EXPECT_EQ(full.any(), n > 0);
  EXPECT_EQ(full.find_first(), n == 0 ? -1 : 0);
  // The cast comes before the subtraction so that size 0 gives -1, the same value find_last uses
  // for not found.
  EXPECT_EQ(full.find_last(), static_cast<int>(n) - 1);
  EXPECT_EQ(full.find_first_unset(), -1);
  // Comparing the complement with a fresh vector also shows that inverting leaves no stray bits
  // beyond the size.
  EXPECT_EQ(~full, clear);
  EXPECT_EQ(SmallBitVector(n).set(), full);
  EXPECT_EQ(SmallBitVector(full).reset(), clear);
}

TEST_P(SmallBitVectorSizeTest, SetTestFindAndIterate) {
  unsigned n = GetParam();
  SmallBitVector v(n);
  std::vector<unsigned> expected;
  for (unsigned i = 0; i < n; i += 3) {
    v.set(i);
    expected.push_back(i);
  }
  // Skips the last bit when the loop has already set it, which would put it in expected twice. For
  // n = 64, 63 is a multiple of 3 and is skipped; for n = 65, bit 64 is added here.
  if (n > 0 && (n - 1) % 3 != 0) {
    v[n - 1] = true; // the last bit, through the reference
    expected.push_back(n - 1);
  }
  EXPECT_EQ(v.count(), expected.size());
  EXPECT_EQ(setBits(v), expected);
  for (unsigned i = 0; i < n; ++i) {
    bool inExpected = std::find(expected.begin(), expected.end(), i) != expected.end();
    ASSERT_EQ(v.test(i), inExpected) << i;
    ASSERT_EQ(v[i], inExpected) << i;
  }
  // find_next walks the same sequence.
  std::vector<unsigned> walked;
  // The index is signed because -1 ends the walk. find_next searches strictly after the given
  // position, otherwise the loop would never advance.
  for (int i = v.find_first(); i != -1; i = v.find_next(static_cast<unsigned>(i)))
    walked.push_back(static_cast<unsigned>(i));
  EXPECT_EQ(walked, expected);
  // Needs bit 0 set and bit 1 clear, which holds for the sizes in use. A size of 2 would break it,
  // as bit 1 would then be the last bit and set above.
  if (n > 1) {
    EXPECT_EQ(v.find_first_unset(), 1);
    EXPECT_EQ(v.find_next_unset(0), 1);
  }

  SmallBitVector flipped = v;
  flipped.flip();
  // This count is right only if flip() leaves unused storage bits beyond n clear.
  EXPECT_EQ(flipped.count(), n - expected.size());
  EXPECT_FALSE(flipped.anyCommon(v));
  EXPECT_EQ((flipped | v).count(), n);
  EXPECT_EQ((flipped ^ v).count(), n);
  EXPECT_TRUE((flipped & v).none());
  for (unsigned i : expected)
    v.reset(i);
  EXPECT_TRUE(v.none());
  if (n > 0) {
    // v is all clear at this point, so flipping the last bit must make it the first set bit found.
    v.flip(n - 1);
    EXPECT_EQ(v.find_first(), static_cast<int>(n) - 1);
    v.set(n - 1, false);
    EXPECT_TRUE(v.none());
  }
}

TEST_P(SmallBitVectorSizeTest, ResizeKeepsBitsAndClearsTail) {
  unsigned n = GetParam();
  SmallBitVector v(n, true);
  // Adding 70 passes 64 for every n, so each inline size is forced onto the heap.
  v.resize(n + 70); // new bits are clear
  EXPECT_EQ(v.count(), n);
  EXPECT_EQ(v.find_first_unset(), n == 0 ? 0 : static_cast<int>(n));
  v.resize(n / 2); // shrinking drops bits...
  EXPECT_EQ(v.count(), n / 2);
  v.resize(n + 10); // ...so they do not come back on growth
  EXPECT_EQ(v.count(), n / 2);
  v.resize(n + 20, true);
  // The size grows from n + 10 to n + 20, so just ten bits arrive set. With n = 65 the count goes
  // from 32 to 42, bit 84 is set and bit 74, the last old one, stays clear.
  EXPECT_EQ(v.count(), n / 2 + 10);
  EXPECT_TRUE(v.test(n + 19));
  EXPECT_FALSE(v.test(n + 9));
  v.push_back(true);
  EXPECT_EQ(v.size(), n + 21);
  EXPECT_EQ(v.find_last(), static_cast<int>(n) + 20);
  v.clear();
  EXPECT_TRUE(v.empty());
  EXPECT_TRUE(v.none());
}

TEST_P(SmallBitVectorSizeTest, CopyMoveAndHash) {
  unsigned n = GetParam();
  SmallBitVector v(n);
  if (n > 0)
    v.set(n - 1);
  SmallBitVector copy = v;
  EXPECT_EQ(copy, v);
  EXPECT_EQ(hash_value(copy), hash_value(v));
  SmallBitVector moved = std::move(copy);
  EXPECT_EQ(moved, v);
  // Assigning across inline and heap storage in both directions.
  SmallBitVector small(3, true), large(300, true);
  small = v;
  large = v;
  EXPECT_EQ(small, v);
  EXPECT_EQ(large, v);
  EXPECT_EQ(large.count(), v.count());
  if (n > 0) {
    SmallBitVector other = v;
    other.flip(0);
    EXPECT_NE(other, v);
  }
}

// 63, 64 and 65 surround the inline limit, 0 and 1 are the smallest sizes, and 200 spans several
// 64-bit words.
INSTANTIATE_TEST_SUITE_P(Sizes, SmallBitVectorSizeTest,
                         testing::Values(0u, 1u, 63u, 64u, 65u, 200u));

TEST(SmallBitVectorTest, AnyCommonTable) {
  struct Case {
    SmallBitVector a, b;
    bool expected;
  } cases[] = {
      {make(10, {3}), make(200, {3}), true},
      {make(10, {3}), make(200, {150}), false},
      {make(64, {63}), make(65, {63, 64}), true},
      {make(65, {64}), make(64, {0, 63}), false}, // only the common prefix counts
      {make(0, {}), make(5, {1}), false},
      {make(200, {199}), make(200, {199}), true},
      {make(200, {0, 128}), make(129, {1, 127}), false},
      {make(200, {128}), make(129, {128}), true},
      {make(1, {0}), make(1, {0}), true},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << "sizes " << c.a.size() << ", " << c.b.size());
    EXPECT_EQ(c.a.anyCommon(c.b), c.expected);
    // The test is repeated with the operands swapped, because the result must not depend on which
    // side is longer or on the heap.
    EXPECT_EQ(c.b.anyCommon(c.a), c.expected);
  }
}

TEST(SmallBitVectorTest, BinaryOperatorsOnDifferentSizes) {
  SmallBitVector a = make(10, {1, 9});
  SmallBitVector b = make(100, {1, 70});
  // The left side has 10 bits and the right side 100. Each operator must grow the result to 100,
  // and for & the positions missing on the left count as clear.
  SmallBitVector orV = a;
  orV |= b;
  EXPECT_EQ(orV, make(100, {1, 9, 70}));
  SmallBitVector andV = a;
  andV &= b;
  EXPECT_EQ(andV, make(100, {1}));
  SmallBitVector xorV = a;
  xorV ^= b;
  EXPECT_EQ(xorV, make(100, {9, 70}));
  // A larger left side keeps its size; bits beyond the right side clear for &.
  SmallBitVector wide = b;
  wide &= a;
  EXPECT_EQ(wide, make(100, {1}));
  wide = b;
  wide |= a;
  EXPECT_EQ(wide, make(100, {1, 9, 70}));
}

TEST(SmallBitVectorTest, EqualityAndHashDependOnSize) {
  EXPECT_NE(make(10, {1}), make(11, {1}));
  EXPECT_EQ(make(70, {1, 65}), make(70, {1, 65}));
  EXPECT_NE(hash_value(make(10, {1})), hash_value(make(11, {1})));
  // Bits 1 and 65 have the same offset within their 64-bit words, so the hash must also depend on
  // which word a bit is in.
  EXPECT_NE(hash_value(make(70, {1})), hash_value(make(70, {65})));
  // A vector that shrank from heap storage equals a fresh one.
  SmallBitVector shrunk(300, true);
  // Shrinking from 300 to 5 must leave no trace in equality or hash, whether or not the vector
  // keeps its heap storage.
  shrunk.resize(5);
  EXPECT_EQ(shrunk, SmallBitVector(5, true));
  EXPECT_EQ(hash_value(shrunk), hash_value(SmallBitVector(5, true)));
}

} // namespace

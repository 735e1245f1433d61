//===- stl_extras_test.cpp - Range helpers, callables, hashing ------------===//

#include "vextal/support/stl_extras.h"

#include "vextal/support/allocator.h"
#include "vextal/support/array_ref.h"
#include "vextal/support/function_ref.h"
#include "vextal/support/hashing.h"
#include "vextal/support/raw_ostream.h"
#include "vextal/support/small_vector.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

using namespace rimbor;

namespace {

// Exercises the range helpers, callable wrappers, hash functions and bump allocator. Each test
// builds its own small inputs and passes no state on, so the tests can run in any order. Most
// expected values can be worked out by hand. Where a return value would not show an effect, the
// tests count calls or shared references instead, and the hashing checks compare hashes with each
// other rather than with fixed numbers.
TEST(StlExtras, InterleaveComma) {
  struct Case {
    std::vector<int> values;
    const char *expected;
  } cases[] = {{{}, ""}, {{1}, "1"}, {{1, 2, 3}, "1, 2, 3"}};
  for (const Case &c : cases) {
    std::string out;
    raw_string_ostream os(out);
    interleaveComma(c.values, os);
    EXPECT_EQ(out, c.expected);
  }
  std::string out;
  raw_string_ostream os(out);
  // The callback writes the elements itself, so the separator is the only text interleave adds:
  // x1, then the bar, then x2.
  interleave(
      std::vector<int>{1, 2}, os, [&](int v) { os << 'x' << v; }, " | ");
  EXPECT_EQ(out, "x1 | x2");
}

TEST(StlExtras, EnumerateAndZip) {
  SmallVector<std::string> names = {"a", "b", "c"};
  std::vector<size_t> indices;
  for (auto [index, name] : enumerate(names)) {
    indices.push_back(index);
    name += "!"; // Binds to the element.
  }
  EXPECT_EQ(indices, (std::vector<size_t>{0, 1, 2}));
  EXPECT_EQ(names[2], "c!");
  for (auto item : enumerate(ArrayRef<std::string>(names)))
    EXPECT_EQ(item.value(), names[item.index()]);

  std::vector<int> a = {1, 2, 3};
  SmallVector<int> b = {10, 20};
  int sum = 0, pairs = 0;
  // The third element of a has no partner in b, so the sum is 1*10 + 2*20 = 50.
  for (auto [x, y] : zip(a, b)) {
    sum += x * y;
    ++pairs;
  }
  EXPECT_EQ(pairs, 2) << "zip stops at the shorter range";
  EXPECT_EQ(sum, 50);
  // x refers into a, so the sums are written back: 1+4, 2+5, 3+6. The second range is a temporary
  // and must stay readable for the whole loop.
  for (auto [x, y] : zip_equal(a, std::vector<int>{4, 5, 6}))
    x += y;
  EXPECT_EQ(a, (std::vector<int>{5, 7, 9}));
}

TEST(StlExtras, SeqReverseAndAlgorithms) {
  std::vector<int> collected;
  for (int i : seq(2, 5))
    collected.push_back(i);
  EXPECT_EQ(collected, (std::vector<int>{2, 3, 4}));
  // A start beyond the end gives an empty range, not one that counts down.
  EXPECT_TRUE(seq(5, 2).empty());
  std::vector<int> reversed;
  for (int i : reverse(collected))
    reversed.push_back(i);
  EXPECT_EQ(reversed, (std::vector<int>{4, 3, 2}));
  EXPECT_TRUE(is_contained(collected, 3));
  EXPECT_FALSE(is_contained(collected, 7));
  EXPECT_TRUE(all_of(collected, [](int v) { return v > 1; }));
  EXPECT_EQ(count_if(collected, [](int v) { return v % 2 == 0; }), 2);
  EXPECT_EQ(*find_if(collected, [](int v) { return v > 2; }), 3);
  // Without a count, drop_begin skips one element, so {2, 3, 4} now starts at 3.
  EXPECT_EQ(*drop_begin(collected).begin(), 3);
  EXPECT_TRUE(hasNItems(collected, 3));
  // The count must match exactly; having at least two elements is not enough.
  EXPECT_FALSE(hasNItems(collected, 2));
  // This changes the vector itself, so it has to follow the checks that read {2, 3, 4}.
  erase_if(collected, [](int v) { return v == 3; });
  EXPECT_EQ(collected, (std::vector<int>{2, 4}));
}

// The callable is only borrowed. A lambda written in the argument list lives until the caller's
// full expression ends, which covers both calls: 2 becomes 6, then 18.
int applyTwice(function_ref<int(int)> fn, int v) { return fn(fn(v)); }

TEST(FunctionRef, CallsAndEmptiness) {
  int calls = 0;
  EXPECT_EQ(applyTwice(
                [&](int v) {
                  ++calls;
                  return v * 3;
                },
                2),
            18);
  EXPECT_EQ(calls, 2);
  function_ref<int(int)> empty;
  EXPECT_FALSE(empty);
  function_ref<int(int)> fromNull = nullptr;
  EXPECT_FALSE(fromNull);
  int (*nullFn)(int) = nullptr;
  // A null function pointer must produce an empty reference, not one that tests true and crashes
  // when called.
  EXPECT_FALSE(function_ref<int(int)>(nullFn));
}

TEST(UniqueFunction, OwnsMoveOnlyCallablesInlineAndOnHeap) {
  // The use count of this pointer shows how many live copies of the captured state exist.
  auto token = std::make_shared<int>(5);
  {
    // The unique_ptr capture makes this lambda move-only, so a wrapper that copies its callable
    // could not hold it.
    unique_function<int()> small = [p = std::make_unique<int>(4)] { return *p; };
    std::vector<char> payload(100, 'x');
    // Sixteen longs, a vector and a shared_ptr make this capture much bigger than the single
    // pointer above. The call returns 5 + 16 + 100 = 121.
    unique_function<int()> large = [token, big = std::array<long, 16>{}, payload] {
      return *token + int(big.size()) + int(payload.size());
    };
    EXPECT_EQ(small(), 4);
    EXPECT_EQ(large(), 121);
    EXPECT_EQ(token.use_count(), 2);
    unique_function<int()> moved = std::move(large);
    EXPECT_FALSE(large);
    EXPECT_EQ(moved(), 121);
    // Assigning over a live callable has to destroy the old capture before or while taking the new
    // one. The count stays at two because the state is moved, not copied.
    small = std::move(moved);
    EXPECT_EQ(small(), 121);
    EXPECT_EQ(token.use_count(), 2);
  }
  EXPECT_EQ(token.use_count(), 1) << "captured state must be destroyed";
}

TEST(Hashing, CombineIsOrderSensitiveAndSpreads) {
  EXPECT_EQ(hash_combine(1, 2), hash_combine(1, 2));
  EXPECT_NE(hash_combine(1, 2), hash_combine(2, 1));
  EXPECT_EQ(hash_combine(), hash_combine()) << "the empty combination is a constant";
  std::vector<int32_t> sizes = {1, 2, 3};
  // Both routes must agree, so that a key hashed from iterators matches the same key hashed as an
  // array.
  EXPECT_EQ(hash_combine_range(sizes.begin(), sizes.end()), hash_value(ArrayRef<int32_t>(sizes)));
  EXPECT_NE(hash_combine_range(sizes.begin(), sizes.end()),
            hash_combine_range(sizes.begin(), sizes.end() - 1));
  // Consecutive small integers must not collide in their low bits, which is
  // what power-of-two tables index with.
  std::set<size_t> low;
  for (int i = 0; i < 4096; ++i)
    low.insert(size_t(hash_combine(i, 0)) & 0xffff);
  // Evenly spread hashes would fill about 3970 of the 65536 slots with 4096 keys, as some collide
  // by chance. The bound therefore sits a little below that, not at 4096.
  EXPECT_GT(low.size(), 3900u);
}

TEST(BumpPtrAllocator, AlignmentLargeRequestsAndReset) {
  BumpPtrAllocator allocator;
  for (size_t align : {1u, 2u, 8u, 16u, 64u, 4096u}) {
    // Sizes run from 1 to 148 bytes and are often no multiple of the alignment, so the allocator
    // has to pad between blocks.
    for (int i = 0; i < 50; ++i) {
      void *p = allocator.Allocate(size_t(i) * 3 + 1, align);
      EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % align, 0u);
      std::memset(p, 0xab, size_t(i) * 3 + 1);
    }
  }
  char *big = static_cast<char *>(allocator.Allocate(1 << 20, 8));
  // Touching the last byte checks that the whole 1 MiB block is usable.
  big[(1 << 20) - 1] = 1;
  auto *ints = allocator.Allocate<int64_t>(10);
  ints[9] = 7;
  EXPECT_GE(allocator.getTotalMemory(), size_t(1 << 20));
  allocator.Reset();
  EXPECT_EQ(allocator.getBytesAllocated(), 0u);
  // Up to 4096 bytes may stay held for reuse after a reset, but the 1 MiB request must have been
  // given back.
  EXPECT_LE(allocator.getTotalMemory(), size_t(4096));
  EXPECT_NE(allocator.Allocate(16, 16), nullptr);
}

TEST(BumpPtrAllocator, ManySlabsGrowIntoHugeChunks) {
  // 48 MiB in small pieces: the slabs grow past the huge-chunk size, and
  // every byte handed out stays writable until the allocator dies.
  BumpPtrAllocator allocator;
  std::vector<char *> pieces;
  for (int i = 0; i < (48 << 20) / 256; ++i) {
    auto *p = static_cast<char *>(allocator.Allocate(256, 16));
    p[0] = p[255] = static_cast<char>(i);
    pieces.push_back(p);
  }
  for (size_t i = 0; i < pieces.size(); i += 997)
    ASSERT_EQ(pieces[i][255], static_cast<char>(i));
  EXPECT_GE(allocator.getTotalMemory(), size_t(48) << 20);
}

TEST(AllocateChunk, SmallAndHugeChunksAreAlignedAndWritable) {
  for (size_t size : {size_t(64) << 10, kHugeChunkSize, 3 * kHugeChunkSize, size_t(1) << 24}) {
    auto *chunk = static_cast<char *>(allocateChunk(size));
    size_t alignment = size % kHugeChunkSize == 0 ? kHugeChunkSize : 16;
    EXPECT_EQ(reinterpret_cast<uintptr_t>(chunk) % alignment, 0u) << size;
    chunk[0] = 1;
    chunk[size - 1] = 2;
    freeChunk(chunk, size);
  }
}

} // namespace

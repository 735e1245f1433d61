//===- chunked_vector_test.cpp - Elements that never move -----------------===//

#include "vextal/support/chunked_vector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

using namespace rimbor;

namespace {

TEST(ChunkedVector, IndexesAcrossChunksAndKeepsElementsInPlace) {
  // First chunks of 4, then 8, 16, ...: the boundaries come early.
  ChunkedVector<uint64_t, 2> vector;
  EXPECT_TRUE(vector.empty());
  std::vector<const uint64_t *> addresses;
  for (uint64_t i = 0; i < 5000; ++i) {
    vector.push_back(i * 3 + 1);
    addresses.push_back(&vector[i]);
  }
  EXPECT_EQ(vector.size(), 5000u);
  // Capacity is 4 + 8 + ... + 4096 = 8188 after the chunks that 5000 needs.
  EXPECT_EQ(vector.capacity(), 8188u);
  for (uint64_t i = 0; i < 5000; ++i) {
    ASSERT_EQ(vector[i], i * 3 + 1) << i;
    // No element moved while later ones were added.
    ASSERT_EQ(&vector[i], addresses[i]) << i;
  }
}

TEST(ChunkedVector, GrowsWithZeroedElements) {
  struct Pair {
    const void *key;
    uint32_t a, b;
  };
  ChunkedVector<Pair> vector;
  vector.push_back({&vector, 1, 2});
  vector.resize(1000);
  EXPECT_EQ(vector.size(), 1000u);
  EXPECT_EQ(vector[0].key, &vector);
  EXPECT_EQ(vector[0].b, 2u);
  for (size_t i = 1; i < 1000; ++i) {
    ASSERT_EQ(vector[i].key, nullptr) << i;
    ASSERT_EQ(vector[i].a | vector[i].b, 0u) << i;
  }
  // Moving hands the chunks over.
  ChunkedVector<Pair> moved = std::move(vector);
  EXPECT_EQ(moved.size(), 1000u);
  EXPECT_EQ(moved[0].a, 1u);
  EXPECT_TRUE(vector.empty());
  EXPECT_EQ(vector.capacity(), 0u);
}

} // namespace

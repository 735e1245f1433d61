//===- dense_map_test.cpp - DenseMap and DenseSet -------------------------===//

#include "vextal/support/dense_map.h"
#include "vextal/support/dense_set.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <random>
#include <set>
#include <string>

using namespace rimbor;

namespace {

/// Every key in one bucket chain: probing alone must find them.
struct CollidingInfo {
  // Keys -1 and -2 are reserved as bucket markers and must never be inserted. The growth test only
  // stores multiples of 3 from 0 upward, so it stays clear of both.
  static int getEmptyKey() { return -1; }
  static int getTombstoneKey() { return -2; }
  static unsigned getHashValue(int) { return 7; }
  static bool isEqual(int a, int b) { return a == b; }
};

struct GrowthCase {
  const char *name;
  int count;
  // The divisor applies to the loop index, and the key is three times that index: with 2, the
  // erased keys are 0, 6, 12 and so on. It must not be 0, and 1 erases everything.
  int eraseEvery; // Erase keys divisible by this.
};

// Compares in both directions: the first loop catches stale or wrong entries met by iteration, the
// second catches entries that iteration may show but find() cannot reach. The ASSERT macros return
// only from this helper, so the calling test goes on after a failure.
template <typename Map>
void checkAgainstReference(const Map &map, const std::map<int, std::string> &ref) {
  ASSERT_EQ(map.size(), ref.size());
  size_t iterated = 0;
  for (const auto &[key, value] : map) {
    ++iterated;
    auto it = ref.find(key);
    ASSERT_NE(it, ref.end()) << "unexpected key " << key;
    EXPECT_EQ(value, it->second);
  }
  EXPECT_EQ(iterated, ref.size());
  for (const auto &[key, value] : ref) {
    auto it = map.find(key);
    ASSERT_NE(it, map.end()) << "missing key " << key;
    EXPECT_EQ(it->second, value);
  }
}

class DenseMapGrowth : public ::testing::TestWithParam<GrowthCase> {};

TEST_P(DenseMapGrowth, InsertEraseReinsertMatchesReference) {
  const GrowthCase &c = GetParam();
  DenseMap<int, std::string> map;
  DenseMap<int, std::string, CollidingInfo> colliding;
  std::map<int, std::string> ref;
  // Fully colliding probes are quadratic; keep that table to the smaller cases.
  const bool collide = c.count <= 500;
  for (int i = 0; i < c.count; ++i) {
    std::string value = "v" + std::to_string(i);
    EXPECT_TRUE(map.try_emplace(i * 3, value).second);
    // When collide is false this table stays empty for the whole test.
    if (collide)
      colliding[i * 3] = value;
    ref[i * 3] = value;
  }
  EXPECT_FALSE(map.try_emplace(0, "other").second) << "duplicate insert must not overwrite";
  checkAgainstReference(map, ref);
  if (collide)
    checkAgainstReference(colliding, ref);
  // Load stays below 3/4.
  EXPECT_LT(map.size() * 4, map.getNumBuckets() * 3);

  for (int i = 0; i < c.count; ++i) {
    if (i % c.eraseEvery)
      continue;
    EXPECT_TRUE(map.erase(i * 3));
    // For the large cases the table is empty, so erase must return false, which is just what
    // collide holds then.
    EXPECT_EQ(colliding.erase(i * 3), collide);
    ref.erase(i * 3);
  }
  // -3 was never inserted. Key 0 is gone in every case, since index 0 is divisible by whatever
  // eraseEvery is.
  EXPECT_FALSE(map.erase(-3));
  EXPECT_FALSE(map.contains(0));
  checkAgainstReference(map, ref);
  if (collide)
    checkAgainstReference(colliding, ref);

  // Re-insert the erased keys with new values; they land in tombstones.
  for (int i = 0; i < c.count; i += c.eraseEvery) {
    std::string value = "again" + std::to_string(i);
    // insert() leaves an existing entry alone, as try_emplace does, so the new value shows up only
    // because the key was really erased before.
    map.insert({i * 3, value});
    if (collide)
      colliding.insert({i * 3, value});
    ref[i * 3] = value;
  }
  checkAgainstReference(map, ref);
  if (collide)
    checkAgainstReference(colliding, ref);

  DenseMap<int, std::string> copy = map;
  checkAgainstReference(copy, ref);
  DenseMap<int, std::string> moved = std::move(copy);
  checkAgainstReference(moved, ref);
  // Reading the source after the move is deliberate: a moved-from map is expected to be empty and
  // still usable.
  EXPECT_TRUE(copy.empty());
  map.clear();
  EXPECT_TRUE(map.empty());
  EXPECT_EQ(map.begin(), map.end());
}

// Counts 5 and 6 sit on either side of a growth step, and the larger ones force repeated
// rehashing. An eraseEvery of 1 empties the table fully before it is filled again.
INSTANTIATE_TEST_SUITE_P(
    Cases, DenseMapGrowth,
    ::testing::Values(GrowthCase{"single", 1, 1}, GrowthCase{"belowMinimum", 5, 2},
                      GrowthCase{"atGrowthEdge", 6, 2}, GrowthCase{"hundreds", 500, 2},
                      GrowthCase{"manyEraseAll", 3000, 1}, GrowthCase{"manyEraseThird", 5000, 3}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(DenseMap, ChurnReusesTombstonesWithoutGrowing) {
  DenseMap<uint64_t, int> map;
  constexpr uint64_t live = 100;
  for (uint64_t i = 0; i < live; ++i)
    map[i] = int(i);
  size_t buckets = map.getNumBuckets();
  // A sliding window of keys: as many erasures as insertions.
  for (uint64_t i = 0; i < 100000; ++i) {
    // Step i drops key i and adds key i + 100, so the table always holds 100 entries while the
    // keys keep moving into new buckets. Without reclaiming tombstones, the free buckets would run
    // out.
    ASSERT_TRUE(map.erase(i));
    map[i + live] = int(i);
    ASSERT_EQ(map.size(), live);
  }
  EXPECT_EQ(map.getNumBuckets(), buckets) << "tombstones must be reclaimed, not grown over";
  // The last step used i = 99999, so the window left over is 100000 to 100099.
  for (uint64_t i = 100000; i < 100000 + live; ++i)
    EXPECT_TRUE(map.contains(i));
}

TEST(DenseMap, RandomOperationsMatchStdMap) {
  // The fixed seed repeats the same sequence on each run, so a failure can be reproduced. With
  // 2000 possible keys and 50000 steps, keys are often overwritten, erased and added again.
  std::mt19937 rng(42);
  DenseMap<int, int> map;
  std::map<int, int> ref;
  for (int step = 0; step < 50000; ++step) {
    int key = int(rng() % 2000);
    switch (rng() % 3) {
    case 0:
      map[key] = step;
      ref[key] = step;
      break;
    case 1:
      EXPECT_EQ(map.erase(key), ref.erase(key) == 1);
      break;
    default:
      // A missing key must look up as a default value, here 0. The count() guard keeps ref[key]
      // from inserting the key into the reference and making the sizes differ.
      EXPECT_EQ(map.lookup(key), ref.count(key) ? ref[key] : 0);
    }
  }
  ASSERT_EQ(map.size(), ref.size());
  for (auto [key, value] : ref)
    EXPECT_EQ(map.lookup(key), value);
}

TEST(DenseMap, NonTrivialValuesAreDestroyed) {
  auto token = std::make_shared<int>(0);
  {
    DenseMap<int, std::shared_ptr<int>> map;
    for (int i = 0; i < 1000; ++i)
      map[i] = token;
    for (int i = 0; i < 1000; i += 2)
      map.erase(i);
    // 500 odd keys still hold the pointer, plus token itself, which makes 501. An erased value
    // kept alive in its bucket would raise the count.
    EXPECT_EQ(token.use_count(), 501);
    auto it = map.find(1);
    map.erase(it);
    EXPECT_EQ(token.use_count(), 500);
  }
  // The map has gone out of scope, so its destructor must have released the remaining 499 copies.
  EXPECT_EQ(token.use_count(), 1);
}

TEST(DenseMap, KeyKinds) {
  DenseMap<StringRef, int> strings;
  // Two separate buffers with the same text, so a match cannot come from comparing pointers.
  std::string a = "alpha", a2 = "alpha";
  strings[a] = 1;
  strings[StringRef("")] = 2;
  EXPECT_EQ(strings.lookup(a2), 1) << "StringRef keys compare by content";
  EXPECT_EQ(strings.lookup(""), 2);
  EXPECT_FALSE(strings.contains("alph"));

  DenseMap<std::pair<int, const void *>, int> pairs;
  int x;
  pairs[{1, &x}] = 5;
  EXPECT_EQ(pairs.lookup({1, &x}), 5);
  // The first half matches a stored key and the second does not, so the hash and equality must use
  // both halves of the pair.
  EXPECT_EQ(pairs.lookup({1, nullptr}), 0);

  enum class Color : uint8_t { Red, Green };
  DenseMap<Color, int> colors{{Color::Red, 1}, {Color::Green, 2}};
  EXPECT_EQ(colors.lookup(Color::Green), 2);
  EXPECT_EQ(colors.size(), 2u);

  DenseMap<int64_t, int> signedKeys;
  signedKeys[-5] = 1;
  // The value needs more than 32 bits; cut down to 32 it would become key 0.
  signedKeys[int64_t(1) << 40] = 2;
  EXPECT_EQ(signedKeys.lookup(-5), 1);
  EXPECT_EQ(signedKeys.lookup(int64_t(1) << 40), 2);
}

TEST(DenseMap, InsertOrAssignAndAt) {
  DenseMap<int, std::string> map;
  EXPECT_TRUE(map.insert_or_assign(1, "a").second);
  EXPECT_FALSE(map.insert_or_assign(1, "b").second);
  EXPECT_EQ(map.at(1), "b");
  map.reserve(1000);
  size_t buckets = map.getNumBuckets();
  for (int i = 0; i < 1000; ++i)
    map[i];
  EXPECT_EQ(map.getNumBuckets(), buckets) << "reserve must make room for the entries";
}

TEST(DenseSet, BasicsAndEquality) {
  DenseSet<int> set;
  for (int i = 0; i < 100; ++i)
    EXPECT_TRUE(set.insert(i % 50).second == (i < 50));
  EXPECT_EQ(set.size(), 50u);
  for (int i = 0; i < 50; i += 2)
    set.erase(i);
  EXPECT_EQ(set.size(), 25u);
  std::set<int> seen(set.begin(), set.end());
  EXPECT_EQ(seen.size(), 25u);
  // std::set is sorted, so its first element is the smallest survivor. The even values were
  // erased, which leaves 1.
  EXPECT_EQ(*seen.begin(), 1);
  set.erase(set.find(1));
  EXPECT_FALSE(set.contains(1));

  DenseSet<int> a{1, 2, 3}, b{3, 2, 1}, c{1, 2};
  EXPECT_TRUE(a == b);
  EXPECT_FALSE(a == c);

  SmallDenseSet<std::pair<const void *, const void *>, 4> pairs;
  int x, y;
  // The two pairs hold the same pointers in opposite order and must count as different keys.
  EXPECT_TRUE(pairs.insert({&x, &y}).second);
  EXPECT_FALSE(pairs.insert({&x, &y}).second);
  EXPECT_TRUE(pairs.insert({&y, &x}).second);
  EXPECT_EQ(pairs.count({&x, &y}), 1u);
}

} // namespace

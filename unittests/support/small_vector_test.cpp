//===- small_vector_test.cpp - SmallVector --------------------------------===//

#include "vextal/support/small_vector.h"

#include "vextal/support/array_ref.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace rimbor;

namespace {

/// Counts live objects and flags use of moved-from or destroyed objects.
struct Tracked {
  // Raised by each constructor and lowered by the destructor, so it returns to 0 only when
  // constructions and destructions balance.
  static inline int live = 0;
  static inline int constructions = 0;

  int value;
  bool valid = true;
  // Each object owns its own allocation, so a bitwise copy or a second destruction ends in a
  // double delete that memory checkers can detect.
  int *canary;

  Tracked(int value = 0) : value(value), canary(new int(value)) { ++live, ++constructions; }
  Tracked(const Tracked &other) : value(other.value), canary(new int(other.get())) {
    ++live, ++constructions;
  }
  // Takes over the canary and marks the source invalid. The source still counts as live, since the
  // container must destroy moved-from objects too.
  Tracked(Tracked &&other) noexcept : value(other.get()), canary(other.canary) {
    other.canary = nullptr;
    other.valid = false;
    ++live, ++constructions;
  }
  Tracked &operator=(const Tracked &other) {
    // The value is read before the canary is deleted, which also makes self-assignment work.
    int v = other.get();
    delete canary;
    value = v;
    canary = new int(v);
    valid = true;
    return *this;
  }
  Tracked &operator=(Tracked &&other) noexcept {
    // Without this check a self-move would delete the canary and then leave the object null and
    // invalid.
    if (this == &other)
      return *this;
    int v = other.get();
    delete canary;
    value = v;
    canary = other.canary;
    valid = true;
    other.canary = nullptr;
    other.valid = false;
    return *this;
  }
  ~Tracked() {
    // For a moved-from object the canary is null and the delete does nothing, but the object still
    // has to be counted out.
    delete canary;
    --live;
  }
  /// Reading a moved-from value is a bug in the container.
  int get() const {
    EXPECT_TRUE(valid) << "read of a moved-from element";
    // After a move the canary is null, so a marker value is returned and the test can go on to
    // report the failure.
    return valid ? *canary : -999;
  }
};

class SmallVectorTracked : public ::testing::Test {
protected:
  void SetUp() override { Tracked::live = 0; }
  // Runs after the test body has ended, when its local vectors are already destroyed. A positive
  // count means elements were never destroyed, a negative one that some were destroyed too often.
  void TearDown() override { EXPECT_EQ(Tracked::live, 0) << "leaked or double-freed elements"; }
};

template <typename Vec> std::vector<int> values(const Vec &vec) {
  std::vector<int> out;
  // Reading through get() makes each comparison also check that no element was left in a
  // moved-from state.
  for (const Tracked &t : vec)
    out.push_back(t.get());
  return out;
}

TEST_F(SmallVectorTracked, GrowsFromInlineToHeapKeepingElements) {
  SmallVector<Tracked, 2> vec;
  EXPECT_EQ(vec.capacity(), 2u);
  std::vector<int> expected;
  for (int i = 0; i < 100; ++i) {
    vec.emplace_back(i);
    expected.push_back(i);
  }
  EXPECT_EQ(values(vec), expected);
  // Dropping from 100 elements to 10 must destroy the other 90 at once, not when the vector dies.
  vec.truncate(10);
  EXPECT_EQ(Tracked::live, 10);
  vec.clear();
  EXPECT_EQ(Tracked::live, 0);
}

TEST_F(SmallVectorTracked, PushBackOfOwnElementWhileGrowing) {
  // push_back(vec[0]) must copy before the buffer moves.
  for (unsigned n : {1u, 2u, 3u, 4u, 8u}) {
    SmallVector<Tracked, 4> vec;
    for (unsigned i = 0; i < n; ++i)
      vec.emplace_back(int(i) + 10);
    // Fills the spare room so that the next push_back has to reallocate, whatever n is. With n = 8
    // the vector is already on the heap, so the same is tried for growth from heap to heap.
    while (vec.size() < vec.capacity())
      vec.emplace_back(0);
    vec.push_back(vec[0]);
    EXPECT_EQ(vec.back().get(), 10) << "n = " << n;
    vec.emplace_back(vec[1]);
    // For n = 1, element 1 is one of the fillers added above, so 0 is expected instead of 11.
    EXPECT_EQ(vec.back().get(), n > 1 ? 11 : 0) << "n = " << n;
  }
}

struct InsertCase {
  const char *name;
  size_t position;
  std::vector<int> inserted;
  std::vector<int> expected;
};

// The base fixture already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SmallVectorInsert : public SmallVectorTracked,
                          public ::testing::WithParamInterface<InsertCase> {};

TEST_P(SmallVectorInsert, RangeAndSingleInsertsMatchStdVector) {
  const InsertCase &c = GetParam();
  // Inline capacity 8: starts inline, some cases grow to the heap.
  for (bool startOnHeap : {false, true}) {
    SmallVector<Tracked, 8> vec;
    // With 64 slots reserved no case reallocates, so elements are shifted in place. Without it,
    // the case with six insertions needs 11 slots and outgrows the 8 inline ones.
    if (startOnHeap)
      vec.reserve(64);
    for (int i = 0; i < 5; ++i)
      vec.emplace_back(i);
    std::vector<Tracked> source(c.inserted.begin(), c.inserted.end());
    vec.insert(vec.begin() + c.position, source.begin(), source.end());
    EXPECT_EQ(values(vec), c.expected) << c.name << " (range)";

    SmallVector<Tracked, 8> single;
    for (int i = 0; i < 5; ++i)
      single.emplace_back(i);
    // begin() is fetched anew on each pass because the previous insert may have moved the buffer.
    // Adding i puts each value behind the one before it and keeps their order.
    for (size_t i = 0; i < c.inserted.size(); ++i)
      single.insert(single.begin() + c.position + i, Tracked(c.inserted[i]));
    EXPECT_EQ(values(single), c.expected) << c.name << " (single)";
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, SmallVectorInsert,
                         ::testing::Values(InsertCase{"front", 0, {7, 8}, {7, 8, 0, 1, 2, 3, 4}},
                                           InsertCase{"middle", 2, {7}, {0, 1, 7, 2, 3, 4}},
                                           InsertCase{"end", 5, {7, 8}, {0, 1, 2, 3, 4, 7, 8}},
                                           InsertCase{"nothing", 3, {}, {0, 1, 2, 3, 4}},
                                           InsertCase{"grows",
                                                      1,
                                                      {5, 6, 7, 8, 9, 10},
                                                      {0, 5, 6, 7, 8, 9, 10, 1, 2, 3, 4}}),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(SmallVectorTracked, InsertOfOwnElementThatShifts) {
  // With five elements the insert shifts within the buffer; with six it reallocates. The argument
  // refers to an element of the vector in both cases, so it must not be read from its old place
  // after the move.
  for (bool full : {false, true}) {
    SmallVector<Tracked, 6> vec;
    for (int i = 0; i < 5; ++i)
      vec.emplace_back(i);
    if (full)
      vec.emplace_back(5); // Capacity reached: the insert reallocates.
    // vec[3] moves up one while the slot opens.
    vec.insert(vec.begin() + 1, vec[3]);
    // [0, 1, 2, 3, 4] becomes [0, 3, 1, 2, 3, 4]: the copy is at 1 and the original has moved from
    // 3 to 4.
    EXPECT_EQ(vec[1].get(), 3);
    EXPECT_EQ(vec[4].get(), 3);
    // Element 2 is now 1, so two copies of it go to the front and give [1, 1, 0, 3, 1, 2, ...].
    vec.insert(vec.begin(), 2, vec[2]);
    EXPECT_EQ(vec[0].get(), 1);
    EXPECT_EQ(vec[1].get(), 1);
    // Inserting a range taken from the vector itself.
    size_t before = vec.size();
    // The source range lies behind the insertion point, so opening the gap moves the very elements
    // being copied.
    vec.insert(vec.begin() + 1, vec.begin() + 2, vec.begin() + 5);
    EXPECT_EQ(vec.size(), before + 3);
    // [1, 1, 0, 3, 1, ...] with {0, 3, 1} inserted after the first element.
    EXPECT_EQ(vec[1].get(), 0);
    EXPECT_EQ(vec[2].get(), 3);
    EXPECT_EQ(vec[3].get(), 1);
    EXPECT_EQ(vec[4].get(), 1);
  }
}

TEST_F(SmallVectorTracked, EraseInTheMiddle) {
  SmallVector<Tracked, 4> vec;
  for (int i = 0; i < 10; ++i)
    vec.emplace_back(i);
  // erase returns the position that followed the removed element, so the iterator must now refer
  // to 4.
  auto it = vec.erase(vec.begin() + 3);
  EXPECT_EQ(it->get(), 4);
  EXPECT_EQ(values(vec), (std::vector<int>{0, 1, 2, 4, 5, 6, 7, 8, 9}));
  // The range is half-open: indices 1 to 3 go, which hold 1, 2 and 4, and the iterator lands on 5.
  it = vec.erase(vec.begin() + 1, vec.begin() + 4);
  EXPECT_EQ(it->get(), 5);
  EXPECT_EQ(values(vec), (std::vector<int>{0, 5, 6, 7, 8, 9}));
  vec.erase(vec.begin() + 2, vec.end());
  EXPECT_EQ(values(vec), (std::vector<int>{0, 5}));
  EXPECT_EQ(Tracked::live, 2);
}

TEST_F(SmallVectorTracked, CopyMoveAndSwapAcrossInlineAndHeap) {
  // Sizes below and above the inline capacity of 3, in every pairing.
  for (int lhsSize : {0, 2, 7}) {
    for (int rhsSize : {0, 2, 7}) {
      SmallVector<Tracked, 3> lhs, rhs;
      for (int i = 0; i < lhsSize; ++i)
        lhs.emplace_back(i);
      for (int i = 0; i < rhsSize; ++i)
        rhs.emplace_back(100 + i);
      std::vector<int> lhsValues = values(lhs), rhsValues = values(rhs);

      // After the swap lhs holds the rhs values, and the checks below compare with rhsValues for
      // that reason. Mixed sizes make one side inline and the other heap, where exchanging
      // pointers alone is not enough.
      lhs.swap(rhs);
      EXPECT_EQ(values(lhs), rhsValues);
      EXPECT_EQ(values(rhs), lhsValues);

      SmallVector<Tracked, 3> copy(lhs);
      EXPECT_EQ(values(copy), rhsValues);
      SmallVector<Tracked, 3> moved(std::move(copy));
      EXPECT_EQ(values(moved), rhsValues);
      // The source must be left empty in both cases, whether its heap buffer was taken over or its
      // inline elements were moved one by one.
      EXPECT_TRUE(copy.empty());

      rhs = moved;
      EXPECT_EQ(values(rhs), rhsValues);
      lhs = std::move(moved);
      EXPECT_EQ(values(lhs), rhsValues);

      // Through the size-erased base, into a vector with a different N.
      SmallVector<Tracked, 1> other;
      // The base type does not know the inline capacity. With two elements, lhs can hold them
      // inline but other has room for one, so the assignment must allocate rather than assume
      // equal capacities.
      SmallVectorImpl<Tracked> &base = other;
      base = std::move(static_cast<SmallVectorImpl<Tracked> &>(lhs));
      EXPECT_EQ(values(other), rhsValues);
    }
  }
}

TEST_F(SmallVectorTracked, ResizeAssignAndAppend) {
  SmallVector<Tracked, 2> vec;
  vec.resize(5);
  EXPECT_EQ(Tracked::live, 5);
  vec.resize(7, Tracked(3));
  EXPECT_EQ(vec[6].get(), 3);
  vec.resize(2);
  EXPECT_EQ(Tracked::live, 2);
  vec.assign(4, Tracked(9));
  EXPECT_EQ(values(vec), (std::vector<int>{9, 9, 9, 9}));
  vec.assign(3, vec[1]);
  EXPECT_EQ(values(vec), (std::vector<int>{9, 9, 9}));
  vec.append({Tracked(1), Tracked(2)});
  EXPECT_EQ(values(vec), (std::vector<int>{9, 9, 9, 1, 2}));
  vec.assign(vec.begin() + 3, vec.end());
  EXPECT_EQ(values(vec), (std::vector<int>{1, 2}));
  Tracked last = vec.pop_back_val();
  EXPECT_EQ(last.get(), 2);
  EXPECT_EQ(vec.size(), 1u);
  // Copies of an element of its own while the storage moves.
  vec.append(40, vec[0]);
  EXPECT_EQ(values(vec), std::vector<int>(41, 1));
  EXPECT_EQ(Tracked::live, 42);
}

TEST(SmallVector, TrivialTypesAndConversions) {
  SmallVector<int, 4> vec = {1, 2, 3};
  for (int i = 4; i <= 100; ++i)
    vec.push_back(i);
  EXPECT_EQ(vec.size(), 100u);
  EXPECT_EQ(vec[99], 100);
  ArrayRef<int> ref = vec;
  // Index 10 holds 11 because the values start at 1.
  EXPECT_EQ(ref.slice(10, 3), ArrayRef<int>({11, 12, 13}));
  std::vector<int> source = {5, 6};
  auto copy = to_vector(source);
  EXPECT_EQ(copy.size(), 2u);
  // With no inline slots, the first push_back has to allocate from a capacity of zero.
  SmallVector<int, 0> empty;
  empty.push_back(1);
  EXPECT_EQ(empty[0], 1);
  EXPECT_TRUE((SmallVector<int>{1, 2} < SmallVector<int>{1, 3}));
  // Default inline storage keeps small vectors of small types about 64 bytes.
  EXPECT_LE(sizeof(SmallVector<int>), 64u);
  EXPECT_GE(SmallVector<int>().capacity(), 4u);
}

// unique_ptr cannot be copied, so growth, insert and erase compile here only if they move their
// elements.
TEST(SmallVector, MoveOnlyElements) {
  SmallVector<std::unique_ptr<int>, 2> vec;
  for (int i = 0; i < 10; ++i)
    vec.push_back(std::make_unique<int>(i));
  vec.insert(vec.begin() + 5, std::make_unique<int>(42));
  vec.erase(vec.begin());
  // 42 went in at index 5 and moved to 4 when the first element was erased. Ten elements plus one
  // minus one leaves ten.
  EXPECT_EQ(*vec[4], 42);
  SmallVector<std::unique_ptr<int>, 2> other = std::move(vec);
  EXPECT_EQ(other.size(), 10u);
  EXPECT_EQ(*other.back(), 9);
}

} // namespace

//===- op_worklist_test.cpp - The driver's stack of ops -------------------===//

#include "vextal/rewrite/op_worklist.h"

#include "vextal/ir/builtin_types.h"
#include "vextal/ir/context.h"
#include "vextal/ir/location.h"
#include "vextal/ir/operation.h"

#include <gtest/gtest.h>

#include <map>
#include <random>
#include <vector>

namespace vextal {
namespace {

class OpWorklistTest : public ::testing::Test {
protected:
  OpWorklistTest() { context.allowUnregisteredDialects(); }
  ~OpWorklistTest() override {
    for (Operation *op : ops)
      op->erase();
  }

  /// A detached op with `numResults` results, so that ops differ in size.
  Operation *create(unsigned numResults) {
    std::vector<Type> types(numResults, IntegerType::get(&context, 32));
    Operation *op = Operation::create(UnknownLoc::get(&context), OperationName("test.op", &context),
                                      types, {}, NamedAttrList(), nullptr, 0);
    ops.push_back(op);
    return op;
  }
  std::vector<Operation *> createMany(unsigned count) {
    std::vector<Operation *> made;
    for (unsigned i = 0; i != count; ++i)
      made.push_back(create(i % 3));
    return made;
  }
  static std::vector<Operation *> drain(OpWorklist &worklist) {
    std::vector<Operation *> popped;
    while (Operation *op = worklist.pop())
      popped.push_back(op);
    return popped;
  }

  VextalContext context;
  std::vector<Operation *> ops;
};

TEST_F(OpWorklistTest, StackWithoutDuplicates) {
  std::vector<Operation *> a = createMany(4);
  OpWorklist worklist;
  worklist.assign([&](auto &&enter) {
    for (Operation *op : a)
      enter(op);
  });
  EXPECT_TRUE(worklist.contains(a[3]));
  // Already there: stays where it is.
  worklist.push(a[2]);
  EXPECT_EQ(worklist.pop(), a[0]);
  EXPECT_FALSE(worklist.contains(a[0]));
  // Popped, so pushed again on top.
  worklist.push(a[0]);
  worklist.remove(a[1]);
  // Removing what is not there does nothing.
  worklist.remove(a[1]);
  EXPECT_FALSE(worklist.contains(a[1]));
  EXPECT_EQ(drain(worklist), (std::vector<Operation *>{a[0], a[2], a[3]}));
  EXPECT_EQ(worklist.pop(), nullptr);

  // A slot freed by popping and taken by another op does not count for the
  // op that was there before.
  worklist.push(a[0]);
  EXPECT_EQ(worklist.pop(), a[0]);
  worklist.push(a[1]);
  EXPECT_FALSE(worklist.contains(a[0]));
  worklist.push(a[0]);
  EXPECT_EQ(drain(worklist), (std::vector<Operation *>{a[0], a[1]}));

  worklist.push(a[3]);
  worklist.clear();
  EXPECT_FALSE(worklist.contains(a[3]));
  EXPECT_EQ(worklist.pop(), nullptr);
}

/// Random steps on thousands of ops (many pages of the index, ops whose
/// memory is reused) against a plain stack and a map of slots.
TEST_F(OpWorklistTest, MatchesAPlainStackAndMap) {
  std::vector<Operation *> pool = createMany(5000);
  std::vector<Operation *> model;
  std::map<Operation *, size_t> slots;
  auto modelContains = [&](Operation *op) {
    auto it = slots.find(op);
    return it != slots.end() && it->second < model.size() && model[it->second] == op;
  };

  std::mt19937 random(7);
  OpWorklist worklist;
  std::vector<Operation *> seeded(pool.begin(), pool.begin() + 3000);
  std::shuffle(seeded.begin(), seeded.end(), random);
  worklist.assign([&](auto &&enter) {
    for (Operation *op : seeded)
      enter(op);
  });
  for (auto it = seeded.rbegin(); it != seeded.rend(); ++it) {
    slots[*it] = model.size();
    model.push_back(*it);
  }

  for (unsigned step = 0; step != 40000; ++step) {
    size_t index = random() % pool.size();
    Operation *op = pool[index];
    switch (random() % 4) {
    case 0:
    case 1:
      if (!modelContains(op)) {
        slots[op] = model.size();
        model.push_back(op);
      }
      worklist.push(op);
      break;
    case 2: {
      Operation *expected = nullptr;
      while (!model.empty() && !expected) {
        expected = model.back();
        model.pop_back();
      }
      ASSERT_EQ(worklist.pop(), expected) << "step " << step;
      break;
    }
    case 3:
      if (modelContains(op))
        model[slots[op]] = nullptr;
      worklist.remove(op);
      // Erase it, as the driver does once it removed it, and let a new op
      // take its memory.
      if (random() % 2) {
        unsigned numResults = op->getNumResults();
        slots.erase(op);
        std::erase(ops, op);
        op->erase();
        pool[index] = create(numResults);
      }
      break;
    }
    ASSERT_EQ(worklist.contains(pool[index]), modelContains(pool[index])) << "step " << step;
  }
  std::vector<Operation *> expected;
  for (auto it = model.rbegin(); it != model.rend(); ++it)
    if (*it)
      expected.push_back(*it);
  EXPECT_EQ(drain(worklist), expected);
}

} // namespace
} // namespace vextal

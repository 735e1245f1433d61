//===- uniquing_test.cpp - Identity of uniqued types and attributes -------===//

#include "unittests/ir/values/run_together.h"
#include "vextal/ir/builder.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/ir/storage_uniquer.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

using namespace vextal;

namespace {
// Checks that equal keys give the same handle within one context and that differing keys, kinds or
// contexts give different ones. Handles are compared directly on one thread, then as opaque
// pointers recorded by threads that race to create the same keys.
constexpr int64_t kDyn = ShapedType::kDynamic;

TEST(UniquingTest, SameKeySameHandle) {
  VextalContext ctx;
  Builder b(&ctx);
  Type f32 = b.getF32Type();
  EXPECT_EQ(IntegerType::get(&ctx, 37), IntegerType::get(&ctx, 37));
  // Signedness is part of the key, not just the width.
  EXPECT_NE(IntegerType::get(&ctx, 37), IntegerType::get(&ctx, 37, IntegerType::Signed));
  EXPECT_EQ(RankedTensorType::get({4, kDyn}, f32), RankedTensorType::get({4, kDyn}, f32));
  EXPECT_NE(RankedTensorType::get({4, kDyn}, f32), RankedTensorType::get({kDyn, 4}, f32));
  // Same parameters, different kinds.
  EXPECT_NE(Type(RankedTensorType::get({4}, f32)), Type(MemRefType::get({4}, f32)));
  EXPECT_EQ(ComplexType::get(f32), ComplexType::get(f32));
  // The key is the characters, not the buffer: a literal and a temporary std::string meet in one
  // attribute.
  EXPECT_EQ(b.getStringAttr("x"), StringAttr::get(&ctx, std::string("x")));
  EXPECT_EQ(b.getI64IntegerAttr(5), b.getIntegerAttr(b.getI64Type(), 5));
  EXPECT_NE(Attribute(b.getI64IntegerAttr(5)), Attribute(b.getIndexAttr(5)));
  EXPECT_EQ(b.getArrayAttr({b.getUnitAttr()}), b.getArrayAttr({b.getUnitAttr()}));
  EXPECT_EQ(b.getFileLineColLoc("a.vx", 1, 2), b.getFileLineColLoc("a.vx", 1, 2));
  EXPECT_NE(b.getFileLineColLoc("a.vx", 1, 2), b.getFileLineColLoc("a.vx", 2, 1));
  // +0.0 and -0.0 are distinct attributes; equal NaN payloads are one.
  EXPECT_NE(b.getF32FloatAttr(0.0f), b.getF32FloatAttr(-0.0f));
  EXPECT_EQ(b.getF64FloatAttr(1.5), b.getFloatAttr(b.getF64Type(), 1.5));

  // Contexts do not share storage.
  VextalContext other;
  EXPECT_NE(IntegerType::get(&other, 37), IntegerType::get(&ctx, 37));
}

TEST(UniquingTest, LookupOfExistingKeyCreatesNothing) {
  VextalContext ctx;
  Type f32 = Float32Type::get(&ctx);
  RankedTensorType::get({1, 2, 3}, f32);
  // Taken after the first get, so the tensor type and its element type are already counted.
  size_t before = ctx.getTypeUniquer().size();
  for (int i = 0; i < 100; ++i)
    RankedTensorType::get({1, 2, 3}, f32);
  EXPECT_EQ(ctx.getTypeUniquer().size(), before);
}

TEST(UniquingTest, ConcurrentGetsAgree) {
  VextalContext ctx;
  Type f32 = Float32Type::get(&ctx);
  constexpr int kThreads = 8;
  constexpr int kKeys = 500;
  // Sized before the threads start, and each thread writes just its own row, so the writes need no
  // lock.
  std::vector<std::vector<const void *>> seen(kThreads, std::vector<const void *>(3 * kKeys));
  test::runTogether(kThreads, [&](int t) {
    // Each thread walks the keys in its own order so creations race.
    for (int n = 0; n < kKeys; ++n) {
      // 7 and 500 share no factor, so n * 7 reaches each key once per thread, and t * 131 shifts
      // the start: thread 0 begins at key 0, thread 1 at 131.
      int k = (n * 7 + t * 131) % kKeys;
      seen[t][k] = RankedTensorType::get({k, kDyn}, f32).getAsOpaquePointer();
      seen[t][kKeys + k] = StringAttr::get(&ctx, "name" + std::to_string(k)).getAsOpaquePointer();
      seen[t][2 * kKeys + k] = IntegerAttr::get(IndexType::get(&ctx), k).getAsOpaquePointer();
    }
  });
  for (int t = 1; t < kThreads; ++t)
    EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
  // A later lookup must return the pointer the racing threads saw.
  for (int k = 0; k < kKeys; ++k)
    EXPECT_EQ(seen[0][k], RankedTensorType::get({k, kDyn}, f32).getAsOpaquePointer());
}
} // namespace

//===- scheme_fixture.h - Shared setup of the op scheme tests ---*- C++ -*-===//

#ifndef VEXTAL_UNITTESTS_IR_SCHEME_SCHEME_FIXTURE_H
#define VEXTAL_UNITTESTS_IR_SCHEME_SCHEME_FIXTURE_H

#include "test/lib/test_ops.h"

#include "vextal/ir/builder.h"
#include "vextal/ir/context.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/op_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace vextal::test {

/// A context with the test dialect, a block to build into, an f32 value and
/// six index values.
class SchemeTest : public ::testing::Test {
protected:
  SchemeTest() : builder(&ctx) {
    ctx.getOrLoadDialect<TestDialect>();
    loc = builder.getUnknownLoc();
    f32 = Float32Type::get(&ctx);
    index = builder.getIndexType();
    block = &region.emplaceBlock();
    source = block->addArgument(f32, loc);
    for (int i = 0; i < 6; ++i)
      indices.push_back(block->addArgument(index, loc));
    builder.setInsertionPointToEnd(block);
  }

  /// A valid test.segmented with segment sizes (1, 2, 0, 3).
  SegmentedOp createSegmented() {
    ArrayRef<Value> idx = indices;
    return SegmentedOp::create(builder, loc, f32, source, idx.slice(0, 2), ValueRange(),
                               idx.slice(2, 3), ArrayRef<int64_t>{4, 4}, ArrayRef<int64_t>{0, 0},
                               /*nofold=*/false, int64_t(2));
  }

  static std::string str(Attribute attr) {
    std::string text;
    raw_string_ostream os(text);
    os << attr;
    os.flush();
    return text;
  }

  VextalContext ctx;
  OpBuilder builder;
  Location loc;
  Type f32, index;
  Region region;
  Block *block;
  Value source;
  SmallVector<Value, 6> indices;
};

} // namespace vextal::test

#endif // VEXTAL_UNITTESTS_IR_SCHEME_SCHEME_FIXTURE_H

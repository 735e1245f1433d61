//===- slice_test_fixture.h - Shared set-up of the slice tests --*- C++ -*-===//

#ifndef UNITTESTS_TENSOR_SLICE_SLICE_TEST_FIXTURE_H
#define UNITTESTS_TENSOR_SLICE_SLICE_TEST_FIXTURE_H

#include "tensor/slice_ops.h"
#include "tensor/tensor_dialect.h"
#include "test/lib/slice_test/slice_test.h"
#include "test/lib/test_dialect.h"
#include "vextal/asm/parser.h"
#include "vextal/dialects/builtin/builtin_dialect.h"
#include "vextal/dialects/func/func_dialect.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/context.h"
#include "vextal/ir/dialect_registry.h"
#include "vextal/ir/walk.h"

#include <gtest/gtest.h>

namespace vextal::tensor {

// Sets up a context with the slice test ops registered and the builtin, func, test and tensor
// dialects loaded, so that a test can parse a module at once and pick typed ops out of it. Parsing
// has to succeed before findOp is given the module, which the tests assert.
class SliceTest : public ::testing::Test {
protected:
  SliceTest() {
    DialectRegistry registry;
    test::registerSliceTestOps(registry);
    // Done before the first dialect is loaded, so the registrations are already known to the
    // context at that point.
    context.appendDialectRegistry(registry);
    context.getOrLoadDialect<BuiltinDialect>();
    context.getOrLoadDialect<func::FuncDialect>();
    context.getOrLoadDialect<test::TestDialect>();
    context.getOrLoadDialect<TensorDialect>();
  }

  OwningOpRef<Operation *> parse(StringRef text) {
    return parseSourceString(text, ParserConfig(&context, /*registerSourceLines=*/false));
  }
  template <typename OpT> static OpT findOp(Operation *root, unsigned nth = 0) {
    // Stays null when there are fewer than nth + 1 ops of this type.
    OpT found;
    root->walk([&](Operation *op) {
      // The count drops only on a type match while nothing has been found, so nth = 2 skips two
      // matches and takes the third.
      if (auto typed = dyn_cast<OpT>(op); typed && !found && nth-- == 0)
        found = typed;
    });
    return found;
  }

  Type f32() { return Float32Type::get(&context); }
  RankedTensorType ranked(ArrayRef<int64_t> shape, Attribute encoding = {}) {
    return RankedTensorType::get(shape, f32(), encoding);
  }
  static constexpr int64_t kDyn = ShapedType::kDynamic;
  VextalContext context;
};

} // namespace vextal::tensor

#endif // UNITTESTS_TENSOR_SLICE_SLICE_TEST_FIXTURE_H

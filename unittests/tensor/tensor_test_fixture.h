//===- tensor_test_fixture.h - Shared set-up of the tensor tests -*- C++ -*-===//

#ifndef UNITTESTS_TENSOR_TENSOR_TEST_FIXTURE_H
#define UNITTESTS_TENSOR_TENSOR_TEST_FIXTURE_H

#include "tensor/tensor_dialect.h"
#include "tensor/tensor_ops.h"
#include "test/lib/tensor_test/tensor_test_dialect.h"
#include "test/lib/test_dialect.h"
#include "vextal/asm/parser.h"
#include "vextal/dialects/builtin/builtin_dialect.h"
#include "vextal/dialects/func/func_dialect.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/context.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/location.h"
#include "vextal/ir/op_builder.h"

#include <gtest/gtest.h>

#include <string>

namespace vextal::tensor {

// Provides a context with the builtin, func, test and tensor dialects loaded, plus helpers to
// parse text, locate ops and build f32 tensor types. Dialects are loaded in the constructor,
// before a test body can parse or create anything that needs them. A module held as a local in a
// test is destroyed before the context member it depends on.
class TensorTest : public ::testing::Test {
protected:
  TensorTest() {
    context.getOrLoadDialect<BuiltinDialect>();
    context.getOrLoadDialect<func::FuncDialect>();
    context.getOrLoadDialect<test::TestDialect>();
    context.getOrLoadDialect<TensorDialect>();
    context.getOrLoadDialect<tensor_test::TensorTestDialect>();
  }

  /// Parses (and verifies) `text`; null on error.
  OwningOpRef<Operation *> parse(StringRef text) {
    return parseSourceString(text, ParserConfig(&context, /*registerSourceLines=*/false));
  }
  /// The first op named `name` in `root`.
  static Operation *find(Operation *root, StringRef name) {
    Operation *found = nullptr;
    root->walk([&](Operation *op) {
      // The walk carries on after a hit, so the null check is what keeps the first match.
      if (!found && op->getName().getStringRef() == name)
        found = op;
    });
    return found;
  }

  /// The op after `op` in its block, or null.
  static Operation *nextOp(Operation *op) {
    Block *block = op->getBlock();
    for (auto it = block->begin(); it != block->end(); ++it)
      if (&*it == op)
        return ++it == block->end() ? nullptr : &*it;
    return nullptr;
  }

  Location loc() { return UnknownLoc::get(&context); }
  Type f32() { return Float32Type::get(&context); }
  Type index() { return IndexType::get(&context); }
  // The element type is fixed to f32; a null encoding means none.
  RankedTensorType ranked(ArrayRef<int64_t> shape, Attribute encoding = {}) {
    return RankedTensorType::get(shape, f32(), encoding);
  }

  static constexpr int64_t kDyn = ShapedType::kDynamic;
  VextalContext context;
};

} // namespace vextal::tensor

#endif // UNITTESTS_TENSOR_TENSOR_TEST_FIXTURE_H

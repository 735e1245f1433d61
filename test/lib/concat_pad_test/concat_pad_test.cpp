//===- concat_pad_test.cpp - Test support of concat and pad ---------------===//

#include "test/lib/concat_pad_test/concat_pad_test.h"

#include "tensor/tensor_ops.h"
#include "vextal/ir/op_builder.h"
#include "vextal/ir/walk.h"

#include <vector>

namespace vextal::test {

// Each concat is erased once replaced, so the ops are gathered before the loop rather than changed
// during the walk.
LogicalResult runTestDecomposeConcat(Operation *root) {
  std::vector<tensor::ConcatOp> concats;
  root->walk([&](tensor::ConcatOp op) { concats.push_back(op); });
  bool allDecomposed = true;
  for (tensor::ConcatOp op : concats) {
    OpBuilder builder(op.getOperation());
    FailureOr<SmallVector<Value>> replacements = op.decomposeOperation(builder);
    if (failed(replacements)) {
      // A failure only clears the flag, so later concats are still tried.
      op.emitError("could not decompose");
      allDecomposed = false;
      continue;
    }
    // Uses move to the new values first, because erasing needs an op without uses.
    op->replaceAllUsesWith(ValueRange(*replacements));
    op.erase();
  }
  return success(allDecomposed);
}

} // namespace vextal::test

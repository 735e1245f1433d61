//===- element_test.cpp - Test support of the element ops -----------------===//

#include "test/lib/element_test/element_test.h"

#include "tensor/element_ops.h"
#include "vextal/ir/operation.h"
#include "vextal/rewrite/greedy_driver.h"
#include "vextal/rewrite/pattern_set.h"

namespace vextal::test {

LogicalResult runTestFoldCollapseExtract(Operation *root) {
  RewritePatternSet patterns(root->getContext());
  tensor::populateFoldCollapseExtractPatterns(patterns);
  (void)applyPatternsGreedily(root, FrozenRewritePatternSet(std::move(patterns)));
  // The driver's result is discarded above, so this reports success even when the driver signals
  // failure, and equally when no pattern matched anything in the IR.
  return success();
}

} // namespace vextal::test

//===- register_transforms.cpp - The transformations vextal-opt offers ----===//

#include "tools/vextal-opt/register_transforms.h"

#include "test/lib/concat_pad_test/concat_pad_test.h"
#include "test/lib/element_test/element_test.h"
#include "test/lib/interface_test/test_interfaces.h"
#include "test/lib/slice_test/slice_test.h"
#include "test/lib/value_bounds_test/test_value_bounds.h"
#include "tools/vextal-opt/opt_options.h"
#include "tools/vextal-opt/transform_registry.h"
#include "vextal/rewrite/canonicalizer.h"

namespace vextal {

// Binds each flag to a lambda that fits one rewriting function to the registry's common signature.
// processBuffer looks the flags up in command-line order, so the order of the calls here does not
// decide what runs first. No lambda captures anything, so the entries stay usable after this
// function returns. Flags are written without dashes, and a repeated one aborts.
void registerOptTransforms(TransformRegistry &transforms) {
  transforms.add("canonicalize", "fold and apply every canonicalisation pattern to a fixed point",
                 [](Operation *root, const OptOptions &options) {
                   // Built anew for each run: tracing is the one setting taken from the command
                   // line, the others keep the canonicalizer's defaults.
                   CanonicalizerOptions canonicalize;
                   canonicalize.traceRewrites = options.traceRewrites;
                   return runCanonicalizer(root, canonicalize);
                 });
  // Fails if even one query has no answer, and processBuffer then returns before printing: with
  // two test.compare ops, one undecidable, the output holds neither answer.
  transforms.add(
      "test-value-bounds",
      "replace each test.reify_bound by its bound and each test.compare by its answer",
      [](Operation *root, const OptOptions &) { return test::runTestValueBounds(root); });
  // Like the other test entries it drops the options, so traceRewrites has no effect on it.
  transforms.add(
      "test-reify-result-shapes",
      "replace each tensor.dim of a reifying op's result by the reified extent",
      [](Operation *root, const OptOptions &) { return test::runTestReifyResultShapes(root); });
  transforms.add("test-fold-constant-extract-slice",
                 "slice constant tensors (populateFoldConstantExtractSlicePatterns)",
                 [](Operation *root, const OptOptions &) {
                   return test::runTestFoldConstantExtractSlice(root);
                 });
  transforms.add(
      "test-decompose-concat",
      "replace each tensor.concat by its decomposition into slice insertions",
      [](Operation *root, const OptOptions &) { return test::runTestDecomposeConcat(root); });
  transforms.add(
      "test-fold-collapse-extract",
      "read extracts of collapsed tensors from their sources (populateFoldCollapseExtractPatterns)",
      [](Operation *root, const OptOptions &) { return test::runTestFoldCollapseExtract(root); });
  transforms.add(
      "test-rank-reducing-slices",
      "replace each test.rank_reduce by the rank-reducing slice helpers' value",
      [](Operation *root, const OptOptions &) { return test::runTestRankReducingSlices(root); });
}

} // namespace vextal

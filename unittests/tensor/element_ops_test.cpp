//===- element_ops_test.cpp - Element op behaviour C++ reaches ------------===//
//
// Gather type inference, the yield's successors, reification of ops that
// did not verify, malformed collapses under the extract pattern, and the
// gather and scatter properties in bytecode.
//
//===----------------------------------------------------------------------===//

#include "tensor_test_fixture.h"

#include "tensor/element_ops.h"
#include "test/lib/test_ops.h"
#include "vextal/bytecode/bytecode_reader.h"
#include "vextal/bytecode/bytecode_writer.h"
#include "vextal/interfaces/region_branch_interface.h"
#include "vextal/interfaces/reify_shape_interface.h"
#include "vextal/ir/block.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/verifier.h"
#include "vextal/rewrite/greedy_driver.h"
#include "vextal/rewrite/pattern_set.h"
#include "vextal/support/raw_ostream.h"

#include <string>

namespace vextal::tensor {
namespace {

using ElementOpsTest = TensorTest;

// Gives the textual form of an op, so that two modules can be compared as strings after the
// bytecode round trip.
std::string print(Operation *op) {
  std::string text;
  raw_string_ostream os(text);
  op->print(os);
  return os.str();
}

// The result shape is the indices shape without its last extent, followed by the source shape, in
// which gathered dimensions become 1 or are dropped. For a 4x5x6 source, 7x8x2 indices and
// dimensions 0 and 2, the batch is 7x8 and the rest is 1x5x1 or just 5.
TEST_F(ElementOpsTest, GatherInferResultType) {
  // One case uses i8 indices to show that their element type does not reach the result, which
  // takes its element type from the source.
  Type i8 = IntegerType::get(&context, 8);
  Attribute enc = StringAttr::get(&context, "enc");
  struct Case {
    RankedTensorType source, indices;
    std::vector<int64_t> dims;
    // Both forms are listed for every case: full keeps each gathered dimension as an extent of 1,
    // reduced leaves it out.
    RankedTensorType full, reduced;
  } cases[] = {
      {ranked({4, 5, 6}),
       RankedTensorType::get({7, 8, 2}, index()),
       {0, 2},
       ranked({7, 8, 1, 5, 1}),
       ranked({7, 8, 5})},
      // Dynamic extents pass through; the source's encoding is kept.
      {ranked({kDyn, 5}, enc),
       RankedTensorType::get({kDyn, 1}, i8),
       {1},
       ranked({kDyn, kDyn, 1}, enc),
       ranked({kDyn, kDyn}, enc)},
      // Every dimension gathered.
      {ranked({4, 5}),
       RankedTensorType::get({3, 2}, index()),
       {0, 1},
       ranked({3, 1, 1}),
       ranked({3})},
      // A rank-1 indices tensor leaves no batch.
      {ranked({4, 5}), RankedTensorType::get({1}, index()), {0}, ranked({1, 5}), ranked({5})},
  };
  for (const Case &c : cases) {
    // The last argument selects the rank-reduced form, so each case runs once with it off and once
    // with it on.
    EXPECT_EQ(GatherOp::inferResultType(c.source, c.indices, c.dims, false), c.full);
    EXPECT_EQ(GatherOp::inferResultType(c.source, c.indices, c.dims, true), c.reduced);
  }
}

TEST_F(ElementOpsTest, PatternRoots) {
  struct Case {
    StringRef op;
    std::vector<std::string> roots;
  } cases[] = {
      // Both registered by other ops, rooted at the extract.
      {"tensor.from_elements", {"tensor.extract"}},
      {"tensor.generate", {"tensor.extract", "tensor.generate"}},
  };
  // The root name is dereferenced without a check, so this helper suits only patterns rooted at a
  // named op, not those matched through an interface.
  auto roots = [](RewritePatternSet &set) {
    std::vector<std::string> names;
    for (auto &pattern : set.getNativePatterns())
      names.push_back(pattern->getRootKindName()->getStringRef().str());
    return names;
  };
  for (const Case &c : cases) {
    RewritePatternSet set(&context);
    RegisteredOperationName::lookup(c.op, &context)->getCanonicalizationPatterns(set, &context);
    EXPECT_EQ(roots(set), c.roots) << c.op.str();
  }
  // This pattern is added through its own populate function, so it is looked at apart from the
  // table of ops above.
  RewritePatternSet collapse(&context);
  populateFoldCollapseExtractPatterns(collapse);
  ASSERT_EQ(collapse.getNativePatterns().size(), 1u);
  EXPECT_EQ(collapse.getNativePatterns()[0]->getDebugName(),
            "(anonymous namespace)::ExtractFromCollapseShape");
  EXPECT_EQ(roots(collapse), std::vector<std::string>{"tensor.extract"});
}

/// Control leaves a "test.region" for its parent, through the interface.
struct RegionToParent
    : public RegionBranchOpInterface::ExternalModel<RegionToParent, test::RegionOp> {
  void getSuccessorRegions(Operation *op, RegionBranchPoint point,
                           SmallVectorImpl<RegionSuccessor> &regions) const {
    // Nothing is reported when control comes from the parent; the list then stays empty. A
    // successor made from the op's results stands for the parent itself, which is what the test
    // checks with isParent.
    if (!point.isParent())
      regions.push_back(RegionSuccessor(op->getResults()));
  }
};

TEST_F(ElementOpsTest, YieldSuccessorsComeFromTheParentInterface) {
  OwningOpRef<Operation *> module = parse("func.func @f(%v: f32) {\n"
                                          "  %g = tensor.generate {\n"
                                          "  ^bb0(%i: index):\n"
                                          "    tensor.yield %v : f32\n"
                                          "  } : tensor<4xf32>\n"
                                          "  func.return\n}\n");
  ASSERT_TRUE(module);
  auto yield = cast<YieldOp>(find(module.get(), "tensor.yield"));
  auto terminator = cast<RegionBranchTerminatorOpInterface>(yield.getOperation());
  // Leaving for the parent, the yield passes on its single operand.
  MutableOperandRange passed = terminator.getMutableSuccessorOperands(RegionBranchPoint::parent());
  ASSERT_EQ(passed.size(), 1u);
  EXPECT_EQ(OperandRange(passed)[0], yield.getValue());

  // "tensor.generate" has no region-branch interface: no successor.
  SmallVector<RegionSuccessor> successors;
  terminator.getSuccessorRegions({}, successors);
  EXPECT_TRUE(successors.empty());

  // Nor has a yield that is in no block.
  OpBuilder builder(&context);
  // This builder has no insertion point, so the new yield is created detached and has no parent op
  // to ask.
  YieldOp loose = YieldOp::create(builder, loc(), yield.getValue());
  ASSERT_TRUE(loose);
  cast<RegionBranchTerminatorOpInterface>(loose.getOperation()).getSuccessorRegions({}, successors);
  EXPECT_TRUE(successors.empty());
  // No block owns the detached yield, so it has to be erased by hand. It also uses a value of the
  // parsed function and must be gone before that module is destroyed.
  loose->erase();

  // A parent with the interface is asked. The parent is not one a yield
  // verifies in, but the query does not verify.
  test::RegionOp::attachInterface<RegionToParent>(context);
  OwningOpRef<Operation *> other = parse("func.func @g(%v: f32) {\n"
                                         "  \"test.region\"() ({\n"
                                         "    tensor.yield %v : f32\n"
                                         "  }) : () -> ()\n"
                                         "  func.return\n}\n");
  ASSERT_TRUE(other);
  {
    // Verification is expected to fail, and the capture keeps its diagnostics out of the test
    // output. This confirms that the query below runs on IR the verifier rejects.
    DiagnosticCapture capture(&context);
    EXPECT_TRUE(failed(verify(other.get())));
  }
  auto nested = cast<RegionBranchTerminatorOpInterface>(find(other.get(), "tensor.yield"));
  nested.getSuccessorRegions({}, successors);
  // The list was still empty after the two queries above, so this single entry comes from the
  // attached model.
  ASSERT_EQ(successors.size(), 1u);
  EXPECT_TRUE(successors[0].isParent());
}

TEST_F(ElementOpsTest, ReificationNeverReadsPastTheOperands) {
  OwningOpRef<Operation *> module = parse("func.func @f(%v: f32, %m: index, %n: index) {\n"
                                          "  %s = tensor.splat %v[%m, %n] : tensor<?x8x?xf32>\n"
                                          "  %g = tensor.generate %m {\n"
                                          "  ^bb0(%i: index, %j: index):\n"
                                          "    tensor.yield %v : f32\n"
                                          "  } : tensor<2x?xf32>\n"
                                          "  func.return\n}\n");
  ASSERT_TRUE(module);
  OpBuilder builder(&context);
  auto splat = cast<SplatOp>(find(module.get(), "tensor.splat"));
  auto generate = cast<GenerateOp>(find(module.get(), "tensor.generate"));
  // The size operands belong to the dynamic dimensions in order: in ?x8x? the first is dimension 0
  // and the second is dimension 2.
  Value m = splat.getDynamicSizes()[0], n = splat.getDynamicSizes()[1];
  // A static extent is expected as an index attribute and a dynamic one as the very operand that
  // supplied it. The splat therefore gives m, 8, n and the generate gives 2, m.
  struct Case {
    Operation *op;
    SmallVector<OpFoldResult> shape;
  } cases[] = {
      {splat, {m, builder.getIndexAttr(8), n}},
      {generate, {builder.getIndexAttr(2), m}},
  };
  for (const Case &c : cases) {
    auto reify = cast<ReifyRankedShapedTypeOpInterface>(c.op);
    ReifiedRankedShapedTypeDims shapes;
    ASSERT_TRUE(succeeded(reify.reifyResultShapes(builder, shapes)));
    ASSERT_EQ(shapes.size(), 1u);
    EXPECT_EQ(shapes[0], c.shape);
  }

  DiagnosticCapture capture(&context);
  auto reify = cast<ReifyRankedShapedTypeOpInterface>(splat.getOperation());
  // The splat result has rank 3, so 3 is the first dimension out of range. Likewise it has one
  // result, which makes index 1 the first invalid one in the next call.
  EXPECT_TRUE(failed(reify.reifyDimOfResult(builder, 0, 3)));
  EXPECT_TRUE(failed(reify.reifyShapeOfResult(builder, 1)));
  EXPECT_EQ(capture.getMessages(),
            (std::vector<std::string>{"'tensor.splat' op invalid dimension",
                                      "'tensor.splat' op invalid result index"}));
  // The two expected messages are dropped here, so that the final empty check speaks only about
  // the failures that follow.
  capture.clear();

  // With a size operand gone (IR that did not verify), reification fails
  // quietly instead of reading past the operands.
  splat->eraseOperand(2);
  generate->eraseOperand(0);
  for (Operation *op : {splat.getOperation(), generate.getOperation()}) {
    ReifiedRankedShapedTypeDims shapes;
    EXPECT_TRUE(
        failed(cast<ReifyRankedShapedTypeOpInterface>(op).reifyResultShapes(builder, shapes)));
  }
  // The failures above must be reported through the return value alone, without a diagnostic.
  EXPECT_TRUE(capture.empty());
}

TEST_F(ElementOpsTest, ExtractPatternLeavesMalformedCollapsesAlone) {
  // Collapses built in the generic form and never verified: groups naming
  // dimensions the source lacks, groups that leave dimensions out, and a
  // reassociation of another kind.
  const char *reassociations[] = {"[[0, 5]]", "[[0]]", "[[-1, 0]]", "[0, 1]", "3"};
  for (const char *reassociation : reassociations) {
    OwningOpRef<Operation *> module =
        parse("func.func @f(%t: tensor<2x3xf32>, %i: index, %x: f32) -> f32 {\n"
              "  func.return %x : f32\n}\n");
    ASSERT_TRUE(module);
    Block &body = find(module.get(), "func.func")->getRegion(0).front();
    Operation *ret = find(module.get(), "func.return");
    OpBuilder builder(ret);
    // The state is filled by op name, with the result type and the raw attribute set by hand, so
    // the grouping is stored just as it was parsed.
    OperationState state(loc(), "tensor.collapse_shape");
    state.addOperands(body.getArgument(0));
    state.addTypes(ranked({6}));
    Attribute groups = parseAttribute(reassociation, &context);
    ASSERT_TRUE(groups) << reassociation;
    state.addAttribute("reassociation", groups);
    Operation *collapse = builder.create(state);
    ASSERT_TRUE(collapse);
    ExtractOp extract =
        ExtractOp::create(builder, loc(), collapse->getResult(0), ValueRange{body.getArgument(1)});
    // Returning the extracted value gives the extract a use, so the greedy driver does not remove
    // it as dead. It also lets the test find the result through the return afterwards.
    ret->setOperand(0, extract.getResult());
    RewritePatternSet patterns(&context);
    populateFoldCollapseExtractPatterns(patterns);
    (void)applyPatternsGreedily(module.get(), FrozenRewritePatternSet(std::move(patterns)));
    // The op is looked up again through the return because a rewrite could have erased the one
    // built above, leaving that handle dangling.
    auto kept = ret->getOperand(0).getDefiningOp<ExtractOp>();
    ASSERT_TRUE(kept) << reassociation;
    EXPECT_EQ(kept.getTensor(), collapse->getResult(0)) << reassociation;
    // The previous check shows that the extract still reads the collapse; this one shows that no
    // index computation was left in the module either.
    EXPECT_EQ(find(module.get(), "affine.delinearize_index"), nullptr) << reassociation;
  }
}

// The parameter is the bytecode version to write, so the same round trip runs once per version.
class ElementBytecodeTest : public TensorTest, public ::testing::WithParamInterface<int64_t> {};

TEST_P(ElementBytecodeTest, GatherAndScatterPropertiesReadBack) {
  // The two gathers differ in "unique" and in whether the gathered dimensions are kept: 7x8x1x5x1
  // against 7x8x5. The second also carries an extra attribute, which has to survive next to the
  // properties.
  OwningOpRef<Operation *> module = parse(
      "func.func @f(%t: tensor<4x5x6xf32>, %idx: tensor<7x8x2xindex>, %s: tensor<7x8x5xf32>) {\n"
      "  %0 = tensor.gather %t[%idx] gather_dims([0, 2]) : (tensor<4x5x6xf32>, "
      "tensor<7x8x2xindex>) -> tensor<7x8x1x5x1xf32>\n"
      "  %1 = tensor.gather %t[%idx] gather_dims([0, 2]) unique {tag} : (tensor<4x5x6xf32>, "
      "tensor<7x8x2xindex>) -> tensor<7x8x5xf32>\n"
      "  %2 = tensor.scatter %s into %t[%idx] scatter_dims([0, 2]) unique : (tensor<7x8x5xf32>, "
      "tensor<4x5x6xf32>, tensor<7x8x2xindex>) -> tensor<4x5x6xf32>\n"
      "  func.return\n}\n");
  ASSERT_TRUE(module);
  // A scatter without "unique" does not verify but is stored as it is.
  OpBuilder builder(find(module.get(), "func.return"));
  auto scatter = cast<ScatterOp>(find(module.get(), "tensor.scatter"));
  // The clone goes before the return and so after the other three ops, which puts it last in the
  // walks below. Only the clone is changed; the original scatter stays unique.
  auto notUnique = cast<ScatterOp>(builder.clone(*scatter.getOperation()));
  notUnique.setUnique(false);

  std::string bytes;
  raw_string_ostream os(bytes);
  ASSERT_TRUE(succeeded(writeBytecodeToFile(
      module.get(), os, BytecodeWriterConfig().setDesiredBytecodeVersion(GetParam()))));
  // The bytes are read from the string next, so anything the stream still buffers has to be
  // written out first.
  os.flush();
  OwningOpRef<Operation *> readBack =
      readBytecodeFile(bytes, ParserConfig(&context, /*registerSourceLines=*/false));
  ASSERT_TRUE(readBack);
  EXPECT_EQ(print(readBack.get()), print(module.get()));

  // Both modules are walked with the same filter, so entries at the same position belong together.
  SmallVector<Operation *> original, read;
  module->walk([&](Operation *op) {
    if (isa<GatherOp, ScatterOp>(op))
      original.push_back(op);
  });
  readBack->walk([&](Operation *op) {
    if (isa<GatherOp, ScatterOp>(op))
      read.push_back(op);
  });
  // Two gathers, the scatter and its clone make four. The assertion is fatal because the checks
  // below index the list directly.
  ASSERT_EQ(read.size(), 4u);
  for (size_t i = 0; i < read.size(); ++i)
    EXPECT_EQ(read[i]->hashProperties(), original[i]->hashProperties()) << i;
  // Equal hashes say only that both sides agree. These checks pin the actual flags and dimensions
  // for each op in walk order.
  EXPECT_FALSE(cast<GatherOp>(read[0]).getUnique());
  EXPECT_TRUE(cast<GatherOp>(read[1]).getUnique());
  EXPECT_TRUE(cast<ScatterOp>(read[2]).getUnique());
  EXPECT_FALSE(cast<ScatterOp>(read[3]).getUnique());
  EXPECT_EQ(cast<ScatterOp>(read[3]).getScatterDims(), (ArrayRef<int64_t>{0, 2}));
}

// A further bytecode version is covered by adding its number here; the test body takes it from
// GetParam.
INSTANTIATE_TEST_SUITE_P(Versions, ElementBytecodeTest, ::testing::Values(5, 6));

} // namespace
} // namespace vextal::tensor

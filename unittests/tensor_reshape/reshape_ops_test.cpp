//===- reshape_ops_test.cpp - Reshape op builders, accessors, records -----===//

#include "unittests/tensor/tensor_test_fixture.h"

#include "tensor/tensor_ops.h"
#include "vextal/dialects/affine/affine_ops.h"
#include "vextal/dialects/arith/arith_ops.h"
#include "vextal/dialects/func/func_ops.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/verifier.h"
#include "vextal/rewrite/canonicalizer.h"
#include "vextal/rewrite/pattern_set.h"
#include "vextal/support/raw_ostream.h"
#include "vextal/utils/static_value_utils.h"

#include <string>
#include <vector>

namespace vextal::tensor {
namespace {

using Groups = std::vector<ReassociationIndices>;

// Checks the tensor reshape ops through their C++ interface: type inference, accessors, builders,
// adaptor checks, property conversion, pattern lists and folds. A test that needs operands calls
// makeFunction first, which puts a fresh function into `module`, gives its entry block the wanted
// arguments and leaves `builder` in front of the terminator, so that later `create` calls land in
// well-formed IR. Other tests parse their own text into `module` or work on bare properties with
// no operation at all. `module` owns the IR, so a block, value or op handle taken from it is
// usable only while that module is held.
class ReshapeTest : public TensorTest {
protected:
  /// A function with arguments of `types` whose body holds only its
  /// terminator; the builder inserts before it.
  Block *makeFunction(ArrayRef<Type> types) {
    // Replacing `module` gives up the IR of an earlier call, so blocks and values obtained before
    // must not be used afterwards. The text has no arguments, which lets callers pass types built
    // in C++ instead of spelling them.
    module = parse("func.func @f() {\n  func.return\n}\n");
    auto function = cast<func::FuncOp>(find(module.get(), "func.func"));
    // The signature is recorded twice, in the function type and in the entry block's arguments.
    // Both are filled from the same `types` so that they agree; the result list stays empty to
    // match the bare func.return.
    function.setFunctionTypeAttr(TypeAttr::get(FunctionType::get(&context, types, {})));
    Block &body = function.getBody().front();
    for (Type type : types)
      body.addArgument(type, loc());
    builder.setInsertionPoint(&body.back());
    return &body;
  }
  // Prints into a local string, so a test can compare with the textual form, such as [[0, 1],
  // [2]], instead of building the expected attribute.
  static std::string str(Attribute attr) {
    std::string text;
    raw_string_ostream os(text);
    os << attr;
    return os.str();
  }
  ArrayAttr reassociation(ArrayRef<ReassociationIndices> groups) {
    return getReassociationIndicesAttribute(builder, groups);
  }

  OwningOpRef<Operation *> module;
  // Uses the inherited `context`, a base-class member and therefore constructed before this field
  // and destroyed after it.
  OpBuilder builder{&context};
};

// A collapsed type has one extent per group, the product of the extents the group names, and is
// dynamic if an unknown extent takes part. For 2x?x4, the groups {0, 1} and {2} give ? and 4.
TEST_F(ReshapeTest, InferCollapsedType) {
  Attribute encoding = StringAttr::get(&context, "enc");
  // 2^32 times 2^32 is 2^64, which does not fit int64_t, so the group {0, 1} of {kBig, kBig, 2}
  // overflows. The last row multiplies 0 by 2^32, which is a plain 0 and stays static.
  constexpr int64_t kBig = int64_t(1) << 32;
  struct Case {
    std::vector<int64_t> shape;
    Groups groups;
    std::vector<int64_t> expected;
  };
  const Case cases[] = {
      {{2, kDyn, 4}, {{0, 1}, {2}}, {kDyn, 4}},
      {{2, kDyn, 4}, {{0}, {1, 2}}, {2, kDyn}},
      {{2, kDyn, 4}, {{0, 1, 2}}, {kDyn}},
      {{2, 3, 4}, {{0, 1}, {2}}, {6, 4}},
      {{2, 1, 3}, {{0}, {}, {1, 2}}, {2, 1, 3}},   // an empty group contributes 1
      {{1, 1}, {}, {}},                            // rank 0
      {{kBig, kBig, 2}, {{0, 1}, {2}}, {kDyn, 2}}, // an overflowing product is unknown
      {{0, kBig}, {{0, 1}}, {0}},
  };
  for (const Case &c : cases) {
    RankedTensorType collapsed =
        CollapseShapeOp::inferCollapsedType(ranked(c.shape, encoding), c.groups);
    // The source type carries an encoding and the expected type is built without one, so this
    // equality also requires the inference to drop the encoding. Restoring it is the work of the
    // builder that infers its result type.
    EXPECT_EQ(collapsed, ranked(c.expected)) << "rank " << c.shape.size();
  }
  // Maps with more results than the type has extents give dynamic extents.
  AffineExpr d0 = getAffineDimExpr(0, &context), d1 = getAffineDimExpr(1, &context);
  // Extents are consumed in order by the number of results in each map, not looked up by
  // dimension. The first map takes both, 2 * 3 = 6, and leaves none for the second, which turns
  // dynamic; looking up d1 would have given 3.
  RankedTensorType short_ = CollapseShapeOp::inferCollapsedType(
      ranked({2, 3}), {AffineMap::get(2, 0, {d0, d1}), AffineMap::get(2, 0, {d1})});
  EXPECT_EQ(short_, ranked({6, kDyn}));
}

TEST_F(ReshapeTest, ReassociationReadings) {
  auto src = ranked({6, 4});
  makeFunction({src});
  Value arg = builder.getInsertionBlock()->getArgument(0);
  // No output shape is passed, so the builder derives 2, 3, 4 from the static result type; the end
  // of the test reads it back.
  auto expand = ExpandShapeOp::create(builder, loc(), ranked({2, 3, 4}), arg,
                                      ArrayRef<ReassociationIndices>{{0, 1}, {2}});
  ASSERT_TRUE(succeeded(verify(expand)));
  EXPECT_EQ(str(expand.getReassociation()), "[[0, 1], [2]]");
  EXPECT_EQ(expand.getReassociation(), expand.getReassociationAttr());
  EXPECT_EQ(expand.getReassociationIndices(), (SmallVector<ReassociationIndices, 4>{{0, 1}, {2}}));
  SmallVector<ReassociationExprs, 4> exprs = expand.getReassociationExprs();
  ASSERT_EQ(exprs.size(), 2u);
  EXPECT_EQ(exprs[0],
            (ReassociationExprs{getAffineDimExpr(0, &context), getAffineDimExpr(1, &context)}));
  SmallVector<AffineMap, 4> maps = expand.getReassociationMaps();
  ASSERT_EQ(maps.size(), 2u);
  // A map ranges over the dimensions of the expanded side, three here, even though its group names
  // just one of them, d2.
  EXPECT_EQ(maps[1].getNumDims(), 3u);
  EXPECT_EQ(maps[1].getNumSymbols(), 0u);
  EXPECT_EQ(maps[1].getResults(), ArrayRef<AffineExpr>{getAffineDimExpr(2, &context)});

  // Pairs of result dimension and source dimension. Dimensions 0 and 1 lie in group 0, and 2 lies
  // in group 1. Neither 5 nor -1 is in a group, and the answer for both is the number of groups,
  // 2, so a caller has to compare against that count.
  const std::pair<int64_t, int64_t> sourceDims[] = {{0, 0}, {1, 0}, {2, 1}, {5, 2}, {-1, 2}};
  for (auto [resultDim, srcDim] : sourceDims)
    EXPECT_EQ(expand.getCorrespondingSourceDim(resultDim), srcDim) << resultDim;

  // The result type is fully static, so the mixed list has no SSA values and converts to plain
  // integers.
  SmallVector<OpFoldResult> outputShape = expand.getMixedOutputShape();
  ASSERT_EQ(outputShape.size(), 3u);
  EXPECT_EQ(getConstantIntValues(outputShape), (SmallVector<int64_t>{2, 3, 4}));
}

TEST_F(ReshapeTest, CollapseBuildersKeepTheSourceEncoding) {
  Attribute encoding = StringAttr::get(&context, "enc");
  makeFunction({ranked({2, 3, 4}, encoding)});
  Value arg = builder.getInsertionBlock()->getArgument(0);
  Groups groups = {{0, 1}, {2}};
  // With no result type given, the builder infers 6x4 and attaches the source's encoding, which
  // inferCollapsedType alone leaves out.
  auto inferred = CollapseShapeOp::create(builder, loc(), arg, groups);
  EXPECT_EQ(inferred.getResultType(), ranked({6, 4}, encoding));
  EXPECT_TRUE(succeeded(verify(inferred)));

  // The reassociation reaches the record both without further attributes
  // (the op's creation moves it) and with them (the generic builder
  // converts the list); it is never also a discardable attribute.
  NamedAttribute tag(StringAttr::get(&context, "tag"), UnitAttr::get(&context));
  for (ArrayRef<NamedAttribute> attrs :
       {ArrayRef<NamedAttribute>(), ArrayRef<NamedAttribute>(tag)}) {
    // An explicit result type is used as given: this one lacks the source's encoding, and the op
    // still verifies.
    auto op = CollapseShapeOp::create(builder, loc(), ranked({6, 4}), arg, groups, attrs);
    EXPECT_EQ(str(op.getReassociation()), "[[0, 1], [2]]");
    EXPECT_FALSE(op->getAttrDictionary().get("reassociation"));
    // The caller's own attribute must survive in the round that passes it and be absent in the
    // other.
    EXPECT_EQ(bool(op->getAttrDictionary().get("tag")), !attrs.empty());
    EXPECT_TRUE(succeeded(verify(op)));
  }

  // The forms with expressions convert to the same groups.
  SmallVector<ReassociationExprs, 2> exprs = convertReassociationIndicesToExprs(&context, groups);
  auto fromExprs =
      CollapseShapeOp::create(builder, loc(), arg, ArrayRef<ReassociationExprs>(exprs));
  EXPECT_EQ(fromExprs.getReassociation(), inferred.getReassociation());
  EXPECT_EQ(fromExprs.getResultType(), inferred.getResultType());
}

TEST_F(ReshapeTest, ExpandBuilderInfersTheOutputShape) {
  Block *body = makeFunction({ranked({kDyn, 4}), ranked({6})});
  Value dynamic = body->getArgument(0), fixed = body->getArgument(1);

  // A dynamic source extent divides through a "tensor.dim".
  auto expand = ExpandShapeOp::create(builder, loc(), ranked({2, kDyn, 4}), dynamic,
                                      ArrayRef<ReassociationIndices>{{0, 1}, {2}});
  EXPECT_TRUE(succeeded(verify(expand)));
  // kDyn at position 1 says that the extent comes from an operand. The static list thus keeps one
  // entry per result dimension, while the operand list has just the one value.
  EXPECT_EQ(expand.getStaticOutputShape(), (ArrayRef<int64_t>{2, kDyn, 4}));
  ASSERT_EQ(expand.getOutputShape().size(), 1u);
  // Group {0, 1} holds the static extent 2 and one unknown, so the unknown is the source's
  // dimension 0 divided by 2. That is an affine.apply over the tensor.dim of the source: 10 rows
  // at run time would give 5.
  auto apply = expand.getOutputShape()[0].getDefiningOp<affine::AffineApplyOp>();
  ASSERT_TRUE(apply);
  EXPECT_TRUE(apply->getOperand(0).getDefiningOp<DimOp>());

  // The forms with expressions read the same groups.
  SmallVector<ReassociationExprs, 2> exprs =
      convertReassociationIndicesToExprs(&context, Groups{{0, 1}});
  auto fromExprs = ExpandShapeOp::create(builder, loc(), ranked({2, 3}), fixed,
                                         ArrayRef<ReassociationExprs>(exprs));
  EXPECT_EQ(fromExprs.getStaticOutputShape(), (ArrayRef<int64_t>{2, 3}));
  EXPECT_TRUE(succeeded(verify(fromExprs)));
  // This overload takes the output shape from the caller. Both entries are index attributes, so
  // they end up in the static list.
  auto withShape = ExpandShapeOp::create(
      builder, loc(), ranked({2, 3}), fixed, ArrayRef<ReassociationExprs>(exprs),
      ArrayRef<OpFoldResult>{builder.getIndexAttr(2), builder.getIndexAttr(3)});
  EXPECT_EQ(withShape.getStaticOutputShape(), (ArrayRef<int64_t>{2, 3}));

  // Two dynamic extents in one group cannot be inferred: no output shape,
  // which the verifier refuses.
  auto unknown = ExpandShapeOp::create(builder, loc(), ranked({kDyn, kDyn}), fixed,
                                       ArrayRef<ReassociationIndices>{{0, 1}});
  // Creation still returns an op, and the empty list is the mark of the failed inference. With two
  // unknowns in one group the split is ambiguous: 6 could be 1x6 just as well as 2x3.
  EXPECT_TRUE(unknown.getStaticOutputShape().empty());
  // Installed after the op is created, so it collects the messages of the verification below and
  // nothing earlier.
  DiagnosticCapture capture(&context);
  EXPECT_TRUE(failed(verify(unknown)));
  EXPECT_EQ(capture.getMessages(),
            std::vector<std::string>{"'tensor.expand_shape' op expected number of static shape "
                                     "dims to be equal to the output rank (2) but found 0 inputs "
                                     "instead"});
}

TEST_F(ReshapeTest, AdaptorsCheckTheRecord) {
  ArrayAttr good = reassociation({{0, 1}});
  // Has the right nesting but a 32-bit entry, so it gets past a check for arrays of arrays and
  // fails on the integer width.
  ArrayAttr narrow =
      ArrayAttr::get(&context, {ArrayAttr::get(&context, {builder.getI32IntegerAttr(0)})});
  DenseI64ArrayAttr shape = builder.getDenseI64ArrayAttr({2, 3});

  struct Case {
    ArrayAttr reassociation;
    DenseI64ArrayAttr staticOutputShape;
    const char *expandMessage; // null: verifies
    const char *collapseMessage;
  };
  // A null attribute leaves that entry out of the record. The collapse has no static_output_shape,
  // so the third row fails for the expansion and verifies for the collapse.
  const Case cases[] = {
      {good, shape, nullptr, nullptr},
      {{},
       shape,
       "'tensor.expand_shape' op requires attribute 'reassociation'",
       "'tensor.collapse_shape' op requires attribute 'reassociation'"},
      {good, {}, "'tensor.expand_shape' op requires attribute 'static_output_shape'", nullptr},
      {narrow, shape,
       "'tensor.expand_shape' op attribute 'reassociation' failed to satisfy constraint: Array of "
       "64-bit integer array attributes",
       "'tensor.collapse_shape' op attribute 'reassociation' failed to satisfy constraint: Array "
       "of 64-bit integer array attributes"},
  };
  for (const Case &c : cases) {
    // The adaptors get bare properties, no operands and no dictionary. What is checked is the
    // presence and kind of the entries, not whether they fit some type.
    ExpandShapeOp::Properties expandProps;
    expandProps.reassociation = c.reassociation;
    expandProps.static_output_shape = c.staticOutputShape;
    CollapseShapeOp::Properties collapseProps;
    collapseProps.reassociation = c.reassociation;
    // One capture per row, so messages of an earlier row cannot leak into this comparison.
    DiagnosticCapture capture(&context);
    EXPECT_EQ(
        failed(ExpandShapeOpAdaptor(ValueRange(), DictionaryAttr(), expandProps).verify(loc())),
        c.expandMessage != nullptr);
    EXPECT_EQ(
        failed(CollapseShapeOpAdaptor(ValueRange(), DictionaryAttr(), collapseProps).verify(loc())),
        c.collapseMessage != nullptr);
    // Gathered in the order the two adaptors ran above, expansion first, because the vectors
    // compare element by element.
    std::vector<std::string> expected;
    for (const char *message : {c.expandMessage, c.collapseMessage})
      if (message)
        expected.push_back(message);
    EXPECT_EQ(capture.getMessages(), expected);
  }
  // This adaptor is built without properties and verifies even with an empty operand list, so the
  // operand count is no part of the check.
  EXPECT_TRUE(succeeded(ReshapeOpAdaptor(ValueRange()).verify(loc())));
}

TEST_F(ReshapeTest, PropertiesFromAndToAttributes) {
  // Covers the whole test. The comparison at the end then shows that the non-dictionary attribute
  // gave the one diagnostic and that storing an attribute of the wrong kind reported nothing.
  DiagnosticCapture capture(&context);
  auto emitError = [&]() { return vextal::emitError(loc()); };
  ExpandShapeOp::Properties props;
  EXPECT_TRUE(
      failed(ExpandShapeOp::setPropertiesFromAttr(props, builder.getI64IntegerAttr(1), emitError)));
  // The second group is empty on purpose: the conversion looks at the kind of the attribute and
  // stores the groups as they are, leaving their meaning to later checks.
  ArrayAttr groups = reassociation({{0}, {}});
  NamedAttribute entries[] = {NamedAttribute(StringAttr::get(&context, "reassociation"), groups),
                              NamedAttribute(StringAttr::get(&context, "static_output_shape"),
                                             builder.getDenseI64ArrayAttr({kDyn}))};
  EXPECT_TRUE(succeeded(ExpandShapeOp::setPropertiesFromAttr(
      props, DictionaryAttr::get(&context, entries), emitError)));
  EXPECT_EQ(props.reassociation, groups);
  EXPECT_EQ(ExpandShapeOp::getPropertiesAsAttr(&context, props),
            DictionaryAttr::get(&context, entries));
  ExpandShapeOp::Properties copy = props;
  // Equal records must hash alike. After the change below only equality is tested, since unequal
  // records may still share a hash.
  EXPECT_EQ(ExpandShapeOp::computePropertiesHash(copy),
            ExpandShapeOp::computePropertiesHash(props));
  copy.static_output_shape = builder.getDenseI64ArrayAttr({1});
  EXPECT_FALSE(copy == props);

  // An attribute of the wrong kind is stored as absent.
  CollapseShapeOp::Properties collapseProps;
  CollapseShapeOp::setInherentAttr(collapseProps, "reassociation", builder.getI64IntegerAttr(0));
  EXPECT_FALSE(collapseProps.reassociation);
  CollapseShapeOp::setInherentAttr(collapseProps, "reassociation", groups);
  EXPECT_EQ(CollapseShapeOp::getInherentAttr(&context, collapseProps, "reassociation"),
            std::optional<Attribute>(groups));
  EXPECT_EQ(capture.getMessages(),
            std::vector<std::string>{"expected DictionaryAttr to set properties"});
}

/// The debug names of the patterns an op adds, in order.
std::vector<std::string> patternNames(VextalContext &context, StringRef opName) {
  // Asks the registered name for its patterns, so no operation has to be built. `opName` must be
  // registered in `context`, because the lookup result is dereferenced directly.
  RewritePatternSet set(&context);
  RegisteredOperationName::lookup(opName, &context)->getCanonicalizationPatterns(set, &context);
  std::vector<std::string> names;
  for (auto &pattern : set.getNativePatterns()) {
    // EXPECT rather than ASSERT: a fatal assertion returns void and cannot be used in a function
    // that returns a value.
    EXPECT_EQ(pattern->getBenefit(), PatternBenefit(1));
    EXPECT_EQ(pattern->getRootKindName()->getStringRef(), opName);
    names.push_back(pattern->getDebugName().str());
  }
  return names;
}

TEST_F(ReshapeTest, CanonicalizationPatternsInOrder) {
  // The names are full C++ type names, so renaming a pattern, moving it to another namespace or
  // renumbering ReshapeOpKind (0 for the expansion, 1 for the collapse) changes them. Order counts
  // too, and tensor.reshape is expected to add no pattern.
  struct Case {
    StringRef op;
    std::vector<std::string> names;
  } cases[] = {
      {"tensor.expand_shape",
       {"(anonymous namespace)::ComposeReassociativeReshapeOps<vextal::tensor::ExpandShapeOp, "
        "(vextal::ReshapeOpKind)0>",
        "(anonymous namespace)::ComposeExpandOfCollapseOp",
        "(anonymous namespace)::ConvertToStaticExpandShape",
        "(anonymous namespace)::FoldReshapeWithConstant<vextal::tensor::ExpandShapeOp>",
        "(anonymous namespace)::FoldReshapeWithSplat<vextal::tensor::ExpandShapeOp>",
        "(anonymous namespace)::FoldReshapeWithFromElements<vextal::tensor::ExpandShapeOp>"}},
      {"tensor.collapse_shape",
       {"(anonymous namespace)::ComposeReassociativeReshapeOps<vextal::tensor::CollapseShapeOp, "
        "(vextal::ReshapeOpKind)1>",
        "(anonymous namespace)::ComposeCollapseOfExpandOp",
        "(anonymous namespace)::FoldReshapeWithConstant<vextal::tensor::CollapseShapeOp>",
        "(anonymous namespace)::FoldReshapeWithSplat<vextal::tensor::CollapseShapeOp>",
        "(anonymous namespace)::FoldReshapeWithFromElements<vextal::tensor::CollapseShapeOp>",
        "(anonymous namespace)::FoldCollapseOfCastOp"}},
      {"tensor.reshape", {}},
  };
  for (const Case &c : cases)
    EXPECT_EQ(patternNames(context, c.op), c.names) << c.op.str();
}

// The fold reshapes every constant first; with folding off the pattern
// does the splats (and only them).
TEST_F(ReshapeTest, SplatConstantPatternWithoutFolding) {
  module = parse(R"(
func.func @f() -> (tensor<6xi32>, tensor<2x3xi32>) {
  %s = arith.constant dense<7> : tensor<2x3xi32>
  %c = arith.constant dense<[1, 2, 3, 4, 5, 6]> : tensor<6xi32>
  %0 = tensor.collapse_shape %s [[0, 1]] : tensor<2x3xi32> into tensor<6xi32>
  %1 = tensor.expand_shape %c [[0, 1]] output_shape [2, 3] : tensor<6xi32> into tensor<2x3xi32>
  func.return %0, %1 : tensor<6xi32>, tensor<2x3xi32>
})");
  ASSERT_TRUE(module);
  CanonicalizerOptions options;
  options.config.enableFolding = false;
  ASSERT_TRUE(succeeded(runCanonicalizer(module.get(), options)));
  // %s is a splat, so its collapse is replaced. %c lists six different values, no pattern applies
  // to its expansion, and that op stays.
  EXPECT_FALSE(find(module.get(), "tensor.collapse_shape"));
  EXPECT_TRUE(find(module.get(), "tensor.expand_shape"));
  auto ret = cast<func::ReturnOp>(find(module.get(), "func.return"));
  // Operand 0 of the return is whatever replaced %0: a constant with the same single value 7, but
  // with the collapsed type.
  auto constant = ret->getOperand(0).getDefiningOp<arith::ConstantOp>();
  ASSERT_TRUE(constant);
  EXPECT_EQ(str(constant.getValueAttr()), "dense<7> : tensor<6xi32>");
}

// The canonicaliser folds an element list of constants into a constant
// before it reaches the reshape; the reshape's own fold still reads it.
TEST_F(ReshapeTest, ReshapeFoldReadsAnElementListOfConstants) {
  module = parse(R"(
func.func @f(%t: tensor<2x3xf32>) -> (tensor<2x3xf32>, tensor<2x3xf32>) {
  %c2 = arith.constant 2 : index
  %c3 = arith.constant 3 : index
  %s = tensor.from_elements %c2, %c3 : tensor<2xindex>
  %0 = tensor.reshape %t(%s) : (tensor<2x3xf32>, tensor<2xindex>) -> tensor<2x3xf32>
  %w = tensor.from_elements %c3, %c2 : tensor<2xindex>
  %1 = tensor.reshape %t(%w) : (tensor<2x3xf32>, tensor<2xindex>) -> tensor<2x3xf32>
  func.return %0, %1 : tensor<2x3xf32>, tensor<2x3xf32>
})");
  ASSERT_TRUE(module);
  // The first reshape gets the shape list [2, 3], which matches the static type of %t, so it
  // changes nothing and folds to %t. The second gets [3, 2]; that differs from 2x3 and stops the
  // fold, although its result type is 2x3 as well.
  for (auto [nth, folds] : {std::pair{0u, true}, std::pair{1u, false}}) {
    Operation *reshape = nullptr;
    // `nth` is a structured binding, which a lambda cannot capture before C++20; `wanted` is an
    // ordinary copy that it can.
    unsigned seen = 0, wanted = nth;
    module->walk([&](Operation *op) {
      // `seen` advances for reshapes only, since && skips the increment for other ops. The walk
      // goes on after the match but cannot overwrite it, because `seen` has then moved past
      // `wanted`.
      if (op->getName().getStringRef() == "tensor.reshape" && seen++ == wanted)
        reshape = op;
    });
    ASSERT_TRUE(reshape);
    SmallVector<OpFoldResult> results;
    // One null attribute per operand: the fold is told of no constants and has to find the shape
    // through the defining tensor.from_elements.
    SmallVector<Attribute> constants(reshape->getNumOperands());
    EXPECT_EQ(succeeded(reshape->fold(constants, results)), folds) << nth;
    if (folds) {
      ASSERT_EQ(results.size(), 1u);
      EXPECT_EQ(results[0].getValue(), reshape->getOperand(0));
    }
  }
}

} // namespace
} // namespace vextal::tensor

//===- ops_test.cpp - The five ops through the C++ API --------------------===//

#include "tensor_test_fixture.h"

#include "vextal/asm/op_asm_interface.h"
#include "vextal/interfaces/cast_interface.h"
#include "vextal/interfaces/infer_type_op_interface.h"
#include "vextal/interfaces/side_effect_interfaces.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/verifier.h"
#include "vextal/rewrite/canonicalizer.h"
#include "vextal/support/raw_ostream.h"

namespace vextal::tensor {
namespace {

using TensorOpsTest = TensorTest;

// The queries go through the registered names, so no operation is built and only the traits
// recorded at registration count.
TEST_F(TensorOpsTest, HasTraitFollowsTheTraitList) {
  std::optional<RegisteredOperationName> cast =
      RegisteredOperationName::lookup("tensor.cast", &context);
  std::optional<RegisteredOperationName> bitcast =
      RegisteredOperationName::lookup("tensor.bitcast", &context);
  // Both optionals are dereferenced below, so a name that is not registered has to stop the test
  // here.
  ASSERT_TRUE(cast && bitcast);
  EXPECT_TRUE(cast->hasTrait<OpTrait::OneOperand>());
  EXPECT_TRUE(cast->hasTrait<CastOpInterface::Trait>());
  EXPECT_TRUE(cast->hasTrait<OpAsmOpInterface::Trait>());
  // The negative checks guard against a query that answers true whatever it is asked. The
  // OpAsmOpInterface pair tells the two ops apart: cast has the trait, bitcast does not.
  EXPECT_FALSE(cast->hasTrait<OpTrait::ZeroResults>());
  EXPECT_FALSE(bitcast->hasTrait<OpAsmOpInterface::Trait>());
  EXPECT_TRUE(bitcast->hasTrait<OpTrait::AlwaysSpeculatableImplTrait>());
}

// Each row is put to both ops. Both want one ranked or unranked tensor on each side with shapes
// that can agree, 4 with ? but not 4 with 8. They differ on elements: f32 to i32 is 32 bits on
// both sides, so only bitcast takes it, while f32 to f64 changes the width and both refuse.
TEST_F(TensorOpsTest, AreCastCompatible) {
  Type i32 = IntegerType::get(&context, 32);
  Type f64 = Float64Type::get(&context);
  auto t = [&](ArrayRef<int64_t> shape, Type element) -> Type {
    return RankedTensorType::get(shape, element);
  };
  Type unranked = UnrankedTensorType::get(f32());
  // Both sides are lists because the check takes any number of types. The row with two inputs and
  // one output shows that a count other than one to one is refused instead of looking at the first
  // type alone.
  struct Case {
    std::vector<Type> in, out;
    bool cast, bitcast;
  } cases[] = {
      {{t({4}, f32())}, {t({kDyn}, f32())}, true, true},
      {{t({4}, f32())}, {unranked}, true, true},
      {{t({4}, f32())}, {t({8}, f32())}, false, false},
      {{t({4}, f32())}, {t({4, 1}, f32())}, false, false},
      {{t({4}, f32())}, {t({4}, i32)}, false, true},
      {{t({4}, f32())}, {t({4}, f64)}, false, false},
      {{t({4}, f32()), t({4}, f32())}, {t({4}, f32())}, false, false},
      {{f32()}, {t({4}, f32())}, false, false},
      // No bit width to compare: refused, not asked.
      {{t({4}, index())}, {t({4}, IntegerType::get(&context, 64))}, false, false},
      {{t({4}, ComplexType::get(f32()))}, {t({4}, ComplexType::get(f32()))}, true, false},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(CastOp::areCastCompatible(c.in, c.out), c.cast);
    EXPECT_EQ(BitcastOp::areCastCompatible(c.in, c.out), c.bitcast);
  }
}

// tensor.rank carries no properties, so each generic property hook has to give its neutral answer:
// no attribute, an equal hash, and a refusal to be set.
TEST_F(TensorOpsTest, PropertylessHooks) {
  OwningOpRef<Operation *> module = parse("func.func @f(%t: tensor<4xf32>) {\n"
                                          "  %a = tensor.rank %t : tensor<4xf32>\n"
                                          "  %b = tensor.rank %t : tensor<4xf32>\n"
                                          "  func.return\n}\n");
  ASSERT_TRUE(module);
  Operation *a = find(module.get(), "tensor.rank");
  Operation *b = nextOp(a);
  EXPECT_FALSE(a->getInherentAttr("tensor").has_value());
  EXPECT_FALSE(a->getPropertiesAsAttribute());
  // These are two distinct ops with nothing of their own to hash, so the values must agree. A hash
  // that mixed in the op's address would differ here.
  EXPECT_EQ(a->hashProperties(), b->hashProperties());
  DiagnosticCapture capture(&context);
  // Setting through the operation fails even for an empty dictionary. The text arrives through the
  // callback, which uses plain emitError, so the expected message has no op name in front.
  EXPECT_TRUE(failed(a->setPropertiesFromAttribute(DictionaryAttr::get(&context, {}),
                                                   [&]() { return a->emitError(); })));
  EXPECT_EQ(capture.getMessages(), std::vector<std::string>{"this operation has empty properties"});
  // The class's own static function accepts any dictionary.
  EmptyProperties props;
  // A null callback is enough because the call succeeds and has nothing to report.
  EXPECT_TRUE(
      succeeded(RankOp::setPropertiesFromAttr(props, DictionaryAttr::get(&context, {}), nullptr)));
}

TEST_F(TensorOpsTest, CreateFunctionsInsertAtTheBuilder) {
  OwningOpRef<Operation *> module = parse("func.func @f(%t: tensor<*xf32>) {\n  func.return\n}\n");
  ASSERT_TRUE(module);
  Operation *ret = find(module.get(), "func.return");
  Value source = find(module.get(), "func.func")->getRegion(0).front().getArgument(0);
  OpBuilder builder(&context);
  // Inserting before the return keeps the terminator last in the block, which the verification at
  // the end of this test needs.
  builder.setInsertionPoint(ret);
  CastOp cast = CastOp::create(builder, loc(), ranked({4}), source);
  ASSERT_TRUE(cast);
  EXPECT_EQ(nextOp(cast), ret);

  Location here = FileLineColLoc::get(&context, "here.vx", 3, 4);
  // This builder carries the location itself, so the create calls that use it pass none. A
  // location unlike loc() makes the check on rank meaningful.
  ImplicitLocOpBuilder implicit(here, builder);
  RankOp rank = RankOp::create(implicit, source);
  ASSERT_TRUE(rank);
  EXPECT_EQ(rank.getLoc(), here);
  EXPECT_EQ(rank.getResult().getType(), index());
  // The index goes in as a plain number, although the parsed form of the op takes it as an
  // operand. getConstantIndex has to find the same 0 again.
  DimOp dim = DimOp::create(implicit, cast.getResult(), int64_t(0));
  ASSERT_TRUE(dim);
  EXPECT_EQ(dim.getConstantIndex(), std::optional<int64_t>(0));
  // The shape has one kDyn, so exactly one size operand goes with it. The last argument becomes
  // the encoding of the result type.
  EmptyOp empty = EmptyOp::create(implicit, ArrayRef<int64_t>{2, kDyn}, f32(),
                                  ValueRange(dim.getResult()), StringAttr::get(&context, "enc"));
  ASSERT_TRUE(empty);
  EXPECT_EQ(empty.getType(), ranked({2, kDyn}, StringAttr::get(&context, "enc")));
  EXPECT_TRUE(succeeded(verify(module.get())));

  // The cast fold refuses a result list that already holds a value.
  SmallVector<OpFoldResult> results{OpFoldResult(source)};
  // The operand list has one entry per operand, and the null attribute says that no constant is
  // known for it.
  EXPECT_TRUE(failed(cast->fold({Attribute()}, results)));
}

TEST_F(TensorOpsTest, ParsedImplicitTerminatorTakesTheOpLocation) {
  // The parse hook builds the yield at the location of the op being parsed,
  // which the parser holds packed until the hook reads it.
  OwningOpRef<Operation *> module = parse("func.func @f() {\n"
                                          "  %g = tensor.generate {\n"
                                          "  ^bb0(%i: index):\n"
                                          "  } : tensor<4xf32>\n"
                                          "  func.return\n"
                                          "}\n");
  ASSERT_TRUE(module);
  Operation *generate = find(module.get(), "tensor.generate");
  // The source text contains no yield, so the one found here was made while parsing the region.
  Operation *yield = find(module.get(), "tensor.yield");
  ASSERT_TRUE(generate && yield);
  auto loc = dyn_cast<FileLineColLoc>(generate->getLoc());
  ASSERT_TRUE(loc);
  EXPECT_EQ(loc.getLine(), 2u);
  EXPECT_EQ(loc.getColumn(), 3u);
  EXPECT_EQ(yield->getLoc(), generate->getLoc());
}

TEST_F(TensorOpsTest, DimSpeculationAndRanges) {
  OwningOpRef<Operation *> module =
      parse("func.func @f(%t: tensor<4x?xf32>, %u: tensor<*xf32>, %i: index) {\n"
            "  %c0 = arith.constant 0 : index\n"
            "  %c2 = arith.constant 2 : index\n"
            "  %cm1 = arith.constant -1 : index\n"
            "  %a = tensor.dim %t, %c0 : tensor<4x?xf32>\n"
            "  %b = tensor.dim %t, %c2 : tensor<4x?xf32>\n"
            "  %c = tensor.dim %t, %cm1 : tensor<4x?xf32>\n"
            "  %d = tensor.dim %u, %c0 : tensor<*xf32>\n"
            "  %e = tensor.dim %t, %i : tensor<4x?xf32>\n"
            "  func.return\n}\n");
  ASSERT_TRUE(module);
  std::vector<DimOp> dims;
  // The walk meets the ops in block order, so dims[0] to dims[4] are %a to %e and line up with the
  // expected array.
  module->walk([&](DimOp op) { dims.push_back(op); });
  ASSERT_EQ(dims.size(), 5u);
  // Only %a has a constant index inside a known rank. Index 2 is one past the rank of 2, -1 is
  // negative, %d has an unranked source, and the index of %e is a function argument, so none of
  // these can be shown to be in bounds.
  Speculation::Speculatability expected[] = {
      Speculation::Speculatable, Speculation::NotSpeculatable, Speculation::NotSpeculatable,
      Speculation::NotSpeculatable, Speculation::NotSpeculatable};
  for (size_t i = 0; i < dims.size(); ++i)
    EXPECT_EQ(cast<ConditionallySpeculatable>(dims[i].getOperation()).getSpeculatability(),
              expected[i])
        << i;
  EXPECT_TRUE(cast<MemoryEffectOpInterface>(dims[0].getOperation()).hasNoEffect());

  // Index 0 of tensor<4x?xf32> is exactly 4.
  IntegerValueRange result;
  APInt zero(64, 0);
  // There is one range per operand. The tensor has no integer range, so its entry stays
  // uninitialized, and the index is pinned to 0. The answer comes only through the callback, which
  // copies it out.
  dims[0].inferResultRangesFromOptional(
      {IntegerValueRange(), IntegerValueRange(ConstantIntRanges::constant(zero))},
      [&](Value, const IntegerValueRange &range) { result = range; });
  // The result starts uninitialized, so this also fails when the callback is never called, before
  // getValue reads it.
  ASSERT_FALSE(result.isUninitialized());
  EXPECT_EQ(result.getValue().getConstantValue(), std::optional<APInt>(APInt(64, 4)));
}

// The hooks are called as static functions with no operation at hand, yet the messages must still
// name the op. They get i64 where index is inferred.
TEST_F(TensorOpsTest, RefineReturnTypesReportsAtTheLocation) {
  DiagnosticCapture capture(&context);
  SmallVector<Type> types{IntegerType::get(&context, 64)};
  using DimModel = ::vextal::detail::InferTypeOpInterfaceTraits::Model<DimOp>;
  // The four empty arguments are all that inference could read from an op. That suffices because
  // the result is index whatever the operands are.
  EXPECT_TRUE(failed(DimModel::refineReturnTypes(&context, loc(), {}, {}, {}, {}, types)));
  SmallVector<Type> good{index()};
  EXPECT_TRUE(succeeded(DimModel::refineReturnTypes(&context, loc(), {}, {}, {}, {}, good)));
  using RankModel = ::vextal::detail::InferTypeOpInterfaceTraits::Model<RankOp>;
  EXPECT_TRUE(failed(RankModel::refineReturnTypes(&context, loc(), {}, {}, {}, {}, types)));
  // Exactly two messages are expected, so the accepted call with index in between must not have
  // reported anything.
  EXPECT_EQ(capture.getMessages(),
            (std::vector<std::string>{"'tensor.dim' op inferred type(s) index are incompatible "
                                      "with return type(s) of operation i64",
                                      "'tensor.rank' op inferred type(s) index are incompatible "
                                      "with return type(s) of operation i64"}));
}

TEST_F(TensorOpsTest, EmptyMixedSizesAndReification) {
  OwningOpRef<Operation *> module = parse("func.func @f(%a: index, %b: index) {\n"
                                          "  %e = tensor.empty(%a, %b) : tensor<?x4x?xf32>\n"
                                          "  func.return\n}\n");
  ASSERT_TRUE(module);
  auto empty = cast<EmptyOp>(find(module.get(), "tensor.empty"));
  Value a = empty.getDynamicSizes()[0], b = empty.getDynamicSizes()[1];
  // No insertion point is set. The expected sizes are operands of the op or attributes, so nothing
  // has to be inserted to answer.
  OpBuilder builder(&context);
  // The type ?x4x? interleaves the two sources: operand %a, the static 4, operand %b.
  SmallVector<OpFoldResult> expected{a, builder.getIndexAttr(4), b};
  EXPECT_EQ(empty.getMixedSizes(), expected);
  // The argument is a dimension of the result, not a position among the operands: dimension 2 is
  // the second dynamic one and gives operand 1.
  EXPECT_EQ(empty.getDynamicSize(2), b);

  auto reify = cast<ReifyRankedShapedTypeOpInterface>(empty.getOperation());
  ReifiedRankedShapedTypeDims shapes;
  ASSERT_TRUE(succeeded(reify.reifyResultShapes(builder, shapes)));
  ASSERT_EQ(shapes.size(), 1u);
  EXPECT_EQ(shapes[0], expected);

  DiagnosticCapture capture(&context);
  // The op has one result and rank 3, so result 1 and dimension 3 are each the first index past
  // the end, and -1 covers the lower side.
  EXPECT_TRUE(failed(reify.reifyShapeOfResult(builder, 1)));
  EXPECT_TRUE(failed(reify.reifyDimOfResult(builder, 0, 3)));
  EXPECT_TRUE(failed(reify.reifyDimOfResult(builder, 0, -1)));
  // A static dimension comes back as an attribute, not as a value. The failures before it must not
  // affect this query.
  FailureOr<OpFoldResult> dim1 = reify.reifyDimOfResult(builder, 0, 1);
  ASSERT_TRUE(succeeded(dim1));
  EXPECT_EQ(*dim1, OpFoldResult(builder.getIndexAttr(4)));
  EXPECT_EQ(capture.getMessages(),
            (std::vector<std::string>{"'tensor.empty' op invalid result index",
                                      "'tensor.empty' op invalid dimension",
                                      "'tensor.empty' op invalid dimension"}));
}

TEST_F(TensorOpsTest, EmptyCastMismatchIsAReasonNotADiagnostic) {
  // Verified IR never reaches the reason (the cast check refuses [4] to [8]);
  // built directly it does.
  OwningOpRef<Operation *> module = parse("func.func @f() {\n  func.return\n}\n");
  ASSERT_TRUE(module);
  OpBuilder builder(&context);
  builder.setInsertionPoint(find(module.get(), "func.return"));
  EmptyOp empty = EmptyOp::create(builder, loc(), ArrayRef<int64_t>{4}, f32());
  CastOp cast = CastOp::create(builder, loc(), ranked({8}), empty.getResult());
  // A user without known effects keeps the cast alive.
  OperationState user(loc(), "tensor_test.opaque");
  user.addOperands(ValueRange(cast.getResult()));
  builder.create(user);

  DiagnosticCapture capture(&context);
  std::string trace;
  raw_string_ostream os(trace);
  CanonicalizerOptions options;
  options.traceRewrites = true;
  options.traceStream = &os;
  // With folding and one other pattern off, the cast pattern meets the pair as built, a tensor of
  // 4 cast to 8.
  options.config.enableFolding = false;
  options.disabledPatterns = {"(anonymous namespace)::ReplaceEmptyTensorStaticShapeDims"};
  // A pattern that declines to match is no error, so the run as a whole succeeds.
  EXPECT_TRUE(succeeded(runCanonicalizer(module.get(), options)));
  // The stream may still hold text back, so it is flushed before the string is searched.
  os.flush();
  EXPECT_NE(trace.find("mismatch in static value of shape of empty tensor result and cast result"),
            std::string::npos)
      << trace;
  EXPECT_TRUE(capture.empty());
  EXPECT_NE(find(module.get(), "tensor.cast"), nullptr);
}

} // namespace
} // namespace vextal::tensor

//===- concat_test.cpp - tensor.concat: inference, builders, decomposition ===//

#include "tensor/tensor_ops.h"
#include "unittests/tensor/tensor_test_fixture.h"
#include "vextal/interfaces/reify_shape_interface.h"
#include "vextal/ir/block.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/verifier.h"
#include "vextal/support/raw_ostream.h"

#include <string>
#include <vector>

namespace vextal::tensor {
namespace {

// Tests call makeBody first: until then the builder has no insertion point and there is no module
// to hold the ops.
class ConcatTest : public TensorTest {
protected:
  /// A function with arguments of `types` and an empty body; the builder
  /// points at the body.
  Block *makeBody(ArrayRef<Type> types) {
    // The function is assembled as text and parsed, so any printable type works as an argument.
    // For 3x4 and ?x4 this gives `func.func @f(%a0: tensor<3x4xf32>, %a1: tensor<?x4xf32>) {
    // func.return }`.
    std::string text = "func.func @f(";
    for (size_t i = 0; i < types.size(); ++i) {
      std::string type;
      raw_string_ostream os(type);
      types[i].print(os);
      os.flush();
      text += (i ? ", %a" : "%a") + std::to_string(i) + ": " + type;
    }
    text += ") { func.return }";
    // The fixture owns the module, so the returned block is valid only while this member holds it.
    // A second call replaces the module and ends the life of the earlier block.
    module = parse(text);
    if (!module)
      return nullptr;
    Block *body = &find(module.get(), "func.func")->getRegion(0).front();
    // The start of the body lies before the return, so created ops leave the terminator last.
    builder.setInsertionPointToStart(body);
    return body;
  }

  OwningOpRef<Operation *> module;
  OpBuilder builder{&context};
};

// As an empty list means no type, a result of rank 0 cannot be expected through this table.
struct InferCase {
  int64_t dim;
  std::vector<std::vector<int64_t>> inputs;
  std::vector<int64_t> expected; // empty: no type
};

// Extents add up along the concatenation dim, and one dynamic input makes the sum dynamic. The
// other dims take what is statically known. Inference does not check that they agree: 3x4 and 5x6
// on dim 0 still give 8x4.
TEST_F(ConcatTest, InferResultType) {
  // Twice this is 2^63, one more than int64_t holds. Wrapped around it would be the smallest
  // 64-bit number, the very value that marks a dynamic extent. The row that starts with a dynamic
  // input shows that the overflow counts even then.
  const int64_t big = int64_t(1) << 62;
  const InferCase cases[] = {
      {0, {{3, 4}, {5, 4}}, {8, 4}},
      {0, {{3, 4}, {kDyn, 4}}, {kDyn, 4}},
      // The first static extent off the concatenation dim is taken.
      {0, {{3, kDyn}, {5, 4}}, {8, 4}},
      {0, {{3, 4}, {5, 6}}, {8, 4}},
      {1, {{3, kDyn}, {kDyn, kDyn}}, {3, kDyn}},
      {0, {{7}}, {7}},
      // 2^62 + 2^62 does not fit: no type rather than the dynamic marker.
      {0, {{big}, {big}}, {}},
      {0, {{kDyn}, {big}, {big}}, {}},
      // What a caller must not pass gives no type either.
      {1, {{3}}, {}},
      {-1, {{3}}, {}},
      {0, {{3}, {3, 3}}, {}},
      {0, {}, {}},
  };
  for (const InferCase &c : cases) {
    SmallVector<Type> inputTypes;
    // The inputs carry an encoding and the expected type is built without one, so the equality
    // below fails if the encoding is passed on.
    for (const std::vector<int64_t> &shape : c.inputs)
      inputTypes.push_back(ranked(shape, StringAttr::get(&context, "enc")));
    RankedTensorType inferred = ConcatOp::inferResultType(c.dim, inputTypes);
    if (c.expected.empty()) {
      EXPECT_FALSE(inferred) << "dim " << c.dim;
      continue;
    }
    ASSERT_TRUE(inferred) << "dim " << c.dim;
    EXPECT_EQ(inferred, ranked(c.expected)) << "dim " << c.dim; // no encoding
  }
  // An unranked input has no extents to add, and the answer is again a null type.
  EXPECT_FALSE(ConcatOp::inferResultType(0, {UnrankedTensorType::get(f32())}));
}

TEST_F(ConcatTest, Builders) {
  // One static and one dynamic extent on dim 0 make the inferred type ?x4.
  Block *body = makeBody({ranked({3, 4}), ranked({kDyn, 4})});
  ASSERT_TRUE(body);
  Value a = body->getArgument(0), b = body->getArgument(1);

  // Inferred type, dim as a signed number.
  ConcatOp inferred = ConcatOp::create(builder, loc(), int64_t(0), ValueRange{a, b});
  ASSERT_TRUE(inferred);
  EXPECT_EQ(inferred.getResultType(), ranked({kDyn, 4}));
  EXPECT_EQ(inferred.getDim(), 0);
  EXPECT_EQ(inferred.getDimAttr().getType(), builder.getI64Type());

  // Given type, dim as an attribute or as an unsigned number.
  ConcatOp withAttr = ConcatOp::create(builder, loc(), Type(ranked({kDyn, kDyn})),
                                       builder.getI64IntegerAttr(1), ValueRange{a, a});
  EXPECT_EQ(withAttr.getDim(), 1);
  EXPECT_EQ(withAttr.getResultType(), ranked({kDyn, kDyn}));
  ConcatOp withNumber =
      ConcatOp::create(builder, loc(), TypeRange{ranked({6, 4})}, uint64_t(0), ValueRange{a, a});
  EXPECT_EQ(withNumber.getDimAttr(), builder.getI64IntegerAttr(0));
  EXPECT_EQ(withNumber.getInputs().size(), 2u);

  // setDim stores a 64-bit signless attribute; the verifier reads a stored
  // -1 as the largest unsigned number.
  withNumber.setDim(-1);
  // The setter does not check the number, so a negative dim is stored as it is.
  EXPECT_EQ(withNumber.getDimAttr(), builder.getI64IntegerAttr(-1));
  {
    DiagnosticCapture diagnostics(&context);
    // Read as unsigned, -1 is 2^64 - 1, which is not less than the rank of 2.
    EXPECT_TRUE(failed(verify(withNumber.getOperation())));
    EXPECT_EQ(diagnostics.getMessages(),
              (std::vector<std::string>{
                  "'tensor.concat' op concatenation dim must be less than the tensor rank"}));
  }

  // withNumber is left out because its dim is now -1. withAttr joins 3x4 to itself on dim 1, which
  // infers 3x8, and verifies with ?x?: the given type may be less static than the inferred one.
  for (ConcatOp op : {inferred, withAttr})
    EXPECT_TRUE(succeeded(verify(op.getOperation())));
  EXPECT_EQ(ConcatOpAdaptor(inferred).getDim(), 0);
}

TEST_F(ConcatTest, DecomposeOperation) {
  Block *body = makeBody({ranked({kDyn, 3}), ranked({4, 3})});
  ASSERT_TRUE(body);
  Value a = body->getArgument(0), b = body->getArgument(1);
  // The inputs infer ?x3, and the result type is deliberately the looser ?x?. This forces the
  // final cast that is checked below.
  auto concat =
      ConcatOp::create(builder, loc(), Type(ranked({kDyn, kDyn})), uint64_t(0), ValueRange{a, b});
  FailureOr<SmallVector<Value>> replacements = concat.decomposeOperation(builder);
  ASSERT_TRUE(succeeded(replacements));
  ASSERT_EQ(replacements->size(), 1u);
  Value result = (*replacements)[0];
  EXPECT_EQ(result.getType(), concat.getResultType());

  // cast(insert(b, insert(a, empty(dim(a) + 4)) at dim(a))) : ?x3 to ?x?
  auto castBack = result.getDefiningOp<CastOp>();
  ASSERT_TRUE(castBack);
  // The chain is followed backwards from the result, so the insert of the last input comes first,
  // and its destination is the insert before it.
  auto second = castBack.getSource().getDefiningOp<InsertSliceOp>();
  ASSERT_TRUE(second);
  auto first = second.getDest().getDefiningOp<InsertSliceOp>();
  ASSERT_TRUE(first);
  auto empty = first.getDest().getDefiningOp<EmptyOp>();
  ASSERT_TRUE(empty);
  // The tensor being filled has the inferred type, not the declared one, so the known 3 is kept
  // until the cast.
  EXPECT_EQ(empty.getType(), ranked({kDyn, 3}));
  EXPECT_EQ(first.getSource(), a);
  EXPECT_EQ(second.getSource(), b);
  SmallVector<OpFoldResult> firstSizes = first.getMixedSizes();
  // getValue is null when the size is an attribute, so the next check also proves that the extent
  // of the dynamic input is computed at run time.
  Value extentOfA = firstSizes[0].getValue();
  ASSERT_TRUE(extentOfA && extentOfA.getDefiningOp<DimOp>());
  // The offset of the second insert is the very value used as the size of the first, so %b starts
  // exactly where %a ends.
  EXPECT_EQ(second.getMixedOffsets()[0], OpFoldResult(extentOfA));
  // The second input is fully static, so its sizes are constants and need no dim op.
  EXPECT_EQ(second.getStaticSizes(), ArrayRef<int64_t>({4, 3}));
  EXPECT_EQ(first.getStaticStrides(), ArrayRef<int64_t>({1, 1}));
  // The concatenation is left for the caller.
  EXPECT_EQ(concat->getBlock(), body);

  // The derived reification queries check their indices.
  DiagnosticCapture diagnostics(&context);
  auto reify = cast<ReifyRankedShapedTypeOpInterface>(concat.getOperation());
  // Concat has a single result, so index 1 is already out of range.
  EXPECT_TRUE(failed(reify.reifyShapeOfResult(builder, 1)));
  EXPECT_TRUE(failed(reify.reifyDimOfResult(builder, 0, -1)));
  EXPECT_EQ(diagnostics.getMessages(),
            (std::vector<std::string>{"'tensor.concat' op invalid result index",
                                      "'tensor.concat' op invalid dimension"}));
}

TEST_F(ConcatTest, AdaptorAndProperties) {
  ConcatOp::Properties props;
  DiagnosticCapture diagnostics(&context);
  // The properties start with a null dim, which counts as missing and is reported apart from a dim
  // of the wrong type.
  EXPECT_TRUE(failed(ConcatOpAdaptor(ValueRange{}, DictionaryAttr(), props).verify(loc())));
  props.dim = IntegerAttr::get(IntegerType::get(&context, 32), 0);
  // The value 0 would be fine, but a 32-bit attribute is refused for its width.
  EXPECT_TRUE(failed(ConcatOpAdaptor(ValueRange{}, DictionaryAttr(), props).verify(loc())));
  props.dim = IntegerAttr::get(IntegerType::get(&context, 64), 0);
  // This passes with no operands at all, so the adaptor checks the attribute and leaves the inputs
  // to the op's verifier.
  EXPECT_TRUE(succeeded(ConcatOpAdaptor(ValueRange{}, DictionaryAttr(), props).verify(loc())));
  EXPECT_EQ(diagnostics.getMessages(),
            (std::vector<std::string>{
                "'tensor.concat' op requires attribute 'dim'",
                "'tensor.concat' op attribute 'dim' failed to satisfy constraint: 64-bit "
                "signless integer attribute"}));

  // Only a dictionary converts; an unset dim gives no attribute at all.
  auto emitError = [&]() { return vextal::emitError(loc()); };
  ConcatOp::Properties converted;
  EXPECT_TRUE(
      failed(ConcatOp::setPropertiesFromAttr(converted, builder.getI64IntegerAttr(0), emitError)));
  // The null attribute, unlike an empty dictionary, tells a caller that there is nothing to store.
  EXPECT_FALSE(ConcatOp::getPropertiesAsAttr(&context, ConcatOp::Properties()));
  Attribute dict = ConcatOp::getPropertiesAsAttr(&context, props);
  // The dictionary made from the valid properties is fed back, and the round trip must return the
  // same dim.
  ASSERT_TRUE(succeeded(ConcatOp::setPropertiesFromAttr(converted, dict, emitError)));
  EXPECT_EQ(converted.dim, props.dim);
  // Being last in the list also shows that neither conversion after the refused one reported
  // anything.
  EXPECT_EQ(diagnostics.getMessages().back(), "expected DictionaryAttr to set properties");
}

} // namespace
} // namespace vextal::tensor

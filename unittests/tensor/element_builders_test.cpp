//===- element_builders_test.cpp - Builders of the element ops ------------===//
//
// What only C++ reaches: the typed and generic builders, their create
// functions, and the builders that end the process on misuse.
//
//===----------------------------------------------------------------------===//

#include "tensor_test_fixture.h"

#include "vextal/ir/block.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/operation_state.h"
#include "vextal/ir/verifier.h"

#include <string>

namespace vextal::tensor {
namespace {

/// A function whose arguments the builders take as operands; ops are built
/// before its return.
class ElementBuildersTest : public TensorTest {
protected:
  // Parsing a function is a short way to get values of many types. A fatal failure in here makes
  // GoogleTest skip the test body, so the tests can rely on the module and all nine arguments
  // being present.
  void SetUp() override {
    module = parse("func.func @f(%t: tensor<4x?xf32>, %f: f32, %i: index, %n: index,\n"
                   "             %e: tensor<8xi32, \"enc\">, %k: i32, %idx: tensor<3x1xindex>,\n"
                   "             %s: tensor<3x5xf32>, %d: tensor<4x5xf32>) {\n"
                   "  func.return\n}\n");
    ASSERT_TRUE(module);
    Block &body = find(module.get(), "func.func")->getRegion(0).front();
    for (BlockArgument arg : body.getArguments())
      args.push_back(arg);
    // Everything built through the member builder lands before the return, inside the function, so
    // verifying the module covers it as well.
    builder.setInsertionPoint(find(module.get(), "func.return"));
  }

  // These accessors go by position in the parsed signature. An argument inserted in the middle of
  // that text shifts the later ones, and their indices must change with it.
  Value t() { return args[0]; }
  Value f() { return args[1]; }
  Value i() { return args[2]; }
  Value n() { return args[3]; }
  Value e() { return args[4]; }
  Value k() { return args[5]; }
  Value indices() { return args[6]; }
  Value source() { return args[7]; }
  Value dest() { return args[8]; }
  Type i32() { return IntegerType::get(&context, 32); }

  // The module owns the IR and the values in args refer into it. Members are destroyed in reverse
  // order, so the module, being declared first, goes last.
  OwningOpRef<Operation *> module;
  SmallVector<Value> args;
  OpBuilder builder{&context};
};

TEST_F(ElementBuildersTest, ExtractAndInsert) {
  // No result type is passed here: it is inferred from the tensor operand, so tensor<4x?xf32>
  // gives f32. Both indices are needed since the tensor has rank 2.
  ExtractOp inferred = ExtractOp::create(builder, loc(), t(), ValueRange{i(), n()});
  ASSERT_TRUE(inferred);
  EXPECT_EQ(inferred.getResult().getType(), f32());
  EXPECT_EQ(inferred.getIndices().size(), 2u);
  ExtractOp typed = ExtractOp::create(builder, loc(), i32(), e(), ValueRange{i()});
  EXPECT_EQ(typed.getResult().getType(), i32());
  ExtractOp listed = ExtractOp::create(builder, loc(), TypeRange{i32()}, e(), ValueRange{i()});
  EXPECT_EQ(listed.getResult().getType(), i32());
  // The operands come as one flat list and no type is given, so i32 has to be inferred from the
  // tensor at position 0.
  ExtractOp generic =
      ExtractOp::create(builder, loc(), ValueRange{e(), i()}, ArrayRef<NamedAttribute>{});
  EXPECT_EQ(generic.getResult().getType(), i32());
  // Only the first operand is read, and it keeps its position: group 1
  // holds everything after it.
  EXPECT_EQ(generic.getZQDOperandIndexAndLength(1), (std::pair<unsigned, unsigned>{1, 1}));

  InsertOp insert = InsertOp::create(builder, loc(), k(), e(), ValueRange{i()});
  ASSERT_TRUE(insert);
  // The dest's type, encoding included.
  EXPECT_EQ(insert.getResult().getType(), e().getType());
  EXPECT_EQ(insert.getIndicesMutable().size(), 1u);
  // The dest is the op's only init and is tied to its only result. That tie is why the result type
  // must equal the dest type.
  auto dps = cast<DestinationStyleOpInterface>(insert.getOperation());
  ASSERT_EQ(dps.getNumDpsInits(), 1);
  EXPECT_EQ(dps.getDpsInits()[0], e());
  EXPECT_EQ(dps.getTiedOpResult(dps.getDpsInitOperand(0)), insert.getResult());
  // In the flat form the order is scalar, dest, then indices. The result type is taken from
  // position 1, here tensor<4x?xf32>.
  InsertOp generic5 =
      InsertOp::create(builder, loc(), ValueRange{f(), t(), i(), n()}, ArrayRef<NamedAttribute>{});
  EXPECT_EQ(generic5.getResult().getType(), t().getType());
  EXPECT_TRUE(succeeded(verify(module.get())));
}

// Calling the inference functions directly returns a failure the test can inspect. The builders
// that depend on them end the process instead, as FatalMisuse shows.
TEST_F(ElementBuildersTest, InferenceOnOperandsOfAnotherKind) {
  SmallVector<Type> types;
  // Not a tensor: no element type to take.
  EXPECT_TRUE(failed(
      ExtractOp::inferReturnTypes(&context, loc(), ValueRange{k(), i()}, {}, {}, {}, types)));
  EXPECT_TRUE(
      failed(ExtractOp::inferReturnTypes(&context, loc(), ValueRange{}, {}, {}, {}, types)));
  // The vector holds one entry although both calls failed. Callers must therefore go by the
  // returned status and not by whether the vector is empty.
  EXPECT_EQ(types.size(), 1u);
  EXPECT_TRUE(
      failed(InsertOp::inferReturnTypes(&context, loc(), ValueRange{f()}, {}, {}, {}, types)));
  // The insert takes the second operand's type, whatever it is.
  ASSERT_TRUE(succeeded(
      InsertOp::inferReturnTypes(&context, loc(), ValueRange{f(), k()}, {}, {}, {}, types)));
  // The vector is compared as a whole: after the earlier calls it holds exactly one type, so a
  // successful inference replaces the contents and does not append to them.
  EXPECT_EQ(types, SmallVector<Type>{i32()});
}

TEST_F(ElementBuildersTest, FromElementsAndSplat) {
  // The shape comes from the number of elements and the element type from the values, so three i32
  // values give tensor<3xi32>.
  FromElementsOp list = FromElementsOp::create(builder, loc(), ValueRange{k(), k(), k()});
  ASSERT_TRUE(list);
  EXPECT_EQ(list.getType(), RankedTensorType::get({3}, i32()));
  // With no value there is nothing to take an element type from, so the result type is passed in.
  // A 0x2 tensor has 0 * 2 = 0 elements, which agrees with the empty operand list.
  FromElementsOp empty =
      FromElementsOp::create(builder, loc(), RankedTensorType::get({0, 2}, f32()), ValueRange{});
  EXPECT_TRUE(empty.getElements().empty());

  // The static extent 4 needs no operand; the dynamic one is supplied by n. The element type f32
  // comes from the scalar.
  SplatOp byShape =
      SplatOp::create(builder, loc(), f(), ArrayRef<int64_t>{4, kDyn}, ValueRange{n()});
  EXPECT_EQ(byShape.getType(), ranked({4, kDyn}));
  // An attribute entry is a static extent; a value stays dynamic, even a
  // constant one.
  SmallVector<OpFoldResult> sizes{builder.getIndexAttr(4), OpFoldResult(n())};
  SplatOp bySizes = SplatOp::create(builder, loc(), k(), sizes);
  EXPECT_EQ(bySizes.getType(), RankedTensorType::get({4, kDyn}, i32()));
  ASSERT_EQ(bySizes.getDynamicSizes().size(), 1u);
  EXPECT_EQ(bySizes.getDynamicSizes()[0], n());
  // The two overloads differ only in whether the input or the result type comes first, and both
  // must give the same op.
  SplatOp inputFirst = SplatOp::create(builder, loc(), f(), Type(ranked({kDyn})), ValueRange{n()});
  SplatOp typeFirst = SplatOp::create(builder, loc(), Type(ranked({kDyn})), f(), ValueRange{n()});
  EXPECT_EQ(inputFirst.getType(), typeFirst.getType());
  EXPECT_EQ(inputFirst.getInput(), typeFirst.getInput());
  EXPECT_TRUE(succeeded(verify(module.get())));
}

TEST_F(ElementBuildersTest, GenerateBuildsItsBodyAndRestoresTheInsertionPoint) {
  Operation *ret = find(module.get(), "func.return");
  // The op gets a location made for this test, so the callback and the yield can be checked
  // against that very location.
  Location here = FileLineColLoc::get(&context, "here.vx", 2, 3);
  unsigned calls = 0;
  // The result type ?x4 has rank 2, so the body gets two index arguments, one per dimension. Only
  // the dynamic dimension takes an operand, which is why a single size is passed.
  GenerateOp generate =
      GenerateOp::create(builder, here, Type(ranked({kDyn, 4})), ValueRange{n()},
                         [&](OpBuilder &b, Location bodyLoc, ValueRange bodyArgs) {
                           ++calls;
                           EXPECT_EQ(bodyLoc, here);
                           // A fatal assertion inside the callback returns from the callback only,
                           // not from the test. The yield would then not be built, and the
                           // terminator checks below would report it too.
                           ASSERT_EQ(bodyArgs.size(), 2u);
                           for (Value arg : bodyArgs)
                             EXPECT_EQ(arg.getType(), index());
                           YieldOp::create(b, bodyLoc, f());
                         });
  ASSERT_TRUE(generate);
  EXPECT_EQ(calls, 1u);
  EXPECT_EQ(nextOp(generate), ret);
  Block &body = generate.getBody().front();
  EXPECT_EQ(body.getNumArguments(), 2u);
  auto yield = dyn_cast<YieldOp>(body.getTerminator());
  ASSERT_TRUE(yield);
  // The yielded value is an argument of the enclosing function, so the body uses a value defined
  // outside its own region.
  EXPECT_EQ(yield.getValue(), f());
  EXPECT_EQ(yield.getLoc(), here);

  // The next op lands where the builder was before the body.
  YieldOp after = YieldOp::create(builder, loc(), f());
  EXPECT_EQ(nextOp(after), ret);
  // The yield serves only to show where the builder stands. It is a terminator placed ahead of the
  // function's return, so it is erased before the module is verified.
  after->erase();
  EXPECT_TRUE(succeeded(verify(module.get())));

  // A builder without insertion point is left without one.
  OpBuilder detached(&context);
  // Filling an OperationState runs the builder without creating or inserting an op. The type has
  // rank 0, so the body block exists but has no arguments.
  OperationState state(loc(), GenerateOp::getOperationName());
  GenerateOp::build(detached, state, ranked({}), ValueRange{},
                    [&](OpBuilder &b, Location l, ValueRange) { YieldOp::create(b, l, f()); });
  EXPECT_FALSE(detached.getInsertionBlock());
  ASSERT_EQ(state.regions.size(), 1u);
  EXPECT_EQ(state.regions[0]->front().getNumArguments(), 0u);
}

TEST_F(ElementBuildersTest, GenerateWithoutBodyAndYields) {
  // Leaving out the callback selects the builder that adds the region without a block. Passing a
  // null callback is a different case and ends the process, see FatalMisuse.
  GenerateOp bare = GenerateOp::create(builder, loc(), Type(ranked({4})), ValueRange{});
  ASSERT_EQ(bare->getNumRegions(), 1u);
  EXPECT_TRUE(bare.getBody().empty());
  // Erased at once, so the op with the empty body does not stay in the function.
  bare->erase();

  OperationState empty(loc(), YieldOp::getOperationName());
  YieldOp::build(builder, empty);
  EXPECT_TRUE(empty.operands.empty());
  // This form takes result types as well, and the one given is stored in the state. Only the state
  // is examined; no op is created from it.
  OperationState typed(loc(), YieldOp::getOperationName());
  YieldOp::build(builder, typed, TypeRange{f32()}, f());
  EXPECT_EQ(typed.operands.size(), 1u);
  EXPECT_EQ(typed.types.size(), 1u);
}

TEST_F(ElementBuildersTest, GatherAndScatter) {
  // The indices are 3x1, so they give a batch of 3 with one coordinate each. Gathering dimension 0
  // of the 4x5 source and dropping it leaves 5, hence 3x5.
  Type result = ranked({3, 5});
  GatherOp gather = GatherOp::create(builder, loc(), result, dest(), indices(),
                                     ArrayRef<int64_t>{0}, /*unique=*/true);
  ASSERT_TRUE(gather);
  EXPECT_EQ(gather.getGatherDims(), ArrayRef<int64_t>{0});
  EXPECT_TRUE(gather.getUnique());
  // "unique" is a unit attribute: being present means true. Clearing the flag removes the
  // attribute, so the getter returns null afterwards.
  gather.setUnique(false);
  EXPECT_FALSE(gather.getUniqueAttr());
  gather.setGatherDims({0});
  GatherOp byAttr = GatherOp::create(builder, loc(), TypeRange{result}, dest(), indices(),
                                     builder.getDenseI64ArrayAttr({0}), UnitAttr());
  EXPECT_FALSE(byAttr.getUnique());
  // One op had its flag cleared by the setter and the other was built with a null attribute. Equal
  // properties show that both ways lead to the same state.
  EXPECT_EQ(byAttr.getProperties(), gather.getProperties());
  GatherOpAdaptor adaptor(gather);
  EXPECT_EQ(adaptor.getGatherDims(), ArrayRef<int64_t>{0});
  EXPECT_TRUE(succeeded(adaptor.verify(loc())));

  // Without "unique" a scatter builds and does not verify.
  ScatterOp scatter = ScatterOp::create(builder, loc(), Type(dest().getType()), source(), dest(),
                                        indices(), ArrayRef<int64_t>{0});
  ASSERT_TRUE(scatter);
  EXPECT_FALSE(scatter.getUnique());
  {
    // The inner scope ends this capture before the later one is created, so each sees only its own
    // messages.
    DiagnosticCapture capture(&context);
    EXPECT_TRUE(failed(verify(scatter.getOperation())));
    EXPECT_EQ(
        capture.getMessages(),
        std::vector<std::string>{"'tensor.scatter' op requires 'unique' attribute to be set"});
  }
  scatter.setUnique(true);
  // With the flag set the whole function verifies, including the two gathers built above, neither
  // of which is unique any more.
  EXPECT_TRUE(succeeded(verify(module.get())));

  // The adaptor checks presence only, at the location it is given.
  ScatterOp::Properties noDims;
  // No op is built: the adaptor joins three operands with default-constructed properties. "unique"
  // is unset here as well, yet the only message is about the dimensions, since that rule belongs
  // to the op's verifier.
  ScatterOpAdaptor missing(ValueRange{source(), dest(), indices()}, DictionaryAttr(), noDims);
  DiagnosticCapture capture(&context);
  EXPECT_TRUE(failed(missing.verify(loc())));
  EXPECT_EQ(capture.getMessages(),
            std::vector<std::string>{"'tensor.scatter' op requires attribute 'scatter_dims'"});
}

using ElementBuildersDeathTest = ElementBuildersTest;

// EXPECT_DEATH runs each statement in a child process, so the builder and the module of this
// process stay unchanged from one check to the next. The expected text is a regular expression,
// hence the escaped parentheses and dots.
TEST_F(ElementBuildersDeathTest, FatalMisuse) {
  // No operand, or a first operand that is no tensor: nothing to infer from.
  EXPECT_DEATH(
      {
        OperationState state(loc(), ExtractOp::getOperationName());
        ExtractOp::build(builder, state, ValueRange{}, ArrayRef<NamedAttribute>{});
      },
      "Failed to infer result type\\(s\\)\\.");
  EXPECT_DEATH(
      {
        OperationState state(loc(), ExtractOp::getOperationName());
        ExtractOp::build(builder, state, ValueRange{k()}, ExtractOp::Properties(),
                         ArrayRef<NamedAttribute>{});
      },
      "Failed to infer result type\\(s\\)\\.");
  // The create function reaches the same failure as the generic builders, here because the i32
  // operand is no tensor.
  EXPECT_DEATH(ExtractOp::create(builder, loc(), k(), ValueRange{}),
               "Failed to infer result type\\(s\\)\\.");
  // The insert takes its result type from the second operand, so a list holding only the scalar is
  // too short.
  EXPECT_DEATH(
      {
        OperationState state(loc(), InsertOp::getOperationName());
        InsertOp::build(builder, state, ValueRange{f()}, ArrayRef<NamedAttribute>{});
      },
      "Failed to infer result type\\(s\\)\\.");
  EXPECT_DEATH(FromElementsOp::create(builder, loc(), ValueRange{}),
               "tensor.from_elements of no element needs its result type");
  // The explicitly typed null callback selects the overload that builds a body, which then has
  // nothing to call.
  EXPECT_DEATH(GenerateOp::create(builder, loc(), Type(ranked({4})), ValueRange{},
                                  function_ref<void(OpBuilder &, Location, ValueRange)>()),
               "tensor.generate needs a body builder");
  // An unranked type does not say how many index arguments the body block needs. The callback is
  // valid here, so the type alone causes the failure.
  EXPECT_DEATH(GenerateOp::create(builder, loc(), Type(UnrankedTensorType::get(f32())),
                                  ValueRange{}, [](OpBuilder &, Location, ValueRange) {}),
               "tensor.generate needs a ranked tensor result type");
  // The name is right but the kind is wrong: an integer attribute where a dense i64 array is
  // expected. Operands and result type match those of the working gather above, which leaves the
  // attribute as the only reason to fail.
  NamedAttribute wrong(builder.getStringAttr("gather_dims"), builder.getI64IntegerAttr(1));
  EXPECT_DEATH(
      {
        OperationState state(loc(), GatherOp::getOperationName());
        GatherOp::build(builder, state, TypeRange{ranked({3, 5})}, ValueRange{dest(), indices()},
                        ArrayRef<NamedAttribute>{wrong});
      },
      "Property conversion failed\\.");
}

} // namespace
} // namespace vextal::tensor

//===- interfaces_test.cpp - Op interfaces, their defaults and verifiers --===//

#include "interface_test_ops.h"

#include "test/lib/interface_test/test_interfaces.h"
#include "test/lib/tensor_test/tensor_test_dialect.h"
#include "test/lib/tensor_test/tensor_test_ops.h"
#include "test/lib/test_dialect.h"
#include "vextal/asm/parser.h"
#include "vextal/ir/context.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/dialect_interface.h"
#include "vextal/ir/dialect_registry.h"
#include "vextal/ir/ir_mapping.h"
#include "vextal/ir/op_builder.h"
#include "vextal/ir/verifier.h"
#include "vextal/ir/walk.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace vextal;
using namespace itest;

namespace {

// Checks op interfaces on small pieces of generic-form IR: folds, verifiers, default methods,
// range inference, reification and attachment from outside. A test first parses its text into the
// module the fixture owns, then picks ops by name and position, casts them to an interface and
// calls it, or compares the complete list of verifier messages. Parsing has to come first, since
// the lookup and verify helpers both read that module. Parsing again replaces the module, so op
// pointers from an earlier parse must not be kept.
constexpr int64_t kDyn = ShapedType::kDynamic;

class InterfacesTest : public ::testing::Test {
protected:
  // The registry is filled before it is handed to the context, and the dialects are loaded last,
  // once the context knows them. Loading them all here lets a test ask for a loaded dialect
  // without parsing anything first.
  InterfacesTest() {
    DialectRegistry registry;
    registry.insert<test::TestDialect, tensor_test::TensorTestDialect, ITestDialect>();
    test::registerInterfaceTestOps(registry);
    context.appendDialectRegistry(registry);
    context.loadAllAvailableDialects();
    context.allowUnregisteredDialects(true);
  }

  /// Parses generic-form ops; the values they use come from
  /// "tensor_test.opaque", an op with no interfaces.
  Operation *parse(StringRef text) {
    module = parseSourceString(text, ParserConfig(&context));
    // An EXPECT is used because gtest's ASSERT macros need a function that returns void. On a
    // parse error the caller gets a null pointer.
    EXPECT_TRUE(module) << text.str();
    return module.get();
  }
  /// The n-th op named `name`.
  Operation *find(StringRef name, unsigned n = 0) {
    Operation *found = nullptr;
    module->walk([&](Operation *op) {
      // The name is compared first, so n counts down on matching ops only: with n = 1, the first
      // match lowers it to 0 and the second is taken. The walk runs on to the end, and the last
      // test keeps later matches from replacing the one found.
      if (op->getName().getStringRef() == name && n-- == 0 && !found)
        found = op;
    });
    EXPECT_TRUE(found) << name.str();
    return found;
  }
  /// Verifies the module; the error messages reported, in order.
  std::vector<std::string> verifyMessages() {
    // The capture has to be in place before verify runs. The status is dropped because callers
    // judge by the messages, where an empty list means nothing was reported.
    DiagnosticCapture capture(&context);
    (void)verify(module.get());
    return capture.getMessages();
  }

  VextalContext context;
  // Declared after the context so that it is destroyed before it, as the ops refer to the context.
  OwningOpRef<Operation *> module;
};

//===----------------------------------------------------------------------===//
// CastOpInterface
//===----------------------------------------------------------------------===//

TEST_F(InterfacesTest, CastFoldsIdentityCastsOnly) {
  parse(R"(
    %a = "tensor_test.opaque"() : () -> tensor<?xf32>
    %same = "test.cast_like"(%a) : (tensor<?xf32>) -> tensor<?xf32>
    %static = "test.cast_like"(%a) : (tensor<?xf32>) -> tensor<4xf32>
    %back = "test.cast_like"(%static) : (tensor<4xf32>) -> tensor<?xf32>
  )");
  // The three casts share one op name, so they are told apart by their position in the text.
  Operation *same = find("test.cast_like", 0), *toStatic = find("test.cast_like", 1);
  Operation *back = find("test.cast_like", 2);
  SmallVector<OpFoldResult> results;
  // The empty attribute says the operand is no known constant, so the fold can only succeed by
  // returning the operand itself.
  ASSERT_TRUE(succeeded(same->fold({Attribute()}, results)));
  ASSERT_EQ(results.size(), 1u);
  EXPECT_EQ(results[0].getValue(), same->getOperand(0));

  // Without this the list would still hold one result, and the folds below would fail for that
  // reason instead of because of their types.
  results.clear();
  EXPECT_TRUE(failed(toStatic->fold({Attribute()}, results)));
  // A cast of a cast keeps the static information of the middle one.
  EXPECT_TRUE(failed(back->fold({Attribute()}, results)));
  // A failed fold must not leave anything in the list.
  EXPECT_TRUE(results.empty());

  // A result list that is not empty is never appended to.
  results.push_back(OpFoldResult(same->getOperand(0)));
  // The same op folded at the start of the test, so the entry already in the list is the only
  // reason for it to fail now.
  EXPECT_TRUE(failed(impl::foldCastInterfaceOp(same, {Attribute()}, results)));
  EXPECT_EQ(results.size(), 1u);
}

TEST_F(InterfacesTest, CastVerifierAndTraits) {
  parse(R"(
    %a = "tensor_test.opaque"() : () -> tensor<4xf32>
    %ok = "test.cast_like"(%a) : (tensor<4xf32>) -> tensor<?xf32>
    %bad = "test.cast_like"(%a) : (tensor<4xf32>) -> tensor<4xi32>
  )");
  // Comparing the whole list also shows that the cast from 4 to ? raised nothing; only the change
  // of element type from f32 to i32 is refused.
  EXPECT_EQ(verifyMessages(),
            std::vector<std::string>{"'test.cast_like' op operand type(s) tensor<4xf32> and result "
                                     "type(s) tensor<4xi32> are not cast compatible"});
  Operation *cast = find("test.cast_like");
  // The trait query and isa must agree, both for the interface the op has and for the one it
  // lacks.
  EXPECT_TRUE(cast->hasTrait<CastOpInterface::Trait>());
  EXPECT_FALSE(cast->hasTrait<InferTypeOpInterface::Trait>());
  EXPECT_TRUE(isa<CastOpInterface>(cast));
  EXPECT_FALSE(isa<InferTypeOpInterface>(cast));
}

//===----------------------------------------------------------------------===//
// InferTypeOpInterface
//===----------------------------------------------------------------------===//

TEST_F(InterfacesTest, InferredTypesAreChecked) {
  parse(R"(
    %a = "tensor_test.opaque"() : () -> tensor<4xf32>
    %ok = "test.element_type"(%a) : (tensor<4xf32>) -> f32
    %bad = "test.element_type"(%a) : (tensor<4xf32>) -> i32
  )");
  // The type inferred from tensor<4xf32> is its element type f32, so the op that declares i32 is
  // reported and the one that declares f32 is not.
  EXPECT_EQ(verifyMessages(),
            std::vector<std::string>{"'test.element_type' op inferred type(s) f32 are "
                                     "incompatible with return type(s) of operation i32"});
  auto infer = cast<InferTypeOpInterface>(find("test.element_type"));
  Type f32 = Float32Type::get(&context), i32 = IntegerType::get(&context, 32);
  SmallVector<Type> lhs = {f32, i32}, rhs = {f32, i32}, shorter = {f32};
  EXPECT_TRUE(infer.isCompatibleReturnTypes(lhs, rhs));
  // Lists of different length are incompatible even though the shorter one matches as far as it
  // goes.
  EXPECT_FALSE(infer.isCompatibleReturnTypes(lhs, shorter));

  // A failed inference fails refinement without a message; no location,
  // no message either.
  DiagnosticCapture capture(&context);
  // The declared type passed in for refinement. The first call gives no operand to infer from, so
  // the inference itself fails.
  SmallVector<Type> types = {i32};
  EXPECT_TRUE(
      failed(infer.refineReturnTypes(&context, std::nullopt, ValueRange(), {}, {}, {}, types)));
  // With a real operand the inference yields f32, which disagrees with i32. That mismatch is an
  // error too, but without a location it has nowhere to be reported.
  SmallVector<Value> operands = {find("tensor_test.opaque")->getResult(0)};
  EXPECT_TRUE(failed(infer.refineReturnTypes(&context, std::nullopt, operands, {}, {}, {}, types)));
  EXPECT_TRUE(capture.empty());
}

using InterfacesDeathTest = InterfacesTest;
// The alias gives the suite a name ending in DeathTest, which gtest runs ahead of the other
// suites, while the fixture stays the same.
TEST_F(InterfacesDeathTest, FailedInferenceIsFatal) {
  OperationState state(UnknownLoc::get(&context), "test.element_type");
  // The statement runs in a child process, so the abort does not end the test run; the text is
  // matched against what the child writes to stderr.
  EXPECT_DEATH(detail::reportFatalInferReturnTypesError(state), "Failed to infer result type");
}

//===----------------------------------------------------------------------===//
// DestinationStyleOpInterface
//===----------------------------------------------------------------------===//

TEST_F(InterfacesTest, DestinationStyleTiesResultsToTensorInits) {
  // Segment sizes 1 and 3 make operand 0 the only input and operands 1 to 3 the inits. The memref
  // sits between the two tensors on purpose, since it has no result and shifts the pairing of
  // those after it.
  parse(R"(
    %in = "tensor_test.opaque"() : () -> index
    %t = "tensor_test.opaque"() : () -> tensor<4xf32>
    %m = "tensor_test.opaque"() : () -> memref<4xf32>
    %u = "tensor_test.opaque"() : () -> tensor<8xi8>
    %r:2 = "tensor_test.dps"(%in, %t, %m, %u) <{operandSegmentSizes = array<i32: 1, 3>}> : (index, tensor<4xf32>, memref<4xf32>, tensor<8xi8>) -> (tensor<4xf32>, tensor<8xi8>)
  )");
  EXPECT_TRUE(verifyMessages().empty());
  auto dps = cast<DestinationStyleOpInterface>(find("tensor_test.dps"));
  Operation *op = dps.getOperation();
  EXPECT_EQ(dps.getNumDpsInits(), 3);
  EXPECT_EQ(dps.getNumDpsInputs(), 1);
  EXPECT_FALSE(dps.isDpsInit(&op->getOpOperand(0)));
  EXPECT_TRUE(dps.isDpsInput(&op->getOpOperand(0)));
  EXPECT_TRUE(dps.isDpsInit(&op->getOpOperand(2)));
  // Results are paired with tensor inits alone: operand 1 goes with result 0, the memref at
  // operand 2 with none, and operand 3 with result 1.
  EXPECT_EQ(dps.getTiedOpResult(&op->getOpOperand(1)), op->getResult(0));
  EXPECT_FALSE(dps.getTiedOpResult(&op->getOpOperand(2)));
  EXPECT_EQ(dps.getTiedOpResult(&op->getOpOperand(3)), op->getResult(1));
  // The way back has to skip the memref as well; counting all inits would land on operand 2.
  EXPECT_EQ(dps.getTiedOpOperand(op->getResult(1)), &op->getOpOperand(3));
  // The argument counts inits, not operands, so init 0 is operand 1. With three inits, 3 and -1
  // are both outside the range and give null.
  EXPECT_EQ(dps.getDpsInitOperand(0), &op->getOpOperand(1));
  EXPECT_EQ(dps.getDpsInitOperand(3), nullptr);
  EXPECT_EQ(dps.getDpsInitOperand(-1), nullptr);
  // Tensor and memref operands are mixed, so the op is neither purely one nor purely the other.
  EXPECT_FALSE(dps.hasPureTensorSemantics());
  EXPECT_FALSE(dps.hasPureBufferSemantics());
  // An operand of another op is no init.
  EXPECT_FALSE(dps.isDpsInit(nullptr));
}

// One piece of IR and the single message it must produce. The name becomes part of the gtest name,
// so it must be unique and made of letters, digits and underscores.
struct VerifierCase {
  const char *name;
  const char *ir;
  const char *message;
};

// Adds the parameter to the common fixture, so each case gets its own context and module.
class InterfaceVerifierTest : public InterfacesTest,
                              public ::testing::WithParamInterface<VerifierCase> {};

TEST_P(InterfaceVerifierTest, ReportsOnce) {
  parse(GetParam().ir);
  // The list must hold this message and no other, so one broken rule may not set off further
  // reports.
  EXPECT_EQ(verifyMessages(), std::vector<std::string>{GetParam().message});
}

// Each snippet breaks one rule and keeps the rest in order, so the intended check is the one that
// speaks. In slice_marker_count, for example, the lists have the right length, but the one offset
// is marked dynamic while the segment sizes supply no offset operand for it.
const VerifierCase kVerifierCases[] = {
    {"dps_init_kind",
     R"(%i = "tensor_test.opaque"() : () -> index
        "tensor_test.dps"(%i) <{operandSegmentSizes = array<i32: 0, 1>}> : (index) -> ())",
     "'tensor_test.dps' op init operand #0 must be a tensor or a memref, but got index"},
    {"dps_result_count",
     R"(%t = "tensor_test.opaque"() : () -> tensor<4xf32>
        "tensor_test.dps"(%t) <{operandSegmentSizes = array<i32: 0, 1>}> : (tensor<4xf32>) -> ())",
     "'tensor_test.dps' op expected 1 result(s), one per tensor init, but got 0"},
    {"dps_result_type",
     R"(%t = "tensor_test.opaque"() : () -> tensor<4xf32>
        %r = "tensor_test.dps"(%t) <{operandSegmentSizes = array<i32: 0, 1>}> : (tensor<4xf32>) -> tensor<?xf32>)",
     "'tensor_test.dps' op result #0 must have the type of its init operand #0 (tensor<4xf32>), "
     "but "
     "got tensor<?xf32>"},
    {"slice_list_length",
     R"(%t = "tensor_test.opaque"() : () -> tensor<4x4xf32>
        %r = "test.oss"(%t) <{operandSegmentSizes = array<i32: 1, 0, 0, 0>, static_offsets = array<i64: 0>, static_sizes = array<i64: 1, 1>, static_strides = array<i64: 1, 1>}> : (tensor<4x4xf32>) -> tensor<1x1xf32>)",
     "'test.oss' op expected 2 offset values, got 1"},
    {"slice_stride_length",
     R"(%t = "tensor_test.opaque"() : () -> tensor<4xf32>
        %r = "test.oss"(%t) <{operandSegmentSizes = array<i32: 1, 0, 0, 0>, static_offsets = array<i64: 0>, static_sizes = array<i64: 1>, static_strides = array<i64>}> : (tensor<4xf32>) -> tensor<1xf32>)",
     "'test.oss' op expected 1 stride values, got 0"},
    {"slice_marker_count",
     R"(%t = "tensor_test.opaque"() : () -> tensor<4xf32>
        %r = "test.oss"(%t) <{operandSegmentSizes = array<i32: 1, 0, 0, 0>, static_offsets = array<i64: -9223372036854775808>, static_sizes = array<i64: 1>, static_strides = array<i64: 1>}> : (tensor<4xf32>) -> tensor<1xf32>)",
     "'test.oss' op expected 1 dynamic offset operands, got 0"},
    {"slice_negative_size",
     R"(%t = "tensor_test.opaque"() : () -> tensor<4x4xf32>
        %r = "test.oss"(%t) <{operandSegmentSizes = array<i32: 1, 0, 0, 0>, static_offsets = array<i64: 0, 0>, static_sizes = array<i64: 1, -2>, static_strides = array<i64: 1, 1>}> : (tensor<4x4xf32>) -> tensor<1x1xf32>)",
     "'test.oss' op static size -2 at position 1 is negative"},
    {"dim_not_shaped",
     R"(%i = "tensor_test.opaque"() : () -> index
        %d = "test.dim_of"(%i, %i) : (index, index) -> index)",
     "'test.dim_of' op expected a shaped value"},
    {"dim_result",
     R"(%t = "tensor_test.opaque"() : () -> tensor<4xf32>
        %i = "tensor_test.opaque"() : () -> index
        %d = "test.dim_of"(%t, %i) : (tensor<4xf32>, index) -> i32)",
     "'test.dim_of' op expected a single result of index type"},
};

INSTANTIATE_TEST_SUITE_P(Interfaces, InterfaceVerifierTest, ::testing::ValuesIn(kVerifierCases),
                         [](const auto &info) { return std::string(info.param.name); });

//===----------------------------------------------------------------------===//
// OffsetSizeAndStrideOpInterface defaults
//===----------------------------------------------------------------------===//

TEST_F(InterfacesTest, OffsetSizeAndStrideDefaults) {
  // The first two slices are alike, with offsets [%o, 0], sizes [4, %s] and strides [1, 1]. The
  // smallest 64-bit integer in a static list marks an entry whose value comes from an operand. The
  // third slice is fully static and has a stride of 2.
  parse(R"(
    %t = "tensor_test.opaque"() : () -> tensor<8x8xf32>
    %o = "tensor_test.opaque"() : () -> index
    %s = "tensor_test.opaque"() : () -> index
    %0 = "test.oss"(%t, %o, %s) <{operandSegmentSizes = array<i32: 1, 1, 1, 0>, static_offsets = array<i64: -9223372036854775808, 0>, static_sizes = array<i64: 4, -9223372036854775808>, static_strides = array<i64: 1, 1>}> : (tensor<8x8xf32>, index, index) -> tensor<4x?xf32>
    %1 = "test.oss"(%t, %o, %s) <{operandSegmentSizes = array<i32: 1, 1, 1, 0>, static_offsets = array<i64: -9223372036854775808, 0>, static_sizes = array<i64: 4, -9223372036854775808>, static_strides = array<i64: 1, 1>}> : (tensor<8x8xf32>, index, index) -> tensor<4x?xf32>
    %2 = "test.oss"(%t) <{operandSegmentSizes = array<i32: 1, 0, 0, 0>, static_offsets = array<i64: 0, 0>, static_sizes = array<i64: 4, 4>, static_strides = array<i64: 1, 2>}> : (tensor<8x8xf32>) -> tensor<4x4xf32>
  )");
  EXPECT_TRUE(verifyMessages().empty());
  auto slice = cast<OffsetSizeAndStrideOpInterface>(find("test.oss", 0));
  auto twin = cast<OffsetSizeAndStrideOpInterface>(find("test.oss", 1));
  auto constant = cast<OffsetSizeAndStrideOpInterface>(find("test.oss", 2));
  // Opaque op 0 is the source tensor, so the offset and the size are numbers 1 and 2.
  Value o = find("tensor_test.opaque", 1)->getResult(0),
        s = find("tensor_test.opaque", 2)->getResult(0);

  // The mixed list merges the two sources in position order: a static entry comes as an attribute,
  // a dynamic one as the operand that supplies it.
  SmallVector<OpFoldResult> sizes = slice.getMixedSizes();
  ASSERT_EQ(sizes.size(), 2u);
  EXPECT_EQ(cast<IntegerAttr>(sizes[0].getAttribute()).getInt(), 4);
  EXPECT_EQ(sizes[1].getValue(), s);
  EXPECT_EQ(slice.getMixedOffsets()[0].getValue(), o);
  EXPECT_TRUE(slice.isDynamicOffset(0));
  EXPECT_FALSE(slice.isDynamicOffset(1));
  // A position past the rank is not an error here: it is simply not dynamic, while the static size
  // at such a position reads as the dynamic marker.
  EXPECT_FALSE(slice.isDynamicSize(7));
  EXPECT_EQ(slice.getStaticSize(0), 4);
  EXPECT_EQ(slice.getStaticSize(9), kDyn);
  // These are operand numbers of the whole op. The source is operand 0, so the one dynamic offset
  // is 1 and the one dynamic size is 2.
  EXPECT_EQ(slice.getIndexOfDynamicOffset(0), 1u);
  EXPECT_EQ(slice.getIndexOfDynamicSize(1), 2u);
  EXPECT_EQ(slice.getDynamicSize(1), s);
  // Size 0 is the static 4, so there is no operand to return.
  EXPECT_FALSE(slice.getDynamicSize(0));
  EXPECT_TRUE(slice.hasUnitStride());
  // The first offset is a run-time value, so it cannot count as zero even though the second one
  // is.
  EXPECT_FALSE(slice.hasZeroOffset());
  EXPECT_TRUE(constant.hasZeroOffset());
  EXPECT_FALSE(constant.hasUnitStride());

  // The callback decides whether two entries are equal. The twin uses the very same values for its
  // dynamic entries, so plain identity is enough.
  auto identical = [](OpFoldResult a, OpFoldResult b) { return a == b; };
  EXPECT_TRUE(slice.isSameAs(twin, identical));
  EXPECT_FALSE(slice.isSameAs(constant, identical));
}

//===----------------------------------------------------------------------===//
// ShapedDimOpInterface and integer ranges
//===----------------------------------------------------------------------===//

TEST_F(InterfacesTest, DimOutsideTheRankVerifies) {
  // The index is the result of an opaque op, so nothing tells whether it lies within the rank of
  // 2, and the op must verify all the same.
  parse(R"(
    %t = "tensor_test.opaque"() : () -> tensor<4x?xf32>
    %i = "tensor_test.opaque"() : () -> index
    %d = "test.dim_of"(%t, %i) : (tensor<4x?xf32>, index) -> index
  )");
  EXPECT_TRUE(verifyMessages().empty());
}

// The last argument marks the bits as signed, so a negative number such as -2 keeps its meaning in
// 64 bits.
APInt i64(int64_t v) { return APInt(64, static_cast<uint64_t>(v), true); }

TEST_F(InterfacesTest, ShapedDimRanges) {
  parse(R"(
    %t = "tensor_test.opaque"() : () -> tensor<4x?x7xf32>
    %i = "tensor_test.opaque"() : () -> index
    %d = "test.dim_of"(%t, %i) : (tensor<4x?x7xf32>, index) -> index
    %u = "tensor_test.opaque"() : () -> tensor<*xf32>
    %e = "test.dim_of"(%u, %i) : (tensor<*xf32>, index) -> index
  )");
  auto dim = cast<ShapedDimOpInterface>(find("test.dim_of", 0));
  auto unranked = cast<ShapedDimOpInterface>(find("test.dim_of", 1));
  // The fallback when the extent cannot be told: an extent is never negative, and nothing more is
  // known.
  ConstantIntRanges nonNegative =
      ConstantIntRanges::fromSigned(i64(0), APInt::getSignedMaxValue(64));
  struct Case {
    IntegerValueRange dims;
    ConstantIntRanges expected;
  };
  // The answer covers the extents of all indices that the range allows and the rank of 3 contains.
  // Index 0 gives exactly 4, and index 1 is dynamic, so it gives the fallback. Indices 5 and -1
  // name no dimension, and an uninitialized range names none yet, so these give the fallback as
  // well.
  const Case cases[] = {
      {ConstantIntRanges::constant(i64(0)), ConstantIntRanges::constant(i64(4))},
      {ConstantIntRanges::constant(i64(1)), nonNegative},
      // Only index 2 of [2, 5] is inside the rank.
      {ConstantIntRanges::fromSigned(i64(2), i64(5)), ConstantIntRanges::constant(i64(7))},
      // [0, 2] takes in the dynamic extent 1.
      {ConstantIntRanges::fromSigned(i64(0), i64(2)), nonNegative},
      {ConstantIntRanges::constant(i64(5)), nonNegative},
      {ConstantIntRanges::constant(i64(-1)), nonNegative},
      {IntegerValueRange(), nonNegative},
  };
  for (const Case &c : cases)
    EXPECT_EQ(intrange::inferShapedDimOpInterface(dim, c.dims), c.expected);
  // Without a rank there are no extents to look up, so even a known index of 0 helps nothing.
  EXPECT_EQ(intrange::inferShapedDimOpInterface(unranked, ConstantIntRanges::constant(i64(0))),
            nonNegative);
}

TEST_F(InterfacesTest, IntegerRangesFromOptional) {
  parse(R"(
    %r = "itest.range"() {lo = -2, hi = 5} : () -> index
  )");
  auto range = cast<InferIntRangeInterface>(find("itest.range"));
  std::vector<IntegerValueRange> seen;
  // Appending instead of overwriting makes the number of callback calls visible, and the size
  // checks rely on that.
  auto record = [&](Value, const IntegerValueRange &r) { seen.push_back(r); };
  range.inferResultRangesFromOptional({}, record);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].getValue(), ConstantIntRanges::fromSigned(i64(-2), i64(5)));
  // Crossing zero, the unsigned view is everything.
  EXPECT_TRUE(seen[0].getValue().umin().isZero());
  // As an unsigned number -2 lies just below 2^64, so a range that holds both -2 and 0 has to
  // stretch from zero to all ones.
  EXPECT_TRUE(seen[0].getValue().umax().isAllOnes());

  // An operand not known yet: the results get their full range.
  seen.clear();
  // The op has no operands and ignores the argument ranges. Getting the full range instead of [-2,
  // 5] therefore shows that the default stopped at the unknown entry and did not ask the op.
  IntegerValueRange unknown[] = {IntegerValueRange()};
  range.inferResultRangesFromOptional(unknown, record);
  ASSERT_EQ(seen.size(), 1u);
  EXPECT_EQ(seen[0].getValue(), ConstantIntRanges::maxRange(64));

  ConstantIntRanges a = ConstantIntRanges::fromSigned(i64(1), i64(3));
  ConstantIntRanges b = ConstantIntRanges::fromSigned(i64(2), i64(9));
  // The union is the smallest range around both, [1, 9], and the intersection is the part they
  // share, [2, 3].
  EXPECT_EQ(a.rangeUnion(b), ConstantIntRanges::fromSigned(i64(1), i64(9)));
  EXPECT_EQ(a.intersection(b), ConstantIntRanges::fromSigned(i64(2), i64(3)));
  EXPECT_EQ(ConstantIntRanges::constant(i64(3)).getConstantValue(), i64(3));
  // The range [1, 3] holds more than one number, so there is no constant to give.
  EXPECT_FALSE(a.getConstantValue());
  // An uninitialized range takes over in a meet but is neutral in a join, which returns the other
  // range unchanged.
  EXPECT_TRUE(IntegerValueRange::meet(a, IntegerValueRange()).isUninitialized());
  EXPECT_EQ(IntegerValueRange::join(a, IntegerValueRange()).getValue(), a);
}

//===----------------------------------------------------------------------===//
// ReifyRankedShapedTypeOpInterface
//===----------------------------------------------------------------------===//

TEST_F(InterfacesTest, ReificationAndItsFailures) {
  // The result has two dynamic extents with a static 8 between them, and the two operands supply
  // the dynamic ones in order.
  parse(R"(
    %m = "tensor_test.opaque"() : () -> index
    %n = "tensor_test.opaque"() : () -> index
    %r = "test.reify_shape"(%m, %n) : (index, index) -> tensor<?x8x?xf32>
    %f = "itest.unreifiable"(%m) : (index) -> tensor<?xf32>
  )");
  auto reify = cast<ReifyRankedShapedTypeOpInterface>(find("test.reify_shape"));
  auto failing = cast<ReifyRankedShapedTypeOpInterface>(find("itest.unreifiable"));
  OpBuilder builder(&context);
  Value m = find("tensor_test.opaque", 0)->getResult(0),
        n = find("tensor_test.opaque", 1)->getResult(0);

  // A dynamic extent comes back as the operand that holds it and the static one as an integer
  // attribute, so no new op is needed to describe this shape.
  FailureOr<SmallVector<OpFoldResult>> shape = reify.reifyShapeOfResult(builder, 0);
  ASSERT_TRUE(succeeded(shape));
  ASSERT_EQ(shape->size(), 3u);
  EXPECT_EQ((*shape)[0].getValue(), m);
  EXPECT_EQ(cast<IntegerAttr>((*shape)[1].getAttribute()).getInt(), 8);
  // Dimension 2 is the second dynamic extent, hence the second operand and not the third.
  FailureOr<OpFoldResult> extent = reify.reifyDimOfResult(builder, 0, 2);
  ASSERT_TRUE(succeeded(extent));
  EXPECT_EQ(extent->getValue(), n);

  struct Case {
    int result, dim;
    const char *message;
  };
  // The op has one result of rank 3, so only result 0 and dimensions 0 to 2 are valid. The rows
  // step just outside on both sides, one index at a time.
  const Case cases[] = {
      {1, 0, "'test.reify_shape' op invalid result index"},
      {-1, 0, "'test.reify_shape' op invalid result index"},
      {0, 3, "'test.reify_shape' op invalid dimension"},
      {0, -1, "'test.reify_shape' op invalid dimension"},
  };
  for (const Case &c : cases) {
    // A new capture for each row keeps the messages of earlier rows out of the comparison.
    DiagnosticCapture capture(&context);
    EXPECT_TRUE(failed(reify.reifyDimOfResult(builder, c.result, c.dim)));
    EXPECT_EQ(capture.getMessages(), std::vector<std::string>{c.message});
  }
  // An op that cannot reify fails without a message of the defaults.
  DiagnosticCapture capture(&context);
  EXPECT_TRUE(failed(failing.reifyShapeOfResult(builder, 0)));
  EXPECT_TRUE(failed(failing.reifyDimOfResult(builder, 0, 0)));
  EXPECT_TRUE(capture.empty());
  ReifiedRankedShapedTypeDims dims;
  // The free function takes any op, and one without the interface gives a plain failure.
  EXPECT_TRUE(failed(reifyResultShapes(builder, find("tensor_test.opaque"), dims)));
}

//===----------------------------------------------------------------------===//
// External models and identity-only interfaces
//===----------------------------------------------------------------------===//

using tensor_test::OpaqueOp;

// The body is empty because the model base supplies the defaults; attaching it is enough for isa
// to succeed.
struct OpaqueValueBounds
    : public ValueBoundsOpInterface::ExternalModel<OpaqueValueBounds, OpaqueOp> {};

// An external model is not the op itself, so its methods receive the op as their first argument.
struct OpaqueInParallel : public InParallelOpInterface::ExternalModel<OpaqueInParallel, OpaqueOp> {
  SmallVector<Operation *> getYieldingOps(Operation *op) const { return {op}; }
  OpResult getParentResult(Operation *, int64_t) const { return OpResult(); }
};

TEST_F(InterfacesTest, ExternalModelsAttachAfterRegistration) {
  parse(R"(
    %a = "tensor_test.opaque"() : () -> index
  )");
  Operation *plain = find("tensor_test.opaque");
  EXPECT_FALSE(isa<ValueBoundsOpInterface>(plain));
  // The models are attached to the op's registration in this context and not to one instance, so
  // the op that was parsed earlier gains the interfaces too. gtest builds a new fixture, and with
  // it a new context, for each test, so this does not reach the others.
  OpaqueOp::attachInterface<OpaqueValueBounds, OpaqueInParallel>(context);
  ASSERT_TRUE(isa<ValueBoundsOpInterface>(plain));
  // The model returns the op it was given, which shows that the call is made on the right
  // instance.
  EXPECT_EQ(cast<InParallelOpInterface>(plain).getYieldingOps(), SmallVector<Operation *>{plain});
}

TEST_F(InterfacesTest, IdentityOnlyInterfaces) {
  parse(R"(%a = "tensor_test.opaque"() : () -> index)");
  Operation *plain = find("tensor_test.opaque");
  EXPECT_FALSE(isa<LoopLikeOpInterface>(plain));
  EXPECT_FALSE(isa<linalg::RelayoutOpInterface>(plain));
  EXPECT_FALSE(isa<bufferization::BufferizableOpInterface>(plain));
  const TypeID ids[] = {
      LoopLikeOpInterface::getInterfaceID(),
      linalg::RelayoutOpInterface::getInterfaceID(),
      bufferization::BufferizableOpInterface::getInterfaceID(),
      transform::FindPayloadReplacementOpInterface::getInterfaceID(),
      RuntimeVerifiableOpInterface::getInterfaceID(),
      SubsetOpInterface::getInterfaceID(),
      SubsetInsertionOpInterface::getInterfaceID(),
      SubsetExtractionOpInterface::getInterfaceID(),
      TilingInterface::getInterfaceID(),
      ValueBoundsOpInterface::getInterfaceID(),
      ReifyRankedShapedTypeOpInterface::getInterfaceID(),
  };
  // j starts after i, so each pair is compared once and no identifier with itself: 55 pairs for
  // the 11 interfaces.
  for (size_t i = 0; i < std::size(ids); ++i)
    for (size_t j = i + 1; j < std::size(ids); ++j)
      EXPECT_NE(ids[i], ids[j]) << i << " " << j;
  // Resolved by name: the same name is the same identifier.
  EXPECT_EQ(TilingInterface::getInterfaceID(), TypeID::getByName("vextal::TilingInterface"));
}

TEST_F(InterfacesTest, InlinerDefaults) {
  Dialect *dialect = context.getLoadedDialect("itest");
  // The base class is created directly, with nothing overridden, so the answers below are its own
  // defaults.
  DialectInlinerInterface inliner(dialect);
  parse(R"(%a = "tensor_test.opaque"() : () -> index)");
  Operation *plain = find("tensor_test.opaque");
  IRMapping mapping;
  // The three legality overloads, for a call and its callee, a region into a region and an op into
  // a region, all refuse by default. A dialect has to opt in before anything of its own is
  // inlined.
  EXPECT_FALSE(inliner.isLegalToInline(plain, plain, false));
  EXPECT_FALSE(
      inliner.isLegalToInline(&module->getRegion(0), &module->getRegion(0), false, mapping));
  EXPECT_FALSE(inliner.isLegalToInline(plain, &module->getRegion(0), false, mapping));
  EXPECT_TRUE(inliner.shouldAnalyzeRecursively(plain));
  EXPECT_EQ(inliner.getID(), DialectInlinerInterface::getInterfaceID());
}

} // namespace

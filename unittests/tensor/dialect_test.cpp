//===- dialect_test.cpp - Loading, registration and dialect hooks ---------===//

#include "tensor_test_fixture.h"

#include "vextal/dialects/complex/complex_ops.h"
#include "vextal/interfaces/destination_style_op_interface.h"
#include "vextal/interfaces/identity_only_interfaces.h"
#include "vextal/interfaces/reify_shape_interface.h"
#include "vextal/interfaces/value_bounds_op_interface.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/dialect_interface.h"
#include "vextal/ir/ir_mapping.h"
#include "vextal/rewrite/pattern_set.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace vextal::tensor {
namespace {

// The context is a fresh one, not the fixture's, so the dialects found afterwards are there
// because of the single getOrLoadDialect call. The list holds "tensor" itself and the three
// dialects expected to come in with it.
TEST(TensorDialectLoading, LoadsItsDependentDialects) {
  VextalContext context;
  context.getOrLoadDialect<TensorDialect>();
  for (StringRef name : {"affine", "arith", "complex", "tensor"})
    EXPECT_NE(context.getLoadedDialect(name), nullptr) << name.str();
}

TEST(TensorDialectLoading, DoesNotReconstructALoadingArith) {
  VextalContext context;
  // The counter is static and outlives any one context. Reading it first and expecting before + 1
  // keeps the test independent of other tests in the process that may have constructed the dialect
  // already.
  int before = tensor_test::LoadsTensorArithDialect::numConstructed;
  context.getOrLoadDialect<tensor_test::LoadsTensorArithDialect>();
  EXPECT_EQ(tensor_test::LoadsTensorArithDialect::numConstructed, before + 1);
  Dialect *arith = context.getLoadedDialect("arith");
  ASSERT_NE(arith, nullptr);
  // The type id tells which class answers to the name "arith". It has to be the test's own
  // dialect, so the tensor dialect's dependency on "arith" was met by the instance already being
  // set up and not by a second one.
  EXPECT_EQ(arith->getTypeID(), TypeID::get<tensor_test::LoadsTensorArithDialect>());
  for (StringRef name : {"affine", "complex", "tensor"})
    EXPECT_NE(context.getLoadedDialect(name), nullptr) << name.str();
}

using TensorDialectTest = TensorTest;

/// The class opgen names an op by: "tensor.extract_slice" -> "ExtractSliceOp".
std::string className(StringRef opName) {
  std::string name;
  // Starting with true capitalises the first letter, and each underscore sets the flag again while
  // being dropped itself. "tensor.from_elements" gives "From", then "Elements", then the suffix,
  // hence "FromElementsOp".
  bool upper = true;
  for (char c : opName.substr(opName.find('.') + 1)) {
    if (c == '_') {
      upper = true;
      continue;
    }
    // The cast to unsigned char is needed because std::toupper has undefined behaviour for
    // negative values other than EOF, and plain char may be signed. The int it returns is narrowed
    // back before it is appended.
    name += upper ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c;
    upper = false;
  }
  return name + "Op";
}

TEST_F(TensorDialectTest, RegistersOpsInClassNameOrder) {
  // The names are collected in the order the context lists its operations, filtered to this
  // dialect and not rearranged, so the sort check below judges that order itself.
  std::vector<std::string> classes;
  for (RegisteredOperationName info : getRegisteredOperations(&context))
    if (info.getDialect().getNamespace() == "tensor")
      classes.push_back(className(info.getStringRef()));
  // An empty list also counts as sorted. The membership loop that follows keeps the test from
  // passing when no tensor op was collected at all.
  EXPECT_TRUE(std::is_sorted(classes.begin(), classes.end())) << ::testing::PrintToString(classes);
  for (const char *cls : {"BitcastOp", "CastOp", "DimOp", "EmptyOp", "ExtractSliceOp",
                          "InsertSliceOp", "ParallelInsertSliceOp", "RankOp"})
    EXPECT_NE(std::find(classes.begin(), classes.end(), cls), classes.end()) << cls;
}

TEST_F(TensorDialectTest, RecordsPromisedInterfaces) {
  auto *dialect = context.getLoadedDialect<TensorDialect>();
  // The count is exact, so adding or dropping a promised interface in the dialect means changing
  // this number too. The checks below then sample single pairs, including two that must not be
  // promised.
  EXPECT_EQ(dialect->getNumPromisedInterfaces(), 43u);
  // The second pair of parentheses is required: without it the preprocessor would split the macro
  // argument at the comma between the template arguments.
  EXPECT_TRUE((dialect->hasPromisedInterface<ValueBoundsOpInterface, RankOp>()));
  EXPECT_TRUE((dialect->hasPromisedInterface<TilingInterface, PadOp>()));
  EXPECT_TRUE((dialect->hasPromisedInterface<ReifyRankedShapedTypeOpInterface, CollapseShapeOp>()));
  EXPECT_FALSE(
      (dialect->hasPromisedInterface<bufferization::BufferizableOpInterface, BitcastOp>()));
  EXPECT_FALSE((dialect->hasPromisedInterface<ValueBoundsOpInterface, ExpandShapeOp>()));
}

TEST_F(TensorDialectTest, InlinerAllowsOpsAndRegionsButNotCalls) {
  auto *dialect = context.getLoadedDialect<TensorDialect>();
  auto *inliner = dialect->getRegisteredInterface<DialectInlinerInterface>();
  ASSERT_NE(inliner, nullptr);
  OwningOpRef<Operation *> module = parse("func.func @f(%t: tensor<4xf32>) {\n"
                                          "  %c = tensor.cast %t : tensor<4xf32> to tensor<?xf32>\n"
                                          "  func.return\n}\n");
  ASSERT_TRUE(module);
  Operation *cast = find(module.get(), "tensor.cast");
  Operation *func = find(module.get(), "func.func");
  IRMapping mapping;
  // The argument list picks the overload. An operation or a region going into a region, with a
  // mapping, asks about moving code; two operations without a mapping ask about a call and its
  // callee, which the dialect refuses.
  EXPECT_TRUE(inliner->isLegalToInline(cast, &func->getRegion(0), false, mapping));
  EXPECT_TRUE(inliner->isLegalToInline(&func->getRegion(0), &func->getRegion(0), true, mapping));
  EXPECT_FALSE(inliner->isLegalToInline(cast, func, false));
}

TEST_F(TensorDialectTest, MaterializesArithComplexOrNothing) {
  auto *dialect = context.getLoadedDialect<TensorDialect>();
  OwningOpRef<Operation *> module = parse("func.func @f() {\n  func.return\n}\n");
  ASSERT_TRUE(module);
  Operation *ret = find(module.get(), "func.return");
  OpBuilder builder(&context);
  builder.setInsertionPoint(ret);
  Type i32 = IntegerType::get(&context, 32);
  Type complexF32 = ComplexType::get(f32());
  // The same two-element array is used in two cases below. With a complex type it becomes
  // "complex.constant", with f32 it builds nothing, so the value alone does not decide the
  // outcome; the requested type counts as well.
  Attribute parts =
      ArrayAttr::get(&context, {FloatAttr::get(f32(), 1.0), FloatAttr::get(f32(), 2.0)});
  struct Case {
    Attribute value;
    Type type;
    const char *expected; // null: nothing built
  } cases[] = {
      {IntegerAttr::get(i32, 7), i32, "arith.constant"},
      {builder.getIndexAttr(3), index(), "arith.constant"},
      {parts, complexF32, "complex.constant"},
      {StringAttr::get(&context, "x"), f32(), nullptr},
      {parts, f32(), nullptr},
  };
  for (const Case &c : cases) {
    Operation *op = dialect->materializeConstant(builder, c.value, c.type, loc());
    // For a refused pair the hook returns null and there is no op to inspect, so the loop moves on
    // before the name and type checks.
    if (!c.expected) {
      EXPECT_EQ(op, nullptr);
      continue;
    }
    ASSERT_NE(op, nullptr) << c.expected;
    EXPECT_EQ(op->getName().getStringRef(), c.expected);
    EXPECT_EQ(op->getResult(0).getType(), c.type);
  }
}

/// The debug names of the patterns a hook adds, in order; every benefit is 1.
static std::vector<std::string> patternNames(RewritePatternSet &set) {
  std::vector<std::string> names;
  for (auto &pattern : set.getNativePatterns()) {
    // The benefit is checked here so that each caller gets the check for free. A mismatch is
    // reported without ending the loop, and the returned list stays complete.
    EXPECT_EQ(pattern->getBenefit(), PatternBenefit(1));
    names.push_back(pattern->getDebugName().str());
  }
  return names;
}

TEST_F(TensorDialectTest, CanonicalizationPatternsInOrder) {
  RewritePatternSet dialectSet(&context);
  context.getLoadedDialect<TensorDialect>()->getCanonicalizationPatterns(dialectSet);
  // Dialect-wide patterns are collected separately from those of single ops. This one is matched
  // by interface instead of by op name, which is why the next check compares an interface id.
  EXPECT_EQ(patternNames(dialectSet), std::vector<std::string>{"FoldTensorCastProducerOp"});
  EXPECT_EQ(dialectSet.getNativePatterns()[0]->getRootInterfaceID(),
            DestinationStyleOpInterface::getInterfaceID());

  // The lists are compared as whole vectors, so number, order and spelling all count. Moving a
  // pattern class out of its anonymous namespace changes its debug name and has to be followed
  // here. An empty list states that the op adds no pattern.
  struct Case {
    StringRef op;
    std::vector<std::string> names;
  } cases[] = {
      {"tensor.bitcast", {"(anonymous namespace)::ChainedTensorBitcast"}},
      {"tensor.cast",
       {"(anonymous namespace)::ChainedTensorCast",
        "(anonymous namespace)::TensorCastExtractSlice"}},
      {"tensor.dim",
       {"(anonymous namespace)::DimOfCastOp", "(anonymous namespace)::DimOfDestStyleOp",
        "(anonymous namespace)::DimOfReshapeOp"}},
      {"tensor.empty",
       {"(anonymous namespace)::FoldEmptyTensorWithCastOp",
        "(anonymous namespace)::FoldEmptyTensorWithDimOp",
        "(anonymous namespace)::ReplaceEmptyTensorStaticShapeDims"}},
      {"tensor.rank", {}},
      {"tensor.extract", {"(anonymous namespace)::ExtractFromTensorCast"}},
      {"tensor.from_elements", {"(anonymous namespace)::ExtractElementFromIndexCast"}},
      {"tensor.generate",
       {"(anonymous namespace)::ExtractFromTensorGenerate",
        "(anonymous namespace)::StaticTensorGenerate"}},
      {"tensor.gather", {}},
      {"tensor.insert", {}},
      {"tensor.scatter", {}},
      {"tensor.splat", {}},
      {"tensor.yield", {}},
  };
  for (const Case &c : cases) {
    // A new set for every op keeps the patterns of earlier cases out of the comparison.
    RewritePatternSet set(&context);
    std::optional<RegisteredOperationName> info = RegisteredOperationName::lookup(c.op, &context);
    ASSERT_TRUE(info);
    info->getCanonicalizationPatterns(set, &context);
    EXPECT_EQ(patternNames(set), c.names) << c.op.str();
  }
}

} // namespace
} // namespace vextal::tensor

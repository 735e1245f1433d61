//===- folder_test.cpp - createOrFold and OperationFolder -----------------===//

#include "unittests/rewrite/test_support.h"

#include "vextal/ir/builtin_types.h"
#include "vextal/rewrite/create_or_fold.h"
#include "vextal/rewrite/operation_folder.h"

namespace vextal::rewrite_test {
namespace {

class FolderTest : public RewriteTest {
protected:
  /// A function `@f(%x: i32, %y: i32)` whose body holds `body` before the
  /// return; `entry` is its block.
  void build(StringRef body) {
    module = parse("func.func @f(%x: i32, %y: i32) {\n" + body.str() + "\n  func.return\n}\n");
    ASSERT_TRUE(module);
    entry = &find(module.get(), "func.func")->getRegion(0).front();
  }
  Value arg(unsigned i) { return entry->getArgument(i); }
  Value constant(int64_t value) {
    OpBuilder b(entry, entry->begin());
    Type i32 = IntegerType::get(&context, 32);
    return rwtest::ConstantOp::create(b, UnknownLoc::get(&context), i32,
                                      IntegerAttr::get(i32, value))
        .getOutput();
  }

  OwningOpRef<Operation *> module;
  Block *entry = nullptr;
};

TEST_F(FolderTest, CreateOrFold) {
  build("");
  Value c2 = constant(2), c3 = constant(3), c0 = constant(0);
  OpBuilder b(entry->getTerminator());
  RecordingListener listener;
  b.setListener(&listener);
  Location loc = UnknownLoc::get(&context);
  Type i32 = IntegerType::get(&context, 32);

  // Two constants: a new constant at the insertion point, no add.
  Value sum = createOrFold<rwtest::AddOp>(b, loc, i32, c2, c3);
  auto sumOp = dyn_cast_or_null<rwtest::ConstantOp>(sum.getDefiningOp());
  ASSERT_TRUE(sumOp);
  EXPECT_EQ(cast<IntegerAttr>(sumOp.getValueAttr()).getInt(), 5);
  EXPECT_EQ(sumOp->getBlock(), entry);
  EXPECT_EQ(listener.events, std::vector<std::string>{"inserted rwtest.constant"});

  // x + 0: the operand itself, nothing created.
  listener.events.clear();
  EXPECT_EQ(createOrFold<rwtest::AddOp>(b, loc, i32, arg(0), c0), arg(0));
  EXPECT_TRUE(listener.events.empty());

  // 2 * x folds in place: the op is created, with the constant moved right.
  Value product = createOrFold<rwtest::MulOp>(b, loc, i32, c2, arg(0));
  auto mul = dyn_cast_or_null<rwtest::MulOp>(product.getDefiningOp());
  ASSERT_TRUE(mul);
  EXPECT_EQ(mul.getLhs(), arg(0));
  EXPECT_EQ(mul.getRhs(), c2);
  EXPECT_EQ(mul->getBlock(), entry);

  // x + y does not fold: created as is.
  Value plain = createOrFold<rwtest::AddOp>(b, loc, i32, arg(0), arg(1));
  EXPECT_TRUE(isa<rwtest::AddOp>(plain.getDefiningOp()));
  EXPECT_EQ(count(module.get(), "rwtest.add"), 1u);
}

TEST_F(FolderTest, TryToFoldSharesOneConstantPerIsolatedRegion) {
  build(R"(
  %c1 = "rwtest.constant"() <{value = 1 : i32}> : () -> i32
  %a = "rwtest.add"(%c1, %c1) : (i32, i32) -> i32
  "rwtest.region"() ({
    %b = "rwtest.add"(%c1, %c1) : (i32, i32) -> i32
    "rwtest.use"(%b) : (i32) -> ()
  }) : () -> ()
  "rwtest.isolated"() ({
    %c = "rwtest.constant"() <{value = 1 : i32}> : () -> i32
    %d = "rwtest.add"(%c, %c) : (i32, i32) -> i32
    "rwtest.use"(%d) : (i32) -> ()
  }) : () -> ()
  "rwtest.use"(%a) : (i32) -> ()
  )");
  OperationFolder folder(&context);
  SmallVector<Operation *, 4> adds;
  module->walk([&](rwtest::AddOp op) { adds.push_back(op); });
  ASSERT_EQ(adds.size(), 3u);
  for (Operation *add : adds)
    EXPECT_TRUE(succeeded(folder.tryToFold(add)));

  SmallVector<Value, 3> uses;
  module->walk([&](rwtest::UseOp op) { uses.push_back(op->getOperand(0)); });
  ASSERT_EQ(uses.size(), 3u);
  // Post-order: the use in rwtest.region, the one in rwtest.isolated, the
  // outer one. The function's two sums share the constant at the top of
  // its body; the isolated region has its own, at the top of its body.
  EXPECT_EQ(uses[0].getDefiningOp(), uses[2].getDefiningOp());
  EXPECT_EQ(uses[0].getDefiningOp(), &entry->front());
  Operation *isolated = find(module.get(), "rwtest.isolated");
  EXPECT_EQ(uses[1].getDefiningOp(), &isolated->getRegion(0).front().front());
  EXPECT_EQ(count(module.get(), "rwtest.add"), 0u);
}

TEST_F(FolderTest, TryToFoldReportsInPlaceAndFailure) {
  build(R"(
  %c2 = "rwtest.constant"() <{value = 2 : i32}> : () -> i32
  %m = "rwtest.mul"(%c2, %x) : (i32, i32) -> i32
  %s = "rwtest.add"(%x, %y) : (i32, i32) -> i32
  "rwtest.use"(%m, %s) : (i32, i32) -> ()
  )");
  RecordingListener listener;
  OperationFolder folder(&context, &listener);
  Operation *mul = find(module.get(), "rwtest.mul");
  bool inPlace = false;
  EXPECT_TRUE(succeeded(folder.tryToFold(mul, &inPlace)));
  EXPECT_TRUE(inPlace);
  EXPECT_EQ(listener.events, std::vector<std::string>{"modified rwtest.mul"});
  // Now canonical: nothing more to do.
  EXPECT_TRUE(failed(folder.tryToFold(mul, &inPlace)));
  EXPECT_FALSE(inPlace);

  std::string before = print(module.get());
  EXPECT_TRUE(failed(folder.tryToFold(find(module.get(), "rwtest.add"))));
  EXPECT_EQ(print(module.get()), before);
}

TEST_F(FolderTest, InsertKnownConstantErasesDuplicates) {
  build(R"(
  "rwtest.use"(%x) : (i32) -> ()
  %a = "rwtest.constant"() <{value = 7 : i32}> : () -> i32
  %b = "rwtest.constant"() <{value = 7 : i32}> : () -> i32
  %c = "rwtest.constant"() <{value = 7 : i64}> : () -> i64
  "rwtest.use"(%a, %b, %c) : (i32, i32, i64) -> ()
  )");
  OperationFolder folder(&context);
  SmallVector<Operation *, 3> constants;
  module->walk([&](rwtest::ConstantOp op) { constants.push_back(op); });
  ASSERT_EQ(constants.size(), 3u);
  EXPECT_FALSE(folder.insertKnownConstant(constants[0]));
  // Entered constants open the entry block.
  EXPECT_EQ(&entry->front(), constants[0]);
  EXPECT_TRUE(folder.insertKnownConstant(constants[1]));
  // Another type is another constant.
  EXPECT_FALSE(folder.insertKnownConstant(constants[2]));
  Operation *use = &*std::prev(entry->end(), 2);
  EXPECT_EQ(use->getOperand(0), use->getOperand(1));
  EXPECT_EQ(count(module.get(), "rwtest.constant"), 2u);

  // A forgotten constant is entered anew rather than reused.
  folder.notifyRemoval(constants[0]);
  EXPECT_FALSE(folder.isKnownConstant(constants[0]));
  EXPECT_FALSE(folder.insertKnownConstant(constants[0]));
}

TEST_F(FolderTest, GetOrCreateConstantRefusesWhatTheDialectCannotBuild) {
  build("");
  OperationFolder folder(&context);
  Dialect *dialect = context.getLoadedDialect("rwtest");
  Type i32 = IntegerType::get(&context, 32);
  Location loc = UnknownLoc::get(&context);
  Value seven = folder.getOrCreateConstant(entry, dialect, IntegerAttr::get(i32, 7), i32, loc);
  ASSERT_TRUE(seven);
  EXPECT_EQ(folder.getOrCreateConstant(entry, dialect, IntegerAttr::get(i32, 7), i32, loc), seven);
  // A value whose type differs from the one asked for, and an untyped one.
  EXPECT_FALSE(folder.getOrCreateConstant(entry, dialect, IntegerAttr::get(i32, 7),
                                          IntegerType::get(&context, 64), loc));
  EXPECT_FALSE(
      folder.getOrCreateConstant(entry, dialect, StringAttr::get(&context, "s"), i32, loc));
  EXPECT_EQ(count(module.get(), "rwtest.constant"), 1u);
}

} // namespace
} // namespace vextal::rewrite_test

//===- verifier_test.cpp - Verification phases, messages and SSA ----------===//

#include "test_ops.h"

#include "vextal/ir/verifier.h"

#include <gtest/gtest.h>

using namespace vextal;
using namespace tops;

namespace {

// Checks which verification steps run and in what order, the exact messages for invalid IR, and
// that threaded runs report the same as sequential ones. The fixture owns a detached isolated op
// with a single block; tests append ops to that block through the shared builder. They then call
// errors(), which verifies the whole tree, returns the captured messages and leaves the outcome in
// a field for the test to check. The message cases reuse the fixture through callbacks that each
// build one piece of broken IR.
class VerifierTest : public ::testing::Test {
public:
  VerifierTest() : builder(&ctx) {
    ctx.getOrLoadDialect<TestOpsDialect>();
    loc = builder.getUnknownLoc();
    i32 = builder.getI32Type();
    // A detached isolated op holds the IR under test.
    OperationState state(loc, "tops.isolated");
    state.addRegion();
    root = Operation::create(state);
    body = &root->getRegion(0).emplaceBlock();
    arg0 = body->addArgument(i32, loc);
    builder.setInsertionPointToEnd(body);
    verifyLog().clear();
  }
  // The root sits in no block, so nothing else erases it. The destructor body runs before the
  // members are destroyed, so the root and the ops inside it go while the context still exists.
  ~VerifierTest() override { root->erase(); }

  std::vector<std::string> errors() {
    // The capture collects diagnostics while it is in scope, so a failure expected by a test lands
    // in the returned messages.
    DiagnosticCapture capture(&ctx);
    result = verify(root);
    return capture.getMessages();
  }

  // The context comes first because the builder is constructed from its address. The fields are
  // public because the case callbacks and stateFor() reach them from outside the class.
  VextalContext ctx;
  OpBuilder builder;
  Location loc;
  Type i32;
  Operation *root;
  Block *body;
  BlockArgument arg0;
  LogicalResult result = success();
};

TEST_F(VerifierTest, FirstPhaseRunsInListOrderAndStopsAtFirstFailure) {
  struct Case {
    const char *failAttr;
    std::vector<std::string> log;
  } cases[] = {
      {nullptr,
       {"A", "invariants", "B", "interface", "verify", "region-A:tops.ordered", "verifyRegions:0"}},
      {"fail_a", {"A"}},
      {"fail_invariants", {"A", "invariants"}},
      {"fail_b", {"A", "invariants", "B"}},
      {"fail_interface", {"A", "invariants", "B", "interface"}},
  };
  // Each expected log ends with the step that fails: fail_b gives A, invariants, B, and neither
  // the interface step nor the region steps follow. Verification starts at the op itself, and the
  // op is erased after its case so that the next one starts afresh.
  for (const Case &c : cases) {
    Operation *op = builder.create(loc, "tops.ordered");
    if (c.failAttr)
      op->setAttr(c.failAttr, builder.getUnitAttr());
    verifyLog().clear();
    DiagnosticCapture capture(&ctx);
    EXPECT_EQ(succeeded(verify(op)), c.failAttr == nullptr);
    EXPECT_EQ(verifyLog(), c.log) << (c.failAttr ? c.failAttr : "none");
    op->erase();
  }
}

TEST_F(VerifierTest, NestedOpsBeforeSecondPhase) {
  RegionOp outer = RegionOp::create(builder, loc);
  OpBuilder inner = OpBuilder::atBlockEnd(&outer->getRegion(0).emplaceBlock());
  Operation *nested = inner.create(loc, "tops.ordered");
  YieldOp::create(inner, loc);

  verifyLog().clear();
  EXPECT_TRUE(errors().empty());
  EXPECT_TRUE(succeeded(result));
  // The first A belongs to the outer op, the second to the nested one. The nested op then runs
  // through both of its phases before the outer op reaches its own region steps, the last two
  // entries.
  EXPECT_EQ(verifyLog(),
            (std::vector<std::string>{"A", "A", "invariants", "B", "interface", "verify",
                                      "region-A:tops.ordered", "verifyRegions:0",
                                      "region-A:tops.region", "verifyRegions"}));

  // A failing nested op keeps the parent's second phase from running.
  nested->setAttr("fail_b", builder.getUnitAttr());
  verifyLog().clear();
  (void)errors();
  EXPECT_TRUE(failed(result));
  EXPECT_EQ(verifyLog(), (std::vector<std::string>{"A", "A", "invariants", "B"}));
}

TEST_F(VerifierTest, ReportsEveryFailingOp) {
  Value idx = body->addArgument(builder.getIndexType(), loc);
  builder.create(loc, "tops.add", {arg0, arg0, arg0}, {i32});
  // The operands agree with each other, but index differs from the i32 result. The add after it is
  // valid and yields no message, so three reports come from four ops, in block order.
  builder.create(loc, "tops.add", {idx, idx}, {i32});
  builder.create(loc, "tops.add", {arg0, arg0}, {i32});
  builder.create(loc, "tops.inplace", {arg0, arg0}, {i32});
  EXPECT_EQ(errors(),
            (std::vector<std::string>{"'tops.add' op expected 2 operands, but found 3",
                                      "'tops.add' op operand type differs from the result type",
                                      "'tops.inplace' op requires a single operand"}));
  EXPECT_TRUE(failed(result));
}

/// Each case builds invalid IR into the root's block and names the first
/// error it expects.
struct MessageCase {
  const char *name;
  std::function<void(VerifierTest &)> build;
  const char *message;
};

class VerifierMessageTest : public VerifierTest,
                            public ::testing::WithParamInterface<MessageCase> {};

TEST_P(VerifierMessageTest, ReportsTheFrameworkMessage) {
  GetParam().build(*this);
  std::vector<std::string> messages = errors();
  EXPECT_TRUE(failed(result));
  // Stops the test here when nothing was reported, since the next line reads the first message.
  // Later messages are not compared, because one piece of broken IR may set off several.
  ASSERT_FALSE(messages.empty());
  EXPECT_EQ(messages[0], GetParam().message);
}

OperationState stateFor(VerifierTest &t, StringRef name) { return OperationState(t.loc, name); }

// The callbacks capture nothing and get the fixture as an argument, so the table can be built
// before a test object exists.
const MessageCase messageCases[] = {
    {"zero_regions",
     [](VerifierTest &t) {
       // The attribute and the result type are given, so that the extra region is what gets
       // reported.
       OperationState s = stateFor(t, "tops.const");
       s.addAttribute("value", t.builder.getI32IntegerAttr(1));
       s.addTypes(t.i32);
       s.addRegion();
       t.builder.create(s);
     },
     "'tops.const' op requires zero regions"},
    {"zero_operands",
     [](VerifierTest &t) {
       t.builder.create(t.loc, "tops.const", {t.arg0}, {t.i32},
                        {t.builder.getNamedAttr("value", t.builder.getI32IntegerAttr(1))});
     },
     "'tops.const' op requires zero operands"},
    {"one_result",
     [](VerifierTest &t) {
       t.builder.create(t.loc, "tops.add", {t.arg0, t.arg0});
     },
     "'tops.add' op requires one result"},
    {"invariants", [](VerifierTest &t) { t.builder.create(t.loc, "tops.const", {}, {t.i32}); },
     "'tops.const' op requires attribute 'value'"},
    {"one_region", [](VerifierTest &t) { t.builder.create(t.loc, "tops.region"); },
     "'tops.region' op requires one region"},
    {"single_block",
     [](VerifierTest &t) {
       RegionOp op = RegionOp::create(t.builder, t.loc);
       op->getRegion(0).emplaceBlock();
       op->getRegion(0).emplaceBlock();
     },
     "'tops.region' op expects region #0 to have 0 or 1 blocks"},
    {"implicit_terminator",
     [](VerifierTest &t) {
       RegionOp op = RegionOp::create(t.builder, t.loc);
       OpBuilder inner = OpBuilder::atBlockEnd(&op->getRegion(0).emplaceBlock());
       AddOp::create(inner, t.loc, t.arg0, t.arg0);
     },
     "'tops.region' op expects regions to end with 'tops.yield', found 'tops.add'"},
    {"parent", [](VerifierTest &t) { YieldOp::create(t.builder, t.loc); },
     "'tops.yield' op expects parent op 'tops.region'"},
    {"terminator_last",
     [](VerifierTest &t) {
       RegionOp op = RegionOp::create(t.builder, t.loc);
       OpBuilder inner = OpBuilder::atBlockEnd(&op->getRegion(0).emplaceBlock());
       YieldOp::create(inner, t.loc);
       // The block does end with a yield, which satisfies the enclosing op. The error is about the
       // first yield, which now has an op after it.
       YieldOp::create(inner, t.loc);
     },
     "'tops.yield' op must be the last operation in the parent block"},
    {"segment_sum",
     [](VerifierTest &t) {
       OperationState s = stateFor(t, "tops.seg");
       s.addOperands({t.arg0, t.arg0});
       // Sizes 1 + 0 + 0 + 0 make 1, while the op has two operands.
       s.getOrAddProperties<SegOp::Properties>().operandSegmentSizes = {1, 0, 0, 0};
       t.builder.create(s);
     },
     "'tops.seg' op operand count (2) does not match with the total size (1) specified in "
     "attribute 'operandSegmentSizes'"},
    {"segment_negative",
     [](VerifierTest &t) {
       OperationState s = stateFor(t, "tops.seg");
       // The sizes add up to 1 - 1 = 0, which matches the missing operands, so a check of the sum
       // alone would accept them. The sign has to be tested separately.
       s.getOrAddProperties<SegOp::Properties>().operandSegmentSizes = {1, -1, 0, 0};
       t.builder.create(s);
     },
     "'tops.seg' op 'operandSegmentSizes' attribute cannot have negative elements"},
    {"use_before_def",
     [](VerifierTest &t) {
       AddOp first = AddOp::create(t.builder, t.loc, t.arg0, t.arg0);
       AddOp second = AddOp::create(t.builder, t.loc, t.arg0, t.arg0);
       // The first add is created with a valid operand and rewired afterwards, because the second
       // one's result does not exist until then.
       first->setOperand(1, second);
     },
     "'tops.add' op operand #1 does not dominate this use"},
    {"use_of_own_result",
     [](VerifierTest &t) {
       AddOp op = AddOp::create(t.builder, t.loc, t.arg0, t.arg0);
       op->setOperand(0, op);
     },
     "'tops.add' op operand #0 does not dominate this use"},
    {"nested_use_of_later_value",
     [](VerifierTest &t) {
       RegionOp op = RegionOp::create(t.builder, t.loc);
       OpBuilder inner = OpBuilder::atBlockEnd(&op->getRegion(0).emplaceBlock());
       AddOp use = AddOp::create(inner, t.loc, t.arg0, t.arg0);
       YieldOp::create(inner, t.loc);
       // Created through the outer builder, so it lands in the root's block after the region op.
       // The nested add then uses a value defined after the op that encloses it.
       AddOp later = AddOp::create(t.builder, t.loc, t.arg0, t.arg0);
       use->setOperand(0, later);
     },
     "'tops.add' op operand #0 does not dominate this use"},
    {"isolated_from_above",
     [](VerifierTest &t) {
       OperationState s = stateFor(t, "tops.isolated");
       s.addRegion();
       Operation *iso = t.builder.create(s);
       OpBuilder inner = OpBuilder::atBlockEnd(&iso->getRegion(0).emplaceBlock());
       // arg0 belongs to the root's block and comes before this use, so dominance is not the
       // trouble. The use crosses the boundary of the inner isolated op, which a plain region op
       // would allow.
       AddOp::create(inner, t.loc, t.arg0, t.arg0);
     },
     "'tops.add' op using value defined outside the region (operand #0)"},
};

INSTANTIATE_TEST_SUITE_P(Messages, VerifierMessageTest, ::testing::ValuesIn(messageCases),
                         [](const auto &info) { return std::string(info.param.name); });

TEST_F(VerifierTest, ValuesFromEnclosingBlocksAreVisible) {
  AddOp outerValue = AddOp::create(builder, loc, arg0, arg0);
  RegionOp op = RegionOp::create(builder, loc);
  Block &inner = op->getRegion(0).emplaceBlock();
  BlockArgument innerArg = inner.addArgument(i32, loc);
  OpBuilder b = OpBuilder::atBlockEnd(&inner);
  // Takes one operand from the enclosing block and one from its own block's arguments; both must
  // be visible.
  AddOp::create(b, loc, outerValue, innerArg);
  YieldOp::create(b, loc);
  EXPECT_TRUE(errors().empty());
  EXPECT_TRUE(succeeded(result));
}

TEST_F(VerifierTest, LargeBlocksReportTheSameWithAndWithoutThreads) {
  // Enough ops for many chunks; each op has its own line, so that the order
  // of the reports shows in their locations.
  constexpr unsigned kOps = 40000;
  Value idx = body->addArgument(builder.getIndexType(), loc);
  auto at = [&](unsigned line) { return FileLineColLoc::get(&ctx, "big.vx", line, 1); };
  std::vector<Operation *> ops;
  Operation *nestedFailure = nullptr;
  Value last = arg0;
  for (unsigned i = 0; i < kOps; ++i) {
    // The region op is stored too, so that ops[i] keeps matching line i. It gives no result to
    // chain on, so the next add still uses the result of op 19999.
    if (i == 20000) {
      // A large nested block inside one chunk, with a failure of its own.
      RegionOp region = RegionOp::create(builder, at(i));
      OpBuilder inner = OpBuilder::atBlockEnd(&region->getRegion(0).emplaceBlock());
      for (unsigned j = 0; j < 10000; ++j)
        AddOp::create(inner, FileLineColLoc::get(&ctx, "nested.vx", j, 1), last, arg0);
      nestedFailure =
          inner.create(FileLineColLoc::get(&ctx, "nested.vx", 5000, 2), "tops.add", {arg0}, {i32});
      YieldOp::create(inner, at(i));
      ops.push_back(region);
      continue;
    }
    ops.push_back(AddOp::create(builder, at(i), last, arg0));
    last = ops.back()->getResult(0);
  }
  // Failures in the first, middle and last chunks, two in one chunk, and
  // uses of values defined later (with a note at the definition).
  ops[3]->setOperand(0, idx);
  ops[4100]->setOperand(1, ops[30000]->getResult(0));
  ops[4101]->setOperand(0, ops[4101]->getResult(0));
  ops[kOps - 1]->setOperand(0, idx);
  body->invalidateOpOrder();

  std::string sequential;
  {
    ctx.disableMultithreading();
    DiagnosticCapture capture(&ctx);
    EXPECT_TRUE(failed(verify(root)));
    sequential = capture.str(/*withLocations=*/true);
    // The five are ops 3, 4100, 4101 and 39999 and the nested add. A note is kept inside its
    // diagnostic and does not count separately.
    EXPECT_EQ(capture.size(), 5u) << sequential;
  }
  // Several rounds give the threads a chance to finish in different orders. The text with its
  // locations must still equal the sequential one, and the op order is dropped each time so that
  // no round profits from the one before.
  for (int round = 0; round < 3; ++round) {
    ctx.enableMultithreading();
    body->invalidateOpOrder();
    DiagnosticCapture capture(&ctx);
    EXPECT_TRUE(failed(verify(root)));
    EXPECT_EQ(capture.str(/*withLocations=*/true), sequential);
  }

  // Once mended, the block verifies on threads too.
  ops[3]->setOperand(0, arg0);
  ops[4100]->setOperand(1, arg0);
  ops[4101]->setOperand(0, arg0);
  ops[kOps - 1]->setOperand(0, arg0);
  // Erased rather than rewired, because it lacks an operand. Nothing uses its result. Threads are
  // still enabled from the last round.
  nestedFailure->erase();
  DiagnosticCapture capture(&ctx);
  EXPECT_TRUE(succeeded(verify(root))) << capture.str(/*withLocations=*/true);
}

TEST(VerifierUnregisteredTest, UnregisteredOpsNeedPermission) {
  VextalContext ctx;
  Builder b(&ctx);
  OperationState state(b.getUnknownLoc(), "other.thing");
  Operation *op = Operation::create(state);
  {
    DiagnosticCapture capture(&ctx);
    EXPECT_TRUE(failed(verify(op)));
    ASSERT_EQ(capture.size(), 1u);
  }
  // Permission counts when the op is verified, not when it is created: the same op that failed
  // above now passes.
  ctx.allowUnregisteredDialects();
  EXPECT_TRUE(succeeded(verify(op)));
  op->erase();
}

} // namespace

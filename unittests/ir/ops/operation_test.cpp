//===- operation_test.cpp - Operations, use lists, ranges, cloning --------===//

#include "test_ops.h"

#include "vextal/ir/context_impl.h"
#include "vextal/ir/ir_mapping.h"

#include <functional>

#include <gtest/gtest.h>

using namespace vextal;
using namespace tops;

namespace {

// The fixture gives each test a block with two i32 arguments, in a region that belongs to no
// operation, and a builder that appends to it. Members are destroyed in reverse order, so the
// region and any operation a test leaves in it go before the context.
class OperationTest : public ::testing::Test {
protected:
  OperationTest() : builder(&ctx) {
    ctx.getOrLoadDialect<TestOpsDialect>();
    loc = builder.getUnknownLoc();
    i32 = builder.getI32Type();
    region = std::make_unique<Region>();
    block = &region->emplaceBlock();
    arg0 = block->addArgument(i32, loc);
    arg1 = block->addArgument(i32, loc);
    builder.setInsertionPointToEnd(block);
  }

  AddOp add(Value a, Value b) { return AddOp::create(builder, loc, a, b); }
  // Lists one entry per use, not per user: an add that takes the value twice appears twice. The
  // tests rely on this to count uses.
  static std::vector<Operation *> users(Value v) {
    std::vector<Operation *> result;
    for (Operation *user : v.getUsers())
      result.push_back(user);
    return result;
  }

  VextalContext ctx;
  OpBuilder builder;
  Location loc;
  Type i32;
  std::unique_ptr<Region> region;
  Block *block;
  BlockArgument arg0, arg1;
};

TEST_F(OperationTest, SmallOperationFitsItsSizeBudget) {
  // 16 (result) + 56 (header, counting the operands, with no attribute
  // dictionary) + 2 * 24 (operands, which find their operation from where
  // they are).
  constexpr size_t size = Operation::computeAllocationSize(1, 2, 0, 0, true);
  // Stops the build when the operation grows past the budget; the exact checks below also notice
  // when it shrinks.
  static_assert(size <= 120);
  EXPECT_EQ(size, 120u);
  EXPECT_EQ(sizeof(Operation), 56u);
  EXPECT_EQ(sizeof(OpOperand), 24u);
}

// An op's discardable attributes live in a record that shares the location
// word: leading the op (created with attributes, no properties), allocated
// on its own (gained later, or left over by properties), or absent.
TEST_F(OperationTest, DiscardableAttributesKeepTheLocationWhereverTheyLive) {
  auto &allocator = ctx.getImpl().operationAllocator;
  Location first = FileLineColLoc::get(&ctx, "a.vx", 3, 4);
  // Packed in the location word, and too large to pack (an attribute).
  Location second = FileLineColLoc::get(&ctx, "b.vx", 1u << 27, 2);
  NamedAttribute note(builder.getStringAttr("note"), builder.getI64IntegerAttr(7));
  NamedAttribute tag(builder.getStringAttr("tag"), builder.getUnitAttr());

  struct Case {
    const char *what;
    std::function<Operation *()> create;
  };
  std::vector<Case> cases = {
      {"created bare, attributes set later",
       [&] {
         return builder.create(first, "tops.add", {arg0, arg1}, {i32});
       }},
      {"created with attributes",
       [&] {
         return builder.create(first, "tops.add", {arg0, arg1}, {i32}, {note});
       }},
      {"properties take the inherent one, the rest is discardable",
       [&] {
         return builder.create(first, "tops.seg", {arg0, arg1}, {}, {tag, note});
       }},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.what);
    // Baseline taken before the operation exists. After the erase the count has to be back here,
    // which shows that the operation and any record it gained or dropped on the way were returned.
    size_t bytesBefore = allocator.getBytesInUse();
    Operation *op = c.create();
    EXPECT_EQ(op->getLoc(), first);
    // The packed form, as readers give it.
    op->setLoc(OpLocation::getCanonical(first));
    ASSERT_TRUE(op->getOpLocation().isPacked());

    // In the first case this has to make room for a first attribute; in the others `note` is
    // already there and is set to the same value.
    op->setDiscardableAttr("note", note.getValue());
    op->setDiscardableAttr("extra", builder.getI32IntegerAttr(1));
    EXPECT_TRUE(op->getOpLocation().isPacked());
    EXPECT_EQ(op->getLoc(), first);
    EXPECT_EQ(op->getAttr("note"), note.getValue());
    op->setLoc(second);
    EXPECT_EQ(op->getLoc(), second);

    // clone returns an operation that sits in no block. It is erased right away so that it does
    // not count in the byte check at the end.
    Operation *copy = op->clone();
    EXPECT_EQ(copy->getLoc(), second);
    EXPECT_EQ(copy->getDiscardableAttrDictionary(), op->getDiscardableAttrDictionary());
    copy->erase();

    // Dropping every discardable attribute keeps the location.
    op->setDiscardableAttrs(DictionaryAttr::get(&ctx));
    EXPECT_TRUE(op->getDiscardableAttrs().empty());
    EXPECT_EQ(op->getLoc(), second);
    EXPECT_FALSE(op->getAttr("note"));
    op->setDiscardableAttr("again", builder.getUnitAttr());
    EXPECT_EQ(op->removeDiscardableAttr("again"), builder.getUnitAttr());
    EXPECT_EQ(op->getLoc(), second);
    op->setLoc(OpLocation::getCanonical(first));
    EXPECT_TRUE(op->getOpLocation().isPacked());
    EXPECT_EQ(op->getLoc(), first);

    op->erase();
    EXPECT_EQ(allocator.getBytesInUse(), bytesBefore);
  }
}

TEST_F(OperationTest, UseListsFollowOperandChanges) {
  AddOp a = add(arg0, arg1);
  AddOp b = add(a, arg0);
  // Uses at this point: arg0 in a#0 and b#1, arg1 in a#1, and the result of `a` in b#0.
  EXPECT_EQ(users(arg0).size(), 2u);
  EXPECT_TRUE(Value(a).hasOneUse());

  // setOperand moves the slot between lists.
  b->setOperand(1, arg1);
  EXPECT_TRUE(Value(arg0).hasOneUse());
  EXPECT_EQ(users(arg1).size(), 2u);

  // replaceAllUsesWith empties the old list.
  Value(arg1).replaceAllUsesWith(arg0);
  EXPECT_TRUE(arg1.use_empty());
  // Both operands of `a` and the second operand of `b` now refer to arg0.
  EXPECT_EQ(users(arg0).size(), 3u);
  EXPECT_EQ(a->getOperand(1), Value(arg0));

  // replaceUsesWithIf only touches the chosen uses.
  Value(arg0).replaceUsesWithIf(arg1, [&](OpOperand &use) { return use.getOwner() == b; });
  EXPECT_EQ(b->getOperand(1), Value(arg1));
  EXPECT_EQ(users(arg0), std::vector<Operation *>({a, a}));

  // Erasing the user removes its uses.
  b->erase();
  EXPECT_TRUE(Value(a).use_empty());
  EXPECT_TRUE(arg1.use_empty());
  a->erase();
  EXPECT_TRUE(arg0.use_empty());
  EXPECT_TRUE(block->empty());
}

TEST_F(OperationTest, OperandInsertAndEraseKeepUsesConsistent) {
  Operation *op = builder.create(loc, "tops.ordered", {arg0});
  op->insertOperands(1, {arg1, arg1, arg0});
  // Growing past the inline capacity moves operands to the heap.
  ASSERT_EQ(op->getNumOperands(), 4u);
  EXPECT_EQ(users(arg1).size(), 2u);
  EXPECT_EQ(users(arg0).size(), 2u);
  // The arguments are a start and a count: arg0, arg1, arg1, arg0 loses its first two and leaves
  // arg1, arg0.
  op->eraseOperands(0, 2);
  ASSERT_EQ(op->getNumOperands(), 2u);
  EXPECT_EQ(op->getOperand(0), Value(arg1));
  EXPECT_EQ(op->getOperand(1), Value(arg0));
  EXPECT_EQ(op->getOpOperand(1).getOperandNumber(), 1u);
  EXPECT_EQ(users(arg1).size(), 1u);
  op->setOperands({});
  EXPECT_TRUE(arg0.use_empty());
  EXPECT_TRUE(arg1.use_empty());
  op->erase();
}

TEST_F(OperationTest, OperandsGrowFromNoInlineSlotsAndAgainOnTheHeap) {
  // No inline slot: the heap array's address lives in the room kept for it.
  Operation *op = builder.create(loc, "tops.ordered", {});
  // The three inserts give arg0, then arg0, arg1, arg0, then the four new values in front of
  // those, which is the `expected` array below.
  op->insertOperands(0, {arg0});
  op->insertOperands(1, {arg1, arg0});
  op->insertOperands(0, {arg1, arg1, arg1, arg0});
  ASSERT_EQ(op->getNumOperands(), 7u);
  Value expected[] = {arg1, arg1, arg1, arg0, arg0, arg1, arg0};
  for (unsigned i = 0; i != 7; ++i) {
    EXPECT_EQ(op->getOperand(i), expected[i]) << i;
    EXPECT_EQ(op->getOpOperand(i).getOwner(), op) << i;
  }
  EXPECT_EQ(users(arg0).size(), 3u);
  EXPECT_EQ(users(arg1).size(), 4u);
  op->erase();
  EXPECT_TRUE(arg0.use_empty());
  EXPECT_TRUE(arg1.use_empty());
}

TEST_F(OperationTest, ErasedInlineSlotsTakeOperandsAgain) {
  // tops.seg keeps its record after the operand slots. Erasing frees inline
  // slots that later inserts fill again, without a heap array; the record
  // stays where it is through all of it.
  OperationState state(loc, "tops.seg");
  state.addOperands({arg0, arg1, arg0, arg1});
  // One operand per segment at creation. The steps below change the operand count without touching
  // these sizes, which serve as a marker: if operand slots ever ran over the record, the values
  // would change.
  state.getOrAddProperties<SegOp::Properties>().operandSegmentSizes = {1, 1, 1, 1};
  Operation *op = builder.create(state);
  const OpOperand *inlineSlots = op->getOpOperands().data();
  // A reference, not a copy, so the check after each step reads the record itself.
  auto &sizes = cast<SegOp>(op).getProperties().operandSegmentSizes;

  // A nonzero eraseCount makes the step an erase of that many operands from `index`; zero makes it
  // an insert of `inserted` at `index`. `operands` and `inline_` describe the state after the
  // step.
  struct Step {
    const char *what;
    unsigned index, eraseCount;
    std::vector<Value> inserted;
    std::vector<Value> operands;
    bool inline_;
  };
  Value a = arg0, b = arg1;
  // The list starts as a, b, a, b. Four slots are inline, so the insert that makes five moves to
  // the heap, and the last step, which leaves a single operand, stays there instead of moving
  // back.
  const Step steps[] = {
      {"erase the middle", 1, 2, {}, {a, b}, true},
      {"erase all", 0, 2, {}, {}, true},
      {"insert three", 0, 0, {b, b, a}, {b, b, a}, true},
      {"fill the last slot", 3, 0, {a}, {b, b, a, a}, true},
      {"one more moves to the heap", 2, 0, {b}, {b, b, b, a, a}, false},
      {"erase on the heap", 0, 4, {}, {a}, false},
  };
  for (const Step &step : steps) {
    if (step.eraseCount)
      op->eraseOperands(step.index, step.eraseCount);
    else
      op->insertOperands(step.index, step.inserted);
    ASSERT_EQ(op->getNumOperands(), step.operands.size()) << step.what;
    unsigned usesOfA = 0;
    for (unsigned i = 0; i != step.operands.size(); ++i) {
      EXPECT_EQ(op->getOperand(i), step.operands[i]) << step.what << " #" << i;
      EXPECT_EQ(op->getOpOperand(i).getOwner(), op) << step.what;
      EXPECT_EQ(op->getOpOperand(i).getOperandNumber(), i) << step.what;
      usesOfA += step.operands[i] == a;
    }
    EXPECT_EQ(users(a).size(), usesOfA) << step.what;
    EXPECT_EQ(users(b).size(), step.operands.size() - usesOfA) << step.what;
    // With no operands left there is no first slot whose address could be compared.
    if (!step.operands.empty()) {
      EXPECT_EQ(op->getOpOperands().data() == inlineSlots, step.inline_) << step.what;
    }
    EXPECT_EQ(sizes, (std::array<int32_t, 4>{1, 1, 1, 1})) << step.what;
  }
  op->erase();
  EXPECT_TRUE(arg0.use_empty());
  EXPECT_TRUE(arg1.use_empty());
}

TEST_F(OperationTest, OperandsFindTheirOperationInlineAndOnTheHeap) {
  // Up to 32 operands sit inline, more start in a heap array; each later
  // insert and erase keeps every slot's operation and number right.
  for (unsigned count : {0u, 1u, 31u, 32u, 33u, 100u, 5000u}) {
    // A plain model of the operand list: every change to the operation is repeated on it, and
    // `check` compares the two. The pattern puts arg1 at indices 0, 3, 6 and so on, and arg0
    // elsewhere.
    std::vector<Value> values;
    for (unsigned i = 0; i != count; ++i)
      values.push_back(i % 3 ? Value(arg0) : Value(arg1));
    Operation *op = builder.create(loc, "tops.ordered", values);
    // Captures by reference, so each call sees the current model. A failed ASSERT returns from the
    // lambda only, and the test goes on.
    auto check = [&](const char *when) {
      ASSERT_EQ(op->getNumOperands(), values.size()) << count << " " << when;
      unsigned usesOfArg0 = 0;
      for (unsigned i = 0; i != values.size(); ++i) {
        OpOperand &operand = op->getOpOperand(i);
        ASSERT_EQ(operand.getOwner(), op) << count << " " << when << " #" << i;
        ASSERT_EQ(operand.getOperandNumber(), i) << count << " " << when;
        ASSERT_EQ(operand.get(), values[i]) << count << " " << when << " #" << i;
        usesOfArg0 += values[i] == Value(arg0);
      }
      EXPECT_EQ(users(arg0).size(), usesOfArg0) << count << " " << when;
      for (Operation *user : users(arg1))
        EXPECT_EQ(user, op) << count << " " << when;
    };
    check("created");
    op->insertOperands(0, {arg1});
    values.insert(values.begin(), arg1);
    check("after an insert");
    // Erases half the list from index 1, so operand 0 survives for the setOperand below. With
    // count 33, 34 operands lose 17; with count 0, the single operand stays and nothing is erased.
    op->eraseOperands(1, static_cast<unsigned>(values.size() / 2));
    values.erase(values.begin() + 1, values.begin() + 1 + values.size() / 2);
    check("after an erase");
    op->setOperand(0, arg0);
    values[0] = arg0;
    check("after a set");
    op->erase();
    EXPECT_TRUE(arg0.use_empty());
    EXPECT_TRUE(arg1.use_empty());
  }
}

TEST_F(OperationTest, ManyResultsUseInlineAndOutOfLineStorage) {
  std::vector<Type> types(9, i32);
  Operation *op = builder.create(loc, "tops.ordered", {}, types);
  for (unsigned i = 0; i != 9; ++i) {
    OpResult result = op->getResult(i);
    EXPECT_EQ(result.getResultNumber(), i);
    EXPECT_EQ(result.getOwner(), op);
    EXPECT_EQ(result.getDefiningOp(), op);
  }
  // The range drops results 0 to 4, but the remaining ones keep their numbers in the operation, so
  // tail[0] is result 5.
  ResultRange tail = op->getResults().drop_front(5);
  EXPECT_EQ(tail.size(), 4u);
  EXPECT_EQ(tail[0].getResultNumber(), 5u);
  EXPECT_EQ(TypeRange(op->getResultTypes()).size(), 9u);
  op->erase();
}

TEST_F(OperationTest, CloneCopiesEverythingAndRemapsOperands) {
  Operation *seg = builder.create(loc, "tops.seg", {arg0, arg1});
  auto segOp = cast<SegOp>(seg);
  // There are two operands, so the first two segments get one each and the others none.
  segOp.getProperties().operandSegmentSizes = {1, 1, 0, 0};
  seg->setAttr("tag", builder.getUnitAttr());
  seg->setAttr("note", builder.getI64IntegerAttr(3));

  IRMapping mapper;
  // Only arg0 is mapped. arg1 has no entry and stays as it is, so both operands of the copy become
  // arg1.
  mapper.map(Value(arg0), Value(arg1));
  Operation *copy = seg->clone(mapper);
  block->push_back(copy);
  EXPECT_EQ(copy->getName(), seg->getName());
  EXPECT_EQ(copy->getOperand(0), Value(arg1));
  EXPECT_EQ(copy->getOperand(1), Value(arg1));
  EXPECT_EQ(copy->getAttr("note"), seg->getAttr("note"));
  EXPECT_EQ(copy->getAttr("tag"), seg->getAttr("tag"));
  EXPECT_EQ(cast<SegOp>(copy).getProperties(), segOp.getProperties());
  EXPECT_EQ(copy->hashProperties(), seg->hashProperties());
  // clone also enters the operation itself in the mapper, so a lookup can go from the original to
  // its copy.
  EXPECT_EQ(mapper.lookup(seg), copy);
  // One use comes from the second operand of `seg` and two from the copy.
  EXPECT_EQ(users(arg1).size(), 3u);
  copy->erase();
  seg->erase();
}

TEST_F(OperationTest, CloneOfRegionsMapsNestedValues) {
  RegionOp outer = RegionOp::create(builder, loc);
  Block &body = outer->getRegion(0).emplaceBlock();
  BlockArgument inner = body.addArgument(i32, loc);
  OpBuilder nested = OpBuilder::atBlockEnd(&body);
  // Reads one value defined inside the region and one from outside; the clone has to remap the
  // first and keep the second.
  AddOp sum = AddOp::create(nested, loc, inner, arg0);
  AddOp::create(nested, loc, sum, sum);
  YieldOp::create(nested, loc);

  Operation *copy = outer->clone();
  block->push_back(copy);
  Block &copyBody = copy->getRegion(0).front();
  ASSERT_EQ(copyBody.getNumArguments(), 1u);
  Operation &copySum = copyBody.front();
  // The second operation in the copied body is the add that used `sum` twice; it must refer to the
  // copied sum, not to the original.
  Operation &copyUser = *std::next(copyBody.begin());
  EXPECT_EQ(copySum.getOperand(0), Value(copyBody.getArgument(0)));
  EXPECT_EQ(copySum.getOperand(1), Value(arg0)); // defined outside: unchanged
  EXPECT_EQ(copyUser.getOperand(0), Value(copySum.getResult(0)));
  EXPECT_TRUE(copyBody.back().hasTrait<OpTrait::IsTerminator>());
}

TEST_F(OperationTest, OrderQueriesSurviveInsertionsAndMoves) {
  AddOp a = add(arg0, arg1);
  AddOp c = add(arg0, arg1);
  // `b` is created last but placed before `c`, so creation order and block order differ.
  builder.setInsertionPoint(c);
  AddOp b = add(arg0, arg1);
  EXPECT_TRUE(a->isBeforeInBlock(b));
  EXPECT_TRUE(b->isBeforeInBlock(c));
  EXPECT_FALSE(c->isBeforeInBlock(a));
  // Many insertions at the same place exhaust the gaps and force renumbering.
  for (int i = 0; i < 40; ++i) {
    builder.setInsertionPoint(c);
    add(arg0, arg1);
  }
  EXPECT_TRUE(b->isBeforeInBlock(c));
  // The block now reads b, the 40 adds, c, a. The next move takes `c` to the front, ahead of `b`.
  a->moveAfter(c);
  EXPECT_TRUE(c->isBeforeInBlock(a));
  c->moveBefore(&block->front());
  EXPECT_EQ(&block->front(), c.getOperation());
  EXPECT_TRUE(c->isBeforeInBlock(b));
  // Moving next to itself changes nothing.
  c->moveBefore(c);
  c->moveAfter(c);
  EXPECT_EQ(&block->front(), c.getOperation());
  // Three named adds plus the 40 from the loop; the moves neither add nor lose any.
  EXPECT_EQ(block->getOperations().size(), 43u);
}

TEST_F(OperationTest, WalkOrdersAndInterrupts) {
  RegionOp outer = RegionOp::create(builder, loc);
  Block &body = outer->getRegion(0).emplaceBlock();
  OpBuilder nested = OpBuilder::atBlockEnd(&body);
  AddOp::create(nested, loc, arg0, arg1);
  YieldOp::create(nested, loc);

  std::vector<std::string> pre, post;
  outer->walk<WalkOrder::PreOrder>(
      [&](Operation *op) { pre.push_back(op->getName().getStringRef().str()); });
  // With no order given the walk is post-order: nested operations come before the one that holds
  // them.
  outer->walk([&](Operation *op) { post.push_back(op->getName().getStringRef().str()); });
  EXPECT_EQ(pre, std::vector<std::string>({"tops.region", "tops.add", "tops.yield"}));
  EXPECT_EQ(post, std::vector<std::string>({"tops.add", "tops.yield", "tops.region"}));

  int visited = 0;
  WalkResult result = outer->walk<WalkOrder::PreOrder>([&](Operation *op) {
    ++visited;
    // Skipping keeps the walk out of the region, so the add and the yield are never visited, and
    // it does not count as an interruption.
    return isa<RegionOp>(op) ? WalkResult::skip() : WalkResult::advance();
  });
  EXPECT_FALSE(result.wasInterrupted());
  EXPECT_EQ(visited, 1);

  int adds = 0;
  // The parameter type filters the walk, so only AddOps reach the callback.
  result = outer->walk([&](AddOp) {
    ++adds;
    return WalkResult::interrupt();
  });
  EXPECT_TRUE(result.wasInterrupted());
  EXPECT_EQ(adds, 1);
}

TEST_F(OperationTest, BlockArgumentsRenumberOnErase) {
  // Inserting at 1 pushes arg1 to 2, and the erase brings it back to 1. The handle taken in the
  // fixture stays usable throughout and reports the current number.
  BlockArgument extra = block->insertArgument(1, i32, loc);
  EXPECT_EQ(extra.getArgNumber(), 1u);
  EXPECT_EQ(arg1.getArgNumber(), 2u);
  block->eraseArgument(1);
  EXPECT_EQ(arg1.getArgNumber(), 1u);
  EXPECT_EQ(arg1.getOwner(), block);
  EXPECT_TRUE(isa<BlockArgument>(Value(arg1)));
  EXPECT_FALSE(isa<OpResult>(Value(arg1)));
}

TEST_F(OperationTest, InsertionGuardRestoresThePoint) {
  AddOp a = add(arg0, arg1);
  {
    OpBuilder::InsertionGuard guard(builder);
    builder.setInsertionPoint(a);
    add(arg0, arg0);
  }
  // The guard has put the point back to the end of the block, so this add goes last; without that
  // it would land before `a`.
  AddOp last = add(arg1, arg1);
  EXPECT_EQ(&block->back(), last.getOperation());
  EXPECT_EQ(block->getOperations().size(), 3u);
}

// Keeps raw pointers in the order the builder reports them, for comparing identities only; it owns
// nothing.
struct RecordingListener : OpBuilder::Listener {
  void notifyOperationInserted(Operation *op, OpBuilder::InsertPoint) override {
    inserted.push_back(op);
  }
  void notifyBlockInserted(Block *block, Region *, Region::iterator) override {
    blocks.push_back(block);
  }
  std::vector<Operation *> inserted;
  std::vector<Block *> blocks;
};

TEST_F(OperationTest, ListenerSeesInsertions) {
  RecordingListener listener;
  builder.setListener(&listener);
  AddOp a = add(arg0, arg1);
  RegionOp r = RegionOp::create(builder, loc);
  Block *b = builder.createBlock(&r->getRegion(0));
  EXPECT_EQ(listener.inserted, std::vector<Operation *>({a, r}));
  EXPECT_EQ(listener.blocks, std::vector<Block *>({b}));
  // The listener is a local and dies before the fixture's builder, so it is detached here.
  builder.setListener(nullptr);
}

TEST_F(OperationTest, ImplicitLocBuilderUsesItsLocation) {
  Location fileLoc = builder.getFileLineColLoc("f.vx", 3, 7);
  ImplicitLocOpBuilder implicit(fileLoc, &ctx);
  implicit.setInsertionPointToEnd(block);
  // Neither creation form below passes a location; both take it from the builder.
  AddOp a = AddOp::create(implicit, arg0, arg1);
  EXPECT_EQ(a.getLoc(), fileLoc);
  AddOp b = implicit.create<AddOp>(arg0, arg0);
  EXPECT_EQ(b.getLoc(), fileLoc);
}

TEST(OpFoldResultTest, HoldsValueAttributeOrNothing) {
  VextalContext ctx;
  Builder b(&ctx);
  Block block;
  Value v = block.addArgument(b.getIndexType(), b.getUnknownLoc());
  Attribute attr = b.getIndexAttr(4);
  struct Case {
    OpFoldResult ofr;
    bool isValue, isAttr;
  } cases[] = {{OpFoldResult(), false, false}, {v, true, false}, {attr, false, true}};
  for (const Case &c : cases) {
    EXPECT_EQ(static_cast<bool>(c.ofr), c.isValue || c.isAttr);
    // The _and_nonnull forms also accept the empty case and give false for it, so one loop covers
    // all three.
    EXPECT_EQ(isa_and_nonnull<Value>(c.ofr), c.isValue);
    EXPECT_EQ(isa_and_nonnull<Attribute>(c.ofr), c.isAttr);
    EXPECT_EQ(isa_and_nonnull<IntegerAttr>(c.ofr), c.isAttr);
  }
  EXPECT_EQ(dyn_cast<Value>(OpFoldResult(v)), v);
  EXPECT_EQ(dyn_cast<IntegerAttr>(OpFoldResult(attr)).getInt(), 4);
  EXPECT_FALSE(dyn_cast<Value>(OpFoldResult(attr)));
  EXPECT_EQ(OpFoldResult(attr), OpFoldResult(b.getIndexAttr(4)));
  std::string text;
  raw_string_ostream os(text);
  os << OpFoldResult(attr) << " " << OpFoldResult();
  os.flush();
  EXPECT_EQ(text, "4 : index <<null>>");
}

} // namespace

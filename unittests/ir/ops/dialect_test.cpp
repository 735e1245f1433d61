//===- dialect_test.cpp - Dialect loading, registries, extensions ---------===//

#include "test_ops.h"

#include "vextal/ir/dialect_interface.h"
#include "vextal/ir/dialect_registry.h"
#include "vextal/ir/ir_mapping.h"

#include <gtest/gtest.h>

using namespace vextal;
using namespace tops;

namespace {

//===----------------------------------------------------------------------===//
// Dialects that load each other from their constructors.
//===----------------------------------------------------------------------===//

struct LoadRecord {
  bool firstSawItselfLoading = false;
  bool secondSawFirstLoading = false;
  // Starts as a bogus non-null pointer, never dereferenced, so that the null stored later by the
  // constructor can be told apart from a field that was never written.
  Dialect *secondGotFirst = reinterpret_cast<Dialect *>(1);
  int firstConstructions = 0;
  int secondConstructions = 0;
};
// The context calls the dialect constructors and passes them only itself, so they have to report
// through a global. A test that reads it must reset it first.
LoadRecord record;

// Needed because the constructor of FirstDialect names this class before its definition.
class SecondDialect;

class FirstDialect : public Dialect {
public:
  explicit FirstDialect(VextalContext *ctx)
      : Dialect(getDialectNamespace(), ctx, TypeID::get<FirstDialect>()) {
    ++record.firstConstructions;
    // A dialect counts as loading while its own constructor runs, although it cannot be looked up
    // yet.
    record.firstSawItselfLoading = ctx->isDialectLoading("first");
    // Ends the cycle when the second dialect started it: that one is then under construction, and
    // asking for it would only give null.
    if (!ctx->isDialectLoading("second"))
      ctx->getOrLoadDialect<SecondDialect>();
  }
  static StringRef getDialectNamespace() { return "first"; }
};

class SecondDialect : public Dialect {
public:
  explicit SecondDialect(VextalContext *ctx)
      : Dialect(getDialectNamespace(), ctx, TypeID::get<SecondDialect>()) {
    ++record.secondConstructions;
    record.secondSawFirstLoading = ctx->isDialectLoading("first");
    // Asking for a dialect that is being constructed returns null.
    record.secondGotFirst = ctx->getOrLoadDialect<FirstDialect>();
  }
  static StringRef getDialectNamespace() { return "second"; }
};

// Loading the first dialect runs its constructor, which loads the second, whose constructor asks
// for the first and gets null. The second then finishes, and after it the first, so each is built
// once.
TEST(DialectLoadingTest, ConstructorsSeeLoadingStateAndCyclesEnd) {
  record = LoadRecord();
  VextalContext ctx;
  EXPECT_FALSE(ctx.isDialectLoading("first"));
  FirstDialect *first = ctx.getOrLoadDialect<FirstDialect>();
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(record.firstSawItselfLoading);
  EXPECT_TRUE(record.secondSawFirstLoading);
  EXPECT_EQ(record.secondGotFirst, nullptr);
  EXPECT_FALSE(ctx.isDialectLoading("first"));
  EXPECT_NE(ctx.getLoadedDialect("second"), nullptr);
  // A loaded dialect is returned, not built again.
  EXPECT_EQ(ctx.getOrLoadDialect<FirstDialect>(), first);
  EXPECT_EQ(ctx.getLoadedDialect<FirstDialect>(), first);
  EXPECT_EQ(record.firstConstructions, 1);
  EXPECT_EQ(record.secondConstructions, 1);
  std::vector<StringRef> names;
  for (Dialect *dialect : ctx.getLoadedDialects())
    names.push_back(dialect->getNamespace());
  // The first dialect is listed first although its constructor ends last, so the list does not
  // follow the order of completion.
  EXPECT_EQ(names, (std::vector<StringRef>{"first", "second"}));
}

TEST(DialectLoadingTest, RegistryLoadsOnRequest) {
  DialectRegistry registry;
  registry.insert<TestOpsDialect, FirstDialect>();
  // The dialects were inserted as tops, first; the names come back in alphabetical order.
  EXPECT_EQ(registry.getDialectNames(), (std::vector<StringRef>{"first", "tops"}));
  VextalContext ctx(registry);
  // A registry only makes dialects available. Nothing is constructed until they are asked for, one
  // by one or all together.
  EXPECT_EQ(ctx.getLoadedDialect("tops"), nullptr);
  ctx.loadAllAvailableDialects();
  EXPECT_NE(ctx.getLoadedDialect("tops"), nullptr);
  EXPECT_NE(ctx.getLoadedDialect("first"), nullptr);
}

TEST(DialectLoadingTest, NamesInternedEarlyJoinTheirDialect) {
  VextalContext ctx;
  // The name is interned while its dialect is unknown, so its namespace can come only from the
  // text before the dot.
  OperationName early("tops.unknown", &ctx);
  EXPECT_EQ(early.getDialect(), nullptr);
  EXPECT_EQ(early.getDialectNamespace(), "tops");
  Dialect *dialect = ctx.getOrLoadDialect<TestOpsDialect>();
  // The handle made before loading now finds the dialect, so loading must update the interned
  // entry that all handles of this name share. The op still stays unregistered, because the
  // dialect defines none called "unknown".
  EXPECT_EQ(early.getDialect(), dialect);
  EXPECT_FALSE(early.isRegistered());
  EXPECT_EQ(OperationName("tops.unknown", &ctx), early);
}

//===----------------------------------------------------------------------===//
// Extensions and promised interfaces.
//===----------------------------------------------------------------------===//

int extensionRuns = 0;
// The type of the second parameter ties the extension to a dialect: it runs once that dialect is
// loaded. The counter shows how often.
void attachCountModel(VextalContext *ctx, TestOpsDialect *) {
  ++extensionRuns;
  AddOp::attachInterface<AddCountModel>(*ctx);
}

TEST(DialectExtensionTest, AddedOnceAndAppliedOnLoad) {
  extensionRuns = 0;
  DialectRegistry registry;
  EXPECT_TRUE(registry.addExtension(attachCountModel));
  // The same function is recognized and refused. Otherwise it would run twice and attach the model
  // twice.
  EXPECT_FALSE(registry.addExtension(attachCountModel));
  EXPECT_EQ(registry.getNumExtensions(), 1u);

  VextalContext ctx(registry);
  EXPECT_EQ(extensionRuns, 0);
  auto *dialect = ctx.getOrLoadDialect<TestOpsDialect>();
  EXPECT_EQ(extensionRuns, 1);
  // Attaching the model keeps the promise made for AddOp and removes it from the record. The one
  // for SegOp is still open.
  EXPECT_FALSE((dialect->hasPromisedInterface<CountOpInterface, AddOp>()));
  EXPECT_TRUE((dialect->hasPromisedInterface<CountOpInterface, SegOp>()));

  OpBuilder builder(&ctx);
  Block block;
  builder.setInsertionPointToEnd(&block);
  Location loc = builder.getUnknownLoc();
  Value a = block.addArgument(builder.getI32Type(), loc);
  AddOp add = AddOp::create(builder, loc, a, a);
  ASSERT_TRUE(isa<CountOpInterface>(add.getOperation()));
  EXPECT_EQ(cast<CountOpInterface>(add.getOperation()).getCount(), 20);
  // Exactly one identifier: the attached model is the only interface AddOp has here.
  EXPECT_EQ(add->getName().getImpl()->getInterfaceMap().getInterfaceIDs(),
            (SmallVector<TypeID, 4>{CountOpInterface::getInterfaceID()}));

  // Appending the registry again adds nothing new.
  ctx.appendDialectRegistry(registry);
  EXPECT_EQ(extensionRuns, 1);
}

TEST(DialectExtensionTest, AppliedAtOnceToLoadedDialects) {
  extensionRuns = 0;
  VextalContext ctx;
  // The dialect is loaded before the registry exists, the reverse of the test above, so appending
  // has to run the extension at once.
  ctx.getOrLoadDialect<TestOpsDialect>();
  DialectRegistry registry;
  registry.addExtension(attachCountModel);
  ctx.appendDialectRegistry(registry);
  EXPECT_EQ(extensionRuns, 1);
  EXPECT_TRUE(RegisteredOperationName::lookup("tops.add", &ctx)->hasInterface<CountOpInterface>());
}

TEST(DialectExtensionTest, PromisesAreRecordedWithoutDuplicates) {
  VextalContext ctx;
  auto *dialect = ctx.getOrLoadDialect<TestOpsDialect>();
  // The two promises are CountOpInterface for AddOp and for SegOp. Declaring the first again must
  // not raise the count, or settling it once would leave a copy behind.
  EXPECT_EQ(dialect->getNumPromisedInterfaces(), 2u);
  dialect->declarePromisedInterfaces<CountOpInterface, AddOp>();
  EXPECT_EQ(dialect->getNumPromisedInterfaces(), 2u);
  dialect_extension_detail::handleAdditionOfUndefinedPromisedInterface(
      *dialect, TypeID::get<AddOp>(), CountOpInterface::getInterfaceID());
  EXPECT_EQ(dialect->getNumPromisedInterfaces(), 1u);
  EXPECT_FALSE((dialect->hasPromisedInterface<CountOpInterface, AddOp>()));
}

TEST(DialectExtensionDeathTest, UsingAnUnkeptPromiseIsFatal) {
  VextalContext ctx;
  ctx.getOrLoadDialect<TestOpsDialect>();
  OperationState state(UnknownLoc::get(&ctx), "tops.seg");
  Operation *seg = Operation::create(state);
  // No extension has attached a model for SegOp, so even asking with isa stops the program instead
  // of answering false. Parentheses are escaped because the text is a regular expression.
  EXPECT_DEATH((void)isa<CountOpInterface>(seg),
               "interface \\(`tops::CountOpInterface`\\) that was promised by dialect 'tops'");
  // The operation was created outside any block, so the test owns it. The death happened in a
  // child process, and here it still exists.
  seg->erase();
}

TEST(DialectExtensionDeathTest, AttachingToUnregisteredOpIsFatal) {
  VextalContext ctx;
  // No dialect is loaded in this context, so "tops.add" has no registration that could hold the
  // model.
  EXPECT_DEATH(AddOp::attachInterface<AddCountModel>(ctx),
               "Attempting to attach an interface to an unregistered operation tops\\.add\\.");
}

//===----------------------------------------------------------------------===//
// Dialect interfaces.
//===----------------------------------------------------------------------===//

struct AllowAllInliner : DialectInlinerInterface {
  using DialectInlinerInterface::DialectInlinerInterface;
  // Only the region overload is overridden; the others keep their defaults.
  bool isLegalToInline(Region *, Region *, bool, IRMapping &) const override { return true; }
};

TEST(DialectInterfaceTest, OwnedAndFoundByID) {
  VextalContext ctx;
  auto *dialect = ctx.getOrLoadDialect<TestOpsDialect>();
  EXPECT_EQ(dialect->getRegisteredInterface<DialectInlinerInterface>(), nullptr);
  dialect->addInterfaces<AllowAllInliner>();
  // The object is registered as a subclass but found through the interface it implements.
  auto *inliner = dialect->getRegisteredInterface<DialectInlinerInterface>();
  ASSERT_NE(inliner, nullptr);
  EXPECT_EQ(inliner->getDialect(), dialect);
  IRMapping mapping;
  // The casts pick the overload, since a plain nullptr fits both Region and Operation pointers.
  // The calls go through the base class pointer, because the override hides the other overloads in
  // the subclass.
  EXPECT_TRUE(inliner->isLegalToInline(static_cast<Region *>(nullptr), nullptr, false, mapping));
  EXPECT_FALSE(inliner->isLegalToInline(static_cast<Operation *>(nullptr), nullptr, false));
  EXPECT_FALSE(
      inliner->isLegalToInline(static_cast<Operation *>(nullptr), nullptr, false, mapping));
  EXPECT_TRUE(inliner->shouldAnalyzeRecursively(nullptr));
  EXPECT_TRUE(inliner->allowSingleBlockOptimization({}));
}

} // namespace

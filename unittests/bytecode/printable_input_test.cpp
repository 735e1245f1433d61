//===- printable_input_test.cpp - What the reader accepts prints as text --===//
//
// Bytecode can say more than the text form: nesting it counts no brackets
// for, and uses of values where the text could not name them. The reader
// refuses all of that, so whatever it accepts prints as text that parses
// again. The IR is built through the API, which allows it all.
//
//===----------------------------------------------------------------------===//

#include "unittests/bytecode/bytecode_test_utils.h"
#include "vextal/bytecode/bytecode_reader.h"
#include "vextal/ir/block.h"
#include "vextal/ir/builder.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/operation_state.h"
#include "vextal/ir/region.h"

#include <gtest/gtest.h>

#include <string>

namespace vextal {
namespace {

class PrintableInput : public ::testing::Test {
protected:
  PrintableInput() : ctx(bctest::makeContext(/*allowUnregistered=*/true)), b(ctx.get()) {}

  /// An unregistered op with `numRegions` regions of one empty block each.
  Operation *makeOp(StringRef name, unsigned numRegions = 0, NamedAttrList attributes = {},
                    TypeRange results = {}, ValueRange operands = {}) {
    OperationState state(b.getUnknownLoc(), name);
    for (unsigned i = 0; i < numRegions; ++i)
      state.addRegion()->push_back(new Block());
    state.attributes = attributes;
    state.addTypes(results);
    state.addOperands(operands);
    return Operation::create(state);
  }
  static Block &body(Operation *op) { return op->getRegion(0).front(); }
  static NamedAttrList attrs(StringRef name, Attribute value) {
    NamedAttrList list;
    list.append(name, value);
    return list;
  }

  /// A builtin.module holding `count` ops nested in each other's region;
  /// returns the innermost block.
  Block &nest(OwningOpRef<Operation *> &module, unsigned count) {
    module = makeOp("builtin.module", 1);
    Block *block = &body(module.get());
    for (unsigned i = 0; i < count; ++i) {
      Operation *op = makeOp("x.r", 1);
      block->push_back(op);
      block = &body(op);
    }
    return *block;
  }

  /// `() -> (() -> (... i32))`, `count` function types deep.
  Type functionTypes(unsigned count) {
    Type type = b.getI32Type();
    for (unsigned i = 0; i < count; ++i)
      type = b.getFunctionType({}, {type});
    return type;
  }

  /// Writes `root` as bytecode and reads it back; null with `error` set to
  /// the first message on failure.
  OwningOpRef<Operation *> writeAndRead(Operation *root) {
    std::optional<std::string> bytes = bctest::toBytecode(root, 6);
    EXPECT_TRUE(bytes);
    DiagnosticCapture diagnostics(ctx.get());
    OwningOpRef<Operation *> read =
        readBytecode(bytes ? *bytes : std::string(), ParserConfig(ctx.get()), "in.vxbc");
    error = diagnostics.empty() ? "" : diagnostics.getMessages().front();
    return read;
  }

  /// What is read prints, generically or not, as text that parses again
  /// and prints the same.
  void expectReadAndReprinted(Operation *root) {
    OwningOpRef<Operation *> read = writeAndRead(root);
    ASSERT_TRUE(read) << error;
    for (bool generic : {false, true}) {
      std::string printed = bctest::print(read.get(), generic);
      OwningOpRef<Operation *> reparsed = bctest::parse(ctx.get(), printed);
      ASSERT_TRUE(reparsed) << printed.substr(0, 300);
      EXPECT_EQ(bctest::print(reparsed.get(), generic), printed);
    }
  }

  void expectRefused(Operation *root, const std::string &message) {
    EXPECT_FALSE(writeAndRead(root));
    EXPECT_NE(error.find(message), std::string::npos) << error;
  }

  std::unique_ptr<VextalContext> ctx;
  Builder b;
  std::string error;
};

const char kOpTooDeep[] = "nests deeper than 256 levels of regions, types or attributes";

TEST_F(PrintableInput, NestedOpsUpToTheCap) {
  // 255 ops in each other's region in the module: the innermost region is
  // level 256, and the op in it may have a signature (its parentheses are no
  // level) but no attribute dictionary.
  OwningOpRef<Operation *> module;
  nest(module, 255).push_back(makeOp("x.leaf"));
  expectReadAndReprinted(module.get());

  nest(module, 255).push_back(makeOp("x.leaf", 0, attrs("a", b.getUnitAttr())));
  expectRefused(module.get(), "operation 'x.leaf' " + std::string(kOpTooDeep));
}

TEST_F(PrintableInput, FileOfOtherOperationsIsALevelDown) {
  // Read alone, an op that is not a module prints bare, and the text parser
  // puts it in a module: a level more.
  OwningOpRef<Operation *> root = makeOp("x.r", 1);
  Block *block = &body(root.get());
  for (unsigned i = 1; i < 255; ++i) {
    Operation *op = makeOp("x.r", 1);
    block->push_back(op);
    block = &body(op);
  }
  {
    OwningOpRef<Operation *> read = writeAndRead(root.get());
    ASSERT_TRUE(read) << error;
    OwningOpRef<Operation *> reparsed = bctest::parse(ctx.get(), bctest::print(read.get(), true));
    EXPECT_TRUE(reparsed);
  }
  block->push_back(makeOp("x.r", 1));
  expectRefused(root.get(), "regions nest deeper than 256");
}

TEST_F(PrintableInput, FunctionTypesAreOneLevelEach) {
  auto withType = [&](unsigned count) {
    OwningOpRef<Operation *> module = makeOp("builtin.module", 1);
    body(module.get()).push_back(makeOp("x.o", 0, attrs("t", TypeAttr::get(functionTypes(count)))));
    return module;
  };
  // The module's region, the dictionary, then the types.
  expectReadAndReprinted(withType(129).get());
  expectReadAndReprinted(withType(254).get());
  expectRefused(withType(255).get(), "operation 'x.o' " + std::string(kOpTooDeep));
}

TEST_F(PrintableInput, AttributesDecodedBitByBitStillCount) {
  // Each op's attribute wraps the one before, already decoded: the decoder
  // goes two entries deep, the attribute ever deeper.
  OwningOpRef<Operation *> module = makeOp("builtin.module", 1);
  Attribute attr = b.getUnitAttr();
  for (unsigned i = 0; i < 300; ++i) {
    attr = b.getArrayAttr({attr});
    body(module.get()).push_back(makeOp("x.o", 0, attrs("a", attr)));
  }
  expectRefused(module.get(), "operation 'x.o' " + std::string(kOpTooDeep));
}

TEST_F(PrintableInput, OperandTypesCountWhereTheyAreUsed) {
  // The generic form spells an operand's type in its user's signature: a
  // deep type defined near the top may not be used deeper down.
  for (bool forward : {false, true}) {
    SCOPED_TRACE(forward ? "used before it is defined" : "defined first");
    OwningOpRef<Operation *> module = makeOp("builtin.module", 1);
    Operation *def = makeOp("x.def", 0, {}, TypeRange(functionTypes(250)));
    Operation *outer = makeOp("x.r", 1);
    Block *block = &body(outer);
    for (unsigned i = 0; i < 9; ++i) {
      Operation *op = makeOp("x.r", 1);
      block->push_back(op);
      block = &body(op);
    }
    block->push_back(makeOp("x.use", 0, {}, {}, def->getResults()));
    body(module.get()).push_back(forward ? outer : def);
    body(module.get()).push_back(forward ? def : outer);
    expectRefused(module.get(), "operation 'x.use' " + std::string(kOpTooDeep));
  }
}

const char kOutOfScope[] = "is used out of its scope";

TEST_F(PrintableInput, ValuesAreUsedWhereTheTextCanNameThem) {
  // The parser names a value defined earlier only inside its region, and
  // never across an op isolated from above; one defined later, from
  // anywhere in the same isolated region.
  const char *text = R"(
    func.func @a() {
      "x.r"() ({
        %inner = "x.def"() : () -> i32
      }) : () -> ()
      "x.sink"() : () -> ()
      func.return
    }
    func.func @b() {
      %other = "x.def"() : () -> i32
      func.return
    }
  )";
  auto useIn = [&](OwningOpRef<Operation *> &module, bool fromOtherFunction) {
    module = bctest::parse(ctx.get(), text);
    EXPECT_TRUE(module);
    Block &a = body(&body(module.get()).front());
    Block &b = body(&*std::next(body(module.get()).begin()));
    Value value =
        fromOtherFunction ? b.front().getResult(0) : body(&a.front()).front().getResult(0);
    Operation *sink = &*std::next(a.begin());
    sink->insertOperands(0, value);
  };
  OwningOpRef<Operation *> module;
  useIn(module, /*fromOtherFunction=*/false);
  expectRefused(module.get(), kOutOfScope);
  useIn(module, /*fromOtherFunction=*/true);
  expectRefused(module.get(), kOutOfScope);

  // Used before its definition, from another region: the parser resolves it.
  module = bctest::parse(ctx.get(), R"(
    "x.r"() ({
      "x.use"(%later) : (i32) -> ()
    }) : () -> ()
    "x.r"() ({
      %later = "x.def"() : () -> i32
    }) : () -> ()
  )");
  ASSERT_TRUE(module);
  expectReadAndReprinted(module.get());
}

TEST_F(PrintableInput, AnOpCannotUseWhatItsRegionsDefine) {
  // The parser resolves an op's operands after its regions, whose names
  // have ended by then: neither a block argument of its region nor a
  // result defined in it (however deep) can be its operand.
  for (bool blockArgument : {true, false}) {
    for (bool nested : {false, true}) {
      SCOPED_TRACE(testing::Message() << (blockArgument ? "block argument" : "result")
                                      << (nested ? ", one region down" : ""));
      OwningOpRef<Operation *> module = makeOp("builtin.module", 1);
      Operation *user = makeOp("x.r", 1);
      body(module.get()).push_back(user);
      Block *block = &body(user);
      if (nested) {
        Operation *inner = makeOp("x.r", 1);
        block->push_back(inner);
        block = &body(inner);
      }
      Value value;
      if (blockArgument) {
        value = block->addArgument(b.getI32Type(), b.getUnknownLoc());
      } else {
        Operation *def = makeOp("x.def", 0, {}, TypeRange(b.getI32Type()));
        block->push_back(def);
        value = def->getResult(0);
      }
      user->insertOperands(0, value);
      expectRefused(module.get(), kOutOfScope);
    }
  }
  // Used by one op and defined in the regions of the next: that resolves.
  OwningOpRef<Operation *> module = makeOp("builtin.module", 1);
  Operation *user = makeOp("x.use");
  Operation *holder = makeOp("x.r", 1);
  body(module.get()).push_back(user);
  body(module.get()).push_back(holder);
  Operation *def = makeOp("x.def", 0, {}, TypeRange(b.getI32Type()));
  body(holder).push_back(def);
  user->insertOperands(0, def->getResult(0));
  expectReadAndReprinted(module.get());
}

} // namespace
} // namespace vextal

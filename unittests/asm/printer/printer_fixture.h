//===- printer_fixture.h - Building small IR for printer tests --*- C++ -*-===//

#ifndef UNITTESTS_ASM_PRINTER_PRINTER_FIXTURE_H
#define UNITTESTS_ASM_PRINTER_PRINTER_FIXTURE_H

#include "unittests/asm/printer/test_ops.h"
#include "vextal/asm/printer.h"
#include "vextal/ir/block.h"
#include "vextal/ir/region.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace vextal::printer_test {

// Gives printer tests a context with the test dialects loaded, short helpers for building IR, and
// cleanup. create() is the core: an op given a block belongs to that block, and one without goes
// into `owned` for the destructor to erase. createModule() and addBlock() supply the blocks that
// later create() calls append to, and print() turns the result into text. A test that erases owned
// ops itself must also clear the list.
class PrinterTest : public ::testing::Test {
public:
  PrinterTest() : builder(&ctx) {
    loadTestDialects(ctx);
    loc = builder.getUnknownLoc();
  }
  ~PrinterTest() override {
    // The hook is static and would otherwise carry over into the next test.
    HookOp::hook = nullptr;
    // Users are created after the values they use, so going backwards erases users first.
    for (auto it = owned.rbegin(); it != owned.rend(); ++it)
      (*it)->erase();
  }

  /// Creates an op; appended to `block` when given, else owned by the test.
  Operation *create(StringRef name, ArrayRef<Value> operands = {}, ArrayRef<Type> results = {},
                    ArrayRef<NamedAttribute> attrs = {}, unsigned numRegions = 0,
                    Block *block = nullptr) {
    Operation *op =
        Operation::create(loc, OperationName(name, &ctx), TypeRange(results), ValueRange(operands),
                          NamedAttrList(attrs), OpaqueProperties(nullptr), numRegions);
    if (block)
      block->push_back(op);
    else
      owned.push_back(op);
    return op;
  }
  /// A builtin.module with one empty body block.
  Operation *createModule(Block *&body, ArrayRef<NamedAttribute> attrs = {}) {
    // No block is passed, so a module is owned by the test.
    Operation *module = create("builtin.module", {}, {}, attrs, 1);
    body = &module->getRegion(0).emplaceBlock();
    return module;
  }
  Block *addBlock(Region &region, ArrayRef<Type> argTypes = {}) {
    Block &block = region.emplaceBlock();
    for (Type type : argTypes)
      block.addArgument(type, loc);
    return &block;
  }

  NamedAttribute named(StringRef name, Attribute value) {
    return builder.getNamedAttr(name, value);
  }
  ArrayAttr strings(std::initializer_list<StringRef> values) {
    SmallVector<Attribute, 4> attrs;
    for (StringRef value : values)
      attrs.push_back(builder.getStringAttr(value));
    return builder.getArrayAttr(attrs);
  }
  std::string print(Operation *op, const OpPrintingFlags &flags = {}) {
    return printToString(op, flags);
  }

  Type i32() { return builder.getI32Type(); }
  Type f32() { return builder.getF32Type(); }
  Type index() { return builder.getIndexType(); }

  // Declared before `builder`, which takes its address during construction; the context is
  // therefore also destroyed after it.
  VextalContext ctx;
  Builder builder;
  Location loc;
  std::vector<Operation *> owned;
};

} // namespace vextal::printer_test

#endif // UNITTESTS_ASM_PRINTER_PRINTER_FIXTURE_H

//===- bytecode_test_support.h - Properties through bytecode -----*- C++ -*-===//
//
// Shared by the tensor op tests that check properties in bytecode: a round
// trip through a whole file, and a reader that hands out queued attributes
// (what a version-5 stream would hold) to one op's readProperties.
//
//===----------------------------------------------------------------------===//

#ifndef UNITTESTS_TENSOR_BYTECODE_TEST_SUPPORT_H
#define UNITTESTS_TENSOR_BYTECODE_TEST_SUPPORT_H

#include "vextal/asm/parser.h"
#include "vextal/bytecode/bytecode_reader.h"
#include "vextal/bytecode/bytecode_writer.h"
#include "vextal/bytecode/dialect_bytecode_reader.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/operation.h"
#include "vextal/support/raw_ostream.h"

#include <deque>
#include <string>
#include <utility>

namespace vextal::tensor::bctest {

inline std::string print(Operation *op) {
  std::string text;
  raw_string_ostream os(text);
  op->print(os);
  return os.str();
}

/// `module` written at bytecode `version` and read back into `context`;
/// null when either step fails.
inline OwningOpRef<Operation *> writeAndReadBack(Operation *module, int64_t version,
                                                 VextalContext &context) {
  std::string bytes;
  raw_string_ostream os(bytes);
  if (failed(writeBytecodeToFile(module, os,
                                 BytecodeWriterConfig().setDesiredBytecodeVersion(version))))
    return nullptr;
  os.flush();
  return readBytecodeFile(bytes, ParserConfig(&context, /*registerSourceLines=*/false));
}

/// Hands out queued attributes, as a version-5 stream would.
class QueuedReader : public DialectBytecodeReader {
public:
  QueuedReader(VextalContext *context, std::deque<Attribute> attrs)
      : context(context), attrs(std::move(attrs)) {}
  InFlightDiagnostic emitError(StringRef message) const override {
    return vextal::emitError(UnknownLoc::get(context), message);
  }
  int64_t getBytecodeVersion() const override { return 5; }
  VextalContext *getContext() const override { return context; }
  LogicalResult readAttribute(Attribute &result) override {
    if (attrs.empty())
      return failure();
    result = attrs.front();
    attrs.pop_front();
    return success();
  }
  LogicalResult readOptionalAttribute(Attribute &result) override { return readAttribute(result); }
  LogicalResult readType(Type &) override { return failure(); }
  LogicalResult readVarInt(uint64_t &) override { return failure(); }
  LogicalResult readString(StringRef &) override { return failure(); }
  LogicalResult readBlob(ArrayRef<char> &) override { return failure(); }

private:
  VextalContext *context;
  std::deque<Attribute> attrs;
};

} // namespace vextal::tensor::bctest

#endif // UNITTESTS_TENSOR_BYTECODE_TEST_SUPPORT_H

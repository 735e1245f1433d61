//===- type_attr_roundtrip_test.cpp - Every builtin kind through bytecode -===//
//
// Each type and attribute is written and read back in the same context,
// where uniquing makes "equal" mean "the same storage".

#include "unittests/bytecode/bytecode_test_utils.h"
#include "vextal/bytecode/bytecode_reader.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/operation.h"

#include <gtest/gtest.h>

#include <string>

namespace {
using namespace vextal;

// Writes `op` at the given bytecode version and reads the bytes back into the same context. The
// result is null when nothing could be written or read, so callers must check it before use.
// `size` receives the byte count after a successful write, even if reading then fails, and is left
// untouched when writing fails.
OwningOpRef<Operation *> roundTrip(VextalContext *ctx, Operation *op, int64_t version,
                                   size_t *size = nullptr) {
  std::optional<std::string> bytes = bctest::toBytecode(op, version);
  if (!bytes)
    return nullptr;
  if (size)
    *size = bytes->size();
  // The capture starts after writing, so only messages raised from here on, while reading, are
  // counted.
  DiagnosticCapture diagnostics(ctx);
  ParserConfig config(ctx);
  OwningOpRef<Operation *> read = readBytecode(*bytes, config);
  // A message fails the test even when an operation was read, but execution goes on, which is why
  // the result is still returned.
  EXPECT_TRUE(diagnostics.empty()) << diagnostics.str();
  return read;
}

// Expects a first region whose first block holds at least one operation. The pointer is into
// `module`, which must stay alive while it is used.
Operation *firstNested(Operation *module) { return &module->getRegion(0).front().front(); }

class TypeRoundTrip : public ::testing::TestWithParam<const char *> {};

TEST_P(TypeRoundTrip, ReadsBackTheSameType) {
  auto ctx = bctest::makeContext(/*allowUnregistered=*/true);
  // The type becomes the sole result of an unregistered op. The added parentheses keep a function
  // type in one piece: `() -> ()` gives `() -> (() -> ())`, one result of function type.
  std::string text = std::string("\"x.op\"() : () -> (") + GetParam() + ")";
  OwningOpRef<Operation *> module = bctest::parse(ctx.get(), text);
  ASSERT_TRUE(module) << text;
  Type original = firstNested(module.get())->getResult(0).getType();
  // One parsed module serves both versions, so each version is held to the same original type.
  for (int64_t version : {5, 6}) {
    OwningOpRef<Operation *> read = roundTrip(ctx.get(), module.get(), version);
    ASSERT_TRUE(read);
    EXPECT_EQ(firstNested(read.get())->getResult(0).getType(), original);
  }
}

// Every string runs as a test of its own. Among them are a width beyond 64 bits, a zero and an
// unknown dimension, an unranked tensor, encodings given as a string and as a dictionary, and a
// function type that returns another.
INSTANTIATE_TEST_SUITE_P(Builtin, TypeRoundTrip,
                         ::testing::Values("i1", "i64", "si32", "ui8", "i1000", "index", "f16",
                                           "bf16", "f32", "f64", "complex<f32>", "complex<i8>",
                                           "none", "token", "tensor<f32>", "tensor<4x?xf32>",
                                           "tensor<0x3xi8>", "tensor<*xf32>",
                                           "tensor<4xf32, \"enc\">",
                                           "tensor<4xf32, {layout = [1, 2]}>", "memref<4x?xf32>",
                                           "() -> ()", "(i32, f32) -> (index, i1)",
                                           "(i32) -> ((i32) -> i32)"));

TEST(LocationRoundTrip, FileLocationsOfEveryLineAndFileReadBack) {
  // Several columns on one line, two files, a line far beyond those before it
  // (numbered before the writer's table of lines reaches it), then lines
  // that bring the table there, and repeats of each.
  const char *locations[] = {
      "\"a.vx\":1:1",     "\"a.vx\":1:5",      "\"a.vx\":100000:2", "\"b.vx\":3:1", "\"a.vx\":1:5",
      "\"a.vx\":40000:1", "\"a.vx\":100000:2", "\"a.vx\":100000:9", "\"b.vx\":3:1", "\"a.vx\":1:1"};
  auto ctx = bctest::makeContext(/*allowUnregistered=*/true);
  std::string text;
  // Each entry makes one op on its own line. The trailing `loc(...)` gives the op its location, in
  // place of its position in this text.
  for (const char *loc : locations)
    text += std::string("\"x.op\"() : () -> () loc(") + loc + ")\n";
  OwningOpRef<Operation *> module = bctest::parse(ctx.get(), text);
  ASSERT_TRUE(module);
  for (int64_t version : {5, 6}) {
    OwningOpRef<Operation *> read = roundTrip(ctx.get(), module.get(), version);
    ASSERT_TRUE(read);
    Block &original = module->getRegion(0).front();
    Block &readBack = read->getRegion(0).front();
    // The counts must match before the pairwise comparison, or an op without a partner could go
    // unnoticed.
    ASSERT_EQ(readBack.getOperations().size(), original.getOperations().size());
    for (auto [a, b] : zip(original, readBack))
      EXPECT_EQ(a.getLoc(), b.getLoc());
  }
}

class AttrRoundTrip : public ::testing::TestWithParam<const char *> {};

TEST_P(AttrRoundTrip, ReadsBackTheSameAttribute) {
  auto ctx = bctest::makeContext(/*allowUnregistered=*/true);
  // For `42` the text is `"x.op"() {a = 42} : () -> ()`, and the attribute is later fetched under
  // the same name `a`.
  std::string text = std::string("\"x.op\"() {a = ") + GetParam() + "} : () -> ()";
  OwningOpRef<Operation *> module = bctest::parse(ctx.get(), text);
  ASSERT_TRUE(module) << text;
  Attribute original = firstNested(module.get())->getAttr("a");
  // Without this check, an attribute missing from both the original and the copy could compare
  // equal and pass.
  ASSERT_TRUE(original);
  for (int64_t version : {5, 6}) {
    OwningOpRef<Operation *> read = roundTrip(ctx.get(), module.get(), version);
    ASSERT_TRUE(read);
    EXPECT_EQ(firstNested(read.get())->getAttr("a"), original);
  }
}

// The integers include the lowest signed 64-bit value, one too large for 64 bits and a negative
// one just a bit wider than 64. The arrays and dictionaries include empty and nested ones, and
// `dense<5> : tensor<0xi32>` is a splat over no elements at all.
INSTANTIATE_TEST_SUITE_P(
    Builtin, AttrRoundTrip,
    ::testing::Values("42", "-7 : i8", "255 : ui8", "true", "false", "0 : index",
                      "-9223372036854775808", "123456789012345678901234567890 : i128", "-1 : i65",
                      "1.5 : f32", "-0.0 : f64", "0x7FC00001 : f32", "1.0e+20 : f64", "2.5 : f16",
                      "1.0 : bf16", "\"str\"", "\"\"", "\"with \\\"quotes\\\" and \\n\"", "unit",
                      "[]", "[1, \"a\", [unit]]", "{}", "{k = 1, flag, z = {nested = 2}}",
                      "array<i64: 1, -2>", "array<i64>", "array<i32: 3>", "array<i1: true, false>",
                      "array<i8: -1>", "array<i16: 300>", "array<f32: 1.5>", "array<f64: -2.0>",
                      "dense<[[1, 2], [3, 4]]> : tensor<2x2xi32>", "dense<1.0> : tensor<4xf32>",
                      "dense<(1.0, 2.0)> : tensor<complex<f32>>",
                      "dense<[true, false, true]> : tensor<3xi1>", "dense<5> : tensor<0xi32>",
                      "dense<[1, 2]> : tensor<2xindex>", "dense_resource<blob> : tensor<4xf32>",
                      "@sym", "@outer::@inner", "i32", "tensor<?xf32>", "loc(\"f.vx\":3:7)",
                      "loc(unknown)"));

// A splat is stored as its one element, however many the type holds.
TEST(DenseElementsEncoding, SplatStaysCompact) {
  // The type holds 10^12 elements of four bytes each, so writing them out one by one would take
  // about 4 TB.
  auto ctx = bctest::makeContext(/*allowUnregistered=*/true);
  OwningOpRef<Operation *> module = bctest::parse(
      ctx.get(), "\"x.op\"() {a = dense<1.0> : tensor<1000000x1000000xf32>} : () -> ()");
  ASSERT_TRUE(module);
  size_t size = 0;
  OwningOpRef<Operation *> read = roundTrip(ctx.get(), module.get(), 6, &size);
  // Must come before the size check: after a failed write `size` would still be 0 and pass as
  // small.
  ASSERT_TRUE(read);
  // The limit is for the whole output, including the op and its type, not just the element data.
  EXPECT_LT(size, 200u);
  EXPECT_EQ(firstNested(read.get())->getAttr("a"), firstNested(module.get())->getAttr("a"));
}

// Values used before their definition (graph regions, later blocks) and
// values of enclosing regions keep their uses.
TEST(ValueNumbering, ForwardAndOuterUsesRoundTrip) {
  auto ctx = bctest::makeContext(/*allowUnregistered=*/true);
  // `%b` is used ahead of its definition in the same block, `%a` and `%b` are used from a nested
  // region, and `%c` is an argument of a block that comes after its user.
  const char *text = R"(
"x.graph"() ({
  %a = "x.use"(%b) : (i32) -> i32
  %b = "x.def"() : () -> i32
  "x.nested"() ({
  ^bb0(%arg: f32):
    "x.user"(%a, %arg, %b) : (i32, f32, i32) -> ()
  ^bb1:
    "x.user"(%c) : (index) -> ()
  ^bb2(%c: index):
    "x.end"() : () -> ()
  }) : () -> ()
}) : () -> ()
)";
  OwningOpRef<Operation *> module = bctest::parse(ctx.get(), text);
  ASSERT_TRUE(module);
  // The two modules hold different operations, so they are compared as text. A use bound to the
  // wrong value would show up as a different operand name.
  std::string printed = bctest::print(module.get(), /*generic=*/true);
  for (int64_t version : {5, 6}) {
    OwningOpRef<Operation *> read = roundTrip(ctx.get(), module.get(), version);
    ASSERT_TRUE(read);
    EXPECT_EQ(bctest::print(read.get(), /*generic=*/true), printed);
  }
}

} // namespace

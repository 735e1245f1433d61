//===- large_block_threads_test.cpp - Large blocks on the context's threads ===//
//
// The ops of a large block are verified and printed in chunks on the
// context's threads. Whatever the threads do, the diagnostics and the text
// are those of the sequential passes, byte for byte.

#include "tensor_test_fixture.h"

#include "vextal/asm/printer.h"
#include "vextal/dialects/affine/affine_dialect.h"
#include "vextal/dialects/arith/arith_dialect.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/verifier.h"

#include <algorithm>
#include <string>

namespace vextal::tensor {
namespace {

/// One function of `groups` groups of ops that print with every kind of
/// name: hints with suffixes (`%extracted_slice_12`, `%c4`, `%cst`),
/// numbers, multi-result groups (`%3:2`, `%3#1`), and block arguments. The
/// ops of group `badGroups[i]` get a result type that does not verify.
std::string makeFunction(unsigned groups, ArrayRef<unsigned> badGroups = {}) {
  std::string text = "func.func @big(%t: tensor<?x8xf32>, %i: index, %n: i32) -> i32 {\n";
  std::string last = "%n";
  for (unsigned g = 0; g < groups; ++g) {
    std::string id = std::to_string(g);
    bool bad = is_contained(badGroups, g);
    text += "  %c" + id + " = arith.constant " + std::to_string(g % 7) + " : index\n";
    text += "  %f" + id + " = arith.constant 1.5 : f32\n";
    text += "  %d" + id + ":2 = affine.delinearize_index %i into (4, 8) : index, index\n";
    text += "  %s" + id + " = tensor.extract_slice %t[%d" + id +
            "#1, 0] [2, 8] [1, 1] : " + "tensor<?x8xf32> to tensor<" + (bad ? "3" : "2") +
            "x8xf32>\n";
    text += "  %e" + id + " = tensor.dim %t, %c" + id + " : tensor<?x8xf32>\n";
    text += "  %a" + id + " = arith.addi " + last + ", " + last + " : i32\n";
    last = "%a" + id;
  }
  text += "  func.return " + last + " : i32\n}\n";
  return text;
}

class LargeBlockThreadsTest : public TensorTest {
public:
  LargeBlockThreadsTest() {
    context.getOrLoadDialect<arith::ArithDialect>();
    context.getOrLoadDialect<affine::AffineDialect>();
  }

  /// The located diagnostics of verifying `module`, one per line, notes
  /// included.
  std::string verifyAndRender(Operation *module, bool threads) {
    context.enableMultithreading(threads);
    DiagnosticCapture capture(&context);
    bool ok = succeeded(verify(module));
    return (ok ? "success\n" : "failure\n") + capture.str(/*withLocations=*/true);
  }
};

TEST_F(LargeBlockThreadsTest, PrintsTheSameTextWithAndWithoutThreads) {
  // 6 ops a group: 60,000 ops, many chunks.
  OwningOpRef<Operation *> module = parse(makeFunction(10000));
  ASSERT_TRUE(module);
  struct Case {
    const char *name;
    OpPrintingFlags flags;
  };
  const Case cases[] = {
      {"custom", OpPrintingFlags()},
      {"generic", OpPrintingFlags().printGenericOpForm()},
      {"locations", OpPrintingFlags().enableDebugInfo()},
  };
  for (const Case &c : cases) {
    context.disableMultithreading();
    std::string sequential = printToString(module.get(), c.flags);
    context.enableMultithreading();
    std::string parallel = printToString(module.get(), c.flags);
    EXPECT_GT(sequential.size(), 60000u * 20) << c.name;
    EXPECT_TRUE(sequential == parallel) << c.name << ": the outputs differ";
  }
  // Names that count through the whole scope come out as a print of the
  // whole scope gives them.
  std::string printed = printToString(module.get());
  for (const char *name : {"%extracted_slice_9998 = ", "%cst_9998 = ", "%dim_9998 = ",
                           "%c3_1427 = ", "%19998:2 = ", "[%19998#1, 0]"})
    EXPECT_NE(printed.find(name), std::string::npos) << name;
}

TEST_F(LargeBlockThreadsTest, VerifiesWithTheSameDiagnosticsWithAndWithoutThreads) {
  struct Case {
    const char *name;
    std::vector<unsigned> badGroups;
  };
  // Failures in the first and last chunks, two in one chunk, and none.
  const Case cases[] = {
      {"valid", {}},
      {"several", {0, 700, 701, 5000, 9999}},
  };
  for (const Case &c : cases) {
    OwningOpRef<Operation *> module = parse(makeFunction(10000, c.badGroups));
    ASSERT_TRUE(module);
    std::string sequential = verifyAndRender(module.get(), /*threads=*/false);
    EXPECT_EQ(sequential.starts_with("success"), c.badGroups.empty()) << sequential;
    EXPECT_EQ(std::count(sequential.begin(), sequential.end(), '\n'),
              std::ptrdiff_t(c.badGroups.size() + 1))
        << sequential;
    for (int round = 0; round < 3; ++round)
      EXPECT_EQ(verifyAndRender(module.get(), /*threads=*/true), sequential) << c.name;
  }
}

} // namespace
} // namespace vextal::tensor

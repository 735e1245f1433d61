//===- parallel_contexts_test.cpp - Contexts share no syntax state --------===//
//
// The keyword parsers and printers of a dialect, and the printer diagnostics
// use, live in the context the dialect is loaded in. Two contexts in two
// threads parse and print at once; a context without the affine dialect
// does not see the syntax the others registered.

#include "tensor/tensor_dialect.h"
#include "vextal/asm/parser.h"
#include "vextal/asm/printer.h"
#include "vextal/dialects/affine/affine_dialect.h"
#include "vextal/dialects/affine/affine_map_attr.h"
#include "vextal/dialects/arith/arith_dialect.h"
#include "vextal/dialects/builtin/builtin_dialect.h"
#include "vextal/dialects/func/func_dialect.h"
#include "vextal/ir/context.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/operation.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>

namespace vextal::tensor {
namespace {

constexpr const char *kInput = R"(
func.func @f(%t: tensor<?x8xf32>, %i: index, %j: index) -> tensor<4x8xf32> attributes {layout = affine_map<(d0, d1)[s0] -> (d0 * 8 + d1 + s0)>} {
  %o = affine.apply affine_map<(d0)[s0] -> (d0 floordiv 2 + s0)>(%i)[%j]
  %s = tensor.extract_slice %t[%o, 0] [4, 8] [1, 1] : tensor<?x8xf32> to tensor<4x8xf32>
  %c = tensor.cast %s : tensor<4x8xf32> to tensor<?x8xf32>
  %d = tensor.dim %c, %o : tensor<?x8xf32>
  %r = tensor.insert_slice %s into %t[%d, 0] [4, 8] [1, 1] : tensor<4x8xf32> into tensor<?x8xf32>
  func.return %s : tensor<4x8xf32>
}
)";

constexpr const char *kPrinted = R"(module {
  func.func @f(%arg0: tensor<?x8xf32>, %arg1: index, %arg2: index) -> tensor<4x8xf32> attributes {layout = affine_map<(d0, d1)[s0] -> (d0 * 8 + d1 + s0)>} {
    %0 = affine.apply affine_map<(d0)[s0] -> (s0 + d0 floordiv 2)>(%arg1)[%arg2]
    %extracted_slice = tensor.extract_slice %arg0[%0, 0] [4, 8] [1, 1] : tensor<?x8xf32> to tensor<4x8xf32>
    %cast = tensor.cast %extracted_slice : tensor<4x8xf32> to tensor<?x8xf32>
    %dim = tensor.dim %cast, %0 : tensor<?x8xf32>
    %inserted_slice = tensor.insert_slice %extracted_slice into %arg0[%dim, 0] [4, 8] [1, 1] : tensor<4x8xf32> into tensor<?x8xf32>
    func.return %extracted_slice : tensor<4x8xf32>
  }
}
)";

/// How a diagnostic shows the affine.apply op and its first operand.
constexpr const char *kDiagnostic =
    R"(%0 = "affine.apply"(%arg1, %arg2) <{map = affine_map<(d0)[s0] -> (s0 + d0 floordiv 2)>}> : (index, index) -> index uses %arg1)";

void loadDialects(VextalContext &context) {
  context.getOrLoadDialect<BuiltinDialect>();
  context.getOrLoadDialect<func::FuncDialect>();
  context.getOrLoadDialect<arith::ArithDialect>();
  context.getOrLoadDialect<affine::AffineDialect>();
  context.getOrLoadDialect<TensorDialect>();
}

Operation *findFirst(Operation *root, StringRef name) {
  Operation *found = nullptr;
  root->walk([&](Operation *op) {
    if (!found && op->getName().getStringRef() == name)
      found = op;
  });
  return found;
}

/// Parses, prints and diagnoses `kInput` `rounds` times in a context of its
/// own; the first thing that differs from what is expected, or "".
std::string parseAndPrintRepeatedly(unsigned rounds) {
  VextalContext context;
  loadDialects(context);
  DiagnosticCapture diagnostics(&context);
  for (unsigned round = 0; round < rounds; ++round) {
    OwningOpRef<Operation *> module =
        parseSourceString(kInput, ParserConfig(&context, /*registerSourceLines=*/false));
    if (!module)
      return "round " + std::to_string(round) + " does not parse: " + diagnostics.str();
    std::string printed = printToString(module.get());
    if (printed != kPrinted)
      return "round " + std::to_string(round) + " prints:\n" + printed;
    Operation *apply = findFirst(module.get(), "affine.apply");
    emitError(apply->getLoc()) << *apply << " uses " << apply->getOperand(0);
    std::vector<std::string> messages = diagnostics.getMessages();
    if (messages.size() != 1 || messages[0] != kDiagnostic)
      return "round " + std::to_string(round) + " diagnoses:\n" + diagnostics.str();
    diagnostics.clear();
  }
  return "";
}

TEST(ParallelContextsTest, TwoContextsParseAndPrintAtOnce) {
  constexpr unsigned kRounds = 300;
  std::string first, second;
  std::thread a([&] { first = parseAndPrintRepeatedly(kRounds); });
  std::thread b([&] { second = parseAndPrintRepeatedly(kRounds); });
  a.join();
  b.join();
  EXPECT_EQ(first, "");
  EXPECT_EQ(second, "");
}

TEST(ParallelContextsTest, AffineMapSyntaxBelongsToTheContextOfTheDialect) {
  VextalContext withAffine;
  loadDialects(withAffine);
  ASSERT_TRUE(parseAttribute("affine_map<(d0) -> (d0)>", &withAffine));

  VextalContext bare;
  {
    DiagnosticCapture diagnostics(&bare);
    EXPECT_FALSE(parseAttribute("affine_map<(d0) -> (d0)>", &bare));
    EXPECT_FALSE(diagnostics.empty());
  }
  // Making the attribute loads its dialect: it prints and parses from then on.
  AffineMapAttr identity = AffineMapAttr::get(&bare, AffineMap::getMultiDimIdentityMap(1, &bare));
  std::string printed;
  {
    raw_string_ostream os(printed);
    identity.print(os);
  }
  EXPECT_EQ(printed, "affine_map<(d0) -> (d0)>");
  EXPECT_EQ(parseAttribute("affine_map<(d0) -> (d0)>", &bare), identity);
}

} // namespace
} // namespace vextal::tensor

//===- nesting_test.cpp - The nesting cap and printing at it --------------===//
//
// Whatever parses at the cap prints, generically, as text that parses again
// (and prints the same); one level more is refused where the level is
// reached, counting the module that holds a file's operations.
//
//===----------------------------------------------------------------------===//

#include "parser_test_utils.h"

#include "vextal/asm/printer.h"

#include <functional>

namespace vextal::testing {
namespace {

const char kTooDeep[] = "nesting is too deep: more than 256 levels of regions, types or attributes";
const std::string kTooDeepInModule =
    std::string(kTooDeep) + ", with the module that holds the file's operations";

std::string repeat(const std::string &text, unsigned count) {
  std::string out;
  for (unsigned i = 0; i < count; ++i)
    out += text;
  return out;
}

/// `count` generic ops nested in each other's region around `inner`.
std::string nestedRegions(unsigned count, const std::string &inner) {
  return repeat("\"test.r\"() ({\n", count) + inner + repeat("}) : () -> ()\n", count);
}

std::string inModule(const std::string &body) {
  return "\"builtin.module\"() ({\n" + body + "}) : () -> ()\n";
}

/// `() -> (() -> (... i32))`, `count` function types deep.
std::string functionTypes(unsigned count) {
  return repeat("() -> (", count) + "i32" + repeat(")", count);
}

struct NestingCase {
  const char *name;
  std::function<std::string()> text;
  /// "line:col: message", or empty when the text parses.
  std::string error = {};
};

void PrintTo(const NestingCase &c, std::ostream *os) { *os << c.name; }

class Nesting : public ParserTest, public ::testing::WithParamInterface<NestingCase> {};

TEST_P(Nesting, ParsesAndPrintsAgainOrIsRefused) {
  const NestingCase &c = GetParam();
  std::string text = c.text();
  if (!c.error.empty()) {
    EXPECT_EQ(parseError(text), c.error);
    return;
  }
  OwningOpRef<Operation *> module = parse(text);
  ASSERT_TRUE(module) << capture.str();
  OpPrintingFlags generic;
  generic.printGenericOpForm();
  for (OpPrintingFlags flags : {OpPrintingFlags(), generic}) {
    std::string printed = printToString(module.get(), flags);
    capture.clear();
    OwningOpRef<Operation *> reparsed = parse(printed);
    ASSERT_TRUE(reparsed) << capture.str();
    EXPECT_EQ(printToString(reparsed.get(), flags), printed);
  }
}

const NestingCase kCases[] = {
    // The dictionary and the arrays; the module made for the op is a level.
    {"ArraysUpToTheCap",
     [] { return "\"test.op\"() {a = " + repeat("[", 254) + repeat("]", 254) + "} : () -> ()"; }},
    {"ArraysPastTheCapInTheModule",
     [] { return "\"test.op\"() {a = " + repeat("[", 255) + repeat("]", 255) + "} : () -> ()"; },
     "1:272: " + kTooDeepInModule},
    {"ArraysInAWrittenModule",
     [] {
       return inModule("\"test.op\"() {a = " + repeat("[", 254) + repeat("]", 254) +
                       "} : () -> ()\n");
     }},
    // The region of a written module counts like the one made for a file.
    {"RegionsUpToTheCap", [] { return nestedRegions(255, ""); }},
    {"RegionsPastTheCapInTheModule", [] { return nestedRegions(256, ""); },
     "256:13: " + kTooDeepInModule},
    {"RegionsInAWrittenModule", [] { return inModule(nestedRegions(255, "")); }},
    {"RegionsPastTheCapInAWrittenModule", [] { return inModule(nestedRegions(256, "")); },
     "257:13: " + std::string(kTooDeep)},
    // The innermost op's signature parentheses are not a level.
    {"SignatureAtTheCap", [] { return inModule(nestedRegions(255, "\"test.o\"() : () -> ()\n")); }},
    // A function type is one level, its result parentheses none.
    {"FunctionTypes", [] { return "\"test.op\"() {t = " + functionTypes(129) + "} : () -> ()"; }},
    {"FunctionTypesUpToTheCap",
     [] { return "\"test.op\"() {t = " + functionTypes(254) + "} : () -> ()"; }},
    {"FunctionTypesPastTheCapInTheModule",
     [] { return "\"test.op\"() {t = " + functionTypes(255) + "} : () -> ()"; },
     "1:" + std::to_string(18 + 7 * 254) + ": " + kTooDeepInModule},
    // A signature met again deeper is parsed again, not reused.
    {"RepeatedSignatureDeeper",
     [] {
       std::string op = "\"test.o\"() : () -> (" + functionTypes(255) + ")\n";
       return inModule(op + nestedRegions(2, op));
     },
     "5:" + std::to_string(21 + 7 * 253) + ": " + std::string(kTooDeep)},
    // Block arguments sit inside the region, even when custom syntax reads
    // their types before it.
    {"CustomBlockArgumentPastTheCap",
     [] { return inModule("ptest.loop (%i: " + functionTypes(255) + ") {\n}\n"); },
     "2:1: " + std::string(kTooDeep)},
    {"CustomBlockArgumentUpToTheCap",
     [] { return inModule("ptest.loop (%i: " + functionTypes(254) + ") {\n}\n"); }},
    // A hexadecimal dense literal prints as nested lists.
    {"HexDenseLiteralPastTheCap",
     [] {
       return "\"test.op\"() {a = dense<\"0x0102\"> : tensor<2" + repeat("x1", 255) +
              "xi8>} : () -> ()";
     },
     "1:24: " + std::string(kTooDeep)},
    {"HexDenseLiteralUpToTheCap",
     [] {
       return "\"test.op\"() {a = dense<\"0x0102\"> : tensor<2" + repeat("x1", 253) +
              "xi8>} : () -> ()";
     }},
};

INSTANTIATE_TEST_SUITE_P(Cases, Nesting, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<NestingCase> &info) {
                           return std::string(info.param.name);
                         });

} // namespace
} // namespace vextal::testing

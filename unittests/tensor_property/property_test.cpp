//===- property_test.cpp - Random tensor modules keep their promises ------===//
//
// For each seed, a random valid module (module_generator.h) is parsed and
// canonicalised. The result must verify; canonicalising it again must change
// nothing; a second run in another context must print the same text; the
// printed text, custom and generic, must parse and print back unchanged; and
// the module written as bytecode at versions 5 and 6 must read back to the
// same text.

#include "tools/vextal-opt/register_dialects.h"
#include "unittests/tensor_property/module_generator.h"
#include "vextal/asm/parser.h"
#include "vextal/asm/printer.h"
#include "vextal/bytecode/bytecode_reader.h"
#include "vextal/bytecode/bytecode_writer.h"
#include "vextal/ir/context.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/dialect_registry.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/verifier.h"
#include "vextal/rewrite/canonicalizer.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <optional>
#include <string>

namespace vextal::property {
namespace {

uint64_t fromEnvironment(const char *name, uint64_t fallback) {
  const char *text = std::getenv(name);
  return text && *text ? std::strtoull(text, nullptr, 10) : fallback;
}

std::unique_ptr<VextalContext> makeContext() {
  DialectRegistry registry;
  registerOptDialects(registry);
  auto context = std::make_unique<VextalContext>(registry);
  context->loadAllAvailableDialects();
  return context;
}

std::string print(Operation *op, bool generic = false) {
  OpPrintingFlags flags;
  flags.enableDebugInfo().printGenericOpForm(generic);
  return printToString(op, flags);
}

/// One module through one context: parse, canonicalise, check, print.
class ModuleRun {
public:
  explicit ModuleRun(VextalContext *context) : context(context), diagnostics(context) {}

  /// The canonical text of `text`, or nullopt with `error` set.
  std::optional<std::string> canonicalise(const std::string &text) {
    ParserConfig config(context, /*registerSourceLines=*/false);
    module = parseSourceString(text, config, "generated.vx");
    if (!module)
      return fail("the generated module does not parse");
    if (failed(verify(module.get())))
      return fail("the generated module does not verify");
    if (!runOnce())
      return std::nullopt;
    if (failed(verify(module.get())))
      return fail("the canonicalised module does not verify");
    return print(module.get());
  }

  /// Canonicalises the module again (after `canonicalise`).
  bool runOnce() {
    CanonicalizerOptions options;
    GreedyRewriteResult result;
    if (failed(runCanonicalizer(module.get(), options, &result)) || !diagnostics.empty()) {
      fail("canonicalisation reported an error or did not converge");
      return false;
    }
    return true;
  }

  std::optional<std::string> fail(const std::string &what) {
    error = what + "\n" + diagnostics.str();
    return std::nullopt;
  }

  VextalContext *context;
  DiagnosticCapture diagnostics;
  OwningOpRef<Operation *> module;
  std::string error;
};

/// Every promise for one seed; an empty string when all hold.
std::string checkSeed(uint64_t seed, VextalContext *first, VextalContext *second) {
  ModuleGenerator generator(seed);
  std::string text = generator.generate(4 + static_cast<unsigned>(seed % 17));
  std::string where = "seed " + std::to_string(seed) + ", module:\n" + text + "\n";

  ModuleRun run(first);
  std::optional<std::string> canonical = run.canonicalise(text);
  if (!canonical)
    return where + run.error;
  if (!run.runOnce())
    return where + run.error;
  if (std::string again = print(run.module.get()); again != *canonical)
    return where + "canonicalising again changed:\n" + *canonical + "\ninto:\n" + again;

  ModuleRun rerun(second);
  std::optional<std::string> other = rerun.canonicalise(text);
  if (!other)
    return where + "second run: " + rerun.error;
  if (*other != *canonical)
    return where + "two runs differ:\n" + *canonical + "\nand:\n" + *other;

  // The custom and the generic text both read back to the same module.
  for (bool generic : {false, true}) {
    std::string text = print(run.module.get(), generic);
    DiagnosticCapture diagnostics(first);
    OwningOpRef<Operation *> reparsed =
        parseSourceString(text, ParserConfig(first, false), "canonical.vx");
    if (!reparsed)
      return where + "the canonical text does not parse:\n" + text + diagnostics.str();
    if (std::string printed = print(reparsed.get()); printed != *canonical)
      return where + "the canonical text prints back as:\n" + printed;
  }

  for (int64_t version : {int64_t(5), int64_t(6)}) {
    std::string bytes;
    {
      raw_string_ostream os(bytes);
      BytecodeWriterConfig config;
      config.setDesiredBytecodeVersion(version);
      if (failed(writeBytecode(run.module.get(), os, config)))
        return where + "bytecode version " + std::to_string(version) + " refused:\n" + *canonical;
    }
    DiagnosticCapture diagnostics(first);
    OwningOpRef<Operation *> read =
        readBytecode(bytes, ParserConfig(first, false), "generated.vxbc");
    if (!read)
      return where + "bytecode version " + std::to_string(version) + " does not read back:\n" +
             *canonical + diagnostics.str();
    if (std::string printed = print(read.get()); printed != *canonical)
      return where + "bytecode version " + std::to_string(version) + " reads back as:\n" + printed +
             "\ninstead of:\n" + *canonical;
  }
  return "";
}

TEST(TensorProperty, RandomModulesCanonicaliseStablyAndRoundTrip) {
  uint64_t count = fromEnvironment("VEXTAL_PROPERTY_MODULES", VEXTAL_PROPERTY_MODULES);
  uint64_t firstSeed = fromEnvironment("VEXTAL_PROPERTY_SEED", 1);
  auto first = makeContext();
  auto second = makeContext();
  unsigned failures = 0;
  for (uint64_t seed = firstSeed; seed != firstSeed + count && failures < 3; ++seed) {
    std::string failure = checkSeed(seed, first.get(), second.get());
    if (!failure.empty()) {
      ++failures;
      ADD_FAILURE() << failure;
    }
  }
}

// The generator itself: a seed always gives the same module, different seeds
// differ, and every op generator is reached.
TEST(TensorProperty, GeneratorIsDeterministicAndCoversEveryOp) {
  EXPECT_EQ(ModuleGenerator(7).generate(12), ModuleGenerator(7).generate(12));
  EXPECT_NE(ModuleGenerator(7).generate(12), ModuleGenerator(8).generate(12));
  std::string all;
  for (uint64_t seed = 1; seed <= 200; ++seed)
    all += ModuleGenerator(seed).generate(12);
  for (const OpGenerator &op : tensorOpGenerators())
    EXPECT_TRUE(all.find(std::string(op.name) + " ") != std::string::npos ||
                all.find(std::string(op.name) + "(") != std::string::npos)
        << op.name;
}

} // namespace
} // namespace vextal::property

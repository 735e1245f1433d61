//===- corpus_roundtrip_test.cpp - Every lit file through bytecode --------===//
//
// Each chunk of each .vx file under test/ that parses is printed, written as
// bytecode at versions 5 and 6, read back and printed again: the three texts
// must be equal (locations included).

#include "tools/vextal-opt/split_input.h"
#include "unittests/bytecode/bytecode_test_utils.h"
#include "vextal/bytecode/bytecode_reader.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/verifier.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {
using namespace vextal;
namespace fs = std::filesystem;

std::vector<std::string> findCorpusFiles() {
  std::vector<std::string> files;
  for (const auto &entry : fs::recursive_directory_iterator(VEXTAL_TEST_CORPUS_DIR))
    if (entry.is_regular_file() && entry.path().extension() == ".vx")
      files.push_back(fs::relative(entry.path(), VEXTAL_TEST_CORPUS_DIR).string());
  std::sort(files.begin(), files.end());
  return files;
}

class CorpusRoundTrip : public ::testing::TestWithParam<std::string> {};

TEST_P(CorpusRoundTrip, PrintWriteReadPrintIsStable) {
  std::ifstream in(fs::path(VEXTAL_TEST_CORPUS_DIR) / GetParam(), std::ios::binary);
  ASSERT_TRUE(in) << GetParam();
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());

  std::vector<InputChunk> chunks = splitInputFile(text);
  for (size_t i = 0; i != chunks.size(); ++i) {
    SCOPED_TRACE("chunk " + std::to_string(i));
    auto ctx = bctest::makeContext(/*allowUnregistered=*/true);
    OwningOpRef<Operation *> module = bctest::parse(ctx.get(), chunks[i].text);
    if (!module)
      continue; // a chunk that tests parse errors
    bool generic;
    {
      DiagnosticCapture diagnostics(ctx.get());
      generic = failed(verify(module.get()));
    }
    std::string printed = bctest::print(module.get(), generic);

    for (int64_t version : {int64_t(5), int64_t(6)}) {
      SCOPED_TRACE("version " + std::to_string(version));
      std::optional<std::string> bytes = bctest::toBytecode(module.get(), version);
      ASSERT_TRUE(bytes);
      EXPECT_TRUE(isBytecode(*bytes));
      DiagnosticCapture diagnostics(ctx.get());
      ParserConfig config(ctx.get(), /*registerSourceLines=*/false);
      OwningOpRef<Operation *> read = readBytecode(*bytes, config, "roundtrip.vxbc");
      ASSERT_TRUE(read) << diagnostics.str();
      EXPECT_TRUE(diagnostics.empty()) << diagnostics.str();
      EXPECT_EQ(bctest::print(read.get(), generic), printed);
    }
  }
}

std::string testName(const ::testing::TestParamInfo<std::string> &info) {
  std::string name = info.param;
  for (char &c : name)
    if (!std::isalnum(static_cast<unsigned char>(c)))
      c = '_';
  return name;
}

INSTANTIATE_TEST_SUITE_P(LitCorpus, CorpusRoundTrip, ::testing::ValuesIn(findCorpusFiles()),
                         testName);

// The corpus is not empty and at least one chunk of it round-trips, so the
// suite above cannot pass vacuously.
TEST(CorpusRoundTripSanity, CorpusHasParsableChunks) {
  std::vector<std::string> files = findCorpusFiles();
  ASSERT_FALSE(files.empty());
  size_t parsed = 0;
  for (const std::string &file : files) {
    std::ifstream in(fs::path(VEXTAL_TEST_CORPUS_DIR) / file, std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    for (const InputChunk &chunk : splitInputFile(text)) {
      auto ctx = bctest::makeContext(/*allowUnregistered=*/true);
      parsed += static_cast<bool>(bctest::parse(ctx.get(), chunk.text));
    }
  }
  EXPECT_GT(parsed, 10u);
}

} // namespace

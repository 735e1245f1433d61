//===- bytecode_seed_writer.cpp - The lit corpus as bytecode files --------===//
//
// bytecode_seed_writer OUT-DIR ROOT FILE.vx...
// Writes every chunk of every file that parses as bytecode at versions 5 and
// 6 into OUT-DIR, named after the file's path below ROOT (folders joined by
// '.', as the corpus repeats file names across folders), the chunk and the
// version. Two seeds with one name are an error rather than one lost seed.

#include "tools/vextal-opt/register_dialects.h"
#include "tools/vextal-opt/split_input.h"
#include "vextal/asm/parser.h"
#include "vextal/bytecode/bytecode_writer.h"
#include "vextal/ir/context.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/dialect_registry.h"
#include "vextal/ir/operation.h"

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace vextal;

/// `path` below `root` without its extension, folders joined by '.'
/// (`tensor/slice/invalid.vx` -> `tensor.slice.invalid`).
static std::string seedStem(const std::filesystem::path &path, const std::filesystem::path &root) {
  std::filesystem::path relative = path.lexically_relative(root);
  if (relative.empty() || *relative.begin() == "..")
    relative = path.filename();
  std::string stem;
  for (const std::filesystem::path &part : relative.parent_path()) {
    stem += part.string();
    stem += '.';
  }
  return stem + relative.stem().string();
}

int main(int argc, char **argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s OUT-DIR ROOT FILE.vx...\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  fs::path outDir = argv[1];
  fs::path root = fs::weakly_canonical(argv[2]);
  std::set<std::string> names;
  DialectRegistry registry;
  registerOptDialects(registry);
  unsigned written = 0;
  for (int i = 3; i < argc; ++i) {
    std::string stem = seedStem(fs::weakly_canonical(argv[i]), root);
    std::ifstream in(argv[i], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<InputChunk> chunks = splitInputFile(text);
    for (size_t c = 0; c != chunks.size(); ++c) {
      VextalContext context(registry);
      context.loadAllAvailableDialects();
      context.allowUnregisteredDialects();
      DiagnosticCapture diagnostics(&context);
      ParserConfig config(&context, /*registerSourceLines=*/false);
      OwningOpRef<Operation *> module = parseSourceString(chunks[c].text, config, argv[i]);
      if (!module)
        continue;
      for (int64_t version : {5, 6}) {
        std::string bytes;
        {
          raw_string_ostream os(bytes);
          BytecodeWriterConfig writerConfig;
          writerConfig.setDesiredBytecodeVersion(version);
          if (failed(writeBytecode(module.get(), os, writerConfig)))
            continue;
        }
        std::string name =
            stem + "." + std::to_string(c) + ".v" + std::to_string(version) + ".vxbc";
        if (!names.insert(name).second) {
          std::fprintf(stderr, "two seeds are named %s\n", name.c_str());
          return 1;
        }
        std::ofstream out(outDir / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ++written;
      }
    }
  }
  std::printf("wrote %u seeds\n", written);
  return 0;
}

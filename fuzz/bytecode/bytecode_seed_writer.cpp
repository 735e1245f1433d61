//===- bytecode_seed_writer.cpp - The lit corpus as bytecode files --------===//
//
// bytecode_seed_writer OUT-DIR FILE.vx...
// Writes every chunk of every file that parses as bytecode at versions 5 and
// 6 into OUT-DIR (named after the file, the chunk and the version).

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
#include <string>
#include <vector>

using namespace vextal;

// Turns textual IR files into bytecode files, one per chunk and bytecode version. A single
// registry serves the whole run, while each chunk gets its own context, so nothing one chunk
// leaves in a context reaches the next. Chunks that do not parse and versions that cannot be
// written are skipped silently, so an exit status of 0 does not mean that every chunk produced a
// file; the printed count tells how many were handled.
int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s OUT-DIR FILE.vx...\n", argv[0]);
    return 2;
  }
  namespace fs = std::filesystem;
  fs::path outDir = argv[1];
  DialectRegistry registry;
  registerOptDialects(registry);
  unsigned written = 0;
  for (int i = 2; i < argc; ++i) {
    std::ifstream in(argv[i], std::ios::binary);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<InputChunk> chunks = splitInputFile(text);
    for (size_t c = 0; c != chunks.size(); ++c) {
      VextalContext context(registry);
      context.loadAllAvailableDialects();
      context.allowUnregisteredDialects();
      // Has to exist before parsing starts, so that errors from chunks that are meant to be
      // invalid are captured.
      DiagnosticCapture diagnostics(&context);
      ParserConfig config(&context, /*registerSourceLines=*/false);
      OwningOpRef<Operation *> module = parseSourceString(chunks[c].text, config, argv[i]);
      if (!module)
        continue;
      for (int64_t version : {5, 6}) {
        std::string bytes;
        {
          // The inner scope destroys the stream before bytes is read. A failed write continues
          // with the next version, not the next chunk.
          raw_string_ostream os(bytes);
          BytecodeWriterConfig writerConfig;
          writerConfig.setDesiredBytecodeVersion(version);
          if (failed(writeBytecode(module.get(), os, writerConfig)))
            continue;
        }
        // Chunk 2 of dir/ops.vx at version 6 becomes ops.2.v6.vxbc. Skipped chunks still use up
        // their index, so numbers can have gaps.
        std::string name = fs::path(argv[i]).stem().string() + "." + std::to_string(c) + ".v" +
                           std::to_string(version) + ".vxbc";
        std::ofstream out(outDir / name, std::ios::binary);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        ++written;
      }
    }
  }
  std::printf("wrote %u seeds\n", written);
  return 0;
}

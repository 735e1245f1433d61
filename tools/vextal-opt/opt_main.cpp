//===- opt_main.cpp - The body of vextal-opt ------------------------------===//

#include "tools/vextal-opt/opt_main.h"

#include "tools/vextal-opt/input_file.h"
#include "tools/vextal-opt/opt_options.h"
#include "tools/vextal-opt/split_input.h"
#include "tools/vextal-opt/transform_registry.h"
#include "vextal/asm/parser.h"
#include "vextal/asm/printer.h"
#include "vextal/bytecode/bytecode_reader.h"
#include "vextal/bytecode/bytecode_writer.h"
#include "vextal/ir/context.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/dialect_registry.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/operation_allocator.h"
#include "vextal/ir/verifier.h"
#include "vextal/support/file_buffer.h"
#include "vextal/support/scope_exit.h"

#include <memory>
#include <string>
#include <vector>

namespace vextal {
namespace {

/// Prints every diagnostic of a context to stderr in the located form and
/// remembers whether an error was among them.
class ErrorCountingHandler : public ScopedDiagnosticHandler {
public:
  explicit ErrorCountingHandler(VextalContext *context) : ScopedDiagnosticHandler(context) {
    DiagnosticEngine *engine = &context->getDiagEngine();
    setHandler([this, engine](Diagnostic &diag) {
      if (diag.getSeverity() == DiagnosticSeverity::Error)
        ++numErrors;
      engine->render(errs(), diag);
    });
  }
  unsigned getNumErrors() const { return numErrors; }

private:
  unsigned numErrors = 0;
};

/// Verifies `root` without reporting anything; used under --no-verify to
/// decide whether custom printers can be trusted with the IR.
bool verifiesQuietly(Operation *root) {
  VextalContext *context = root->getContext();
  ScopedDiagnosticHandler silence(context, [](Diagnostic &) {});
  return succeeded(verify(root));
}

/// Reads one chunk, `text` of `file`, into a top-level operation: bytecode
/// when it starts with the bytecode magic, text otherwise. Both read the
/// file in place.
OwningOpRef<Operation *> readChunk(const std::shared_ptr<const FileBuffer> &file, StringRef text,
                                   unsigned firstLine, StringRef sourceName,
                                   VextalContext *context) {
  if (isBytecode(text))
    return readBytecode(text, ParserConfig(context).setInputFile(file.get()), sourceName);
  // The diagnostic engine keeps the file alive to show its lines.
  ParserConfig config(context, /*registerSourceLines=*/true, firstLine);
  return parseFileBuffer(file, text, config, sourceName);
}

/// Release builds leave the IR and its context of the last buffer to the
/// process exit, which returns their memory at once instead of op by op.
/// Sanitizer and debug builds free everything, so that leaks stay visible.
#if defined(NDEBUG) && !defined(VEXTAL_OPS_USE_MALLOC)
constexpr bool kLeaveLastBufferToExit = true;
#else
constexpr bool kLeaveLastBufferToExit = false;
#endif

} // namespace

LogicalResult processBuffer(const std::shared_ptr<const FileBuffer> &file, StringRef text,
                            unsigned firstLine, StringRef sourceName, const OptOptions &options,
                            const DialectRegistry &registry, const TransformRegistry &transforms,
                            raw_ostream &os, bool isLastBuffer) {
  auto context = std::make_unique<VextalContext>(registry);
  context->loadAllAvailableDialects();
  context->allowUnregisteredDialects(options.allowUnregistered);
  ErrorCountingHandler handler(context.get());

  OwningOpRef<Operation *> root = readChunk(file, text, firstLine, sourceName, context.get());
  // What was read is in the IR now: its pages leave the memory the rest of
  // the run needs (a diagnostic showing a line reads it back).
  file->releasePages(text.begin(), text.end());
  ScopeExit leaveToExit([&] {
    if (kLeaveLastBufferToExit && isLastBuffer) {
      (void)root.release();
      (void)context.release();
    }
  });
  if (!root || handler.getNumErrors())
    return failure();

  if (options.verify && failed(verify(root.get())))
    return failure();
  for (const std::string &flag : options.transforms) {
    const TransformRegistry::Entry *entry = transforms.lookup(flag);
    if (failed(entry->run(root.get(), options)) || handler.getNumErrors())
      return failure();
    if (options.verify && failed(verify(root.get())))
      return failure();
  }

  if (options.emitBytecodeVersion) {
    BytecodeWriterConfig config;
    config.setDesiredBytecodeVersion(options.emitBytecodeVersion);
    return writeBytecode(root.get(), os, config);
  }
  OpPrintingFlags flags;
  // Custom printers may rely on verified invariants (segment sizes, types);
  // unverified IR that does not verify is printed generically.
  bool generic = options.printGeneric || (!options.verify && !verifiesQuietly(root.get()));
  flags.printGenericOpForm(generic);
  printOperation(root.get(), os, flags);
  return success(handler.getNumErrors() == 0);
}

int vextalOptMain(int argc, char **argv, const DialectRegistry &registry,
                  const TransformRegistry &transforms) {
  std::vector<StringRef> args;
  for (int i = 1; i < argc; ++i)
    args.push_back(argv[i]);

  OptOptions options;
  std::string error;
  if (failed(parseOptOptions(args, transforms, options, error))) {
    errs() << "vextal-opt: error: " << error << "\n";
    return 1;
  }
  if (options.showHelp) {
    printOptHelp(outs(), transforms);
    outs().flush();
    return 0;
  }

  std::shared_ptr<const FileBuffer> input = FileBuffer::read(options.inputFile, error);
  if (!input) {
    errs() << "vextal-opt: error: " << error << "\n";
    return 1;
  }
  std::unique_ptr<raw_fd_ostream> output = openOutputFile(options.outputFile, error);
  if (!output) {
    errs() << "vextal-opt: error: " << error << "\n";
    return 1;
  }
  StringRef sourceName = options.inputFile == "-" ? StringRef("<stdin>") : options.inputFile;

  bool anyError = false;
  // Bytecode is never split: its bytes may contain the marker text.
  if (!options.splitInputFile || isBytecode(input->getText())) {
    anyError = failed(processBuffer(input, input->getText(), 1, sourceName, options, registry,
                                    transforms, *output, /*isLastBuffer=*/true));
  } else {
    std::vector<InputChunk> chunks = splitInputFile(input->getText());
    for (size_t i = 0; i < chunks.size(); ++i) {
      if (i != 0)
        *output << kSplitMarker << "\n";
      if (failed(processBuffer(input, chunks[i].text, chunks[i].firstLine, sourceName, options,
                               registry, transforms, *output, i + 1 == chunks.size())))
        anyError = true;
      // Keep the output of each chunk before the diagnostics of the next.
      output->flush();
    }
  }
  output->flush();
  if (failed(closeOutputFile(*output, options.outputFile, error))) {
    errs() << "vextal-opt: error: " << error << "\n";
    return 1;
  }
  return anyError ? 1 : 0;
}

} // namespace vextal

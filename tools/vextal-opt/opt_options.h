//===- opt_options.h - The command line of vextal-opt -----------*- C++ -*-===//
//
// Long options are accepted with one or two dashes (`--no-verify`,
// `-no-verify`); `-o` takes the next argument or `-o=file`. Transformations
// are kept in the order they were given, since that is the order they run.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_TOOLS_VEXTAL_OPT_OPT_OPTIONS_H
#define VEXTAL_TOOLS_VEXTAL_OPT_OPT_OPTIONS_H

#include "vextal/support/imports.h"

#include <string>
#include <vector>

namespace vextal {
class TransformRegistry;

struct OptOptions {
  /// "-" reads standard input.
  std::string inputFile = "-";
  /// "-" writes standard output.
  std::string outputFile = "-";
  bool splitInputFile = false;
  bool printGeneric = false;
  bool verify = true;
  bool allowUnregistered = false;
  /// Print each applied rewrite pattern and match-failure reason to stderr.
  bool traceRewrites = false;
  /// Bytecode version to write instead of text; 0 writes text.
  int emitBytecodeVersion = 0;
  bool showHelp = false;
  /// Flags of the transformations to run, in command-line order.
  std::vector<std::string> transforms;
};

/// Fills `options` from `args` (without the program name). On a bad command
/// line returns failure and sets `error` to a message for the user.
LogicalResult parseOptOptions(ArrayRef<StringRef> args, const TransformRegistry &transforms,
                              OptOptions &options, std::string &error);

/// The text of `--help`.
void printOptHelp(raw_ostream &os, const TransformRegistry &transforms);

} // namespace vextal

#endif // VEXTAL_TOOLS_VEXTAL_OPT_OPT_OPTIONS_H

//===- opt_options.cpp - The command line of vextal-opt -------------------===//

#include "tools/vextal-opt/opt_options.h"

#include "tools/vextal-opt/transform_registry.h"

namespace vextal {
namespace {

// Turns the command line into an OptOptions and prints the help text. An argument is tried as
// input file, -o, bytecode option, help, simple switch and finally as a flag known to the
// TransformRegistry; the first match wins and no match is an error. One table of switches drives
// both parsing and help, so a new row reaches both. Parsing stops at the first error and leaves
// earlier settings in the options.
struct FlagInfo {
  StringRef name;
  StringRef help;
  // The OptOptions member to set, with the value to store in it: no-verify stores false in verify,
  // while the other rows store true.
  bool OptOptions::*field;
  bool value;
};

constexpr FlagInfo kFlags[] = {
    {"split-input-file", "process each chunk between '// -----' lines as its own file",
     &OptOptions::splitInputFile, true},
    {"print-generic", "print every operation in the generic form", &OptOptions::printGeneric, true},
    {"no-verify", "do not verify the IR after parsing and after transformations",
     &OptOptions::verify, false},
    {"allow-unregistered", "keep operations of unknown dialects as opaque generic operations",
     &OptOptions::allowUnregistered, true},
    {"trace-rewrites", "print each applied rewrite pattern and match-failure reason to stderr",
     &OptOptions::traceRewrites, true},
};

/// "--name" and "-name" both give "name"; anything else gives "".
StringRef longOptionName(StringRef arg) {
  // Two dashes are tested first, since "--help" also starts with one dash and would otherwise come
  // out as "-help".
  if (arg.starts_with("--"))
    return arg.drop_front(2);
  if (arg.starts_with("-"))
    return arg.drop_front(1);
  return "";
}

} // namespace

LogicalResult parseOptOptions(ArrayRef<StringRef> args, const TransformRegistry &transforms,
                              OptOptions &options, std::string &error) {
  // Needed because inputFile starts as "-", so its value can't show whether the user named an
  // input; "- a.vx" is refused as two inputs.
  bool sawInput = false;
  for (size_t i = 0; i < args.size(); ++i) {
    StringRef arg = args[i];
    if (arg == "-" || !arg.starts_with("-")) {
      if (sawInput) {
        error =
            "more than one input file given ('" + options.inputFile + "' and '" + arg.str() + "')";
        return failure();
      }
      sawInput = true;
      options.inputFile = arg.str();
      continue;
    }
    if (arg == "-o" || arg == "--o") {
      if (i + 1 == args.size()) {
        error = "option '-o' requires an output file name";
        return failure();
      }
      // The next argument is taken as it is, even with a leading dash, and the loop skips it; a
      // repeated -o replaces the earlier name.
      options.outputFile = args[++i].str();
      continue;
    }
    if (arg.starts_with("-o=") || arg.starts_with("--o=")) {
      // Cuts at the first '=', so "-o=a=b" gives the file name "a=b".
      StringRef file = arg.drop_front(arg.find('=') + 1);
      if (file.empty()) {
        error = "option '-o' requires an output file name";
        return failure();
      }
      options.outputFile = file.str();
      continue;
    }

    StringRef name = longOptionName(arg);
    if (name == "emit-bytecode") {
      options.emitBytecodeVersion = 6;
      continue;
    }
    if (name.starts_with("emit-bytecode=")) {
      StringRef version = name.drop_front(StringRef("emit-bytecode=").size());
      if (version != "5" && version != "6") {
        error = "unsupported bytecode version '" + version.str() + "' (expected 5 or 6)";
        return failure();
      }
      options.emitBytecodeVersion = version == "5" ? 5 : 6;
      continue;
    }
    if (name == "help" || name == "h") {
      // Parsing goes on, so a bad option after --help still ends in an error.
      options.showHelp = true;
      continue;
    }
    bool known = false;
    for (const FlagInfo &flag : kFlags) {
      if (name == flag.name) {
        options.*flag.field = flag.value;
        known = true;
        break;
      }
    }
    if (known)
      continue;
    // processBuffer looks the stored names up again and relies on finding them, so a name must be
    // registered to be stored here. A flag given twice is stored twice and runs twice.
    if (transforms.lookup(name)) {
      options.transforms.push_back(name.str());
      continue;
    }
    error = "unknown option '" + arg.str() + "' (see --help)";
    return failure();
  }
  return success();
}

void printOptHelp(raw_ostream &os, const TransformRegistry &transforms) {
  os << "usage: vextal-opt [input|-] [-o output] [options]\n"
        "\n"
        "Reads IR text or bytecode from the input file (standard input for '-' or when absent),\n"
        "verifies it, applies the transformations in the order given, verifies again\n"
        "and prints the result.\n"
        "\n"
        "options:\n"
        "  -o <file>              write the output to <file> instead of standard output\n";
  // Pads the name to 25 characters so the help column lines up: "  --help" has 8 and gets 17
  // spaces, while a text of 25 or more gets a single space.
  auto printEntry = [&](StringRef name, StringRef help) {
    std::string text = "  --" + name.str();
    if (text.size() < 25)
      text.append(25 - text.size(), ' ');
    else
      text += ' ';
    os << text << help << "\n";
  };
  for (const FlagInfo &flag : kFlags)
    printEntry(flag.name, flag.help);
  printEntry("emit-bytecode[=5|6]", "write bytecode (version 6 unless 5 is given) instead of text");
  printEntry("help", "print this text");
  if (!transforms.getEntries().empty()) {
    os << "\ntransformations (run in command-line order):\n";
    for (const TransformRegistry::Entry &entry : transforms.getEntries())
      printEntry(entry.flag, entry.description);
  }
}

} // namespace vextal

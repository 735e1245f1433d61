//===- input_file.h - Reading the input and opening the output --*- C++ -*-===//

#ifndef VEXTAL_TOOLS_VEXTAL_OPT_INPUT_FILE_H
#define VEXTAL_TOOLS_VEXTAL_OPT_INPUT_FILE_H

#include "vextal/support/imports.h"

#include <memory>
#include <string>

namespace vextal {

/// Reads the whole of `path` ("-" is standard input) into `contents`, sized
/// to the file when it is a regular one. On failure sets `error` to a message
/// naming the file.
LogicalResult readInputFile(StringRef path, std::string &contents, std::string &error);

/// A stream writing to `path` ("-" is standard output), or null with `error`
/// set when the file cannot be created.
std::unique_ptr<raw_fd_ostream> openOutputFile(StringRef path, std::string &error);

/// Flushes `os` and reports a write error that happened on the way.
LogicalResult closeOutputFile(raw_fd_ostream &os, StringRef path, std::string &error);

} // namespace vextal

#endif // VEXTAL_TOOLS_VEXTAL_OPT_INPUT_FILE_H

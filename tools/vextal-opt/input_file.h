//===- input_file.h - Opening and closing the output ------------*- C++ -*-===//
//
// The input is read by FileBuffer (vextal/support/file_buffer.h).
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_TOOLS_VEXTAL_OPT_INPUT_FILE_H
#define VEXTAL_TOOLS_VEXTAL_OPT_INPUT_FILE_H

#include "vextal/support/imports.h"

#include <memory>
#include <string>

namespace vextal {

/// A stream writing to `path` ("-" is standard output), or null with `error`
/// set when the file cannot be created.
std::unique_ptr<raw_fd_ostream> openOutputFile(StringRef path, std::string &error);

/// Flushes `os` and reports a write error that happened on the way.
LogicalResult closeOutputFile(raw_fd_ostream &os, StringRef path, std::string &error);

} // namespace vextal

#endif // VEXTAL_TOOLS_VEXTAL_OPT_INPUT_FILE_H

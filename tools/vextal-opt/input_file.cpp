//===- input_file.cpp - Opening and closing the output --------------------===//

#include "tools/vextal-opt/input_file.h"

#include <system_error>

#include <unistd.h>

namespace vextal {

// Opens the stream the tool's result goes to and, at the end, turns a failed write into a message;
// both functions set `error` only when they fail.
std::unique_ptr<raw_fd_ostream> openOutputFile(StringRef path, std::string &error) {
  if (path == "-")
    return std::make_unique<raw_fd_ostream>(STDOUT_FILENO, /*shouldClose=*/false);
  std::error_code ec;
  auto os = std::make_unique<raw_fd_ostream>(path, ec);
  if (ec) {
    error = "cannot open output file '" + path.str() + "': " + ec.message();
    return nullptr;
  }
  return os;
}

LogicalResult closeOutputFile(raw_fd_ostream &os, StringRef path, std::string &error) {
  // Bytes still buffered are written here, so a write failure may first show in has_error() after
  // this call.
  os.flush();
  if (os.has_error()) {
    error = "cannot write output file '" + path.str() + "': " + os.error().message();
    return failure();
  }
  return success();
}

} // namespace vextal

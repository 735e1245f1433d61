//===- input_file.cpp - Reading the input and opening the output ----------===//

#include "tools/vextal-opt/input_file.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <system_error>

#include <sys/stat.h>
#include <unistd.h>

namespace vextal {

LogicalResult readInputFile(StringRef path, std::string &contents, std::string &error) {
  bool useStdin = path == "-";
  std::FILE *file = useStdin ? stdin : std::fopen(path.str().c_str(), "rb");
  if (!file) {
    error = "cannot open input file '" + path.str() + "': " + std::strerror(errno);
    return failure();
  }
  contents.clear();
  // A regular file is read straight into a buffer of its size: growing one
  // by doubling would touch up to twice the memory.
  struct stat status;
  size_t got = 0;
  if (fstat(fileno(file), &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0) {
    contents.resize(static_cast<size_t>(status.st_size));
    got = std::fread(contents.data(), 1, contents.size(), file);
    contents.resize(got);
  }
  // Whatever is left (a pipe, or a file that grew meanwhile) comes in chunks.
  char chunk[65536];
  while ((got = std::fread(chunk, 1, sizeof(chunk), file)) != 0)
    contents.append(chunk, got);
  bool readError = std::ferror(file) != 0;
  if (!useStdin)
    std::fclose(file);
  if (readError) {
    error = "cannot read input file '" + path.str() + "'";
    return failure();
  }
  return success();
}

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
  os.flush();
  if (os.has_error()) {
    error = "cannot write output file '" + path.str() + "': " + os.error().message();
    return failure();
  }
  return success();
}

} // namespace vextal

//===- error_handling.cpp - Fatal errors ----------------------------------===//

#include "vextal/support/error_handling.h"

#include "vextal/support/raw_ostream.h"

#include <cstdlib>

namespace rimbor {

// Prints a diagnostic to stderr and ends the process with std::abort(). Both functions flush
// outs() first, because abort() runs no static destructors and buffered standard output would be
// lost.
void report_fatal_error(StringRef message) {
  outs().flush();
  raw_ostream &os = errs();
  os << "fatal error: " << message << '\n';
  os.flush();
  std::abort();
}

// A null file or message drops its part of the report.
void detail::unreachableInternal(const char *message, const char *file, unsigned line) {
  outs().flush();
  raw_ostream &os = errs();
  os << "UNREACHABLE executed";
  if (file)
    os << " at " << file << ':' << line;
  if (message)
    os << ": " << message;
  os << '\n';
  os.flush();
  std::abort();
}

} // namespace rimbor

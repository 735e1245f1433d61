//===- error_handling.h - Fatal errors --------------------------*- C++ -*-===//
//
// For conditions the program cannot recover from (API misuse that a user
// request cannot trigger gracefully, or a broken invariant).
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_ERROR_HANDLING_H
#define VEXTAL_SUPPORT_ERROR_HANDLING_H

#include "vextal/support/string_ref.h"

namespace rimbor {

/// Prints "fatal error: <message>\n" to stderr (after flushing stdout) and
/// aborts the process.
[[noreturn]] void report_fatal_error(StringRef message);

namespace detail {
[[noreturn]] void unreachableInternal(const char *message, const char *file, unsigned line);
} // namespace detail

} // namespace rimbor

/// Marks code that must never run. Reports the location and aborts, also in
/// release builds: reaching it means a broken invariant, and continuing would
/// be undefined behaviour.
#define rimbor_unreachable(msg) ::rimbor::detail::unreachableInternal(msg, __FILE__, __LINE__)

#endif // VEXTAL_SUPPORT_ERROR_HANDLING_H

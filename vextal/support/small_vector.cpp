//===- small_vector.cpp - Out-of-line SmallVector helpers -----------------===//

#include "vextal/support/small_vector.h"

#include "vextal/support/error_handling.h"

namespace rimbor::detail {

void reportSmallVectorOverflow() { report_fatal_error("SmallVector capacity overflow"); }

void *safeMalloc(size_t bytes) {
  // malloc(0) may return null, which the check below would take for running out of memory.
  void *result = std::malloc(bytes ? bytes : 1);
  if (!result)
    report_fatal_error("out of memory");
  return result;
}

void *safeRealloc(void *ptr, size_t bytes) {
  // A zero size could free the block and return null, so one byte is requested.
  void *result = std::realloc(ptr, bytes ? bytes : 1);
  if (!result)
    report_fatal_error("out of memory");
  return result;
}

} // namespace rimbor::detail

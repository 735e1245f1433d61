//===- dense_map.cpp - Out-of-line DenseMap helpers -----------------------===//

#include "vextal/support/dense_map.h"

#include "vextal/support/error_handling.h"

namespace rimbor::detail {

void reportDenseMapOverflow() { report_fatal_error("DenseMap too large"); }

} // namespace rimbor::detail

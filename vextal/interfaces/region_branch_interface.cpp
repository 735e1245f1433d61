//===- region_branch_interface.cpp - Control flow between regions ---------===//

#include "vextal/interfaces/region_branch_interface.h"

namespace vextal {

// Supplies the fallback answers: all operands enter a region, and a terminator's successors come
// from its parent op.
OperandRange detail::RegionBranchOpInterfaceTraits::defaultEntryOperands(Operation *op) {
  return op->getOperands();
}

void detail::RegionBranchTerminatorOpInterfaceTraits::defaultSuccessorRegions(
    Operation *op, SmallVectorImpl<RegionSuccessor> &regions) {
  Operation *parent = op->getParentOp();
  Region *region = op->getParentRegion();
  if (!parent || !region)
    return;
  // Without a parent that has the interface, regions stays as it was, which callers see as no
  // successors added.
  if (auto branch = dyn_cast<RegionBranchOpInterface>(parent))
    branch.getSuccessorRegions(RegionBranchPoint(region), regions);
}

} // namespace vextal

//===- region_syntax.cpp - Regions of custom forms ------------------------===//

#include "dialect/region_syntax.h"

#include "vextal/asm/op_asm_printer.h"
#include "vextal/ir/block.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/region.h"

namespace vextal::tensor {

// Chooses whether an op's custom form spells out its region's terminator, looking only at the
// entry block.
void printRegionWithImplicitYield(OpAsmPrinter &p, Region &region) {
  // Stays true for an empty region or an entry block without a terminator, so nothing is left out
  // there.
  bool printTerminator = true;
  if (!region.empty())
    if (Operation *terminator = region.front().getTerminator())
      printTerminator = terminator->getNumOperands() != 0 || terminator->getNumResults() != 0 ||
                        !terminator->getAttrs().empty();
  p.printRegion(region, /*printEntryBlockArgs=*/true, printTerminator);
}

} // namespace vextal::tensor

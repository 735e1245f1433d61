//===- region_syntax.h - Regions of custom forms ----------------*- C++ -*-===//
//
// Not installed: used by the ops of this library only.
//
//===----------------------------------------------------------------------===//

#ifndef TENSOR_DIALECT_REGION_SYNTAX_H
#define TENSOR_DIALECT_REGION_SYNTAX_H

namespace vextal {
class OpAsmPrinter;
class Region;
} // namespace vextal

namespace vextal::tensor {

/// Prints `region` with its entry block's arguments. The terminator is left
/// out when it is the bare "tensor.yield" (no operands, results or
/// attributes) that the op's parser adds back; anything more is printed.
void printRegionWithImplicitYield(OpAsmPrinter &p, Region &region);

} // namespace vextal::tensor

#endif // TENSOR_DIALECT_REGION_SYNTAX_H

//===- arith_ops.h - The ops of the arith dialect ---------------*- C++ -*-===//
//
//   %c = arith.constant 4 : i32            %t = arith.constant true
//   %f = arith.constant 1.5 : f32          %d = arith.constant dense<[1, 2]> : tensor<2xi32>
//   %i = arith.index_cast %x : i32 to index
//   %s = arith.addi %a, %b : i32           (likewise arith.subi, arith.muli)
//   %m = arith.muli %a, %b overflow<nsw> : index
//
// The integer ops take signless integers, index, or tensors of them, and
// fold constants with wrap-around at the width (64 bits for index).
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_DIALECTS_ARITH_ARITH_OPS_H
#define VEXTAL_DIALECTS_ARITH_ARITH_OPS_H

#include "vextal/dialects/arith/arith_dialect.h"
#include "vextal/dialects/arith/arith_types.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/ir/op_definition.h"
#include "vextal/ir/op_traits.h"

#include "vextal/dialects/arith/arith_ops.h.inc"

namespace vextal::arith {

/// An `arith.constant` of index type. Any such constant casts to this class.
class ConstantIndexOp : public ConstantOp {
public:
  using ConstantOp::ConstantOp;

  static ConstantIndexOp create(OpBuilder &builder, Location loc, int64_t value);
  static ConstantIndexOp create(ImplicitLocOpBuilder &builder, int64_t value);
  static bool classof(const Operation *op);
  static bool classof(const OpState &op) { return op && classof(op.getOperation()); }

  int64_t value();
};

} // namespace vextal::arith

#endif // VEXTAL_DIALECTS_ARITH_ARITH_OPS_H

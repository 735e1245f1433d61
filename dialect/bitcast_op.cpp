//===- bitcast_op.cpp - tensor.bitcast ------------------------------------===//

#include "dialect/cast_compatibility.h"
#include "dialect/cast_syntax.h"
#include "dialect/shape_utils.h"
#include "dialect/type_constraints.h"
#include "tensor/tensor_ops.h"
#include "vextal/rewrite/pattern_set.h"
#include "vextal/rewrite/rewriter.h"

namespace vextal::tensor {

bool BitcastOp::areCastCompatible(TypeRange inputs, TypeRange outputs) {
  return detail::areTensorCastCompatible(inputs, outputs, [](Type input, Type output) {
    // Only integers and floats have a bit width to compare; anything else
    // (index, complex, ...) is refused rather than asked for one.
    return detail::isIntOrFloatElement(input) && detail::isIntOrFloatElement(output) &&
           input.getIntOrFloatBitWidth() == output.getIntOrFloatBitWidth();
  });
}

ParseResult BitcastOp::parse(OpAsmParser &parser, OperationState &result) {
  return parseTensorCastLike(parser, result);
}

void BitcastOp::print(OpAsmPrinter &p) { printTensorCastLike(p, getOperation()); }

namespace {

/// bitcast(bitcast(x : A to B) : B to C) => bitcast(x : A to C), unless A to
/// C is not a valid bitcast (a chain through a dynamic extent, such as [4] to
/// [?] to [8]).
struct ChainedTensorBitcast : public OpRewritePattern<BitcastOp> {
  using OpRewritePattern<BitcastOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(BitcastOp op, PatternRewriter &rewriter) const override {
    auto producer = op.getSource().getDefiningOp<BitcastOp>();
    if (!producer)
      return failure();
    Type sourceType = producer.getSource().getType();
    Type resultType = op.getDest().getType();
    if (!BitcastOp::areCastCompatible(sourceType, resultType))
      return failure();
    rewriter.replaceOp(
        op,
        BitcastOp::create(rewriter, op.getLoc(), resultType, producer.getSource()).getOperation());
    return success();
  }
};

} // namespace

void BitcastOp::getCanonicalizationPatterns(RewritePatternSet &results, VextalContext *context) {
  results.add<ChainedTensorBitcast>(context);
}

} // namespace vextal::tensor

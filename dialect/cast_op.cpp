//===- cast_op.cpp - tensor.cast ------------------------------------------===//

#include "dialect/cast_compatibility.h"
#include "dialect/cast_syntax.h"
#include "dialect/shape_utils.h"
#include "ops/slice/slice_patterns.h"
#include "tensor/tensor_ops.h"
#include "tensor/tensor_utils.h"
#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/rewrite/pattern_set.h"
#include "vextal/rewrite/rewriter.h"

namespace vextal::tensor {

bool CastOp::areCastCompatible(TypeRange inputs, TypeRange outputs) {
  return detail::areTensorCastCompatible(inputs, outputs,
                                         [](Type input, Type output) { return input == output; });
}

void CastOp::getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn) {
  setNameFn(getResult(), "cast");
}

/// `%source {attrs} : tensor<...> to tensor<...>`, shared with tensor.bitcast.
ParseResult parseTensorCastLike(OpAsmParser &parser, OperationState &result) {
  OpAsmParser::UnresolvedOperand source;
  TensorType sourceType, resultType;
  if (parser.parseOperand(source) || parser.parseOptionalAttrDict(result.attributes) ||
      parser.parseColon() || parser.parseType(sourceType) || parser.parseKeyword("to") ||
      parser.parseType(resultType))
    return failure();
  result.addTypes(resultType);
  return parser.resolveOperand(source, sourceType, result.operands);
}

void printTensorCastLike(OpAsmPrinter &p, Operation *op) {
  p << ' ' << op->getOperand(0);
  p.printOptionalAttrDict(op->getAttrs());
  p << " : " << op->getOperand(0).getType() << " to " << op->getResult(0).getType();
}

ParseResult CastOp::parse(OpAsmParser &parser, OperationState &result) {
  return parseTensorCastLike(parser, result);
}

void CastOp::print(OpAsmPrinter &p) { printTensorCastLike(p, getOperation()); }

namespace {

/// The most static tensor type that both `one` and `two` can describe, or
/// null when they contradict each other. The result carries no encoding.
TensorType joinShapes(TensorType one, TensorType two) {
  if (!one.hasRank())
    return two;
  if (!two.hasRank())
    return one;
  if (one.getRank() != two.getRank())
    return {};
  SmallVector<int64_t> extents;
  for (auto [a, b] : zip(one.getShape(), two.getShape())) {
    if (ShapedType::isDynamic(a))
      extents.push_back(b);
    else if (ShapedType::isDynamic(b) || a == b)
      extents.push_back(a);
    else
      return {};
  }
  return RankedTensorType::get(extents, one.getElementType());
}

/// cast(cast(x : A to B) : B to C) => cast(x : A to C), when B adds nothing
/// that the direct cast would lose.
struct ChainedTensorCast : public OpRewritePattern<CastOp> {
  using OpRewritePattern<CastOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(CastOp castOp, PatternRewriter &rewriter) const override {
    auto producer = castOp.getSource().getDefiningOp<CastOp>();
    if (!producer)
      return failure();
    auto sourceType = dyn_cast<TensorType>(producer.getSource().getType());
    auto middleType = dyn_cast<TensorType>(producer.getDest().getType());
    auto resultType = dyn_cast<TensorType>(castOp.getDest().getType());
    // Only unverified IR has other types here.
    if (!sourceType || !middleType || !resultType)
      return failure();
    TensorType inner = joinShapes(sourceType, middleType);
    if (!inner)
      return failure();
    TensorType first = joinShapes(inner, resultType);
    if (!first)
      return failure();
    if (first != joinShapes(sourceType, resultType))
      return failure();
    rewriter.replaceOp(
        castOp,
        CastOp::create(rewriter, castOp.getLoc(), resultType, producer.getSource()).getOperation());
    return success();
  }
};

// TensorCastExtractSlice (a cast that only makes a "tensor.extract_slice"
// result more static becomes a slice of that type) is added after
// ChainedTensorCast by the slice ops, which it needs.

} // namespace

void CastOp::getCanonicalizationPatterns(RewritePatternSet &results, VextalContext *context) {
  results.add<ChainedTensorCast>(context);
  detail::populateTensorCastExtractSlicePattern(results, context);
}

} // namespace vextal::tensor

//===- generate_op.cpp - tensor.generate ----------------------------------===//

#include "dialect/region_syntax.h"
#include "dialect/shape_utils.h"
#include "tensor/tensor_ops.h"
#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/interfaces/side_effect_interfaces.h"
#include "vextal/ir/block.h"
#include "vextal/ir/ir_mapping.h"
#include "vextal/ir/op_builder.h"
#include "vextal/rewrite/pattern_set.h"
#include "vextal/rewrite/rewriter.h"
#include "vextal/support/error_handling.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor {

void GenerateOp::build(OpBuilder &builder, OperationState &state, Type resultType,
                       ValueRange dynamicExtents,
                       function_ref<void(OpBuilder &, Location, ValueRange)> bodyBuilder) {
  if (!bodyBuilder)
    report_fatal_error("tensor.generate needs a body builder");
  auto rankedType = dyn_cast<RankedTensorType>(resultType);
  if (!rankedType)
    report_fatal_error("tensor.generate needs a ranked tensor result type");
  build(builder, state, resultType, dynamicExtents);
  OpBuilder::InsertionGuard guard(builder);
  SmallVector<Type> argTypes(static_cast<size_t>(rankedType.getRank()), builder.getIndexType());
  SmallVector<Location> argLocs(argTypes.size(), state.location);
  Block *body = builder.createBlock(state.regions.front().get(), {}, argTypes, argLocs);
  bodyBuilder(builder, state.location, body->getArguments());
}

LogicalResult GenerateOp::verify() {
  return verifyDynamicDimensionCount(getOperation(), getType(), getDynamicExtents());
}

LogicalResult GenerateOp::verifyRegions() {
  Region &region = getBody();
  if (region.empty())
    return success();
  Block &body = region.front();
  for (BlockArgument arg : body.getArguments())
    if (!isa<IndexType>(arg.getType()))
      return emitError("all body arguments must be index");
  if (static_cast<int64_t>(body.getNumArguments()) != getType().getRank())
    return emitError("must have one body argument per input dimension");
  Operation *terminator = body.getTerminator();
  if (!terminator || terminator->getNumOperands() == 0 ||
      terminator->getOperand(0).getType() != getType().getElementType())
    return emitOpError(
        "body must be terminated with a `yield` operation of the tensor element type");
  return success();
}

void GenerateOp::getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn) {
  setNameFn(getResult(), "generated");
}

LogicalResult GenerateOp::reifyResultShapes(OpBuilder &builder,
                                            ReifiedRankedShapedTypeDims &reifiedReturnShapes) {
  return reifyExtents(builder, getType(), getDynamicExtents(), reifiedReturnShapes);
}

/// `%m, %n { ^bb0(%i: index, ...): ... } {attrs} : tensor<?x4x?xf32>`; a body
/// without terminator gets an empty "tensor.yield" (which does not verify).
ParseResult GenerateOp::parse(OpAsmParser &parser, OperationState &result) {
  SmallVector<OpAsmParser::UnresolvedOperand, 4> extents;
  Region *body = result.addRegion();
  RankedTensorType type;
  if (parser.parseOperandList(extents) || parser.parseRegion(*body))
    return failure();
  OpBuilder builder(parser.getContext());
  ensureTerminator(*body, builder, result.location);
  if (parser.parseOptionalAttrDict(result.attributes) || parser.parseColonType(type))
    return failure();
  result.addTypes(type);
  return parser.resolveOperands(extents, parser.getBuilder().getIndexType(), result.operands);
}

void GenerateOp::print(OpAsmPrinter &p) {
  p << ' ';
  p.printOperands(getDynamicExtents());
  p << ' ';
  printRegionWithImplicitYield(p, getBody());
  p.printOptionalAttrDict((*this)->getAttrs());
  p << " : " << getType();
}

namespace {

/// extract(generate { ^bb0(%i, %j): %v = f(%i, %j); yield %v }, %a, %b)
///   => f(%a, %b).
struct ExtractFromTensorGenerate : public OpRewritePattern<ExtractOp> {
  using OpRewritePattern<ExtractOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(ExtractOp extract, PatternRewriter &rewriter) const override {
    auto generate = extract.getTensor().getDefiningOp<GenerateOp>();
    if (!generate || !wouldOpBeTriviallyDead(generate.getOperation()))
      return failure();
    Region &region = generate.getBody();
    if (region.empty())
      return failure();
    Block &body = region.front();
    Operation *terminator = body.getTerminator();
    if (!terminator || terminator->getNumOperands() == 0)
      return failure();
    IRMapping mapping;
    for (auto [arg, index] : zip(body.getArguments(), extract.getIndices()))
      mapping.map(Value(arg), Value(index));
    for (Operation &op : body) {
      if (&op == terminator)
        break;
      rewriter.clone(op, mapping);
    }
    rewriter.replaceOp(extract, ValueRange(mapping.lookupOrDefault(terminator->getOperand(0))));
    return success();
  }
};

/// generate %c3, %x : tensor<?x?xf32>
///   => cast(generate %x : tensor<3x?xf32>) : tensor<?x?xf32>, same body.
struct StaticTensorGenerate : public OpRewritePattern<GenerateOp> {
  using OpRewritePattern<GenerateOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(GenerateOp generate, PatternRewriter &rewriter) const override {
    SmallVector<Value> dynamicExtents;
    RankedTensorType oldType = generate.getType();
    RankedTensorType newType =
        foldDynamicToStaticDimSizes(oldType, generate.getDynamicExtents(), dynamicExtents);
    if (newType == oldType)
      return failure();
    Location loc = generate.getLoc();
    auto newOp = GenerateOp::create(rewriter, loc, newType, dynamicExtents);
    rewriter.inlineRegionBefore(generate.getBody(), newOp.getBody(), newOp.getBody().begin());
    rewriter.replaceOp(generate,
                       CastOp::create(rewriter, loc, oldType, newOp.getResult()).getOperation());
    return success();
  }
};

} // namespace

void GenerateOp::getCanonicalizationPatterns(RewritePatternSet &results, VextalContext *context) {
  results.add<ExtractFromTensorGenerate, StaticTensorGenerate>(context);
}

} // namespace vextal::tensor

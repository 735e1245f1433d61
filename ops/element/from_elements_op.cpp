//===- from_elements_op.cpp - tensor.from_elements ------------------------===//

#include "tensor/tensor_ops.h"
#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/dialects/arith/arith_ops.h"
#include "vextal/dialects/arith/arith_types.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/rewrite/pattern_set.h"
#include "vextal/rewrite/rewriter.h"
#include "vextal/support/error_handling.h"

namespace vextal::tensor {

// Implements tensor.from_elements, which builds a statically shaped tensor from one scalar per
// element, along with a pattern on extracts that its canonicalisation hook registers. This builder
// handles the one-dimensional case: three f32 values give tensor<3xf32>. The element type comes
// from the first value, so an empty range has no type to offer and stops the program. The parser
// instead reads the result type and checks the operand count against it, and folding turns the op
// into a dense constant once all its elements are constants.
void FromElementsOp::build(OpBuilder &builder, OperationState &state, ValueRange elements) {
  if (elements.empty())
    report_fatal_error("tensor.from_elements of no element needs its result type");
  Type resultType =
      RankedTensorType::get({static_cast<int64_t>(elements.size())}, elements.front().getType());
  build(builder, state, resultType, elements);
}

void FromElementsOp::getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn) {
  setNameFn(getResult(), "from_elements");
}

/// `%a, %b, %c, %d {attrs} : tensor<2x2xf32>`.
ParseResult FromElementsOp::parse(OpAsmParser &parser, OperationState &result) {
  SMLoc elementsLoc = parser.getCurrentLocation();
  SmallVector<OpAsmParser::UnresolvedOperand, 8> elements;
  RankedTensorType type;
  if (parser.parseOperandList(elements) || parser.parseOptionalAttrDict(result.attributes) ||
      parser.parseColon())
    return failure();
  // Remembered before the type is consumed, so that an element count that cannot be computed is
  // reported at the type, while a wrong number of operands is reported at the operand list.
  SMLoc typeLoc = parser.getCurrentLocation();
  if (parser.parseType(type))
    return failure();
  // Must precede the count, because a dynamic extent has no number of elements to compare.
  if (!type.hasStaticShape() || isa<TokenType>(type.getElementType()))
    return parser.emitError(parser.getNameLoc())
           << "'result' must be statically shaped tensor of any non-token type values, but got "
           << type;
  // The count is checked before any list of types is made: a huge shape
  // with few operands fails at once.
  FailureOr<int64_t> count =
      type.getNumElementsChecked([&]() { return parser.emitError(typeLoc); });
  if (failed(count))
    return failure();
  // For tensor<2x2xf32> the count is 4, so exactly four operands must have been read. The cast is
  // sound because a static shape has no negative count.
  if (static_cast<uint64_t>(*count) != elements.size())
    return parser.emitError(elementsLoc, "number of operands and types do not match: got ")
           << elements.size() << " operands and " << *count << " types";
  result.addTypes(type);
  // One type serves for all operands, so no list of types as long as the shape is ever built.
  return parser.resolveOperands(elements, type.getElementType(), result.operands);
}

void FromElementsOp::print(OpAsmPrinter &p) {
  p << ' ';
  p.printOperands(getElements());
  p.printOptionalAttrDict((*this)->getAttrs());
  p << " : " << getType();
}

OpFoldResult FromElementsOp::fold(FoldAdaptor adaptor) {
  Type elementType = getType().getElementType();
  // Only integers, index, floats and complex numbers go on to a dense constant; other element
  // types leave the op in place.
  if (!elementType.isIntOrIndexOrFloat() && !isa<ComplexType>(elementType))
    return {};
  // A null attribute marks an operand that is not constant, and a single one prevents the fold.
  // With no elements, as for tensor<0xf32>, the loop passes and an empty constant is requested.
  for (Attribute element : adaptor.getElements())
    if (!element)
      return {};
  // A constant the elements cannot hold leaves the op as it is.
  return DenseElementsAttr::getChecked(EmitErrorFn(), getType(), adaptor.getElements());
}

namespace {

/// extract(index_cast(%t : tensor<4xi32> to tensor<4xindex>), %i)
///   => index_cast(extract(%t, %i) : i32 to index).
struct ExtractElementFromIndexCast : public OpRewritePattern<ExtractOp> {
  using OpRewritePattern<ExtractOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(ExtractOp extract, PatternRewriter &rewriter) const override {
    auto indexCast = extract.getTensor().getDefiningOp<arith::IndexCastOp>();
    if (!indexCast)
      return failure();
    Location loc = extract.getLoc();
    // The new extract reads the tensor before the cast, so its result has that tensor's element
    // type: i32 in the example above, not index.
    Type elementType = arith::getElementTypeOrSelf(indexCast.getIn().getType());
    auto newExtract =
        ExtractOp::create(rewriter, loc, elementType, indexCast.getIn(), extract.getIndices());
    // The scalar cast restores the type that users of the old extract expect. Both new ops exist
    // before the replacement, which needs the result of the cast. The tensor cast itself is not
    // removed here.
    rewriter.replaceOp(extract,
                       arith::IndexCastOp::create(rewriter, loc, extract.getResult().getType(),
                                                  newExtract.getResult())
                           .getOperation());
    return success();
  }
};

} // namespace

void FromElementsOp::getCanonicalizationPatterns(RewritePatternSet &results,
                                                 VextalContext *context) {
  // The pattern matches extracts, not from_elements, but is registered through this op's hook;
  // removing the hook would drop the rewrite for extracts as well.
  results.add<ExtractElementFromIndexCast>(context);
}

} // namespace vextal::tensor

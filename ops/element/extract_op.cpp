//===- extract_op.cpp - tensor.extract ------------------------------------===//

#include "ops/element/element_syntax.h"
#include "tensor/tensor_ops.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/rewrite/pattern_set.h"
#include "vextal/rewrite/rewriter.h"
#include "vextal/utils/static_value_utils.h"

#include <cstdint>

namespace vextal::tensor {

// Implements tensor.extract from type inference to canonicalisation. The text form names only the
// tensor type, and the result type is derived from its element type. Folding answers from a
// constant, a from_elements or an insert that defines the tensor, while the rewrite pattern reads
// through a cast by building a new extract on the cast's source.
LogicalResult ExtractOp::inferReturnTypes(VextalContext *, std::optional<Location>,
                                          ValueRange operands, DictionaryAttr, OpaqueProperties,
                                          RegionRange, SmallVectorImpl<Type> &inferredReturnTypes) {
  inferredReturnTypes.resize(1);
  if (operands.empty())
    return failure();
  auto tensorType = dyn_cast<TensorType>(operands[0].getType());
  if (!tensorType)
    return failure();
  inferredReturnTypes[0] = tensorType.getElementType();
  return success();
}

LogicalResult ExtractOp::verify() {
  // The cast asserts rather than tests, so the operand must already be known to be a ranked
  // tensor. A rank-0 tensor takes no index at all.
  auto tensorType = cast<RankedTensorType>(getTensor().getType());
  if (static_cast<int64_t>(getIndices().size()) != tensorType.getRank())
    return emitOpError("incorrect number of indices for extract_element");
  return success();
}

void ExtractOp::getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn) {
  setNameFn(getResult(), "extracted");
}

/// `%t[%i, %j] {attrs} : tensor<4x?xf32>`.
ParseResult ExtractOp::parse(OpAsmParser &parser, OperationState &result) {
  OpAsmParser::UnresolvedOperand tensor;
  SmallVector<OpAsmParser::UnresolvedOperand, 4> indices;
  RankedTensorType type;
  if (parser.parseOperand(tensor) ||
      detail::parseIndicesAndTensorType(parser, result, indices, type, "tensor"))
    return failure();
  // The result type is not written in the text: for tensor<4x?xf32> it is f32.
  result.addTypes(type.getElementType());
  // The tensor is resolved before the indices because operands are appended in that order, and
  // inferReturnTypes reads the tensor as operand 0.
  return failure(
      parser.resolveOperand(tensor, type, result.operands) ||
      parser.resolveOperands(indices, parser.getBuilder().getIndexType(), result.operands));
}

void ExtractOp::print(OpAsmPrinter &p) {
  p << ' ';
  detail::printIndexedTensor(p, getOperation(), getTensor(), getIndices());
}

//===----------------------------------------------------------------------===//
// Folding
//===----------------------------------------------------------------------===//

namespace {

/// The element of a "tensor.from_elements" at the row-major position of
/// `indices`. The position wraps at 32 bits (computed unsigned, then read as
/// signed); only the flat position is bounds-checked, not each index.
Value elementAtWrappedPosition(FromElementsOp fromElements, ArrayRef<int64_t> indices) {
  ArrayRef<int64_t> shape = fromElements.getType().getShape();
  if (indices.size() != shape.size())
    return {};
  uint32_t position = 0;
  uint32_t stride = 1;
  // Walks from the last dimension to the first, so that stride is the product of the extents
  // already passed. For shape 2x3 and indices (1, 2): the position becomes 2 with stride 3, then 2
  // + 1 * 3 = 5, the last of six elements.
  for (size_t i = shape.size(); i-- > 0;) {
    if (ShapedType::isDynamic(shape[i]))
      return {};
    position += static_cast<uint32_t>(indices[i]) * stride;
    stride *= static_cast<uint32_t>(shape[i]);
  }
  // Reading the sum as signed turns positions from 2^31 upwards negative, and the test below
  // rejects those before the value is used as a subscript.
  auto signedPosition = static_cast<int32_t>(position);
  OperandRange elements = fromElements.getElements();
  if (signedPosition < 0 || static_cast<size_t>(signedPosition) >= elements.size())
    return {};
  return elements[static_cast<size_t>(signedPosition)];
}

/// The element of `attr` at `indices`, when there is one index per dimension
/// and each is within its extent.
Attribute elementAt(DenseElementsAttr attr, ArrayRef<int64_t> indices) {
  ArrayRef<int64_t> shape = attr.getType().getShape();
  if (indices.size() != shape.size())
    return {};
  uint64_t flat = 0;
  for (size_t i = 0; i < shape.size(); ++i) {
    // Testing each index also keeps the casts below from turning a negative number into a huge
    // one. An extent of 0 rejects every index, so an empty constant never reaches getAttrAt.
    if (indices[i] < 0 || indices[i] >= shape[i])
      return {};
    // Builds the row-major position from the first dimension on: for shape 2x3 and indices (1, 2)
    // it is 1, then 1 * 3 + 2 = 5. With rank 0 the loop does not run and the position stays 0.
    flat = flat * static_cast<uint64_t>(shape[i]) + static_cast<uint64_t>(indices[i]);
  }
  return attr.getAttrAt(flat);
}

/// The scalar an insert wrote at exactly these indices.
Value scalarInsertedAt(InsertOp insert, Type resultType, OperandRange indices) {
  // The scalar takes the place of the extract's result, so its type must be the same. The equal
  // index counts matter because zip would otherwise stop at the shorter list and compare only a
  // prefix.
  if (insert.getScalar().getType() != resultType || insert.getIndices().size() != indices.size())
    return {};
  // Indices are compared as fold results, so that equal constants can match even when different
  // ops define them. One differing index gives up; the search does not go on to the tensor the
  // insert wrote into.
  for (auto [inserted, extracted] : zip(insert.getIndices(), indices))
    if (getAsOpFoldResult(inserted) != getAsOpFoldResult(extracted))
      return {};
  return insert.getScalar();
}

} // namespace

OpFoldResult ExtractOp::fold(FoldAdaptor adaptor) {
  Attribute tensorConstant = adaptor.getTensor();
  // This comes before the indices are read, since every position of a splat holds the same value:
  // an extract with unknown indices still folds here.
  if (auto dense = dyn_cast_or_null<DenseElementsAttr>(tensorConstant); dense && dense.isSplat())
    return dense.getSplatValue<Attribute>();
  if (isa_and_nonnull<DenseResourceElementsAttr>(tensorConstant))
    return {};

  SmallVector<int64_t, 4> indices;
  // From here on every index must be a known integer constant. A null attribute stands for an
  // operand that is not constant, and one of these ends the fold, for the insert case below too.
  for (Attribute index : adaptor.getIndices()) {
    std::optional<int64_t> value =
        isa_and_nonnull<IntegerAttr>(index) ? getConstantIntValue(index) : std::nullopt;
    if (!value)
      return {};
    indices.push_back(*value);
  }

  // Whatever this yields is final: an empty value means no fold, and the cases below are not
  // tried.
  if (auto fromElements = getTensor().getDefiningOp<FromElementsOp>())
    return elementAtWrappedPosition(fromElements, indices);
  // An index outside its extent gives a null attribute, and control then falls through to the
  // insert case instead of returning.
  if (auto dense = dyn_cast_or_null<DenseElementsAttr>(tensorConstant))
    if (Attribute element = elementAt(dense, indices))
      return element;
  if (auto insert = getTensor().getDefiningOp<InsertOp>())
    return scalarInsertedAt(insert, getResult().getType(), getIndices());
  return {};
}

//===----------------------------------------------------------------------===//
// Canonicalisation
//===----------------------------------------------------------------------===//

namespace {

/// extract(cast(%t : tensor<4xf32> to tensor<?xf32>), %i) => extract(%t, %i).
struct ExtractFromTensorCast : public OpRewritePattern<ExtractOp> {
  using OpRewritePattern<ExtractOp>::OpRewritePattern;

  LogicalResult matchAndRewrite(ExtractOp extract, PatternRewriter &rewriter) const override {
    auto castOp = extract.getTensor().getDefiningOp<CastOp>();
    // An unranked source is refused because the new extract must pass verify, which compares the
    // number of indices with the rank.
    if (!castOp || !isa<RankedTensorType>(castOp.getSource().getType()))
      return failure();
    // The indices carry over unchanged, since a cast between ranked tensors keeps the rank. Only
    // the extract is replaced; the cast stays for its other users.
    rewriter.replaceOp(extract, ExtractOp::create(rewriter, extract.getLoc(), castOp.getSource(),
                                                  extract.getIndices())
                                    .getOperation());
    return success();
  }
};

} // namespace

void ExtractOp::getCanonicalizationPatterns(RewritePatternSet &results, VextalContext *context) {
  results.add<ExtractFromTensorCast>(context);
}

} // namespace vextal::tensor

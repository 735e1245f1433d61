//===- rank_op.cpp - tensor.rank ------------------------------------------===//

#include "tensor/tensor_ops.h"
#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"

namespace vextal::tensor {

// Implements tensor.rank, which yields the number of dimensions as an index and folds to a
// constant once the operand's type has a rank.
LogicalResult RankOp::inferReturnTypes(VextalContext *context, std::optional<Location>, ValueRange,
                                       DictionaryAttr, OpaqueProperties, RegionRange,
                                       SmallVectorImpl<Type> &inferredReturnTypes) {
  inferredReturnTypes.assign(1, IndexType::get(context));
  return success();
}

void RankOp::getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn) {
  setNameFn(getResult(), "rank");
}

/// `%tensor {attrs} : tensor<...>`.
ParseResult RankOp::parse(OpAsmParser &parser, OperationState &result) {
  OpAsmParser::UnresolvedOperand tensor;
  TensorType type;
  if (parser.parseOperand(tensor) || parser.parseOptionalAttrDict(result.attributes) ||
      parser.parseColon() || parser.parseType(type))
    return failure();
  // The type in the text belongs to the operand; the result type is not written because it is
  // always index.
  result.addTypes(parser.getBuilder().getIndexType());
  return parser.resolveOperand(tensor, type, result.operands);
}

void RankOp::print(OpAsmPrinter &p) {
  p << ' ' << getTensor();
  p.printOptionalAttrDict((*this)->getAttrs());
  p << " : " << getTensor().getType();
}

// Only the rank has to be known, not the extents: tensor<?x4xf32> folds to 2 and tensor<f32> to 0.
// For an unranked tensor the empty result means no fold, and the op stays.
OpFoldResult RankOp::fold(FoldAdaptor) {
  auto type = dyn_cast<ShapedType>(getTensor().getType());
  if (!type || !type.hasRank())
    return {};
  return IntegerAttr::get(IndexType::get(getContext()), type.getRank());
}

} // namespace vextal::tensor

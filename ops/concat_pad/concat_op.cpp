//===- concat_op.cpp - tensor.concat --------------------------------------===//

#include "dialect/attr_dict_syntax.h"
#include "ops/concat_pad/extent_arithmetic.h"
#include "tensor/tensor_ops.h"
#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/dialects/affine/affine_expr.h"
#include "vextal/dialects/affine/affine_utils.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/op_builder.h"
#include "vextal/rewrite/create_or_fold.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor {

//===----------------------------------------------------------------------===//
// Builders
//===----------------------------------------------------------------------===//

void ConcatOp::build(OpBuilder &builder, OperationState &state, int64_t dim, ValueRange inputs) {
  // The result type is inferred from the input types alone, so a caller who wants a more or less
  // static result has to use an overload that takes the type.
  SmallVector<Type, 4> inputTypes(inputs.getTypes().begin(), inputs.getTypes().end());
  build(builder, state, inferResultType(dim, inputTypes), static_cast<uint64_t>(dim), inputs);
}

void ConcatOp::build(OpBuilder &builder, OperationState &state, Type resultType, IntegerAttr dim,
                     ValueRange inputs) {
  build(builder, state, TypeRange(resultType), dim, inputs);
}

void ConcatOp::build(OpBuilder & /*builder*/, OperationState &state, TypeRange resultTypes,
                     IntegerAttr dim, ValueRange inputs) {
  // The other overloads all end up here, the one place that writes operands, the dim property and
  // result types into the state.
  state.addOperands(inputs);
  state.getOrAddProperties<Properties>().dim = dim;
  state.addTypes(resultTypes);
}

void ConcatOp::build(OpBuilder &builder, OperationState &state, Type resultType, uint64_t dim,
                     ValueRange inputs) {
  build(builder, state, TypeRange(resultType), dim, inputs);
}

void ConcatOp::build(OpBuilder &builder, OperationState &state, TypeRange resultTypes, uint64_t dim,
                     ValueRange inputs) {
  // The dimension is stored as a signed 64-bit attribute, the same type the parser asks for.
  build(builder, state, resultTypes, builder.getI64IntegerAttr(static_cast<int64_t>(dim)), inputs);
}

//===----------------------------------------------------------------------===//
// Type inference and verification
//===----------------------------------------------------------------------===//

/// The input types as ranked types of rank `rank`; empty when one is not.
static SmallVector<RankedTensorType, 4> getRankedInputTypes(TypeRange inputTypes, int64_t rank) {
  // Callers must rule out an empty input list themselves, since it also gives an empty result and
  // would look like a mismatch.
  SmallVector<RankedTensorType, 4> types;
  for (Type type : inputTypes) {
    auto ranked = dyn_cast<RankedTensorType>(type);
    if (!ranked || ranked.getRank() != rank)
      return {};
    types.push_back(ranked);
  }
  return types;
}

// Computes the most static result type the inputs allow, or null when there are no inputs, an
// input is unranked or of another rank, the dim is out of range, or the sum overflows. For dim 1,
// tensor<?x4xf32> and tensor<3x4xf32> give tensor<3x8xf32>. Element type is taken from the first
// input and no encoding is carried over.
RankedTensorType ConcatOp::inferResultType(int64_t dim, TypeRange inputTypes) {
  if (inputTypes.empty())
    return {};
  auto first = dyn_cast<RankedTensorType>(inputTypes[0]);
  if (!first || dim < 0 || dim >= first.getRank())
    return {};
  SmallVector<RankedTensorType, 4> types = getRankedInputTypes(inputTypes, first.getRank());
  if (types.empty())
    return {};

  SmallVector<int64_t, 4> shape(first.getShape().begin(), first.getShape().end());
  for (int64_t i = 0, e = first.getRank(); i < e; ++i) {
    if (i == dim)
      continue;
    // The first static extent wins, so one static input is enough to make the dimension static.
    // Conflicting static extents are not noticed here; the verifier compares them before it calls
    // this.
    for (RankedTensorType type : types) {
      if (!type.isDynamicDim(static_cast<unsigned>(i))) {
        shape[static_cast<size_t>(i)] = type.getDimSize(static_cast<unsigned>(i));
        break;
      }
    }
  }
  SmallVector<int64_t, 4> extents;
  for (RankedTensorType type : types)
    extents.push_back(type.getDimSize(static_cast<unsigned>(dim)));
  // The sum is checked even when some extent is dynamic, so overflowing static extents fail the
  // inference either way.
  std::optional<int64_t> sum = detail::sumStaticTerms(extents);
  if (!sum)
    return {};
  // One dynamic input makes the whole extent unknown: 2, ? and 3 give a dynamic extent, while 2
  // and 3 give 5.
  shape[static_cast<size_t>(dim)] = detail::hasDynamicTerm(extents) ? ShapedType::kDynamic : *sum;
  return RankedTensorType::get(shape, first.getElementType());
}

LogicalResult ConcatOp::verify() {
  RankedTensorType resultType = getResultType();
  OperandRange inputs = getInputs();
  if (inputs.empty())
    return emitOpError("requires at least one input");
  // Ranks must agree before the extent checks below, which index every input by the result's
  // dimensions.
  for (Value input : inputs)
    if (cast<RankedTensorType>(input.getType()).getRank() != resultType.getRank())
      return emitOpError("rank of concatenated inputs must match result rank");
  for (Value input : inputs)
    if (cast<RankedTensorType>(input.getType()).getElementType() != resultType.getElementType())
      return emitOpError("inputs and result element type must match");
  // Compared as unsigned, so a negative dim becomes a huge value and is rejected by the same test.
  auto dim = static_cast<uint64_t>(getDim());
  if (dim >= static_cast<uint64_t>(resultType.getRank()))
    return emitOpError("concatenation dim must be less than the tensor rank");

  SmallVector<Type, 4> inputTypes(inputs.getTypes().begin(), inputs.getTypes().end());
  for (int64_t i = 0, e = resultType.getRank(); i < e; ++i) {
    if (static_cast<uint64_t>(i) == dim)
      continue;
    // Holds the first static extent seen along this dimension, and later static ones must equal
    // it. Dynamic extents match anything: 3, ?, 3 passes and 3, ?, 4 is an error.
    int64_t firstStatic = ShapedType::kDynamic;
    for (Type type : inputTypes) {
      int64_t extent = cast<RankedTensorType>(type).getDimSize(static_cast<unsigned>(i));
      if (ShapedType::isDynamic(extent))
        continue;
      if (ShapedType::isDynamic(firstStatic))
        firstStatic = extent;
      else if (extent != firstStatic)
        return emitOpError("static concatenation size mismatch along ")
               << "non-concatenated dimension " << i;
    }
  }

  // The checks above have excluded every other reason for a null type, so null here can only mean
  // that the sum overflowed.
  RankedTensorType inferred = inferResultType(static_cast<int64_t>(dim), inputTypes);
  if (!inferred)
    return emitOpError("static sizes of the inputs along dim ") << dim << " overflow 64 bits";
  // Only extents static on both sides are compared, so the declared type may be more or less
  // static than the inferred one: inferred 3x? accepts a result of 3x7 or ?x?.
  for (int64_t i = 0, e = resultType.getRank(); i < e; ++i) {
    auto index = static_cast<unsigned>(i);
    if (!inferred.isDynamicDim(index) && !resultType.isDynamicDim(index) &&
        inferred.getDimSize(index) != resultType.getDimSize(index))
      return emitOpError("result type ")
             << resultType << "does not match inferred shape " << inferred << " static sizes";
  }
  return success();
}

//===----------------------------------------------------------------------===//
// Folding and reification
//===----------------------------------------------------------------------===//

OpFoldResult ConcatOp::fold(FoldAdaptor) {
  // A single input is the result itself, but only when the types are identical; a fold may not
  // change the type its users see, so tensor<?xf32> to tensor<4xf32> is kept.
  OperandRange inputs = getInputs();
  if (inputs.size() == 1 && inputs[0].getType() == getResultType())
    return inputs[0];
  return {};
}

LogicalResult ConcatOp::reifyResultShapes(OpBuilder &builder,
                                          ReifiedRankedShapedTypeDims &reifiedReturnShapes) {
  OperandRange inputs = getInputs();
  auto dim = static_cast<int64_t>(getDim());
  SmallVector<Type, 4> inputTypes(inputs.getTypes().begin(), inputs.getTypes().end());
  RankedTensorType inferred = inferResultType(dim, inputTypes);
  RankedTensorType resultType = getResultType();
  // Only a verified concatenation has a shape to give.
  if (!inferred || inferred.getRank() != resultType.getRank())
    return failure();

  // Inference fails on an empty input list, so a first input exists here.
  Value first = inputs[0];
  // The entry for the concatenated dimension stays unset in the loop and is filled in after it.
  SmallVector<OpFoldResult> shape(static_cast<size_t>(resultType.getRank()));
  for (int64_t i = 0, e = resultType.getRank(); i < e; ++i) {
    if (i == dim)
      continue;
    auto index = static_cast<unsigned>(i);
    // Extents static in the result type become attributes and dynamic ones become values. If the
    // inferred extent is dynamic, no input knows it, and the first input is asked because all
    // inputs agree along this dimension. Otherwise some input has it statically: inputs ?x4 and
    // 3x4 with result ?x8 and dim 1 give a constant op of 3 for dimension 0.
    if (!resultType.isDynamicDim(index))
      shape[index] = builder.getIndexAttr(resultType.getDimSize(index));
    else if (inferred.isDynamicDim(index))
      shape[index] = DimOp::create(builder, first.getLoc(), first, i).getResult();
    else
      shape[index] = getValueOrCreateConstantIndexOp(
          builder, getLoc(), builder.getIndexAttr(inferred.getDimSize(index)));
  }

  auto concatIndex = static_cast<unsigned>(dim);
  if (!resultType.isDynamicDim(concatIndex)) {
    shape[concatIndex] = builder.getIndexAttr(resultType.getDimSize(concatIndex));
  } else {
    // Builds d0 + d1 + ... with one dimension per input, so the extents must be pushed in the same
    // order as the expression numbers them. For ?x3 and 4x3 along dim 0 the sum is the first
    // input's extent plus 4.
    SmallVector<OpFoldResult> extents;
    AffineExpr sum = getAffineConstantExpr(0, getContext());
    for (auto [k, input] : enumerate(inputs)) {
      extents.push_back(createOrFold<DimOp>(builder, input.getLoc(), input, dim));
      sum = sum + getAffineDimExpr(static_cast<unsigned>(k), getContext());
    }
    OpFoldResult total = affine::makeComposedFoldedAffineApply(builder, getLoc(), sum, extents);
    // The sum may fold to an attribute, for example when every input is static but the result type
    // is not, so it is turned into a value as for the other dynamic extents.
    shape[concatIndex] = getValueOrCreateConstantIndexOp(builder, getLoc(), total);
  }
  reifiedReturnShapes.assign(1, shape);
  return success();
}

void ConcatOp::getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn) {
  setNameFn(getResult(), "concat");
}

//===----------------------------------------------------------------------===//
// Syntax
//===----------------------------------------------------------------------===//

/// `dim(1) %a, %b {attrs} : (tensor<3x4xf32>, tensor<3x?xf32>) -> tensor<3x?xf32>`.
ParseResult ConcatOp::parse(OpAsmParser &parser, OperationState &result) {
  auto &props = result.getOrAddProperties<Properties>();
  SmallVector<OpAsmParser::UnresolvedOperand, 4> inputs;
  if (parser.parseKeyword("dim") || parser.parseLParen() ||
      parser.parseAttribute(props.dim, parser.getBuilder().getI64Type()) || parser.parseRParen() ||
      parser.parseOperandList(inputs))
    return failure();
  if (parseAttrDictWithInherentCheck(parser, result))
    return failure();
  // Taken before the type is read, so that an error in matching operands to types points at the
  // type list.
  SMLoc typeLoc = parser.getCurrentLocation();
  FunctionType type;
  if (parser.parseColonType(type))
    return failure();
  // All results of the function type are added as written; their number is not checked at this
  // point.
  result.addTypes(type.getResults());
  return parser.resolveOperands(inputs, type.getInputs(), typeLoc, result.operands);
}

void ConcatOp::print(OpAsmPrinter &p) {
  // The stored value, read signed, so that an invalid negative dim reads back.
  p << " dim(";
  if (auto dim = getDimAttr())
    p << dim.getValue().getSExtValue();
  else
    p.printAttribute(dim);
  p << ")";
  OperandRange inputs = getInputs();
  // Without inputs the separating space is left out too. Such an op is invalid but can still be
  // printed.
  if (!inputs.empty()) {
    p << ' ';
    p.printOperands(inputs);
  }
  // The dim already stands in the parentheses, so it is left out of the dictionary.
  p.printOptionalAttrDict((*this)->getAttrs(), {"dim"});
  p << " : ";
  p.printFunctionalType(inputs.getTypes(), (*this)->getResultTypes());
}

} // namespace vextal::tensor

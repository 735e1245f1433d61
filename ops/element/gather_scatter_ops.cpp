//===- gather_scatter_ops.cpp - tensor.gather and tensor.scatter ----------===//
//
// The two share their dimension checks, their type inference and their
// syntax: scatter reads "into" and a dest where gather has neither.
//
//===----------------------------------------------------------------------===//

#include "ops/element/element_syntax.h"
#include "tensor/tensor_ops.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/utils/reshape_utils.h"

#include <algorithm>

namespace vextal::tensor {

namespace {

/// The checks of `dims` (gather_dims or scatter_dims) against the indices
/// shape and the rank of the tensor they address; messages start with
/// `kind` ("gather" or "scatter") and name `operandName`.
LogicalResult verifyGatherOrScatterDims(Operation *op, ArrayRef<int64_t> dims,
                                        ArrayRef<int64_t> indicesShape, int64_t rank,
                                        StringRef kind, StringRef operandName) {
  auto numDims = static_cast<int64_t>(dims.size());
  // Each test relies on those before it, so their order matters.
  if (dims.empty())
    return op->emitOpError(kind) << "_dims must be non-empty";
  if (numDims > rank)
    return op->emitOpError(kind) << "_dims overflow " << operandName << " rank";
  // The emptiness test comes first because back() needs an element. The last dimension of the
  // indices holds one coordinate per entry of dims: with dims [0, 2] the indices may be 7x2, but
  // not 7x3.
  if (indicesShape.empty() || indicesShape.back() != numDims)
    return op->emitOpError(kind) << "_dims length must match the size of last dimension of indices";
  for (int64_t dim : dims) {
    if (dim < 0)
      return op->emitOpError(kind) << "_dims value must be non-negative";
    if (dim >= rank)
      return op->emitOpError(kind) << "_dims value must be smaller than " << operandName << " rank";
  }
  // Strict order rules out duplicates and is what the binary search in GatherOp::inferResultType
  // depends on. For [0, 2, 2] the pair 2, 2 fails. A single entry has no pair and passes.
  for (size_t i = 1; i < dims.size(); ++i)
    if (dims[i - 1] >= dims[i])
      return op->emitOpError(kind) << "_dims values must be strictly increasing";
  return success();
}

/// `actual` (the `what` type) is what a gather from `tensorType` at
/// `indicesType` along `dims` gives, whole or rank-reduced.
LogicalResult verifyGatheredType(Operation *op, RankedTensorType tensorType,
                                 RankedTensorType indicesType, ArrayRef<int64_t> dims, Type actual,
                                 StringRef what) {
  // Needs dims that passed verifyGatherOrScatterDims, so both verifiers call that first. The two
  // candidates differ only in whether the gathered dimensions stay as extents of 1 or vanish; a
  // type that drops just some of them matches neither.
  RankedTensorType expected = GatherOp::inferResultType(tensorType, indicesType, dims, false);
  RankedTensorType reduced = GatherOp::inferResultType(tensorType, indicesType, dims, true);
  if (actual == expected || actual == reduced)
    return success();
  return op->emitOpError(what) << " type mismatch: expected " << expected
                               << " or its rank-reduced variant " << reduced << " (got: " << actual
                               << ")";
}

/// What gather and scatter differ in, in their custom form.
struct GatherScatterSyntax {
  // Also the name of the attribute, which is how the printer knows what to leave out of the
  // dictionary.
  StringRef dimsKeyword;
  // Decides whether there are two or three operands, and whether the second is a dest introduced
  // by "into".
  bool hasDest;
};

/// `%src [into %dest] [%idx] <kind>_dims([0, 2]) [unique] {attrs} : (T...) -> R`.
template <typename OpT>
ParseResult parseGatherOrScatter(OpAsmParser &parser, OperationState &result,
                                 const GatherScatterSyntax &syntax,
                                 DenseI64ArrayAttr OpT::Properties::*dimsField) {
  // Slot 0 is the source and the last slot the indices, so back() below works for both ops. With a
  // dest there are three slots and the dest takes slot 1, which is also the order the operands are
  // resolved in.
  SmallVector<OpAsmParser::UnresolvedOperand, 3> operands(syntax.hasDest ? 3 : 2);
  if (parser.parseOperand(operands[0]))
    return failure();
  if (syntax.hasDest && (parser.parseKeyword("into") || parser.parseOperand(operands[1])))
    return failure();
  DenseI64ArrayAttr dims;
  if (parser.parseLSquare() || parser.parseOperand(operands.back()) || parser.parseRSquare() ||
      parser.parseKeyword(syntax.dimsKeyword) || parser.parseLParen() ||
      parser.parseCustomAttributeWithFallback(dims) || parser.parseRParen())
    return failure();
  // The dims and the unit attribute go straight into the op's properties. The member pointer
  // dimsField selects the field, since gather and scatter name theirs differently.
  auto &props = result.getOrAddProperties<typename OpT::Properties>();
  props.*dimsField = dims;
  // The keyword may be absent for both ops at this point; scatter insists on it only in its
  // verifier.
  if (succeeded(parser.parseOptionalKeyword("unique")))
    props.unique = parser.getBuilder().getUnitAttr();
  FunctionType type;
  // Wraps the op's static check in the signature that the shared, non-template helper takes. It is
  // a named local so that it outlives the function_ref made from it.
  auto verifyInherent = [](OperationName name, NamedAttrList &attrs, EmitErrorFn emitError) {
    return OpT::verifyInherentAttrs(name, attrs, emitError);
  };
  if (detail::parseAttrDictCheckingInherent(parser, result, verifyInherent) ||
      parser.parseColonType(type))
    return failure();
  // Result types are taken from the text as written rather than inferred; comparing them with the
  // shapes is left to the verifier.
  result.addTypes(type.getResults());
  return parser.resolveOperands(operands, type.getInputs(), parser.getNameLoc(), result.operands);
}

void printGatherOrScatter(OpAsmPrinter &p, Operation *op, const GatherScatterSyntax &syntax,
                          DenseI64ArrayAttr dims, bool unique) {
  p << ' ' << op->getOperand(0);
  if (syntax.hasDest)
    p << " into " << op->getOperand(1);
  // The indices are the last operand whether or not there is a dest, which mirrors the slots the
  // parser fills.
  p << '[' << op->getOperand(op->getNumOperands() - 1) << "] " << syntax.dimsKeyword << '(';
  p.printStrippedAttrOrType(dims);
  p << ')';
  if (unique)
    p << " unique";
  // The dims and "unique" were already written in the custom form, so they are left out here;
  // otherwise they would appear twice in the text.
  p.printOptionalAttrDict(op->getAttrs(), {syntax.dimsKeyword, "unique"});
  p << " : ";
  p.printFunctionalType(op);
}

// Parser and printer of each op share one of these descriptions, so a changed keyword or operand
// layout reaches both at once.
constexpr GatherScatterSyntax kGatherSyntax = {"gather_dims", /*hasDest=*/false};
constexpr GatherScatterSyntax kScatterSyntax = {"scatter_dims", /*hasDest=*/true};

} // namespace

//===----------------------------------------------------------------------===//
// GatherOp
//===----------------------------------------------------------------------===//

RankedTensorType GatherOp::inferResultType(RankedTensorType sourceType,
                                           RankedTensorType indicesType,
                                           ArrayRef<int64_t> gatherDims, bool rankReduced) {
  ArrayRef<int64_t> indicesShape = indicesType.getShape();
  // Every indices dimension but the last leads the result shape; the last holds the coordinates
  // and is dropped. Rank-0 indices have no last dimension, and the condition avoids stepping back
  // from the end of an empty range.
  SmallVector<int64_t> shape(indicesShape.begin(),
                             indicesShape.empty() ? indicesShape.end() : indicesShape.end() - 1);
  for (int64_t dim = 0; dim < sourceType.getRank(); ++dim) {
    // The search needs gatherDims sorted in increasing order. For a 4x5x6 source, 7x2 indices and
    // dims [0, 2], the shape starts as 7; dimension 0 adds 1, dimension 1 adds its extent 5 and
    // dimension 2 adds 1, giving 7x1x5x1. Rank-reduced, the ones are skipped and it is 7x5.
    if (!std::binary_search(gatherDims.begin(), gatherDims.end(), dim)) {
      shape.push_back(sourceType.getDimSize(static_cast<unsigned>(dim)));
      continue;
    }
    if (!rankReduced)
      shape.push_back(1);
  }
  // Element type and encoding come from the source alone, so a result type with another encoding
  // does not match in verifyGatheredType.
  return RankedTensorType::get(shape, sourceType.getElementType(), sourceType.getEncoding());
}

LogicalResult GatherOp::verify() {
  RankedTensorType sourceType = getSourceType();
  ArrayRef<int64_t> dims = getGatherDims();
  // Has to succeed before the types are compared, because the inference below assumes sorted dims
  // within the rank.
  if (failed(verifyGatherOrScatterDims(getOperation(), dims, getIndicesType().getShape(),
                                       sourceType.getRank(), "gather", "source")))
    return failure();
  return verifyGatheredType(getOperation(), sourceType, getIndicesType(), dims,
                            getResult().getType(), "result");
}

void GatherOp::getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn) {
  setNameFn(getResult(), "gather");
}

ParseResult GatherOp::parse(OpAsmParser &parser, OperationState &result) {
  return parseGatherOrScatter<GatherOp>(parser, result, kGatherSyntax, &Properties::gather_dims);
}

void GatherOp::print(OpAsmPrinter &p) {
  printGatherOrScatter(p, getOperation(), kGatherSyntax, getGatherDimsAttr(), getUnique());
}

/// Only a splat source folds, to a splat of the result type: any other
/// constant would need the indices read.
OpFoldResult GatherOp::fold(FoldAdaptor adaptor) {
  auto source = dyn_cast_or_null<DenseElementsAttr>(adaptor.getSource());
  // A gather only copies elements of its source, so when they are all equal the positions do not
  // matter. A null or non-dense constant ends here too.
  if (!source || !source.isSplat())
    return {};
  return reshapeConstantSource(source, getType());
}

//===----------------------------------------------------------------------===//
// ScatterOp
//===----------------------------------------------------------------------===//

LogicalResult ScatterOp::verify() {
  RankedTensorType destType = getDestType();
  ArrayRef<int64_t> dims = getScatterDims();
  // Here the dims address the dest, the tensor written to, so its rank is the bound and the
  // messages name it.
  if (failed(verifyGatherOrScatterDims(getOperation(), dims, getIndicesType().getShape(),
                                       destType.getRank(), "scatter", "dest")))
    return failure();
  // The parser accepts a scatter without the keyword, so its absence is reported here, after the
  // dims and before the types.
  if (!getUnique())
    return emitOpError("requires 'unique' attribute to be set");
  // Scatter mirrors gather: its source must have the type that gathering from the dest at the same
  // indices would give. For a 4x5x6 dest, 7x2 indices and dims [0, 2] that is 7x1x5x1 or 7x5.
  return verifyGatheredType(getOperation(), destType, getIndicesType(), dims, getSource().getType(),
                            "source");
}

void ScatterOp::getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn) {
  setNameFn(getResult(), "scatter");
}

ParseResult ScatterOp::parse(OpAsmParser &parser, OperationState &result) {
  return parseGatherOrScatter<ScatterOp>(parser, result, kScatterSyntax, &Properties::scatter_dims);
}

void ScatterOp::print(OpAsmPrinter &p) {
  printGatherOrScatter(p, getOperation(), kScatterSyntax, getScatterDimsAttr(), getUnique());
}

} // namespace vextal::tensor

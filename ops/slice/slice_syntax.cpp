//===- slice_syntax.cpp - Custom syntax of the slice ops ------------------===//

#include "ops/slice/slice_syntax.h"

#include "tensor/slice_ops.h"
#include "vextal/asm/dynamic_index_list.h"
#include "vextal/ir/builtin_attributes.h"

#include <string>

namespace vextal::tensor {

using UnresolvedOperand = OpAsmParser::UnresolvedOperand;

namespace {

/// The three bracketed lists; each static list goes into the record as soon
/// as it is read.
template <typename PropertiesT>
ParseResult parseSliceLists(OpAsmParser &parser, PropertiesT &props,
                            SmallVectorImpl<UnresolvedOperand> &offsets,
                            SmallVectorImpl<UnresolvedOperand> &sizes,
                            SmallVectorImpl<UnresolvedOperand> &strides) {
  // The operand names are only collected here. The callers resolve them as index values once the
  // rest of the op has been read.
  if (parseDynamicIndexList(parser, offsets, props.static_offsets))
    return failure();
  if (parseDynamicIndexList(parser, sizes, props.static_sizes))
    return failure();
  return parseDynamicIndexList(parser, strides, props.static_strides);
}

/// The attribute dictionary, with its inherent attributes checked at once.
template <typename OpT>
ParseResult parseSliceAttrDict(OpAsmParser &parser, OperationState &result, StringRef opName) {
  // Taken before the dictionary is read, so a bad inherent attribute is reported where the
  // dictionary starts and not behind it.
  SMLoc loc = parser.getCurrentLocation();
  if (parser.parseOptionalAttrDict(result.attributes))
    return failure();
  // No operation exists yet to put its name in front of the message, so the prefix is built by
  // hand, as in 'tensor.insert_slice' op.
  std::string prefix = "'" + opName.str() + "' op ";
  auto emitError = [&]() { return parser.emitError(loc) << prefix; };
  // Checked before the callers go on to the types, so a bad attribute is reported ahead of any
  // mistake in the type part.
  return OpT::verifyInherentAttrs(result.name, result.attributes, emitError);
}

// Segment sizes are 32-bit, and the braced lists they are assigned from would not accept a size_t
// variable without this cast.
int32_t count(size_t n) { return static_cast<int32_t>(n); }

} // namespace

namespace detail {

ArrayRef<StringRef> getElidedSliceAttrNames() {
  // The bracketed lists already show the three static arrays, and the parsers recount the segment
  // sizes, so printing these names again would only repeat them. The array is static because the
  // returned ArrayRef merely points at it.
  static const StringRef names[] = {"operandSegmentSizes", "static_offsets", "static_sizes",
                                    "static_strides"};
  return names;
}

// Reads source, destination, lists, dictionary and types in textual order, then resolves the
// operands last, since their types stand at the end of the text. It is a template because each op
// has its own Properties type and inherent-attribute check.
template <typename OpT>
static ParseResult parseInsertLike(OpAsmParser &parser, OperationState &result,
                                   const InsertLikeSyntax &syntax) {
  UnresolvedOperand source, dest;
  SmallVector<UnresolvedOperand> offsets, sizes, strides;
  // A reference into `result`, so what the list parser and the segment counts write here is
  // already part of the op being built.
  auto &props = result.getOrAddProperties<typename OpT::Properties>();
  if (parser.parseOperand(source) || parser.parseKeyword("into") || parser.parseOperand(dest) ||
      parseSliceLists(parser, props, offsets, sizes, strides) ||
      parseSliceAttrDict<OpT>(parser, result, syntax.opName))
    return failure();
  RankedTensorType sourceType, destType;
  if (parser.parseColon() || parser.parseType(sourceType) || parser.parseKeyword("into") ||
      parser.parseType(destType))
    return failure();
  // Only dynamic entries count, because static ones live in the arrays. `%s into %d[%i, 0] [4, %n]
  // [1, 1]` gives {1, 1, 1, 1, 0}: source, destination, one offset, one size and no stride.
  props.operandSegmentSizes = {1, 1, count(offsets.size()), count(sizes.size()),
                               count(strides.size())};
  if (syntax.hasResult) {
    // The destination type is about to become the result type, so a token element type is refused
    // here, before any result is added.
    if (isa<TokenType>(destType.getElementType()))
      return parser.emitError(parser.getNameLoc(),
                              "'dest' must be ranked tensor of any non-token type values, but got ")
             << destType;
    // The text has no separate result type: an insert yields a tensor of its destination's type.
    result.addTypes(destType);
  }
  Type indexType = parser.getBuilder().getIndexType();
  // Each call appends to `result.operands`, so this order must match the segments above: source,
  // destination, offsets, sizes, strides. Swapping two calls would make the segment sizes pick out
  // the wrong operands.
  return failure(parser.resolveOperand(source, sourceType, result.operands) ||
                 parser.resolveOperand(dest, destType, result.operands) ||
                 parser.resolveOperands(offsets, indexType, result.operands) ||
                 parser.resolveOperands(sizes, indexType, result.operands) ||
                 parser.resolveOperands(strides, indexType, result.operands));
}

ParseResult parseInsertLikeSlice(OpAsmParser &parser, OperationState &result,
                                 const InsertLikeSyntax &syntax) {
  // `hasResult` picks the op class as well as the result handling, so it has to agree with the op
  // name the caller passes in the same record.
  if (syntax.hasResult)
    return parseInsertLike<InsertSliceOp>(parser, result, syntax);
  return parseInsertLike<ParallelInsertSliceOp>(parser, result, syntax);
}

void printInsertLikeSlice(OpAsmPrinter &p, Operation *op, ValueRange offsets, ValueRange sizes,
                          ValueRange strides, ArrayRef<int64_t> staticOffsets,
                          ArrayRef<int64_t> staticSizes, ArrayRef<int64_t> staticStrides) {
  // Operands 0 and 1 are source and destination in both insert ops, the order in which the parser
  // resolves them. Reading them by position lets one printer serve two op classes.
  p << ' ' << op->getOperand(0) << " into " << op->getOperand(1);
  printDynamicIndexList(p, op, offsets, staticOffsets);
  p << ' ';
  printDynamicIndexList(p, op, sizes, staticSizes);
  p << ' ';
  printDynamicIndexList(p, op, strides, staticStrides);
  // The attributes listed here include the inherent ones, hence the names to leave out. What
  // remains is the user's own dictionary.
  p.printOptionalAttrDict(op->getAttrs(), getElidedSliceAttrNames());
  p << " : " << op->getOperand(0).getType() << " into " << op->getOperand(1).getType();
}

} // namespace detail

// Follows the same steps as the insert parser but has no destination. The result type must be
// spelled out after "to", because the sizes alone do not tell whether unit dimensions were
// dropped.
ParseResult ExtractSliceOp::parse(OpAsmParser &parser, OperationState &result) {
  UnresolvedOperand source;
  SmallVector<UnresolvedOperand> offsets, sizes, strides;
  auto &props = result.getOrAddProperties<Properties>();
  if (parser.parseOperand(source) || parseSliceLists(parser, props, offsets, sizes, strides) ||
      parseSliceAttrDict<ExtractSliceOp>(parser, result, getOperationName()))
    return failure();
  RankedTensorType sourceType, resultType;
  if (parser.parseColon() || parser.parseType(sourceType) || parser.parseKeyword("to") ||
      parser.parseType(resultType))
    return failure();
  // Four segments here, as there is no destination. `%t[%o, 0] [%n, %m] [1, 1]` gives {1, 1, 2,
  // 0}.
  props.operandSegmentSizes = {1, count(offsets.size()), count(sizes.size()),
                               count(strides.size())};
  result.addTypes(resultType);
  Type indexType = parser.getBuilder().getIndexType();
  // The order again has to follow the segments: source, offsets, sizes, strides.
  return failure(parser.resolveOperand(source, sourceType, result.operands) ||
                 parser.resolveOperands(offsets, indexType, result.operands) ||
                 parser.resolveOperands(sizes, indexType, result.operands) ||
                 parser.resolveOperands(strides, indexType, result.operands));
}

void ExtractSliceOp::print(OpAsmPrinter &p) {
  p << ' ' << getSource();
  printDynamicIndexList(p, getOperation(), getOffsets(), getStaticOffsets());
  p << ' ';
  printDynamicIndexList(p, getOperation(), getSizes(), getStaticSizes());
  p << ' ';
  printDynamicIndexList(p, getOperation(), getStrides(), getStaticStrides());
  p.printOptionalAttrDict((*this)->getAttrs(), detail::getElidedSliceAttrNames());
  p << " : " << getSource().getType() << " to " << getType();
}

ParseResult InsertSliceOp::parse(OpAsmParser &parser, OperationState &result) {
  return detail::parseInsertLikeSlice(parser, result, {getOperationName(), true});
}

void InsertSliceOp::print(OpAsmPrinter &p) {
  detail::printInsertLikeSlice(p, getOperation(), getOffsets(), getSizes(), getStrides(),
                               getStaticOffsets(), getStaticSizes(), getStaticStrides());
}

ParseResult ParallelInsertSliceOp::parse(OpAsmParser &parser, OperationState &result) {
  return detail::parseInsertLikeSlice(parser, result, {getOperationName(), false});
}

void ParallelInsertSliceOp::print(OpAsmPrinter &p) {
  detail::printInsertLikeSlice(p, getOperation(), getOffsets(), getSizes(), getStrides(),
                               getStaticOffsets(), getStaticSizes(), getStaticStrides());
}

} // namespace vextal::tensor

//===- pad_op.cpp - tensor.pad --------------------------------------------===//
//
// Builders, result-type inference, verification and syntax. The accessors,
// the fold and the reification are in pad_folding.cpp.
//
//===----------------------------------------------------------------------===//

#include "dialect/attr_dict_syntax.h"
#include "dialect/region_syntax.h"
#include "ops/concat_pad/extent_arithmetic.h"
#include "tensor/tensor_ops.h"
#include "vextal/asm/dynamic_index_list.h"
#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/ir/block.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/op_builder.h"
#include "vextal/utils/static_value_utils.h"

namespace vextal::tensor {

//===----------------------------------------------------------------------===//
// Builders
//===----------------------------------------------------------------------===//

void PadOp::build(OpBuilder &builder, OperationState &state, Type resultType, Value source,
                  ArrayRef<int64_t> staticLow, ArrayRef<int64_t> staticHigh, ValueRange low,
                  ValueRange high, bool nofold, ArrayRef<NamedAttribute> attrs) {
  // A null type asks for inference, which needs one static entry per source dimension and itself
  // gives null when an extent is negative or overflows.
  if (!resultType)
    resultType = inferResultType(cast<RankedTensorType>(source.getType()), staticLow, staticHigh);
  state.addAttributes(attrs);
  build(builder, state, resultType, source, low, high, builder.getDenseI64ArrayAttr(staticLow),
        builder.getDenseI64ArrayAttr(staticHigh), nofold ? builder.getUnitAttr() : UnitAttr());
}

void PadOp::build(OpBuilder &builder, OperationState &state, Type resultType, Value source,
                  ValueRange low, ValueRange high, bool nofold, ArrayRef<NamedAttribute> attrs) {
  auto rank = static_cast<size_t>(cast<RankedTensorType>(source.getType()).getRank());
  // Every entry becomes a marker, so `low` and `high` must each hold one value per dimension,
  // constants included. A null result type then infers to all-dynamic extents.
  SmallVector<int64_t, 4> dynamic(rank, ShapedType::kDynamic);
  build(builder, state, resultType, source, dynamic, dynamic, low, high, nofold, attrs);
}

void PadOp::build(OpBuilder &builder, OperationState &state, Type resultType, Value source,
                  ArrayRef<OpFoldResult> low, ArrayRef<OpFoldResult> high, bool nofold,
                  ArrayRef<NamedAttribute> attrs) {
  SmallVector<int64_t, 4> staticLow, staticHigh;
  SmallVector<Value, 4> dynamicLow, dynamicHigh;
  // Attributes become static entries; values become a marker plus an operand, in the same order,
  // which keeps the k-th marker paired with the k-th operand. {2, %h} splits into static [2, ?]
  // and operands (%h).
  dispatchIndexOpFoldResults(low, dynamicLow, staticLow);
  dispatchIndexOpFoldResults(high, dynamicHigh, staticHigh);
  build(builder, state, resultType, source, staticLow, staticHigh, dynamicLow, dynamicHigh, nofold,
        attrs);
}

void PadOp::build(OpBuilder &builder, OperationState &state, Type resultType, Value source,
                  ArrayRef<OpFoldResult> low, ArrayRef<OpFoldResult> high, Value constantPadValue,
                  bool nofold, ArrayRef<NamedAttribute> attrs) {
  // This has to run first, because it adds the region that `state.regions.front()` takes below.
  // The overload leaves that region without a block, which is why the body is built here.
  build(builder, state, resultType, source, low, high, nofold, attrs);
  // createBlock moves the insertion point into the new block. Without the guard, the caller's next
  // operations would land in the pad's body.
  OpBuilder::InsertionGuard guard(builder);
  auto rank = static_cast<size_t>(cast<RankedTensorType>(source.getType()).getRank());
  // One index argument per dimension, the signature that verifyRegions demands.
  SmallVector<Type, 4> argTypes(rank, builder.getIndexType());
  SmallVector<Location, 4> argLocs(rank, state.location);
  Region *body = state.regions.front().get();
  builder.createBlock(body, body->end(), argTypes, argLocs);
  // The value existed before this block, so it is defined outside it, and getConstantPaddingValue
  // will find it even when it is not a constant operation.
  YieldOp::create(builder, state.location, constantPadValue);
}

//===----------------------------------------------------------------------===//
// Type inference and verification
//===----------------------------------------------------------------------===//

RankedTensorType PadOp::inferResultType(RankedTensorType sourceType, ArrayRef<int64_t> staticLow,
                                        ArrayRef<int64_t> staticHigh,
                                        ArrayRef<int64_t> resultShape) {
  // A null type is the failure result throughout. An empty `resultShape` means that none was
  // given, so only a non-empty one has to match the rank.
  auto rank = static_cast<size_t>(sourceType.getRank());
  if (staticLow.size() != rank || staticHigh.size() != rank ||
      (!resultShape.empty() && resultShape.size() != rank))
    return {};
  SmallVector<int64_t, 4> shape;
  for (size_t i = 0; i < rank; ++i) {
    // Source extent 4 with low 1 and high 2 gives 7; with low -5 and high 0 it gives -1, which has
    // no value and makes the whole inference null. One dynamic term makes the extent dynamic.
    std::optional<int64_t> extent = detail::getPaddedExtent(
        staticLow[i], sourceType.getDimSize(static_cast<unsigned>(i)), staticHigh[i]);
    if (!extent)
      return {};
    // `resultShape` only fills in extents that the inputs leave open. A computed static extent
    // wins over it even when the two differ, so a caller has to compare the returned type with its
    // own.
    if (ShapedType::isDynamic(*extent) && !resultShape.empty())
      extent = resultShape[i];
    shape.push_back(*extent);
  }
  // Only shape and element type are passed on, so an encoding of the source type is not carried
  // over.
  return RankedTensorType::get(shape, sourceType.getElementType());
}

/// Fails with an error on `op` when `staticList` does not hold one dynamic
/// marker per operand of its group.
static LogicalResult verifyMarkerCount(PadOp op, StringRef listName, ArrayRef<int64_t> staticList,
                                       OperandRange operands, StringRef groupName) {
  size_t markers = 0;
  for (int64_t entry : staticList)
    markers += ShapedType::isDynamic(entry) ? 1 : 0;
  // Markers and operands are paired by order alone, so a mismatch would shift or drop amounts.
  // static_low [1, ?, ?] with a single low operand is reported as 2 markers for 1 operand.
  if (markers == operands.size())
    return success();
  return op.emitOpError() << listName << " holds " << markers << " dynamic markers for "
                          << operands.size() << " " << groupName << " operands";
}

/// Writes a static list entry, `?` for the marker.
static void printEntry(InFlightDiagnostic &diag, int64_t entry) {
  if (ShapedType::isDynamic(entry))
    diag << "?";
  else
    diag << entry;
}

// The checks build on each other: marker counts, then list lengths, then the range of each extent,
// and only then the comparison with the result type.
LogicalResult PadOp::verify() {
  // Everything below reads amounts by marker.
  if (failed(verifyMarkerCount(*this, "static_low", getStaticLow(), getLow(), "low")) ||
      failed(verifyMarkerCount(*this, "static_high", getStaticHigh(), getHigh(), "high")))
    return failure();

  RankedTensorType sourceType = getSourceType();
  RankedTensorType resultType = getResultType();
  ArrayRef<int64_t> staticLow = getStaticLow(), staticHigh = getStaticHigh();
  auto rank = static_cast<size_t>(sourceType.getRank());
  // The loop below indexes both lists by source dimension, so their lengths have to be settled
  // first.
  if (staticLow.size() != rank || staticHigh.size() != rank)
    return emitError("failed to infer expectedType from sourceType ")
           << sourceType << ", specified resultType is " << resultType;
  for (size_t i = 0; i < rank; ++i) {
    int64_t extent = sourceType.getDimSize(static_cast<unsigned>(i));
    // The test is for the presence of a value, not for its size: an extent of 0 and a dynamic
    // extent both pass.
    if (detail::getPaddedExtent(staticLow[i], extent, staticHigh[i]))
      continue;
    // For extent 4 with low -3 and high -2 the message ends in "-3 + 4 + -2".
    InFlightDiagnostic diag = emitOpError();
    diag << "padded extent of dimension " << i << " is out of range: ";
    printEntry(diag, staticLow[i]);
    diag << " + ";
    printEntry(diag, extent);
    diag << " + ";
    printEntry(diag, staticHigh[i]);
    return diag;
  }

  // The checks above have ruled out each case in which the inference gives null, so the type can
  // be used without a test.
  RankedTensorType expectedType = inferResultType(sourceType, staticLow, staticHigh);
  // The rank comparison also guards the loop, which reads both types at the same index.
  bool matches = resultType.getRank() == expectedType.getRank();
  for (int64_t i = 0, e = resultType.getRank(); matches && i < e; ++i) {
    int64_t expected = expectedType.getDimSize(static_cast<unsigned>(i));
    // A dynamic inferred extent accepts whatever the result type says, while a static one must be
    // met exactly. If 5x? is inferred, a result of 5x8 passes and ?x? fails.
    matches = ShapedType::isDynamic(expected) ||
              expected == resultType.getDimSize(static_cast<unsigned>(i));
  }
  if (!matches)
    return emitError("specified type ")
           << resultType << " does not match the inferred type " << expectedType;
  return success();
}

LogicalResult PadOp::verifyRegions() {
  Region &region = getRegion();
  // A pad without a body passes here, so code that reads the body has to allow for an empty
  // region, as getConstantPaddingValue does.
  if (region.empty())
    return success();
  Block &block = region.front();
  RankedTensorType resultType = getResultType();
  if (static_cast<int64_t>(block.getNumArguments()) != resultType.getRank())
    return emitError("expected the block to have ") << resultType.getRank() << " arguments";
  // The position is reported counting from 1, so the first argument appears as 1.
  for (auto [index, argument] : enumerate(block.getArguments()))
    if (!isa<IndexType>(argument.getType()))
      return emitOpError("expected block argument ") << index + 1 << " to be an index";
  Operation *terminator = block.getTerminator();
  // A missing terminator, one without operands and a wrong element type share one error. The
  // operand count is tested before operand 0 is read.
  if (!terminator || terminator->getNumOperands() == 0 ||
      terminator->getOperand(0).getType() != resultType.getElementType())
    return emitOpError("expected yield type to match shape element type");
  return success();
}

void PadOp::getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn) {
  setNameFn(getResult(), "padded");
}

//===----------------------------------------------------------------------===//
// Syntax
//===----------------------------------------------------------------------===//

/// `%s nofold low[1, %l] high[0, 2] { ^bb0(%i: index, %j: index): ... } {attrs}
///  : tensor<4x?xf32> to tensor<5x?xf32>`; a body without terminator gets an
/// operand-less "tensor.yield" (which does not verify).
ParseResult PadOp::parse(OpAsmParser &parser, OperationState &result) {
  // Static lists and flags go straight into the properties, while operands stay unresolved until
  // the types at the end of the syntax are known.
  auto &props = result.getOrAddProperties<Properties>();
  OpAsmParser::UnresolvedOperand source;
  SmallVector<OpAsmParser::UnresolvedOperand, 4> low, high;
  if (parser.parseOperand(source))
    return failure();
  if (succeeded(parser.parseOptionalKeyword("nofold")))
    props.nofold = parser.getBuilder().getUnitAttr();
  // Each call converts to true on failure, so the chain stops at the first error. `low[1, %l]`
  // leaves [1, ?] in static_low and %l in `low`.
  if (parser.parseKeyword("low") || parseDynamicIndexList(parser, low, props.static_low) ||
      parser.parseKeyword("high") || parseDynamicIndexList(parser, high, props.static_high))
    return failure();
  Region *body = result.addRegion();
  if (parser.parseRegion(*body))
    return failure();
  OpBuilder builder(parser.getContext());
  ensureTerminator(*body, builder, result.location);

  if (parseAttrDictWithInherentCheck(parser, result))
    return failure();

  RankedTensorType sourceType, resultType;
  if (parser.parseColon() || parser.parseType(sourceType) || parser.parseKeyword("to") ||
      parser.parseType(resultType))
    return failure();
  // The segments are source, low and high, in the order in which the operands are resolved below;
  // the two must agree, or getLow and getHigh would return the wrong operands. `low[1, %l] high[0,
  // 2]` gives {1, 1, 0}.
  props.operandSegmentSizes = {1, static_cast<int32_t>(low.size()),
                               static_cast<int32_t>(high.size())};
  result.addTypes(resultType);
  Type indexType = parser.getBuilder().getIndexType();
  // Resolving appends to `result.operands`, and the short-circuit keeps the order fixed at source,
  // low, high.
  return failure(parser.resolveOperand(source, sourceType, result.operands) ||
                 parser.resolveOperands(low, indexType, result.operands) ||
                 parser.resolveOperands(high, indexType, result.operands));
}

// The pieces must come out in the order in which parse reads them, so a change to the syntax has
// to be made in both methods.
void PadOp::print(OpAsmPrinter &p) {
  p << ' ' << getSource();
  if (getNofold())
    p << " nofold";
  p << " low";
  printDynamicIndexList(p, getOperation(), getLow(), getStaticLow());
  p << " high";
  printDynamicIndexList(p, getOperation(), getHigh(), getStaticHigh());
  p << ' ';
  printRegionWithImplicitYield(p, getRegion());
  // The inherent names are left out because nofold and the static lists have already been written
  // in their own syntax.
  p.printOptionalAttrDict((*this)->getAttrs(), getAttributeNames());
  p << " : " << getSource().getType() << " to " << getType();
}

} // namespace vextal::tensor

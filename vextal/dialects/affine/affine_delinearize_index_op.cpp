//===- affine_delinearize_index_op.cpp - affine.delinearize_index ---------===//

#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/dialects/affine/affine_expr.h"
#include "vextal/dialects/affine/affine_ops.h"
#include "vextal/utils/static_value_utils.h"

#include <algorithm>

namespace vextal::affine {

//===----------------------------------------------------------------------===//
// Builders
//===----------------------------------------------------------------------===//

void AffineDelinearizeIndexOp::build(OpBuilder &builder, OperationState &state, Value linearIndex,
                                     ValueRange dynamicBasis, ArrayRef<int64_t> staticBasis,
                                     bool hasOuterBound) {
  // The linear index has to be the first operand, with the dynamic basis after it; parse adds them
  // in the same order.
  state.addOperands(linearIndex);
  state.addOperands(dynamicBasis);
  state.getOrAddProperties<Properties>().static_basis = builder.getDenseI64ArrayAttr(staticBasis);
  // With an outer bound each basis entry has its own result. Without one, an extra leading result
  // takes the unbounded part: basis (4, 8) gives 2 results with the outer bound and 3 without.
  size_t numResults = staticBasis.size() + (hasOuterBound ? 0 : 1);
  for (size_t i = 0; i < numResults; ++i)
    state.addTypes(builder.getIndexType());
}

void AffineDelinearizeIndexOp::build(OpBuilder &builder, OperationState &state, Value linearIndex,
                                     ArrayRef<OpFoldResult> basis, bool hasOuterBound) {
  SmallVector<Value, 4> dynamicBasis;
  SmallVector<int64_t, 4> staticBasis;
  // Splits the mixed list in two: constants go to the static basis, while other entries leave a
  // dynamic marker there and add a value to the dynamic one.
  dispatchIndexOpFoldResults(basis, dynamicBasis, staticBasis);
  build(builder, state, linearIndex, ValueRange(dynamicBasis), staticBasis, hasOuterBound);
}

void AffineDelinearizeIndexOp::build(OpBuilder &builder, OperationState &state, Value linearIndex,
                                     ValueRange basis, bool hasOuterBound) {
  // Every entry is a marker here, so each one is matched by an operand, even where the value
  // happens to be constant.
  SmallVector<int64_t, 4> staticBasis(basis.size(), ShapedType::kDynamic);
  build(builder, state, linearIndex, basis, staticBasis, hasOuterBound);
}

void AffineDelinearizeIndexOp::build(OpBuilder &builder, OperationState &state, Value linearIndex,
                                     ArrayRef<int64_t> basis, bool hasOuterBound) {
  // No operands are passed, so the basis must hold no dynamic marker, or verify rejects the op.
  build(builder, state, linearIndex, ValueRange(), basis, hasOuterBound);
}

SmallVector<OpFoldResult> AffineDelinearizeIndexOp::getMixedBasis() {
  return getMixedValues(getStaticBasis(), getDynamicBasis(), getContext());
}

//===----------------------------------------------------------------------===//
// Verification and folding
//===----------------------------------------------------------------------===//

LogicalResult AffineDelinearizeIndexOp::verify() {
  ArrayRef<int64_t> basis = getStaticBasis();
  // Markers and operands are paired by position, so their numbers must agree for the basis to be
  // read back.
  size_t numDynamic =
      static_cast<size_t>(std::count(basis.begin(), basis.end(), ShapedType::kDynamic));
  if (numDynamic != getDynamicBasis().size())
    return emitOpError("the basis has ")
           << numDynamic << " dynamic entries, but " << getDynamicBasis().size()
           << " dynamic basis operands were given";
  size_t numResults = getMultiIndex().size();
  if (numResults == 0)
    return emitOpError("must produce at least one index");
  // These two counts are how the op records whether it has an outer bound: equal means it has one,
  // one more means it does not.
  if (numResults != basis.size() && numResults != basis.size() + 1)
    return emitOpError("should return an index for each basis element and up to one extra "
                       "index, but has ")
           << numResults << " results for " << basis.size() << " basis elements";
  // The marker is itself negative, so it has to be excepted before the sign test. Zero is accepted
  // here, and the fold declines to split by it.
  for (int64_t entry : basis)
    if (entry != ShapedType::kDynamic && entry < 0)
      return emitOpError("no basis element may be statically negative, but got ") << entry;
  return success();
}

LogicalResult AffineDelinearizeIndexOp::fold(FoldAdaptor adaptor,
                                             SmallVectorImpl<OpFoldResult> &results) {
  size_t numResults = getMultiIndex().size();
  // A single result is never reduced by a bound, so it equals the linear index, constant or not.
  if (numResults == 1) {
    results.push_back(getLinearIndex());
    return success();
  }
  std::optional<int64_t> linear = getConstantIntValue(adaptor.getLinearIndex());
  if (!linear)
    return failure();
  // The bounds of results 1 to n-1 (the last entries of the basis).
  ArrayRef<int64_t> staticBasis = getStaticBasis();
  ArrayRef<Attribute> dynamicBasis = adaptor.getDynamicBasis();
  // Keeps the subtraction below in range, leaving firstInner at 0 or 1.
  if (staticBasis.size() + 1 < numResults || staticBasis.size() > numResults)
    return failure();
  // Only the bounds of results 1 to n-1 matter; the outer bound may be
  // unknown.
  size_t firstInner = staticBasis.size() - (numResults - 1);
  SmallVector<int64_t, 4> innerBounds;
  size_t nextDynamic = 0;
  // Visits the outer entry too, because a dynamic one uses up an operand. Skipping it earlier
  // would pair later markers with the wrong operands.
  for (size_t i = 0; i < staticBasis.size(); ++i) {
    int64_t entry = staticBasis[i];
    std::optional<int64_t> value = entry;
    if (entry == ShapedType::kDynamic) {
      if (nextDynamic >= dynamicBasis.size())
        return failure();
      value = getConstantIntValue(dynamicBasis[nextDynamic++]);
    }
    if (i < firstInner)
      continue;
    // An inner bound that is not a known constant stops the fold.
    if (!value)
      return failure();
    innerBounds.push_back(*value);
  }
  // A zero or negative bound has no meaningful split: leave the op alone.
  if (std::any_of(innerBounds.begin(), innerBounds.end(), [](int64_t b) { return b <= 0; }))
    return failure();
  SmallVector<int64_t, 4> values(numResults, 0);
  int64_t rest = *linear;
  // Works from the innermost result outwards. For 47 with inner bounds 3 and 4, 47 mod 4 is 3 and
  // leaves 11, then 11 mod 3 is 2 and leaves 3, giving (3, 2, 3).
  for (size_t k = numResults - 1; k > 0; --k) {
    int64_t bound = innerBounds[k - 1];
    values[k] = *foldAffineBinary(AffineExprKind::Mod, rest, bound);
    rest = *foldAffineBinary(AffineExprKind::FloorDiv, rest, bound);
  }
  // The outermost result takes whatever is left and is not checked against the outer bound, so it
  // may exceed it.
  values[0] = rest;
  for (int64_t value : values)
    results.push_back(IntegerAttr::get(IndexType::get(getContext()), value));
  return success();
}

//===----------------------------------------------------------------------===//
// Syntax
//===----------------------------------------------------------------------===//

/// `%x into (4, %n, 8) {attrs} : index, index, index`.
ParseResult AffineDelinearizeIndexOp::parse(OpAsmParser &parser, OperationState &result) {
  OpAsmParser::UnresolvedOperand linearIndex;
  SmallVector<OpAsmParser::UnresolvedOperand, 4> dynamicBasis;
  SmallVector<int64_t, 4> staticBasis;
  if (parser.parseOperand(linearIndex) || parser.parseKeyword("into"))
    return failure();
  // Reads one basis entry, either an operand or an integer. An operand also adds a marker to the
  // static list, which keeps the two lists in step.
  auto parseEntry = [&]() -> ParseResult {
    OpAsmParser::UnresolvedOperand operand;
    OptionalParseResult parsedOperand = parser.parseOptionalOperand(operand);
    // No value means the text does not start an operand, so an integer is tried; a value may still
    // be a failed parse.
    if (parsedOperand.has_value()) {
      if (failed(*parsedOperand))
        return failure();
      dynamicBasis.push_back(operand);
      staticBasis.push_back(ShapedType::kDynamic);
      return success();
    }
    SMLoc loc = parser.getCurrentLocation();
    int64_t entry = 0;
    if (parser.parseInteger(entry))
      return failure();
    // This literal would be indistinguishable from the marker and would claim an operand that was
    // never given.
    if (entry == ShapedType::kDynamic)
      return parser.emitError(loc, "basis entry out of range");
    staticBasis.push_back(entry);
    return success();
  };
  SmallVector<Type, 4> types;
  // The result types come from the text as written. Their number is not compared with the basis
  // here; verify does that.
  if (parser.parseCommaSeparatedList(OpAsmParser::Delimiter::Paren, parseEntry) ||
      parser.parseOptionalAttrDict(result.attributes) || parser.parseColonTypeList(types))
    return failure();
  Type index = parser.getBuilder().getIndexType();
  if (parser.resolveOperand(linearIndex, index, result.operands) ||
      parser.resolveOperands(dynamicBasis, index, result.operands))
    return failure();
  result.getOrAddProperties<Properties>().static_basis =
      parser.getBuilder().getDenseI64ArrayAttr(staticBasis);
  result.addTypes(types);
  return success();
}

void AffineDelinearizeIndexOp::print(OpAsmPrinter &p) {
  p << ' ' << getLinearIndex() << " into (";
  // A missing basis attribute prints as an empty list, so the op can still be printed.
  ArrayRef<int64_t> basis = getStaticBasisAttr() ? getStaticBasis() : ArrayRef<int64_t>();
  OperandRange dynamic = getDynamicBasis();
  size_t nextDynamic = 0;
  for (size_t i = 0; i < basis.size(); ++i) {
    if (i)
      p << ", ";
    // Each marker takes the next operand in order. If the operands run out, the stored number is
    // printed instead of reading past them.
    if (basis[i] == ShapedType::kDynamic && nextDynamic < dynamic.size())
      p << dynamic[nextDynamic++];
    else
      p << basis[i];
  }
  p << ')';
  p.printOptionalAttrDict((*this)->getAttrs());
  p << " : ";
  bool first = true;
  for (Type type : (*this)->getResultTypes()) {
    if (!first)
      p << ", ";
    first = false;
    p << type;
  }
}

} // namespace vextal::affine

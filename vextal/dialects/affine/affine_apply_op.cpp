//===- affine_apply_op.cpp - affine.apply ---------------------------------===//

#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/dialects/affine/affine_ops.h"

#include <algorithm>

namespace vextal::affine {

// Builds, verifies, folds, parses and prints affine.apply, which computes one index from an affine
// map and its operands. The operands form one flat list, dimensions first and symbols after, and
// the map's dimension count alone marks the split. The getters, the fold and the parser all rely
// on that order. verify ties the operand count to the map's inputs, but the fold and the getters
// check for themselves and so also cope with an op that has not passed it.
void AffineApplyOp::build(OpBuilder &builder, OperationState &state, AffineMap map,
                          ValueRange mapOperands) {
  state.addOperands(mapOperands);
  state.getOrAddProperties<Properties>().map = AffineMapAttr::get(builder.getContext(), map);
  state.addTypes(builder.getIndexType());
}

/// The number of leading operands bound to dimensions, capped by the
/// operand count so that unverified ops split safely.
static size_t getNumDimOperands(AffineApplyOp op) {
  AffineMapAttr map = op.getMapAttr();
  // Without a map there are no dimensions, so every operand counts as a symbol.
  size_t numDims = map ? map.getValue().getNumDims() : 0;
  return std::min<size_t>(numDims, op->getNumOperands());
}

ValueRange AffineApplyOp::getDimOperands() {
  return ValueRange(getMapOperands()).take_front(getNumDimOperands(*this));
}

ValueRange AffineApplyOp::getSymbolOperands() {
  return ValueRange(getMapOperands()).drop_front(getNumDimOperands(*this));
}

LogicalResult AffineApplyOp::verify() {
  AffineMap map = getMap();
  if (map.getNumResults() != 1)
    return emitOpError("mapping must produce one value, but it produces ") << map.getNumResults();
  if ((*this)->getNumOperands() != map.getNumInputs())
    return emitOpError("operand count (")
           << (*this)->getNumOperands() << ") and affine map dimension and symbol count ("
           << map.getNumInputs() << ") must match";
  return success();
}

OpFoldResult AffineApplyOp::fold(FoldAdaptor adaptor) {
  AffineMap map = getMap();
  // Repeats verify's conditions, because the result and operand positions used below are valid
  // only when they hold.
  if (map.getNumResults() != 1 || (*this)->getNumOperands() != map.getNumInputs())
    return {};
  AffineExpr result = map.getResult(0);
  // A map that returns one of its inputs is that operand.
  if (auto dim = dyn_cast<AffineDimExpr>(result))
    return (*this)->getOperand(dim.getPosition());
  // Symbol positions count from the first symbol, so the dimensions are added. With 2 dimensions,
  // symbol 1 is operand 3.
  if (auto symbol = dyn_cast<AffineSymbolExpr>(result))
    return (*this)->getOperand(map.getNumDims() + symbol.getPosition());
  SmallVector<Attribute, 1> folded;
  if (failed(map.constantFold(adaptor.getMapOperands(), folded)))
    return {};
  return folded.front();
}

/// `affine_map<...>(%d0, ...)[%s0, ...] {attrs}`; the symbol list may be left
/// out when the map has no symbols.
ParseResult AffineApplyOp::parse(OpAsmParser &parser, OperationState &result) {
  // Taken before the map is parsed, so the count errors below point at the map.
  SMLoc loc = parser.getCurrentLocation();
  AffineMapAttr mapAttr;
  SmallVector<OpAsmParser::UnresolvedOperand, 4> dims, symbols;
  if (parser.parseAttribute(mapAttr) ||
      parser.parseOperandList(dims, OpAsmParser::Delimiter::Paren) ||
      parser.parseOperandList(symbols, OpAsmParser::Delimiter::OptionalSquare) ||
      parser.parseOptionalAttrDict(result.attributes))
    return failure();
  const AffineMap &map = mapAttr.getValue();
  if (dims.size() != map.getNumDims())
    return parser.emitError(loc, "expected ")
           << map.getNumDims() << " dimension operands for the map, but got " << dims.size();
  // An omitted symbol list leaves this empty, which passes only for a map without symbols.
  if (symbols.size() != map.getNumSymbols())
    return parser.emitError(loc, "expected ")
           << map.getNumSymbols() << " symbol operands for the map, but got " << symbols.size();
  Type index = parser.getBuilder().getIndexType();
  // Both calls append to the same list, so resolving dimensions first is what sets the operand
  // order.
  if (parser.resolveOperands(dims, index, result.operands) ||
      parser.resolveOperands(symbols, index, result.operands))
    return failure();
  result.getOrAddProperties<Properties>().map = mapAttr;
  result.addTypes(index);
  return success();
}

void AffineApplyOp::print(OpAsmPrinter &p) {
  p << ' ';
  if (AffineMapAttr map = getMapAttr())
    p.printAttribute(map);
  else
    p << "<<null>>";
  p << '(';
  p.printOperands(getDimOperands());
  p << ')';
  ValueRange symbols = getSymbolOperands();
  // Empty brackets are dropped; the parser accepts the form without them.
  if (!symbols.empty()) {
    p << '[';
    p.printOperands(symbols);
    p << ']';
  }
  p.printOptionalAttrDict((*this)->getAttrs());
}

} // namespace vextal::affine

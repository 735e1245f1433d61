//===- affine_utils.cpp - Building folded affine applications -------------===//

#include "vextal/dialects/affine/affine_utils.h"

#include "vextal/dialects/affine/affine_ops.h"
#include "vextal/ir/op_builder.h"
#include "vextal/utils/static_value_utils.h"

#include <algorithm>

namespace vextal::affine {

namespace {

/// Chains of affine.apply longer than this are not looked through (the
/// composition recurses once per link).
constexpr unsigned kMaxCompositionDepth = 64;

/// The inputs of the map being built: each distinct value once, as a
/// dimension or as a symbol.
class Composer {
public:
  explicit Composer(VextalContext *context) : context(context) {}

  /// The expression standing for `value`: its constant, its producer's map
  /// over composed operands, or a (new or existing) input.
  AffineExpr compose(Value value, bool asSymbol, unsigned depth) {
    // Constants are tried before the producer, so a constant value never takes an input slot and
    // is folded straight into the expression.
    if (std::optional<int64_t> constant = getConstantIntValue(OpFoldResult(value)))
      return getAffineConstantExpr(*constant, context);
    // At the depth limit an apply is treated like any other value and becomes an input, so the
    // result is still right but composed less far.
    if (auto apply = value.getDefiningOp<AffineApplyOp>();
        apply && depth < kMaxCompositionDepth && apply.getMapAttr()) {
      const AffineMap &map = apply.getMapAttr().getValue();
      // An apply with several results or a mismatched operand count is kept as an opaque input,
      // because the loop below indexes its operands by the map's inputs.
      if (map.getNumResults() == 1 && apply->getNumOperands() == map.getNumInputs()) {
        SmallVector<AffineExpr, 4> dims, symbols;
        // The role of an inner operand comes from its place in the inner map, not from `asSymbol`,
        // which describes the outer use of `value`.
        for (unsigned i = 0; i < map.getNumInputs(); ++i) {
          bool isSymbol = i >= map.getNumDims();
          AffineExpr e = compose(apply->getOperand(i), isSymbol, depth + 1);
          (isSymbol ? symbols : dims).push_back(e);
        }
        // For example, an apply of `d0 + s0` to %x and the constant 4 gives dims = {d0} and
        // symbols = {4}, and so returns d0 + 4 with %x recorded in dimValues.
        return map.getResult(0).replaceDimsAndSymbols(dims, symbols);
      }
    }
    // The search covers one list, so a value met in both roles holds a slot in each.
    SmallVector<Value, 4> &inputs = asSymbol ? symbolValues : dimValues;
    auto it = std::find(inputs.begin(), inputs.end(), value);
    // Taken before the push_back, which may invalidate `it`. For a new value the position equals
    // the old size, which is the slot it is about to get.
    unsigned position = static_cast<unsigned>(it - inputs.begin());
    if (it == inputs.end())
      inputs.push_back(value);
    return asSymbol ? getAffineSymbolExpr(position, context) : getAffineDimExpr(position, context);
  }

  /// Renumbers the inputs `expr` uses, densely and in order, dropping the
  /// others.
  AffineExpr compact(AffineExpr expr) {
    // Inputs recorded by compose can vanish from the expression once it is simplified, so use is
    // decided by walking the final form.
    SmallVector<bool, 8> usedDims(dimValues.size()), usedSymbols(symbolValues.size());
    expr.walk([&](AffineExpr e) {
      if (auto dim = dyn_cast<AffineDimExpr>(e))
        usedDims[dim.getPosition()] = true;
      else if (auto symbol = dyn_cast<AffineSymbolExpr>(e))
        usedSymbols[symbol.getPosition()] = true;
    });
    SmallVector<AffineExpr, 4> dimRepl, symRepl;
    SmallVector<Value, 4> dims, symbols;
    for (size_t i = 0; i < dimValues.size(); ++i) {
      // An unused input also gets an entry, to keep the table aligned with old positions, but that
      // entry is never read. With inputs {a, b, c} and b unused, the table is d0, d1, d1 and the
      // list becomes {a, c}.
      dimRepl.push_back(getAffineDimExpr(static_cast<unsigned>(dims.size()), context));
      if (usedDims[i])
        dims.push_back(dimValues[i]);
    }
    for (size_t i = 0; i < symbolValues.size(); ++i) {
      symRepl.push_back(getAffineSymbolExpr(static_cast<unsigned>(symbols.size()), context));
      if (usedSymbols[i])
        symbols.push_back(symbolValues[i]);
    }
    // From here on, positions refer to the shortened lists. Expressions composed earlier no longer
    // match them, so this runs once, after all composing is done.
    dimValues = std::move(dims);
    symbolValues = std::move(symbols);
    return expr.replaceDimsAndSymbols(dimRepl, symRepl);
  }

  VextalContext *context;
  // dimValues[i] is the value behind dimension i, and symbolValues[i] the one behind symbol i.
  SmallVector<Value, 4> dimValues;
  SmallVector<Value, 4> symbolValues;
};

} // namespace

OpFoldResult makeComposedFoldedAffineApply(OpBuilder &builder, Location loc, AffineMap map,
                                           ArrayRef<OpFoldResult> operands) {
  // Guards getResult(0) and the split of operands into dimensions and symbols below.
  if (map.getNumResults() != 1 || operands.size() != map.getNumInputs())
    return {};
  VextalContext *context = builder.getContext();
  Composer composer(context);
  SmallVector<AffineExpr, 4> dims, symbols;
  for (size_t i = 0; i < operands.size(); ++i) {
    bool isSymbol = i >= map.getNumDims();
    AffineExpr e;
    // An attribute operand has to be a constant integer, since there is no value that could stand
    // for it as an input.
    if (Attribute attr = operands[i].getAttribute()) {
      std::optional<int64_t> constant = getConstantIntValue(attr);
      if (!constant)
        return {};
      e = getAffineConstantExpr(*constant, context);
    } else if (Value value = operands[i].getValue()) {
      e = composer.compose(value, isSymbol, 0);
    } else {
      return {};
    }
    (isSymbol ? symbols : dims).push_back(e);
  }
  // Substitution comes first so that compact sees which inputs survive. The composer's lists are
  // read only after this point.
  AffineExpr result = composer.compact(map.getResult(0).replaceDimsAndSymbols(dims, symbols));

  if (auto constant = dyn_cast<AffineConstantExpr>(result))
    return builder.getIndexAttr(constant.getValue());
  // A bare dimension or symbol is an identity map, so the existing value is returned and no op is
  // created.
  if (auto dim = dyn_cast<AffineDimExpr>(result))
    return composer.dimValues[dim.getPosition()];
  if (auto symbol = dyn_cast<AffineSymbolExpr>(result))
    return composer.symbolValues[symbol.getPosition()];

  // Operands follow the map's input order: dimensions, then symbols.
  SmallVector<Value, 4> applyOperands(composer.dimValues.begin(), composer.dimValues.end());
  applyOperands.append(composer.symbolValues.begin(), composer.symbolValues.end());
  AffineMap composed =
      AffineMap::get(static_cast<unsigned>(composer.dimValues.size()),
                     static_cast<unsigned>(composer.symbolValues.size()), {result}, context);
  return AffineApplyOp::create(builder, loc, composed, ValueRange(applyOperands)).getResult();
}

OpFoldResult makeComposedFoldedAffineApply(OpBuilder &builder, Location loc, AffineExpr expr,
                                           ArrayRef<OpFoldResult> operands) {
  // `operands` must match the input count of the inferred map, otherwise the call returns null.
  return makeComposedFoldedAffineApply(
      builder, loc, AffineMap::inferFromExprList({expr}, builder.getContext()), operands);
}

} // namespace vextal::affine

//===- affine_map.cpp - Affine maps ---------------------------------------===//

#include "vextal/dialects/affine/affine_map.h"

#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"

#include <algorithm>
#include <cassert>

namespace vextal {

/// Whether every result is non-null and uses only the given positions.
static bool resultsFit(unsigned numDims, unsigned numSymbols, ArrayRef<AffineExpr> results) {
  // An empty list fits any counts, so a map without results passes whatever numDims and numSymbols
  // are.
  for (AffineExpr result : results) {
    // A null result is turned down here, before walk() would be called on it.
    if (!result)
      return false;
    // The callback returns nothing and so cannot end the walk early; it clears this flag, which is
    // read once the whole expression has been visited. With numDims 2, d1 fits and d2 does not.
    bool fits = true;
    result.walk([&](AffineExpr e) {
      if (auto dim = dyn_cast<AffineDimExpr>(e))
        fits &= dim.getPosition() < numDims;
      else if (auto symbol = dyn_cast<AffineSymbolExpr>(e))
        fits &= symbol.getPosition() < numSymbols;
    });
    if (!fits)
      return false;
  }
  return true;
}

// The other factories end here, so this is where the position rule is enforced. The check is an
// assertion and vanishes under NDEBUG; callers that cannot vouch for their results go through
// getChecked().
AffineMap AffineMap::get(unsigned numDims, unsigned numSymbols, ArrayRef<AffineExpr> results,
                         VextalContext *context) {
  assert(resultsFit(numDims, numSymbols, results) && "result uses a position out of range");
  AffineMap map;
  map.numDims = numDims;
  map.numSymbols = numSymbols;
  map.results.assign(results.begin(), results.end());
  // A given context wins, otherwise the first result supplies it. With neither, the map keeps a
  // null context, which constantFold() refuses and AffineMapAttr::get(context, map) fills in.
  map.context = context ? context : (results.empty() ? nullptr : results.front().getContext());
  return map;
}

AffineMap AffineMap::get(unsigned numDims, unsigned numSymbols, AffineExpr result) {
  return get(numDims, numSymbols, ArrayRef<AffineExpr>(&result, 1), result.getContext());
}

AffineMap AffineMap::get(VextalContext *context) { return get(0, 0, {}, context); }

FailureOr<AffineMap> AffineMap::getChecked(EmitErrorFn emitError, unsigned numDims,
                                           unsigned numSymbols, ArrayRef<AffineExpr> results,
                                           VextalContext *context) {
  // Runs in every build and ahead of get(), so the assertion there cannot fire for input that is
  // merely invalid.
  if (!resultsFit(numDims, numSymbols, results)) {
    // The emitter may be empty; the caller then gets the failure without a diagnostic.
    if (emitError)
      emitError() << "affine map result uses a dimension or symbol beyond its " << numDims
                  << " dimensions and " << numSymbols << " symbols";
    return failure();
  }
  return get(numDims, numSymbols, results, context);
}

AffineMap AffineMap::getConstantMap(int64_t value, VextalContext *context) {
  return get(0, 0, {getAffineConstantExpr(value, context)}, context);
}

AffineMap AffineMap::getMultiDimIdentityMap(unsigned numDims, VextalContext *context) {
  SmallVector<AffineExpr, 4> results;
  for (unsigned i = 0; i < numDims; ++i)
    results.push_back(getAffineDimExpr(i, context));
  return get(numDims, 0, results, context);
}

AffineMap AffineMap::inferFromExprList(ArrayRef<AffineExpr> results, VextalContext *context) {
  // Unused positions below the largest still count: d2 + s0 alone gives 3 dimensions and 1 symbol,
  // which keeps d2 in range for get().
  unsigned dims = 0, symbols = 0;
  for (AffineExpr result : results)
    result.walk([&](AffineExpr e) {
      if (auto dim = dyn_cast<AffineDimExpr>(e))
        dims = std::max(dims, dim.getPosition() + 1);
      else if (auto symbol = dyn_cast<AffineSymbolExpr>(e))
        symbols = std::max(symbols, symbol.getPosition() + 1);
    });
  return get(dims, symbols, results, context);
}

// The test is structural: result i must be the bare dimension i, so an unsimplified d0 + 0 does
// not match. With no dimensions and no results the loop does not run and the answer is true.
bool AffineMap::isIdentity() const {
  if (numDims != results.size())
    return false;
  for (unsigned i = 0; i < numDims; ++i) {
    auto dim = dyn_cast<AffineDimExpr>(results[i]);
    if (!dim || dim.getPosition() != i)
      return false;
  }
  return true;
}

// Inputs do not matter, so (d0) -> (7) is constant. A map without results also passes, which is
// why isSingleConstant() checks the count as well.
bool AffineMap::isConstant() const {
  return std::all_of(results.begin(), results.end(),
                     [](AffineExpr e) { return isa<AffineConstantExpr>(e); });
}

int64_t AffineMap::getSingleConstantResult() const {
  assert(isSingleConstant() && "map is not a single constant");
  return cast<AffineConstantExpr>(results.front()).getValue();
}

// Requires isConstant(), because cast expects each result to be a constant expression. A map
// without results gives an empty vector.
SmallVector<int64_t> AffineMap::getConstantResults() const {
  SmallVector<int64_t> values;
  for (AffineExpr result : results)
    values.push_back(cast<AffineConstantExpr>(result).getValue());
  return values;
}

AffineMap AffineMap::compose(AffineMap map) const {
  assert(numDims == map.getNumResults() && "composed maps do not fit");
  // This map's symbols move up past those of the inner map so the two sets stay apart. Composing
  // (d0)[s0] -> (d0 + s0) with (d0, d1)[s0] -> (d0 + d1 + s0) turns the outer s0 into s1 and gives
  // (d0, d1)[s0, s1] -> (d0 + d1 + s0 + s1), up to simplification.
  SmallVector<AffineExpr, 4> symbols;
  VextalContext *ctx = context ? context : map.getContext();
  for (unsigned i = 0; i < numSymbols; ++i)
    symbols.push_back(getAffineSymbolExpr(map.getNumSymbols() + i, ctx));
  return replaceDimsAndSymbols(map.getResults(), symbols, map.getNumDims(),
                               map.getNumSymbols() + numSymbols);
}

// The counts are taken as given, not derived from the replacements, so they must cover every
// position left in the new results; get() asserts this.
AffineMap AffineMap::replaceDimsAndSymbols(ArrayRef<AffineExpr> dimReplacements,
                                           ArrayRef<AffineExpr> symReplacements,
                                           unsigned numResultDims, unsigned numResultSyms) const {
  SmallVector<AffineExpr, 4> newResults;
  for (AffineExpr result : results)
    newResults.push_back(result.replaceDimsAndSymbols(dimReplacements, symReplacements));
  return get(numResultDims, numResultSyms, newResults, context);
}

// The counts are kept even when a dimension or symbol drops out of the results, so existing
// operand lists still match the map.
AffineMap AffineMap::simplify() const {
  SmallVector<AffineExpr, 4> newResults;
  for (AffineExpr result : results)
    newResults.push_back(simplifyAffineExpr(result, numDims, numSymbols));
  return get(numDims, numSymbols, newResults, context);
}

std::optional<SmallVector<int64_t>> AffineMap::evaluate(ArrayRef<int64_t> inputs) const {
  if (inputs.size() != getNumInputs())
    return std::nullopt;
  // Inputs are ordered dimensions first, then symbols: with numDims 2, inputs {5, 6, 7} bind d0 =
  // 5, d1 = 6 and s0 = 7.
  ArrayRef<int64_t> dims = inputs.take_front(numDims);
  ArrayRef<int64_t> symbols = inputs.drop_front(numDims);
  SmallVector<int64_t> values;
  for (AffineExpr result : results) {
    std::optional<int64_t> value = evaluateAffineExpr(result, dims, symbols);
    // One result that cannot be evaluated discards the values already computed.
    if (!value)
      return std::nullopt;
    values.push_back(*value);
  }
  return values;
}

LogicalResult AffineMap::constantFold(ArrayRef<Attribute> operandConstants,
                                      SmallVectorImpl<Attribute> &foldedResults) const {
  SmallVector<int64_t> inputs;
  for (Attribute operand : operandConstants) {
    auto intAttr = dyn_cast_or_null<IntegerAttr>(operand);
    if (!intAttr)
      return failure();
    const APInt &value = intAttr.getValue();
    // Signedness decides how the bits are widened: an 8-bit 255 is 255 for an unsigned type and -1
    // for the others. Unsigned values above INT64_MAX are refused, as they would turn negative in
    // int64_t.
    bool isUnsigned = intAttr.getType().isUnsignedInteger();
    std::optional<int64_t> input;
    if (isUnsigned) {
      std::optional<uint64_t> raw = value.tryZExtValue();
      if (raw && *raw <= uint64_t(INT64_MAX))
        input = static_cast<int64_t>(*raw);
    } else {
      input = value.trySExtValue();
    }
    if (!input)
      return failure();
    inputs.push_back(*input);
  }
  // A wrong number of operands is caught inside evaluate(). Nothing is appended to foldedResults
  // until all values exist, so a failure leaves the caller's vector untouched.
  std::optional<SmallVector<int64_t>> values = evaluate(inputs);
  if (!values || !context)
    return failure();
  IndexType index = IndexType::get(context);
  for (int64_t value : *values)
    foldedResults.push_back(IntegerAttr::get(index, value));
  return success();
}

void AffineMap::print(raw_ostream &os) const {
  os << '(';
  for (unsigned i = 0; i < numDims; ++i)
    os << (i ? ", " : "") << 'd' << i;
  os << ')';
  // The brackets are dropped when there are no symbols; the body parser accepts that form because
  // it treats the square list as optional.
  if (numSymbols != 0) {
    os << '[';
    for (unsigned i = 0; i < numSymbols; ++i)
      os << (i ? ", " : "") << 's' << i;
    os << ']';
  }
  os << " -> (";
  for (size_t i = 0; i < results.size(); ++i) {
    if (i)
      os << ", ";
    results[i].print(os);
  }
  os << ')';
}

void AffineMap::dump() const {
  print(errs());
  errs() << '\n';
  errs().flush();
}

// Uses the same parts as operator== and leaves the context out, so equal maps hash alike even if
// just one of them knows its context.
hash_code hash_value(const AffineMap &map) {
  ArrayRef<AffineExpr> results = map.getResults();
  return hash_combine(map.getNumDims(), map.getNumSymbols(),
                      hash_combine_range(results.begin(), results.end()));
}

} // namespace vextal

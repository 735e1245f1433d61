//===- affine_map.h - Affine maps -------------------------------*- C++ -*-===//
//
// An AffineMap is a plain value: a number of dimensions, a number of
// symbols, and result expressions over them, printed
//   (d0, d1)[s0] -> (d0 + s0, d1 floordiv 2)
// A map without results needs no context, so empty maps can be made
// anywhere. Maps compare by their counts and (uniqued) results.
//
// To store a map, write getNumDims(), getNumSymbols() and each result
// expression (walk it through getKind(), AffineBinaryOpExpr::getLHS/getRHS,
// AffineDimExpr/AffineSymbolExpr::getPosition and
// AffineConstantExpr::getValue); to read it back, rebuild the expressions
// with getAffineBinaryOpExpr(kind, lhs, rhs, /*simplify=*/false) and the
// leaf constructors, and check them with AffineMap::getChecked.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_DIALECTS_AFFINE_AFFINE_MAP_H
#define VEXTAL_DIALECTS_AFFINE_AFFINE_MAP_H

#include "vextal/dialects/affine/affine_expr.h"
#include "vextal/ir/attribute.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <optional>

namespace vextal {

class AffineMap {
public:
  AffineMap() = default;

  /// `results` may only use dimensions below `numDims` and symbols below
  /// `numSymbols`. `context` may be null when there are results.
  static AffineMap get(unsigned numDims, unsigned numSymbols, ArrayRef<AffineExpr> results,
                       VextalContext *context = nullptr);
  static AffineMap get(unsigned numDims, unsigned numSymbols, AffineExpr result);
  /// `() -> ()`.
  static AffineMap get(VextalContext *context);
  /// The same, reporting (and returning no value) when a result uses a
  /// dimension or symbol beyond the counts or is null.
  static FailureOr<AffineMap> getChecked(EmitErrorFn emitError, unsigned numDims,
                                         unsigned numSymbols, ArrayRef<AffineExpr> results,
                                         VextalContext *context);
  /// `() -> (value)`.
  static AffineMap getConstantMap(int64_t value, VextalContext *context);
  /// `(d0, ..., dn-1) -> (d0, ..., dn-1)`.
  static AffineMap getMultiDimIdentityMap(unsigned numDims, VextalContext *context);
  /// A map over the dimensions and symbols `results` use (the largest
  /// position plus one of each).
  static AffineMap inferFromExprList(ArrayRef<AffineExpr> results, VextalContext *context);

  VextalContext *getContext() const { return context; }
  unsigned getNumDims() const { return numDims; }
  unsigned getNumSymbols() const { return numSymbols; }
  unsigned getNumResults() const { return static_cast<unsigned>(results.size()); }
  unsigned getNumInputs() const { return numDims + numSymbols; }
  ArrayRef<AffineExpr> getResults() const { return results; }
  AffineExpr getResult(unsigned index) const { return results[index]; }

  /// No dimensions, symbols or results.
  bool isEmpty() const { return numDims == 0 && numSymbols == 0 && results.empty(); }
  bool isIdentity() const;
  /// Every result is a constant.
  bool isConstant() const;
  bool isSingleConstant() const { return results.size() == 1 && isConstant(); }
  int64_t getSingleConstantResult() const;
  SmallVector<int64_t> getConstantResults() const;

  /// `this(map(x))`: this map's dimensions take `map`'s results; the result
  /// has `map`'s dimensions and `map`'s symbols followed by this map's.
  /// Requires getNumDims() == map.getNumResults().
  AffineMap compose(AffineMap map) const;
  /// Substitutes the results' dimensions and symbols; the new map has the
  /// given counts.
  AffineMap replaceDimsAndSymbols(ArrayRef<AffineExpr> dimReplacements,
                                  ArrayRef<AffineExpr> symReplacements, unsigned numResultDims,
                                  unsigned numResultSyms) const;
  /// Simplifies every result again.
  AffineMap simplify() const;

  /// The results for constant inputs (integer attributes, one per input):
  /// index attributes. Fails when an input is not such a constant or a
  /// result does not fold (division by zero, overflow).
  LogicalResult constantFold(ArrayRef<Attribute> operandConstants,
                             SmallVectorImpl<Attribute> &results) const;
  std::optional<SmallVector<int64_t>> evaluate(ArrayRef<int64_t> inputs) const;

  void print(raw_ostream &os) const;
  void dump() const;

  friend bool operator==(const AffineMap &a, const AffineMap &b) {
    return a.numDims == b.numDims && a.numSymbols == b.numSymbols &&
           ArrayRef<AffineExpr>(a.results) == ArrayRef<AffineExpr>(b.results);
  }
  friend bool operator!=(const AffineMap &a, const AffineMap &b) { return !(a == b); }

private:
  unsigned numDims = 0;
  unsigned numSymbols = 0;
  SmallVector<AffineExpr, 2> results;
  VextalContext *context = nullptr;
};

hash_code hash_value(const AffineMap &map);

inline raw_ostream &operator<<(raw_ostream &os, const AffineMap &map) {
  map.print(os);
  return os;
}

/// `() -> (value)`, as builders elsewhere spell it.
inline AffineMap getConstantAffineMap(int64_t value, VextalContext *context) {
  return AffineMap::getConstantMap(value, context);
}

} // namespace vextal

#endif // VEXTAL_DIALECTS_AFFINE_AFFINE_MAP_H

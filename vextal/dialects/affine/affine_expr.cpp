//===- affine_expr.cpp - Affine expressions and their simplification ------===//
//
// Simplification works on linear forms: an expression is read as a sum of
// terms (an atom times a coefficient) plus a constant, where atoms are the
// dimensions, symbols and the expressions that are not linear (products of
// two non-constants, divisions, moduli). A sum or a product by a constant is
// read into one form, like terms are merged, and the form is rebuilt in the
// canonical order. Rebuilding a canonical form gives the same form again, so
// printing and re-parsing an expression reproduces it exactly.
//
//===----------------------------------------------------------------------===//

#include "vextal/dialects/affine/affine_expr.h"

#include "vextal/dialects/affine/affine_map.h"
#include "vextal/ir/context.h"

#include <algorithm>

namespace vextal {

//===----------------------------------------------------------------------===//
// Construction
//===----------------------------------------------------------------------===//

namespace {
// Builds, simplifies, rewrites, evaluates and prints affine expression trees whose nodes come from
// the context's attribute uniquer. Nodes are made through `getStorage`; `getRaw` keeps operands as
// given, while `getAffineBinaryOpExpr` and the operators built on it choose a simplifier by kind.
// The simplifiers finish with `getRaw` and do not re-enter that entry point, which keeps the
// recursion finite. An int64 overflow on the way abandons the rewrite and leaves an unsimplified
// node. Rewriting rebuilds changed nodes through the same entry point, and evaluation shares
// `foldAffineBinary` with the folding of constant divisions.
struct AffineExprKindTag {};

// The key is the kind, the value and both operand storages. Leaves put their position or constant
// in `value` and have null operands; binary nodes have two operands and a value of 0.
AffineExpr getStorage(VextalContext *context, AffineExprKind kind, int64_t value,
                      AffineExpr lhs = {}, AffineExpr rhs = {}) {
  return context->getAttributeUniquer().get<detail::AffineExprStorage>(
      TypeID::get<AffineExprKindTag>(),
      detail::AffineExprStorage::KeyTy(kind, value, lhs.getImpl(), rhs.getImpl()));
}

// The context is taken from `lhs`, which therefore must not be null.
AffineExpr getRaw(AffineExprKind kind, AffineExpr lhs, AffineExpr rhs) {
  return getStorage(lhs.getContext(), kind, 0, lhs, rhs);
}
} // namespace

AffineExpr getAffineDimExpr(unsigned position, VextalContext *context) {
  return getStorage(context, AffineExprKind::DimId, position);
}
AffineExpr getAffineSymbolExpr(unsigned position, VextalContext *context) {
  return getStorage(context, AffineExprKind::SymbolId, position);
}
AffineExpr getAffineConstantExpr(int64_t constant, VextalContext *context) {
  return getStorage(context, AffineExprKind::Constant, constant);
}

// True only for a constant node. An unsimplified `d0 * 0` does not equal 0 here, since nothing is
// folded for the comparison.
bool AffineExpr::operator==(int64_t value) const {
  auto constant = dyn_cast<AffineConstantExpr>(*this);
  return constant && constant.getValue() == value;
}

//===----------------------------------------------------------------------===//
// Integer folding
//===----------------------------------------------------------------------===//

std::optional<int64_t> foldAffineBinary(AffineExprKind kind, int64_t lhs, int64_t rhs) {
  int64_t result = 0;
  switch (kind) {
  case AffineExprKind::Add:
    if (__builtin_add_overflow(lhs, rhs, &result))
      return std::nullopt;
    return result;
  case AffineExprKind::Mul:
    if (__builtin_mul_overflow(lhs, rhs, &result))
      return std::nullopt;
    return result;
  case AffineExprKind::Mod: {
    // A modulus must be positive. This also keeps `INT64_MIN % -1`, which is undefined in C++,
    // from being reached.
    if (rhs <= 0)
      return std::nullopt;
    // C++ gives the remainder the sign of the dividend, so a negative one is moved up into [0,
    // rhs): -7 mod 4 starts as -3 and becomes 1.
    int64_t remainder = lhs % rhs;
    return remainder < 0 ? remainder + rhs : remainder;
  }
  case AffineExprKind::FloorDiv:
  case AffineExprKind::CeilDiv: {
    // Both cases are undefined for the C++ division below: a zero divisor, and the one quotient
    // that does not fit, 2^63.
    if (rhs == 0 || (lhs == INT64_MIN && rhs == -1))
      return std::nullopt;
    // C++ division truncates toward zero, so an inexact quotient is off by one in one direction.
    // -7 / 2 gives -3, which floordiv lowers to -4 and ceildiv keeps; 7 / 2 gives 3, which
    // floordiv keeps and ceildiv raises to 4.
    int64_t quotient = lhs / rhs;
    bool inexact = lhs % rhs != 0;
    bool negative = (lhs < 0) != (rhs < 0);
    // |quotient| < |lhs| when inexact, so the adjustment cannot overflow.
    if (inexact && kind == AffineExprKind::FloorDiv && negative)
      --quotient;
    if (inexact && kind == AffineExprKind::CeilDiv && !negative)
      ++quotient;
    return quotient;
  }
  default:
    return std::nullopt;
  }
}

//===----------------------------------------------------------------------===//
// Linear forms
//===----------------------------------------------------------------------===//

namespace {
// The sum of each atom times its coefficient, plus `constant`. Atoms are distinct as long as terms
// come through `addTerm` or are split off a form built that way. A coefficient may cancel to 0 and
// stay in the list until `rebuild` drops it.
struct LinearForm {
  SmallVector<std::pair<AffineExpr, int64_t>, 4> terms;
  int64_t constant = 0;

  // Merges into an existing term for the same atom, else appends one. After an overflow the stored
  // coefficient is the wrapped value, so a form that returned false must be thrown away.
  bool addTerm(AffineExpr atom, int64_t coefficient) {
    for (auto &term : terms)
      if (term.first == atom)
        return !__builtin_add_overflow(term.second, coefficient, &term.second);
    terms.push_back({atom, coefficient});
    return true;
  }
  bool empty() const { return terms.empty(); }
};

/// Adds `scale` times `expr` to `form`; false on overflow.
bool addToForm(AffineExpr expr, int64_t scale, LinearForm &form) {
  // The scale is pushed down to the leaves, which distributes products over sums: `(d0 + 3) * 4`
  // at scale 1 visits the sum at scale 4 and adds 4 to the coefficient of d0 and 12 to the
  // constant. A failure midway leaves the form partly filled.
  switch (expr.getKind()) {
  case AffineExprKind::Constant: {
    int64_t scaled = 0;
    return !__builtin_mul_overflow(cast<AffineConstantExpr>(expr).getValue(), scale, &scaled) &&
           !__builtin_add_overflow(form.constant, scaled, &form.constant);
  }
  case AffineExprKind::Add: {
    auto binary = cast<AffineBinaryOpExpr>(expr);
    return addToForm(binary.getLHS(), scale, form) && addToForm(binary.getRHS(), scale, form);
  }
  case AffineExprKind::Mul: {
    auto binary = cast<AffineBinaryOpExpr>(expr);
    AffineExpr lhs = binary.getLHS(), rhs = binary.getRHS();
    // A node built without simplification may hold its constant on the left. With two constants,
    // as in `2 * 3`, one becomes the scale and the other is added as a constant, giving 6.
    if (isa<AffineConstantExpr>(lhs))
      std::swap(lhs, rhs);
    if (auto constant = dyn_cast<AffineConstantExpr>(rhs)) {
      int64_t scaled = 0;
      return !__builtin_mul_overflow(constant.getValue(), scale, &scaled) &&
             addToForm(lhs, scaled, form);
    }
    // With no constant factor, the whole product is a single atom and its operands are not looked
    // into.
    return form.addTerm(expr, scale);
  }
  default:
    return form.addTerm(expr, scale);
  }
}

std::optional<LinearForm> getForm(AffineExpr expr, int64_t scale = 1) {
  LinearForm form;
  if (!addToForm(expr, scale, form))
    return std::nullopt;
  return form;
}

/// Dimensions, then symbols (each by position), then the other atoms in the
/// order they were met.
int termRank(AffineExpr atom) {
  switch (atom.getKind()) {
  case AffineExprKind::DimId:
    return 0;
  case AffineExprKind::SymbolId:
    return 1;
  default:
    return 2;
  }
}

// Emits a left-nested sum of the nonzero terms with the constant last. The form 1 * s0 + 2 * d0 +
// 5 becomes `d0 * 2 + s0 + 5`.
AffineExpr rebuild(LinearForm form, VextalContext *context) {
  SmallVector<std::pair<AffineExpr, int64_t>, 4> terms;
  for (auto &term : form.terms)
    if (term.second != 0)
      terms.push_back(term);
  // The sort must be stable because atoms of rank 2 compare as equivalent; their order in the form
  // is all that fixes their order in the result.
  std::stable_sort(terms.begin(), terms.end(), [](const auto &a, const auto &b) {
    int rankA = termRank(a.first), rankB = termRank(b.first);
    if (rankA != rankB)
      return rankA < rankB;
    if (rankA == 2)
      return false;
    // Two atoms of the same leaf kind are ordered by position, which `getStorage` keeps in
    // `value`.
    return a.first.getImpl()->value < b.first.getImpl()->value;
  });
  AffineExpr result;
  for (auto &[atom, coefficient] : terms) {
    // A coefficient of 1 leaves the atom bare, and any other goes on the right of the product,
    // where `printExpr` looks for a negative factor.
    AffineExpr term = coefficient == 1 ? atom
                                       : getRaw(AffineExprKind::Mul, atom,
                                                getAffineConstantExpr(coefficient, context));
    result = result ? getRaw(AffineExprKind::Add, result, term) : term;
  }
  // A zero constant is written only when no term is left, so a fully cancelled form such as `d0 -
  // d0` yields 0 and not a null expression.
  if (form.constant != 0 || !result) {
    AffineExpr constant = getAffineConstantExpr(form.constant, context);
    result = result ? getRaw(AffineExprKind::Add, result, constant) : constant;
  }
  return result;
}

// Reads both operands into one form, so like terms merge across them: `(d0 + 2) + (d0 * 3 - 2)`
// becomes `d0 * 4`.
AffineExpr simplifyAdd(AffineExpr lhs, AffineExpr rhs) {
  LinearForm form;
  if (!addToForm(lhs, 1, form) || !addToForm(rhs, 1, form))
    return getRaw(AffineExprKind::Add, lhs, rhs);
  return rebuild(form, lhs.getContext());
}

// Moves a lone constant to the right, then uses it as the scale of the other operand's form. Two
// constants fold by the same path, and a factor of 0 zeroes every coefficient, so the product
// becomes 0.
AffineExpr simplifyMul(AffineExpr lhs, AffineExpr rhs) {
  if (isa<AffineConstantExpr>(lhs) && !isa<AffineConstantExpr>(rhs))
    std::swap(lhs, rhs);
  auto constant = dyn_cast<AffineConstantExpr>(rhs);
  if (!constant)
    return getRaw(AffineExprKind::Mul, lhs, rhs);
  std::optional<LinearForm> form = getForm(lhs, constant.getValue());
  if (!form)
    return getRaw(AffineExprKind::Mul, lhs, rhs);
  return rebuild(*form, lhs.getContext());
}

/// floordiv, ceildiv and mod. With a positive constant divisor c, the terms
/// whose coefficients c divides leave the division: (x * c + y) floordiv c
/// is x + y floordiv c, and (x * c + y) mod c is y mod c.
AffineExpr simplifyDivision(AffineExprKind kind, AffineExpr lhs, AffineExpr rhs) {
  VextalContext *context = lhs.getContext();
  auto divisor = dyn_cast<AffineConstantExpr>(rhs);
  if (!divisor)
    return getRaw(kind, lhs, rhs);
  int64_t c = divisor.getValue();
  if (auto dividend = dyn_cast<AffineConstantExpr>(lhs)) {
    // When the fold has no value, as for a division by zero, the node is kept as written.
    if (std::optional<int64_t> folded = foldAffineBinary(kind, dividend.getValue(), c))
      return getAffineConstantExpr(*folded, context);
    return getRaw(kind, lhs, rhs);
  }
  if (c == 1)
    return kind == AffineExprKind::Mod ? getAffineConstantExpr(0, context) : lhs;
  // The splitting below is done for c > 1 only. A negative divisor is folded above when the
  // dividend is constant, and otherwise stays in place.
  if (c <= 0)
    return getRaw(kind, lhs, rhs);
  std::optional<LinearForm> form = getForm(lhs);
  if (!form)
    return getRaw(kind, lhs, rhs);
  // Each term goes whole to one side; a coefficient is never divided in part. For `(d0 * 8 + d1 *
  // 6 + 4) floordiv 4`, the quotient gets d0 * 2 + 1 and the remainder keeps d1 * 6, giving `d0 *
  // 2 + d1 * 6 floordiv 4 + 1`.
  LinearForm quotient, remainder;
  for (auto &[atom, coefficient] : form->terms) {
    // A cancelled term would pass the divisibility test and make the quotient look nonempty in the
    // checks below.
    if (coefficient == 0)
      continue;
    if (coefficient % c == 0)
      quotient.terms.push_back({atom, coefficient / c});
    else
      remainder.terms.push_back({atom, coefficient});
  }
  if (form->constant % c == 0)
    quotient.constant = form->constant / c;
  else
    remainder.constant = form->constant;
  // Everything was divisible: the modulus is 0 and the division is exact, so floordiv and ceildiv
  // agree.
  if (remainder.empty() && remainder.constant == 0)
    return kind == AffineExprKind::Mod ? getAffineConstantExpr(0, context)
                                       : rebuild(quotient, context);
  if (remainder.empty()) {
    // Only a constant is left: fold it.
    if (std::optional<int64_t> folded = foldAffineBinary(kind, remainder.constant, c)) {
      // `(d0 * 4 + 7) mod 4` ends here as 3. For floordiv the 7 folds to 1 and joins the quotient,
      // giving `d0 + 1`; ceildiv folds it to 2.
      if (kind == AffineExprKind::Mod)
        return getAffineConstantExpr(*folded, context);
      if (!__builtin_add_overflow(quotient.constant, *folded, &quotient.constant))
        return rebuild(quotient, context);
    }
    return getRaw(kind, lhs, rhs);
  }
  // The remainder is rebuilt in canonical order before it becomes an operand. A modulus drops the
  // quotient, since multiples of c do not affect it.
  AffineExpr rest = getRaw(kind, rebuild(remainder, context), rhs);
  if (kind == AffineExprKind::Mod || (quotient.empty() && quotient.constant == 0))
    return rest;
  // `simplifyAdd` takes `rest` as one atom and places it after the dimensions and symbols.
  return simplifyAdd(rebuild(quotient, context), rest);
}
} // namespace

// With `simplify` false the node keeps its operands exactly as passed, including a constant on the
// left. `kind` must be a binary kind, because whatever is neither Add nor Mul takes the division
// path.
AffineExpr getAffineBinaryOpExpr(AffineExprKind kind, AffineExpr lhs, AffineExpr rhs,
                                 bool simplify) {
  if (!simplify)
    return getRaw(kind, lhs, rhs);
  switch (kind) {
  case AffineExprKind::Add:
    return simplifyAdd(lhs, rhs);
  case AffineExprKind::Mul:
    return simplifyMul(lhs, rhs);
  default:
    return simplifyDivision(kind, lhs, rhs);
  }
}

AffineExpr AffineExpr::operator+(AffineExpr other) const {
  return getAffineBinaryOpExpr(AffineExprKind::Add, *this, other);
}
AffineExpr AffineExpr::operator+(int64_t v) const {
  return *this + getAffineConstantExpr(v, getContext());
}
AffineExpr AffineExpr::operator*(AffineExpr other) const {
  return getAffineBinaryOpExpr(AffineExprKind::Mul, *this, other);
}
AffineExpr AffineExpr::operator*(int64_t v) const {
  return *this * getAffineConstantExpr(v, getContext());
}
// Negation is a product with -1 and subtraction is a sum with that product, so no separate kind is
// needed and `a - a` cancels by merging terms.
AffineExpr AffineExpr::operator-() const { return *this * int64_t(-1); }
AffineExpr AffineExpr::operator-(AffineExpr other) const { return *this + (-other); }
// The constant is negated as an expression, not as an integer. For INT64_MIN the scaling overflows
// and a product with -1 is kept, where a plain `-v` would be undefined.
AffineExpr AffineExpr::operator-(int64_t v) const {
  return *this + (-getAffineConstantExpr(v, getContext()));
}
AffineExpr AffineExpr::floorDiv(AffineExpr other) const {
  return getAffineBinaryOpExpr(AffineExprKind::FloorDiv, *this, other);
}
AffineExpr AffineExpr::floorDiv(int64_t v) const {
  return floorDiv(getAffineConstantExpr(v, getContext()));
}
AffineExpr AffineExpr::ceilDiv(AffineExpr other) const {
  return getAffineBinaryOpExpr(AffineExprKind::CeilDiv, *this, other);
}
AffineExpr AffineExpr::ceilDiv(int64_t v) const {
  return ceilDiv(getAffineConstantExpr(v, getContext()));
}
AffineExpr AffineExpr::operator%(AffineExpr other) const {
  return getAffineBinaryOpExpr(AffineExprKind::Mod, *this, other);
}
AffineExpr AffineExpr::operator%(int64_t v) const {
  return *this % getAffineConstantExpr(v, getContext());
}

//===----------------------------------------------------------------------===//
// Queries and rewriting
//===----------------------------------------------------------------------===//

void AffineExpr::walk(function_ref<void(AffineExpr)> callback) const {
  // Operands come before their node, left before right. A subexpression that occurs twice is
  // visited twice.
  if (auto binary = dyn_cast<AffineBinaryOpExpr>(*this)) {
    binary.getLHS().walk(callback);
    binary.getRHS().walk(callback);
  }
  callback(*this);
}

// Looks at the tree as it stands, so an unsimplified `d0 * 0` still counts as holding a dimension.
bool AffineExpr::isSymbolicOrConstant() const {
  bool result = true;
  walk([&](AffineExpr e) { result &= !isa<AffineDimExpr>(e); });
  return result;
}

bool AffineExpr::isPureAffine() const {
  auto binary = dyn_cast<AffineBinaryOpExpr>(*this);
  if (!binary)
    return true;
  AffineExpr lhs = binary.getLHS(), rhs = binary.getRHS();
  // A symbol does not count as a constant here: `d0 * s0` and `d0 floordiv s0` are not pure
  // affine, while `d0 * 4` and `s0 mod 4` are.
  switch (getKind()) {
  case AffineExprKind::Add:
    return lhs.isPureAffine() && rhs.isPureAffine();
  case AffineExprKind::Mul:
    return lhs.isPureAffine() && rhs.isPureAffine() &&
           (isa<AffineConstantExpr>(lhs) || isa<AffineConstantExpr>(rhs));
  default:
    return lhs.isPureAffine() && isa<AffineConstantExpr>(rhs);
  }
}

/// Whether `expr` holds the dim or symbol (`PositionExprT`) at `position`.
template <typename PositionExprT> static bool holdsPosition(AffineExpr expr, unsigned position) {
  // Dimensions and symbols are numbered separately, so the leaf's kind has to match as well as its
  // position: s1 does not answer for d1.
  bool result = false;
  expr.walk([&](AffineExpr e) {
    if (auto leaf = dyn_cast<PositionExprT>(e))
      result |= leaf.getPosition() == position;
  });
  return result;
}

bool AffineExpr::isFunctionOfDim(unsigned position) const {
  return holdsPosition<AffineDimExpr>(*this, position);
}

bool AffineExpr::isFunctionOfSymbol(unsigned position) const {
  return holdsPosition<AffineSymbolExpr>(*this, position);
}

// All replacements happen in one pass and are not themselves searched, so [d1, d0] swaps two
// dimensions. A position past the end of its list keeps its leaf.
AffineExpr AffineExpr::replaceDimsAndSymbols(ArrayRef<AffineExpr> dimReplacements,
                                             ArrayRef<AffineExpr> symReplacements) const {
  switch (getKind()) {
  case AffineExprKind::Constant:
    return *this;
  case AffineExprKind::DimId: {
    unsigned position = cast<AffineDimExpr>(*this).getPosition();
    return position < dimReplacements.size() ? dimReplacements[position] : *this;
  }
  case AffineExprKind::SymbolId: {
    unsigned position = cast<AffineSymbolExpr>(*this).getPosition();
    return position < symReplacements.size() ? symReplacements[position] : *this;
  }
  default: {
    auto binary = cast<AffineBinaryOpExpr>(*this);
    AffineExpr lhs = binary.getLHS().replaceDimsAndSymbols(dimReplacements, symReplacements);
    AffineExpr rhs = binary.getRHS().replaceDimsAndSymbols(dimReplacements, symReplacements);
    // An untouched subtree is returned as it is, even if it was built without simplification. Once
    // an operand changes, the node is simplified again: `d0 + 3` with d0 replaced by 5 becomes 8.
    if (lhs == binary.getLHS() && rhs == binary.getRHS())
      return *this;
    return getAffineBinaryOpExpr(getKind(), lhs, rhs);
  }
  }
}

// Dimensions from `offset` up to `numDims` move up by `shift`. With numDims 3, shift 2 and offset
// 1, d0 stays, d1 becomes d3 and d2 becomes d4. Those at or past `numDims` have no replacement and
// stay too.
AffineExpr AffineExpr::shiftDims(unsigned numDims, unsigned shift, unsigned offset) const {
  SmallVector<AffineExpr, 4> dims;
  for (unsigned i = 0; i < numDims; ++i)
    dims.push_back(getAffineDimExpr(i < offset ? i : i + shift, getContext()));
  return replaceDims(dims);
}

AffineExpr AffineExpr::shiftSymbols(unsigned numSymbols, unsigned shift, unsigned offset) const {
  SmallVector<AffineExpr, 4> symbols;
  for (unsigned i = 0; i < numSymbols; ++i)
    symbols.push_back(getAffineSymbolExpr(i < offset ? i : i + shift, getContext()));
  return replaceSymbols(symbols);
}

// Puts the map's results in place of the dimensions. This expression's symbols are renumbered
// after the map's own so the two sets cannot collide: `d0 + s0` composed with a one-symbol map
// whose result is `d0 + s0` gives `d0 + s0 + s1`.
AffineExpr AffineExpr::compose(AffineMap map) const {
  SmallVector<AffineExpr, 4> symbols;
  unsigned maxSymbol = 0;
  // An expression does not record how many symbols it ranges over, so the count comes from the
  // highest position used, plus one.
  walk([&](AffineExpr e) {
    if (auto symbol = dyn_cast<AffineSymbolExpr>(e))
      maxSymbol = std::max(maxSymbol, symbol.getPosition() + 1);
  });
  for (unsigned i = 0; i < maxSymbol; ++i)
    symbols.push_back(getAffineSymbolExpr(map.getNumSymbols() + i, getContext()));
  return replaceDimsAndSymbols(map.getResults(), symbols);
}

// Works from the leaves up, so each node is simplified over operands that already are. An
// unsimplified `(d0 + d0) mod 2` first becomes `d0 * 2 mod 2`, then 0.
AffineExpr simplifyAffineExpr(AffineExpr expr, unsigned numDims, unsigned numSymbols) {
  (void)numDims;
  (void)numSymbols;
  auto binary = dyn_cast<AffineBinaryOpExpr>(expr);
  if (!binary)
    return expr;
  return getAffineBinaryOpExpr(expr.getKind(),
                               simplifyAffineExpr(binary.getLHS(), numDims, numSymbols),
                               simplifyAffineExpr(binary.getRHS(), numDims, numSymbols));
}

// Has no value when a position lies past its list or a step cannot be folded: an overflow, a zero
// divisor or a modulus that is not positive. With d0 = -3, `d0 mod 4` gives 1.
std::optional<int64_t> evaluateAffineExpr(AffineExpr expr, ArrayRef<int64_t> dims,
                                          ArrayRef<int64_t> symbols) {
  switch (expr.getKind()) {
  case AffineExprKind::Constant:
    return cast<AffineConstantExpr>(expr).getValue();
  case AffineExprKind::DimId: {
    unsigned position = cast<AffineDimExpr>(expr).getPosition();
    if (position >= dims.size())
      return std::nullopt;
    return dims[position];
  }
  case AffineExprKind::SymbolId: {
    unsigned position = cast<AffineSymbolExpr>(expr).getPosition();
    if (position >= symbols.size())
      return std::nullopt;
    return symbols[position];
  }
  default: {
    auto binary = cast<AffineBinaryOpExpr>(expr);
    std::optional<int64_t> lhs = evaluateAffineExpr(binary.getLHS(), dims, symbols);
    if (!lhs)
      return std::nullopt;
    std::optional<int64_t> rhs = evaluateAffineExpr(binary.getRHS(), dims, symbols);
    if (!rhs)
      return std::nullopt;
    return foldAffineBinary(expr.getKind(), *lhs, *rhs);
  }
  }
}

//===----------------------------------------------------------------------===//
// Printing
//===----------------------------------------------------------------------===//

namespace {
bool isAdd(AffineExpr e) { return e.getKind() == AffineExprKind::Add; }

// Declared ahead because `printOperand` and `printExpr` call each other.
void printExpr(AffineExpr e, raw_ostream &os);

/// Operands of `*`, `floordiv`, `ceildiv`, `mod`: a sum needs parentheses on
/// either side, any binary expression on the right (the operators group to
/// the left).
void printOperand(AffineExpr e, raw_ostream &os, bool isRhs) {
  // `(d0 + d1) * 2` needs its parentheses, while `d0 * 2 floordiv 3` already groups the way it was
  // built.
  bool parens = isAdd(e) || (isRhs && isa<AffineBinaryOpExpr>(e));
  if (parens)
    os << '(';
  printExpr(e, os);
  if (parens)
    os << ')';
}

void printExpr(AffineExpr e, raw_ostream &os) {
  switch (e.getKind()) {
  case AffineExprKind::DimId:
    os << 'd' << cast<AffineDimExpr>(e).getPosition();
    return;
  case AffineExprKind::SymbolId:
    os << 's' << cast<AffineSymbolExpr>(e).getPosition();
    return;
  case AffineExprKind::Constant:
    os << cast<AffineConstantExpr>(e).getValue();
    return;
  case AffineExprKind::Add: {
    auto binary = cast<AffineBinaryOpExpr>(e);
    printExpr(binary.getLHS(), os);
    AffineExpr rhs = binary.getRHS();
    // `a - b * 3` for a negative multiple, `a - 3` for a negative constant.
    if (rhs.getKind() == AffineExprKind::Mul) {
      auto product = cast<AffineBinaryOpExpr>(rhs);
      auto factor = dyn_cast<AffineConstantExpr>(product.getRHS());
      // INT64_MIN has no positive counterpart, so it is printed through the plain ` + ` path with
      // its sign.
      if (factor && factor.getValue() < 0 && factor.getValue() != INT64_MIN) {
        os << " - ";
        printOperand(product.getLHS(), os, /*isRhs=*/false);
        // A factor of -1 is carried by the minus sign alone, giving `d0 - d1`. A leading term has
        // no sign before it and prints as `d0 * -1`.
        if (factor.getValue() != -1)
          os << " * " << -factor.getValue();
        return;
      }
    }
    if (auto constant = dyn_cast<AffineConstantExpr>(rhs);
        constant && constant.getValue() < 0 && constant.getValue() != INT64_MIN) {
      os << " - " << -constant.getValue();
      return;
    }
    os << " + ";
    // Without parentheses `d0 + (d1 + d2)` would read back grouped to the left, as a different
    // tree. Canonical sums nest on the left and do not need them.
    if (isAdd(rhs)) {
      os << '(';
      printExpr(rhs, os);
      os << ')';
    } else {
      printExpr(rhs, os);
    }
    return;
  }
  default: {
    auto binary = cast<AffineBinaryOpExpr>(e);
    printOperand(binary.getLHS(), os, /*isRhs=*/false);
    switch (e.getKind()) {
    case AffineExprKind::Mul:
      os << " * ";
      break;
    case AffineExprKind::Mod:
      os << " mod ";
      break;
    case AffineExprKind::FloorDiv:
      os << " floordiv ";
      break;
    default:
      os << " ceildiv ";
      break;
    }
    printOperand(binary.getRHS(), os, /*isRhs=*/true);
    return;
  }
  }
}
} // namespace

void AffineExpr::print(raw_ostream &os) const {
  // `printExpr` starts by reading the kind, which a null expression does not have.
  if (!expr) {
    os << "<<null affine expr>>";
    return;
  }
  printExpr(*this, os);
}

void AffineExpr::dump() const {
  print(errs());
  errs() << '\n';
  errs().flush();
}

} // namespace vextal

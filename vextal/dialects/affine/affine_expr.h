//===- affine_expr.h - Affine expressions -----------------------*- C++ -*-===//
//
// An AffineExpr is a pointer to an immutable expression uniqued in the
// context: a dimension `d<i>`, a symbol `s<i>`, an integer constant, or a
// binary `+`, `*`, `mod`, `floordiv` or `ceildiv`. Expressions compare by
// identity.
//
// The operators simplify as they build: constants fold (with checked
// arithmetic: an overflow, a division by zero or a non-positive modulus
// leaves the operation in place), and sums of multiples of expressions
// (linear combinations) are collected into one canonical form, dimensions
// first, then symbols, then other terms, the constant last:
//   (d0 + s0) * 2 - d0       becomes  d0 + s0 * 2
//   (d0 * 4 + d1) floordiv 4 becomes  d0 + d1 floordiv 4
// `mod` is the remainder that is never negative for a positive divisor.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_DIALECTS_AFFINE_AFFINE_EXPR_H
#define VEXTAL_DIALECTS_AFFINE_AFFINE_EXPR_H

#include "vextal/ir/storage_uniquer.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <optional>
#include <tuple>

namespace vextal {
class AffineMap;
class VextalContext;

enum class AffineExprKind : uint8_t {
  Add,
  Mul,
  Mod,
  FloorDiv,
  CeilDiv,
  Constant,
  DimId,
  SymbolId,
};

namespace detail {
struct AffineExprStorage : public BaseStorage {
  /// (kind, position or constant, lhs, rhs).
  using KeyTy =
      std::tuple<AffineExprKind, int64_t, const AffineExprStorage *, const AffineExprStorage *>;
  AffineExprStorage(AffineExprKind kind, int64_t value, const AffineExprStorage *lhs,
                    const AffineExprStorage *rhs)
      : kind(kind), value(value), lhs(lhs), rhs(rhs) {}
  static hash_code hashKey(const KeyTy &key) {
    return hash_combine(static_cast<unsigned>(std::get<0>(key)), std::get<1>(key),
                        static_cast<const void *>(std::get<2>(key)),
                        static_cast<const void *>(std::get<3>(key)));
  }
  bool operator==(const KeyTy &key) const { return key == KeyTy(kind, value, lhs, rhs); }
  static AffineExprStorage *construct(StorageAllocator &allocator, const KeyTy &key) {
    return allocator.create<AffineExprStorage>(std::get<0>(key), std::get<1>(key), std::get<2>(key),
                                               std::get<3>(key));
  }

  AffineExprKind kind;
  int64_t value;
  const AffineExprStorage *lhs;
  const AffineExprStorage *rhs;
};
} // namespace detail

class AffineExpr {
public:
  using ImplType = detail::AffineExprStorage;

  constexpr AffineExpr() = default;
  AffineExpr(const ImplType *expr) : expr(expr) {}

  explicit operator bool() const { return expr != nullptr; }
  bool operator!() const { return expr == nullptr; }
  friend bool operator==(AffineExpr a, AffineExpr b) { return a.expr == b.expr; }
  friend bool operator!=(AffineExpr a, AffineExpr b) { return a.expr != b.expr; }
  /// Only `expr == 3` style tests against constants.
  bool operator==(int64_t value) const;
  bool operator!=(int64_t value) const { return !(*this == value); }

  VextalContext *getContext() const { return expr->getContext(); }
  AffineExprKind getKind() const { return expr->kind; }
  const ImplType *getImpl() const { return expr; }

  void print(raw_ostream &os) const;
  void dump() const;

  /// No dimension occurs.
  bool isSymbolicOrConstant() const;
  /// Affine in the strict sense: products have a constant side and the
  /// divisors and moduli are constants.
  bool isPureAffine() const;
  bool isFunctionOfDim(unsigned position) const;
  bool isFunctionOfSymbol(unsigned position) const;

  /// Visits every subexpression, operands before the expression.
  void walk(function_ref<void(AffineExpr)> callback) const;

  /// Substitutes dimension i by `dimReplacements[i]` and symbol j by
  /// `symReplacements[j]`, simplifying. Positions without a replacement stay.
  AffineExpr replaceDimsAndSymbols(ArrayRef<AffineExpr> dimReplacements,
                                   ArrayRef<AffineExpr> symReplacements) const;
  AffineExpr replaceDims(ArrayRef<AffineExpr> dimReplacements) const {
    return replaceDimsAndSymbols(dimReplacements, {});
  }
  AffineExpr replaceSymbols(ArrayRef<AffineExpr> symReplacements) const {
    return replaceDimsAndSymbols({}, symReplacements);
  }
  /// Dimensions at `offset` and above of the first `numDims` move up by
  /// `shift` (likewise for symbols).
  AffineExpr shiftDims(unsigned numDims, unsigned shift, unsigned offset = 0) const;
  AffineExpr shiftSymbols(unsigned numSymbols, unsigned shift, unsigned offset = 0) const;
  /// This expression over the results of `map`: dimension i becomes result
  /// i, symbols are shifted past the map's symbols.
  AffineExpr compose(AffineMap map) const;

  AffineExpr operator+(int64_t v) const;
  AffineExpr operator+(AffineExpr other) const;
  AffineExpr operator-() const;
  AffineExpr operator-(int64_t v) const;
  AffineExpr operator-(AffineExpr other) const;
  AffineExpr operator*(int64_t v) const;
  AffineExpr operator*(AffineExpr other) const;
  AffineExpr floorDiv(int64_t v) const;
  AffineExpr floorDiv(AffineExpr other) const;
  AffineExpr ceilDiv(int64_t v) const;
  AffineExpr ceilDiv(AffineExpr other) const;
  AffineExpr operator%(int64_t v) const;
  AffineExpr operator%(AffineExpr other) const;

  const void *getAsOpaquePointer() const { return expr; }
  static AffineExpr getFromOpaquePointer(const void *ptr) {
    return AffineExpr(static_cast<const ImplType *>(ptr));
  }

protected:
  const ImplType *expr = nullptr;
};

inline raw_ostream &operator<<(raw_ostream &os, AffineExpr expr) {
  expr.print(os);
  return os;
}
inline hash_code hash_value(AffineExpr expr) { return hash_value(expr.getAsOpaquePointer()); }

inline AffineExpr operator+(int64_t v, AffineExpr e) { return e + v; }
inline AffineExpr operator*(int64_t v, AffineExpr e) { return e * v; }
inline AffineExpr operator-(int64_t v, AffineExpr e) { return -e + v; }

/// `lhs op rhs` for the binary kinds.
class AffineBinaryOpExpr : public AffineExpr {
public:
  AffineBinaryOpExpr() = default;
  explicit AffineBinaryOpExpr(AffineExpr e) : AffineExpr(e.getImpl()) {}
  static bool classof(AffineExpr e) { return e && e.getKind() <= AffineExprKind::CeilDiv; }
  AffineExpr getLHS() const { return AffineExpr(expr->lhs); }
  AffineExpr getRHS() const { return AffineExpr(expr->rhs); }
};

class AffineDimExpr : public AffineExpr {
public:
  AffineDimExpr() = default;
  explicit AffineDimExpr(AffineExpr e) : AffineExpr(e.getImpl()) {}
  static bool classof(AffineExpr e) { return e && e.getKind() == AffineExprKind::DimId; }
  unsigned getPosition() const { return static_cast<unsigned>(expr->value); }
};

class AffineSymbolExpr : public AffineExpr {
public:
  AffineSymbolExpr() = default;
  explicit AffineSymbolExpr(AffineExpr e) : AffineExpr(e.getImpl()) {}
  static bool classof(AffineExpr e) { return e && e.getKind() == AffineExprKind::SymbolId; }
  unsigned getPosition() const { return static_cast<unsigned>(expr->value); }
};

class AffineConstantExpr : public AffineExpr {
public:
  AffineConstantExpr() = default;
  explicit AffineConstantExpr(AffineExpr e) : AffineExpr(e.getImpl()) {}
  static bool classof(AffineExpr e) { return e && e.getKind() == AffineExprKind::Constant; }
  int64_t getValue() const { return expr->value; }
};

AffineExpr getAffineDimExpr(unsigned position, VextalContext *context);
AffineExpr getAffineSymbolExpr(unsigned position, VextalContext *context);
AffineExpr getAffineConstantExpr(int64_t constant, VextalContext *context);

/// `lhs kind rhs`, simplified unless `simplify` is false (readers of stored
/// expressions rebuild exactly what was written).
AffineExpr getAffineBinaryOpExpr(AffineExprKind kind, AffineExpr lhs, AffineExpr rhs,
                                 bool simplify = true);

/// Rebuilds `expr` bottom-up through the simplifying operators.
AffineExpr simplifyAffineExpr(AffineExpr expr, unsigned numDims, unsigned numSymbols);

/// `lhs kind rhs` on integers, for the binary kinds, with the folding rules
/// above: no value on overflow, on a zero divisor and on a non-positive
/// modulus.
std::optional<int64_t> foldAffineBinary(AffineExprKind kind, int64_t lhs, int64_t rhs);

/// The value of `expr` for the given dimension and symbol values; no value
/// when a position has no value or an operation does not fold.
std::optional<int64_t> evaluateAffineExpr(AffineExpr expr, ArrayRef<int64_t> dims,
                                          ArrayRef<int64_t> symbols);

namespace detail {
template <int N> void bindDims(VextalContext *) {}
template <int N, typename E, typename... Es> void bindDims(VextalContext *ctx, E &e, Es &...rest) {
  e = getAffineDimExpr(N, ctx);
  bindDims<N + 1, Es...>(ctx, rest...);
}
template <int N> void bindSymbols(VextalContext *) {}
template <int N, typename E, typename... Es>
void bindSymbols(VextalContext *ctx, E &e, Es &...rest) {
  e = getAffineSymbolExpr(N, ctx);
  bindSymbols<N + 1, Es...>(ctx, rest...);
}
} // namespace detail

/// `bindDims(ctx, d0, d1)` makes d0 and d1 dimensions 0 and 1.
template <typename... AffineExprTy> void bindDims(VextalContext *ctx, AffineExprTy &...exprs) {
  detail::bindDims<0>(ctx, exprs...);
}
template <typename... AffineExprTy> void bindSymbols(VextalContext *ctx, AffineExprTy &...exprs) {
  detail::bindSymbols<0>(ctx, exprs...);
}

} // namespace vextal

namespace rimbor {
template <> struct DenseMapInfo<vextal::AffineExpr> {
  static vextal::AffineExpr getEmptyKey() {
    return vextal::AffineExpr::getFromOpaquePointer(
        reinterpret_cast<const void *>(uintptr_t(-1) << 12));
  }
  static vextal::AffineExpr getTombstoneKey() {
    return vextal::AffineExpr::getFromOpaquePointer(
        reinterpret_cast<const void *>(uintptr_t(-2) << 12));
  }
  static unsigned getHashValue(vextal::AffineExpr expr) {
    return static_cast<unsigned>(static_cast<size_t>(hash_value(expr)));
  }
  static bool isEqual(vextal::AffineExpr a, vextal::AffineExpr b) { return a == b; }
};
} // namespace rimbor

#endif // VEXTAL_DIALECTS_AFFINE_AFFINE_EXPR_H

//===- value_bounds_models.cpp - Value-bounds models of sibling ops -------===//

#include "vextal/analysis/value_bounds_models.h"

#include "vextal/analysis/value_bounds_constraint_set.h"
#include "vextal/dialects/affine/affine_dialect.h"
#include "vextal/dialects/affine/affine_ops.h"
#include "vextal/dialects/arith/arith_dialect.h"
#include "vextal/dialects/arith/arith_ops.h"
#include "vextal/ir/dialect_registry.h"

namespace vextal {
namespace {

// Tells the value-bounds analysis what arith constants, additions, subtractions, multiplications,
// index casts and affine applies imply for their index results. Apart from the constant, a model
// turns its operands into expressions with getExpr, which queues new columns for expansion, and
// then states one equality on the result. The models keep no state; what they learn goes into the
// constraint set they are given. The register functions at the end add the extensions that attach
// them.
struct ConstantOpModel
    : public ValueBoundsOpInterface::ExternalModel<ConstantOpModel, arith::ConstantOp> {
  void populateBoundsForIndexValue(Operation *op, Value value,
                                   ValueBoundsConstraintSet &cstr) const {
    // A non-integer attribute, or a value too wide for a signed 64-bit integer, adds no
    // constraint.
    if (auto attr = dyn_cast_or_null<IntegerAttr>(cast<arith::ConstantOp>(op).getValueAttr()))
      if (std::optional<int64_t> v = attr.getValue().trySExtValue())
        cstr.bound(value) == *v;
  }
};

/// lhs <op> rhs over the two operands.
template <typename OpT, int Kind>
struct BinaryOpModel : public ValueBoundsOpInterface::ExternalModel<BinaryOpModel<OpT, Kind>, OpT> {
  void populateBoundsForIndexValue(Operation *op, Value value,
                                   ValueBoundsConstraintSet &cstr) const {
    if (op->getNumOperands() != 2)
      return;
    AffineExpr lhs = cstr.getExpr(op->getOperand(0)), rhs = cstr.getExpr(op->getOperand(1));
    if constexpr (Kind == 0)
      cstr.bound(value) == lhs + rhs;
    else if constexpr (Kind == 1)
      cstr.bound(value) == lhs - rhs;
    else
      cstr.bound(value) == lhs *rhs;
  }
};

/// A cast to index keeps the value (sign-extended).
struct IndexCastOpModel
    : public ValueBoundsOpInterface::ExternalModel<IndexCastOpModel, arith::IndexCastOp> {
  void populateBoundsForIndexValue(Operation *op, Value value,
                                   ValueBoundsConstraintSet &cstr) const {
    if (op->getNumOperands() == 1)
      cstr.bound(value) == cstr.getExpr(op->getOperand(0));
  }
};

struct ApplyOpModel
    : public ValueBoundsOpInterface::ExternalModel<ApplyOpModel, affine::AffineApplyOp> {
  void populateBoundsForIndexValue(Operation *op, Value value,
                                   ValueBoundsConstraintSet &cstr) const {
    auto apply = cast<affine::AffineApplyOp>(op);
    AffineMap map = apply.getAffineMap();
    // Unverified input: say nothing rather than index out of bounds.
    if (map.getNumResults() != 1 || map.getNumInputs() != op->getNumOperands())
      return;
    SmallVector<AffineExpr> dims, symbols;
    // Operands list dimensions first, then symbols, so position alone decides: with two dimensions
    // and one symbol, operands 0 and 1 go to dims and operand 2 to symbols.
    for (unsigned i = 0; i < op->getNumOperands(); ++i)
      (i < map.getNumDims() ? dims : symbols).push_back(cstr.getExpr(op->getOperand(i)));
    // The map numbers its symbols independently of the set's columns, so its result must be
    // rewritten first. For d0 * 2 + s0, with d0 at column 3 and s0 the constant 5, the bound
    // becomes s3 * 2 + 5.
    cstr.bound(value) == map.getResult(0).replaceDimsAndSymbols(dims, symbols);
  }
};

void attachArithModels(VextalContext *context, arith::ArithDialect *) {
  arith::ConstantOp::attachInterface<ConstantOpModel>(*context);
  // The number selects the formula in BinaryOpModel and must match the op; a mismatch still
  // compiles but yields wrong bounds.
  arith::AddIOp::attachInterface<BinaryOpModel<arith::AddIOp, 0>>(*context);
  arith::SubIOp::attachInterface<BinaryOpModel<arith::SubIOp, 1>>(*context);
  arith::MulIOp::attachInterface<BinaryOpModel<arith::MulIOp, 2>>(*context);
  arith::IndexCastOp::attachInterface<IndexCastOpModel>(*context);
}

void attachAffineModels(VextalContext *context, affine::AffineDialect *) {
  affine::AffineApplyOp::attachInterface<ApplyOpModel>(*context);
}

} // namespace

void registerArithValueBoundsOpInterfaceExternalModels(DialectRegistry &registry) {
  registry.addExtension(attachArithModels);
}

void registerAffineValueBoundsOpInterfaceExternalModels(DialectRegistry &registry) {
  registry.addExtension(attachAffineModels);
}

} // namespace vextal

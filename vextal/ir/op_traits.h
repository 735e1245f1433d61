//===- op_traits.h - Structural operation traits -----------------*- C++ -*-===//
//
// Each trait is a CRTP template `template <class ConcreteOp> class T` listed
// in an op's `Op<ConcreteOp, Traits...>`. A trait may add members to the op
// class and may declare
//   static LogicalResult verifyTrait(Operation *)        (first phase)
//   static LogicalResult verifyRegionTrait(Operation *)  (second phase)
//   static LogicalResult foldTrait(Operation *, ArrayRef<Attribute>,
//                                  SmallVectorImpl<OpFoldResult> &)
// Its identity for hasTrait is getTraitID<T>() (operation_name.h). Traits do
// not inherit verifiers from one another, so each check runs once.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_OP_TRAITS_H
#define VEXTAL_IR_OP_TRAITS_H

#include "vextal/ir/operation.h"
#include "vextal/ir/operation_state.h"
#include "vextal/support/imports.h"

namespace vextal {
class OpBuilder;

namespace OpTrait {

/// Base of every trait: gives the trait access to its operation.
template <typename ConcreteType, template <typename> class TraitType> class TraitBase {
protected:
  Operation *getOperation() { return static_cast<ConcreteType *>(this)->getOperation(); }
};

namespace impl {
LogicalResult verifyZeroRegions(Operation *op);
LogicalResult verifyOneRegion(Operation *op);
LogicalResult verifyNRegions(Operation *op, unsigned numRegions);
LogicalResult verifyZeroResults(Operation *op);
LogicalResult verifyOneResult(Operation *op);
LogicalResult verifyNResults(Operation *op, unsigned numResults);
LogicalResult verifyZeroOperands(Operation *op);
LogicalResult verifyOneOperand(Operation *op);
LogicalResult verifyNOperands(Operation *op, unsigned numOperands);
LogicalResult verifyAtLeastNOperands(Operation *op, unsigned numOperands);
/// The segment sizes (read through getInherentAttr, else the attribute
/// dictionary) are non-negative and sum to the operand count.
LogicalResult verifyOperandSizeAttr(Operation *op, StringRef sizeAttrName);
LogicalResult verifySingleBlock(Operation *op, bool requireNonEmptyBlock);
LogicalResult verifyIsTerminator(Operation *op);
LogicalResult verifyParentOneOf(Operation *op, ArrayRef<TypeID> parentIDs,
                                ArrayRef<StringRef> parentNames);
LogicalResult verifyImplicitTerminator(Operation *op, TypeID terminatorID,
                                       StringRef terminatorName);
/// Adds an empty block to an empty region, then appends the terminator that
/// `buildTerminator` creates when the block does not end with a terminator.
void ensureRegionTerminator(Region &region, OpBuilder &builder, Location loc,
                            function_ref<Operation *(OpBuilder &, Location)> buildTerminator);
} // namespace impl

template <typename ConcreteType> class ZeroRegions : public TraitBase<ConcreteType, ZeroRegions> {
public:
  static LogicalResult verifyTrait(Operation *op) { return impl::verifyZeroRegions(op); }
};

template <typename ConcreteType> class OneRegion : public TraitBase<ConcreteType, OneRegion> {
public:
  Region &getRegion() { return this->getOperation()->getRegion(0); }
  static LogicalResult verifyTrait(Operation *op) { return impl::verifyOneRegion(op); }
};

template <unsigned N> class NRegions {
public:
  template <typename ConcreteType> class Impl : public TraitBase<ConcreteType, Impl> {
  public:
    static LogicalResult verifyTrait(Operation *op) { return impl::verifyNRegions(op, N); }
  };
};

template <typename ConcreteType>
class VariadicRegions : public TraitBase<ConcreteType, VariadicRegions> {};

template <typename ConcreteType> class ZeroResults : public TraitBase<ConcreteType, ZeroResults> {
public:
  static LogicalResult verifyTrait(Operation *op) { return impl::verifyZeroResults(op); }
};

template <typename ConcreteType> class OneResult : public TraitBase<ConcreteType, OneResult> {
public:
  void replaceAllUsesWith(Value newValue) {
    this->getOperation()->getResult(0).replaceAllUsesWith(newValue);
  }
  static LogicalResult verifyTrait(Operation *op) { return impl::verifyOneResult(op); }
};

/// The single result, typed: `getType()` is a ResultType.
template <typename ResultType> class OneTypedResult {
public:
  template <typename ConcreteType> class Impl : public TraitBase<ConcreteType, Impl> {
  public:
    OpResult getResult() { return this->getOperation()->getResult(0); }
    ResultType getType() { return cast<ResultType>(getResult().getType()); }
    operator Value() { return getResult(); }
  };
};

template <unsigned N> class NResults {
public:
  template <typename ConcreteType> class Impl : public TraitBase<ConcreteType, Impl> {
  public:
    static LogicalResult verifyTrait(Operation *op) { return impl::verifyNResults(op, N); }
  };
};

template <typename ConcreteType>
class VariadicResults : public TraitBase<ConcreteType, VariadicResults> {};

/// We have no successors at all; the trait exists so trait lists read the
/// same as elsewhere.
template <typename ConcreteType>
class ZeroSuccessors : public TraitBase<ConcreteType, ZeroSuccessors> {
public:
  static LogicalResult verifyTrait(Operation *) { return success(); }
};

template <typename ConcreteType> class ZeroOperands : public TraitBase<ConcreteType, ZeroOperands> {
public:
  static LogicalResult verifyTrait(Operation *op) { return impl::verifyZeroOperands(op); }
};

template <typename ConcreteType> class OneOperand : public TraitBase<ConcreteType, OneOperand> {
public:
  Value getOperand() { return this->getOperation()->getOperand(0); }
  void setOperand(Value value) { this->getOperation()->setOperand(0, value); }
  static LogicalResult verifyTrait(Operation *op) { return impl::verifyOneOperand(op); }
};

template <unsigned N> class NOperands {
public:
  template <typename ConcreteType> class Impl : public TraitBase<ConcreteType, Impl> {
  public:
    static LogicalResult verifyTrait(Operation *op) { return impl::verifyNOperands(op, N); }
  };
};

template <unsigned N> class AtLeastNOperands {
public:
  template <typename ConcreteType> class Impl : public TraitBase<ConcreteType, Impl> {
  public:
    static LogicalResult verifyTrait(Operation *op) { return impl::verifyAtLeastNOperands(op, N); }
  };
};

template <typename ConcreteType>
class VariadicOperands : public TraitBase<ConcreteType, VariadicOperands> {};

template <typename ConcreteType>
class AttrSizedOperandSegments : public TraitBase<ConcreteType, AttrSizedOperandSegments> {
public:
  static StringRef getOperandSegmentSizeAttr() { return "operandSegmentSizes"; }
  static LogicalResult verifyTrait(Operation *op) {
    return impl::verifyOperandSizeAttr(op, getOperandSegmentSizeAttr());
  }
};

/// Runs the class's generated invariant checks as one step of the list.
template <typename ConcreteType> class OpInvariants : public TraitBase<ConcreteType, OpInvariants> {
public:
  static LogicalResult verifyTrait(Operation *op) {
    return cast<ConcreteType>(op).verifyInvariantsImpl();
  }
};

template <typename ConcreteType> class NoTerminator;

/// Every region has at most one block (an empty region passes); unless the op
/// has no terminator, that block holds at least one operation.
template <typename ConcreteType> class SingleBlock : public TraitBase<ConcreteType, SingleBlock> {
public:
  Block *getBody(unsigned regionIndex = 0) {
    Region &region = this->getOperation()->getRegion(regionIndex);
    return region.empty() ? nullptr : &region.front();
  }
  static LogicalResult verifyTrait(Operation *op) {
    return impl::verifySingleBlock(op, !ConcreteType::template hasTrait<NoTerminator>());
  }
};

/// In the second phase, the single block of each region must end with a
/// TerminatorOp. Parsers use `ensureTerminator` to add it when omitted.
template <typename TerminatorOp> class SingleBlockImplicitTerminator {
public:
  template <typename ConcreteType> class Impl : public TraitBase<ConcreteType, Impl> {
  public:
    static LogicalResult verifyRegionTrait(Operation *op) {
      return impl::verifyImplicitTerminator(op, TypeID::get<TerminatorOp>(),
                                            TerminatorOp::getOperationName());
    }
    static void ensureTerminator(Region &region, OpBuilder &builder, Location loc) {
      impl::ensureRegionTerminator(region, builder, loc, [](OpBuilder &b, Location l) {
        OperationState state(l, TerminatorOp::getOperationName());
        TerminatorOp::build(b, state);
        return Operation::create(state);
      });
    }
  };
};

template <typename... ParentOpTypes> struct HasParent {
  template <typename ConcreteType> class Impl : public TraitBase<ConcreteType, Impl> {
  public:
    static LogicalResult verifyTrait(Operation *op) {
      static const TypeID ids[] = {TypeID::get<ParentOpTypes>()...};
      static const StringRef names[] = {StringRef(ParentOpTypes::getOperationName())...};
      return impl::verifyParentOneOf(op, ids, names);
    }
    Operation *getParentOp() { return this->getOperation()->getParentOp(); }
  };
};

template <typename ConcreteType> class IsTerminator : public TraitBase<ConcreteType, IsTerminator> {
public:
  static LogicalResult verifyTrait(Operation *op) { return impl::verifyIsTerminator(op); }
};

template <typename ConcreteType>
class NoTerminator : public TraitBase<ConcreteType, NoTerminator> {};
template <typename ConcreteType> class ReturnLike : public TraitBase<ConcreteType, ReturnLike> {};
template <typename ConcreteType>
class ConstantLike : public TraitBase<ConcreteType, ConstantLike> {};
template <typename ConcreteType>
class IsIsolatedFromAbove : public TraitBase<ConcreteType, IsIsolatedFromAbove> {};
template <typename ConcreteType>
class HasRecursiveMemoryEffects : public TraitBase<ConcreteType, HasRecursiveMemoryEffects> {};
template <typename ConcreteType>
class AlwaysSpeculatableImplTrait : public TraitBase<ConcreteType, AlwaysSpeculatableImplTrait> {};

} // namespace OpTrait
} // namespace vextal

#endif // VEXTAL_IR_OP_TRAITS_H

//===- test_ops.h - A small dialect of hand-written ops for the tests -----===//
//
// Ops written directly on Op<> (no generator): constants and additions with
// folders, an op with a properties record and operand segments, a region op
// with an implicit terminator, and an op whose verification steps log their
// order.
//
//===----------------------------------------------------------------------===//

#ifndef UNITTESTS_IR_OPS_TEST_OPS_H
#define UNITTESTS_IR_OPS_TEST_OPS_H

#include "vextal/ir/builder.h"
#include "vextal/ir/dialect.h"
#include "vextal/ir/interface_support.h"
#include "vextal/ir/op_builder.h"
#include "vextal/ir/op_definition.h"

#include <array>
#include <string>
#include <vector>

namespace tops {
using namespace vextal;

/// What the logging traits and hooks saw, in order.
std::vector<std::string> &verifyLog();

//===----------------------------------------------------------------------===//
// An op interface with a verifier.
//===----------------------------------------------------------------------===//

namespace detail {
// Supplies ops, traits and an interface whose behaviour tests can observe. Verification hooks
// write their names to the shared log, and attributes such as "fail_a" make a chosen step fail.
// CountOpInterface calls through a table of function pointers, filled either by Model, for an op
// with its own getCount, or by ExternalModel, for a count kept outside the op. Foldable ops
// receive their constant operands through SimpleFoldAdaptor. TestOpsDialect registers the ops, so
// it has to be loaded into a context before they are created there.
struct CountOpInterfaceTraits {
  struct Concept {
    // The table passes itself as the first argument, which lets an external model get back to its
    // own object.
    int (*getCount)(const Concept *impl, Operation *op);
  };
  // Serves ops that define getCount themselves, so the table argument is ignored and the op is
  // cast to its concrete class.
  template <typename ConcreteOp> struct Model : Concept {
    Model() : Concept{getCountImpl} {}
    static int getCountImpl(const Concept *, Operation *op) {
      return cast<ConcreteOp>(op).getCount();
    }
  };
  template <typename ModelT, typename ConcreteOp> struct ExternalModel : Concept {
    ExternalModel() : Concept{getCountImpl} {}
    static int getCountImpl(const Concept *impl, Operation *op) {
      // The cast is valid because ModelT derives from this struct, and so from Concept, and impl
      // points to that ModelT object.
      return static_cast<const ModelT *>(impl)->getCount(op);
    }
  };
};
} // namespace detail

class CountOpInterface : public OpInterface<CountOpInterface, detail::CountOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  static StringRef getInterfaceName() { return "tops::CountOpInterface"; }
  // The implementation is needed twice: once to find the function and once as its first argument.
  int getCount() { return getImpl()->getCount(getImpl(), getOperation()); }

  template <typename ConcreteOp> struct Trait : OpInterface::Trait<ConcreteOp> {
    // The entry is logged before the check, so a failing step still shows up in the log.
    static LogicalResult verifyTrait(Operation *op) {
      verifyLog().push_back("interface");
      if (op->hasAttr("fail_interface"))
        return op->emitOpError() << "interface check failed";
      return success();
    }
  };
};

//===----------------------------------------------------------------------===//
// Logging traits.
//===----------------------------------------------------------------------===//

template <typename ConcreteOp> struct LogTraitA : OpTrait::TraitBase<ConcreteOp, LogTraitA> {
  // Fails without a message of its own, unlike the interface check, and logs first so that the
  // failed step is still recorded.
  static LogicalResult verifyTrait(Operation *op) {
    verifyLog().push_back("A");
    return success(!op->hasAttr("fail_a"));
  }
  // The op name is part of the entry because more than one op carries this trait, and nested ops
  // would otherwise log identical text.
  static LogicalResult verifyRegionTrait(Operation *op) {
    verifyLog().push_back("region-A:" + op->getName().getStringRef().str());
    return success();
  }
};
// Mirrors LogTraitA with its own entry and attribute, so that a test can tell the order of two
// traits and fail either one.
template <typename ConcreteOp> struct LogTraitB : OpTrait::TraitBase<ConcreteOp, LogTraitB> {
  static LogicalResult verifyTrait(Operation *op) {
    verifyLog().push_back("B");
    return success(!op->hasAttr("fail_b"));
  }
};
// None of the ops below lists this trait, so it can serve to test a trait query that must answer
// no.
template <typename ConcreteOp> struct UnusedTrait : OpTrait::TraitBase<ConcreteOp, UnusedTrait> {};

//===----------------------------------------------------------------------===//
// Ops.
//===----------------------------------------------------------------------===//

/// Folds adaptor over constant operands.
struct SimpleFoldAdaptor {
  // Holds one attribute per operand, null where the operand is not constant. ArrayRef does not own
  // its elements, so the caller's array must outlive the adaptor.
  SimpleFoldAdaptor(ArrayRef<Attribute> operands, OpState) : operands(operands) {}
  ArrayRef<Attribute> getOperands() const { return operands; }
  ArrayRef<Attribute> operands;
};

/// "tops.const" {value = <int attr>} : () -> T
class ConstOp : public Op<ConstOp, OpTrait::ZeroRegions, OpTrait::OneResult,
                          OpTrait::OneTypedResult<Type>::Impl, OpTrait::ZeroSuccessors,
                          OpTrait::ZeroOperands, OpTrait::ConstantLike, OpTrait::OpInvariants> {
public:
  using Op::Op;
  using FoldAdaptor = SimpleFoldAdaptor;
  static StringRef getOperationName() { return "tops.const"; }
  // Taking the result type from the value keeps the two in agreement for ops built this way.
  static void build(OpBuilder &, OperationState &state, IntegerAttr value) {
    state.addAttribute("value", value);
    state.addTypes(value.getType());
  }
  LogicalResult verifyInvariantsImpl() {
    // Covers both a missing attribute and one of another kind, as the typed lookup gives null in
    // either case.
    if (!getOperation()->getAttrOfType<IntegerAttr>("value"))
      return emitOpError() << "requires attribute 'value'";
    return success();
  }
  // A constant folds to its own attribute, which is how its value reaches the folders of its
  // users.
  OpFoldResult fold(FoldAdaptor) { return getOperation()->getAttr("value"); }
};

/// "tops.add"(%a, %b) : (T, T) -> T. Folds constants and `x + 0`.
class AddOp : public Op<AddOp, OpTrait::ZeroRegions, OpTrait::OneResult,
                        OpTrait::OneTypedResult<Type>::Impl, OpTrait::ZeroSuccessors,
                        OpTrait::NOperands<2>::Impl, OpTrait::OpInvariants> {
public:
  using Op::Op;
  using FoldAdaptor = SimpleFoldAdaptor;
  static StringRef getOperationName() { return "tops.add"; }
  // The result takes the type of lhs, so an add built here meets the type check below.
  static void build(OpBuilder &, OperationState &state, Value lhs, Value rhs) {
    state.addOperands({lhs, rhs});
    state.addTypes(lhs.getType());
  }
  LogicalResult verifyInvariantsImpl() {
    // Logged before the check, so the entry appears whether or not the types match.
    verifyLog().push_back("invariants");
    if (getOperation()->getOperand(0).getType() != getType())
      return emitOpError() << "operand type differs from the result type";
    return success();
  }
  OpFoldResult fold(FoldAdaptor adaptor);
};

/// "tops.inplace"(%x) : (T) -> T. Folds in place by recording a counter.
class InPlaceOp : public Op<InPlaceOp, OpTrait::OneResult, OpTrait::OneTypedResult<Type>::Impl,
                            OpTrait::OneOperand> {
public:
  using Op::Op;
  using FoldAdaptor = SimpleFoldAdaptor;
  static StringRef getOperationName() { return "tops.inplace"; }
  // Returning the op's own result signals a change in place and not a replacement. The mark is a
  // unit attribute, so folding again leaves the op in the same state.
  OpFoldResult fold(FoldAdaptor) {
    getOperation()->setAttr("folded", UnitAttr::get(getContext()));
    return getResult();
  }
};

/// "tops.nofold"() : () -> () with no folder and no fold traits.
class NoFoldOp : public Op<NoFoldOp, OpTrait::ZeroResults, OpTrait::ZeroOperands> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "tops.nofold"; }
};

/// "tops.seg"(%a..., %b..., %c..., %d...) with its segment sizes and an
/// optional "tag" in a properties record.
class SegOp
    : public Op<SegOp, OpTrait::ZeroRegions, OpTrait::ZeroResults, OpTrait::VariadicOperands,
                OpTrait::AttrSizedOperandSegments, OpTrait::OpInvariants> {
public:
  using Op::Op;
  // Entry i of operandSegmentSizes is the operand count of group i, so the four entries have to
  // add up to the op's operand count. A null tag means that none is set.
  struct Properties {
    Attribute tag;
    std::array<int32_t, 4> operandSegmentSizes;
    bool operator==(const Properties &) const = default;
  };
  static StringRef getOperationName() { return "tops.seg"; }
  // These names must match the strings compared in getInherentAttr and setInherentAttr. The array
  // is static because the returned ArrayRef merely points to it.
  static ArrayRef<StringRef> getAttributeNames() {
    static const StringRef names[] = {"tag", "operandSegmentSizes"};
    return names;
  }
  // OpInvariants needs this hook to exist, though the op has no check of its own to add.
  LogicalResult verifyInvariantsImpl() { return success(); }

  static LogicalResult setPropertiesFromAttr(Properties &props, Attribute attr,
                                             EmitErrorFn emitError);
  static Attribute getPropertiesAsAttr(VextalContext *ctx, const Properties &props);
  static hash_code computePropertiesHash(const Properties &props);
  static std::optional<Attribute> getInherentAttr(VextalContext *ctx, const Properties &props,
                                                  StringRef name);
  static void setInherentAttr(Properties &props, StringRef name, Attribute value);
  static void populateInherentAttrs(VextalContext *ctx, const Properties &props,
                                    NamedAttrList &attrs);
  // Accepts every list; the type and length of the segment sizes are checked in
  // setPropertiesFromAttr.
  static LogicalResult verifyInherentAttrs(OperationName, NamedAttrList &, EmitErrorFn) {
    return success();
  }

  // Returns the first operand index and the length of a group, numbered 0 to 3, both computed from
  // the segment sizes in the properties.
  std::pair<unsigned, unsigned> getODSOperandIndexAndLength(unsigned group);
  MutableOperandRange getGroupMutable(unsigned group);
};

// Declared ahead because the two ops refer to each other: RegionOp names YieldOp as its
// terminator, and YieldOp names RegionOp as its parent.
class YieldOp;

/// "tops.region"() ({ ... "tops.yield" }) : () -> ()
class RegionOp : public Op<RegionOp, OpTrait::OneRegion, OpTrait::ZeroResults,
                           OpTrait::ZeroOperands, OpTrait::SingleBlock,
                           OpTrait::SingleBlockImplicitTerminator<YieldOp>::Impl, LogTraitA> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "tops.region"; }
  // Adds a region without any block, so the caller has to create the body and fill it.
  static void build(OpBuilder &, OperationState &state) { state.addRegion(); }
  LogicalResult verifyRegions() {
    // Has a different text from the "region-A:" entry of LogTraitA, so the log shows how the op's
    // own hook and the trait's region hook are ordered.
    verifyLog().push_back("verifyRegions");
    return success();
  }
};

/// "tops.isolated"() ({ ... }) : () -> (), isolated from above.
class IsolatedOp
    : public Op<IsolatedOp, OpTrait::OneRegion, OpTrait::ZeroResults, OpTrait::ZeroOperands,
                OpTrait::IsIsolatedFromAbove, OpTrait::NoTerminator> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "tops.isolated"; }
};

/// "tops.yield"(%v...) : (...) -> (), only inside "tops.region".
class YieldOp
    : public Op<YieldOp, OpTrait::ZeroResults, OpTrait::VariadicOperands,
                OpTrait::HasParent<RegionOp>::Impl, OpTrait::IsTerminator, OpTrait::ReturnLike> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "tops.yield"; }
  // Adds nothing to the state, so a yield built this way has no operands although the op accepts
  // them.
  static void build(OpBuilder &, OperationState &) {}
};

/// "tops.ordered": logs each verification step.
class OrderedOp : public Op<OrderedOp, LogTraitA, OpTrait::OpInvariants, CountOpInterface::Trait,
                            LogTraitB, OpTrait::VariadicOperands> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "tops.ordered"; }
  // The op lists LogTraitA, OpInvariants, the interface and LogTraitB in that order, and each step
  // logs a different text, so the log can be compared with the order of the list.
  LogicalResult verifyInvariantsImpl() {
    verifyLog().push_back("invariants");
    return success(!getOperation()->hasAttr("fail_invariants"));
  }
  // The op's own check, logged as "verify" to tell it apart from the "invariants" entry above.
  LogicalResult verify() {
    verifyLog().push_back("verify");
    return success();
  }
  LogicalResult verifyRegions() {
    // The region count shows that the hook ran even for an op without regions, which logs
    // "verifyRegions:0".
    verifyLog().push_back("verifyRegions:" + std::to_string(getOperation()->getNumRegions()));
    return success();
  }
  // Reached through Model, as the op lists the interface trait itself.
  int getCount() { return 7; }
};

class TestOpsDialect : public Dialect {
public:
  explicit TestOpsDialect(VextalContext *ctx);
  static StringRef getDialectNamespace() { return "tops"; }
  Operation *materializeConstant(OpBuilder &builder, Attribute value, Type type,
                                 Location loc) override;
};

/// An external CountOpInterface model for AddOp.
struct AddCountModel : CountOpInterface::ExternalModel<AddCountModel, AddOp> {
  // Gets the op as an argument because the model is separate from it. An add has two operands and
  // so counts 20, which cannot be confused with the 7 of OrderedOp.
  int getCount(Operation *op) const { return static_cast<int>(op->getNumOperands()) * 10; }
};

} // namespace tops

#endif // UNITTESTS_IR_OPS_TEST_OPS_H

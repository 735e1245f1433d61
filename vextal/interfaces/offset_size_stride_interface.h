//===- offset_size_stride_interface.h - Slice-like ops ----------*- C++ -*-===//
//
// An op that addresses a rectangular part of a shaped value by offsets,
// sizes and strides. Each list is stored twice: a static list of int64_t in
// which ShapedType::kDynamic marks a dynamic entry, and one index operand
// per marker, the three operand groups placed one after another from
// `getOffsetSizeAndStrideStartOperandIndex`. The op supplies the start
// index and the maximum ranks (the lengths the static lists must have); the
// interface derives everything else from the op's group and static-list
// accessors.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_INTERFACES_OFFSET_SIZE_STRIDE_INTERFACE_H
#define VEXTAL_INTERFACES_OFFSET_SIZE_STRIDE_INTERFACE_H

#include "vextal/ir/interface_support.h"
#include "vextal/ir/op_fold_result.h"
#include "vextal/ir/value_range.h"
#include "vextal/support/imports.h"

#include <array>
#include <cstdint>

namespace vextal {
// Gives uniform access to offsets, sizes and strides through a table of function pointers, so
// callers need not know the op class. A call on the interface object looks up its slot in that
// table and passes the table and the operation along. makeConcept fills the table at compile time,
// taking a class's own member where one is detected and a default otherwise. The defaults take the
// interface object again, so their queries pass through the same table. Model adapts op classes
// that have the members themselves, and ExternalModel adapts a separate object that is handed the
// op.
class OffsetSizeAndStrideOpInterface;

namespace detail {
/// The three static lists have their maximum ranks as lengths, each list
/// has one marker per operand of its group, and no static size is negative.
LogicalResult verifyOffsetSizeAndStrideOp(OffsetSizeAndStrideOpInterface op);

/// The three static lists of `a` and `b` have equal lengths and `cmp`
/// holds for the mixed entries at every position.
bool sameOffsetsSizesAndStrides(OffsetSizeAndStrideOpInterface a, OffsetSizeAndStrideOpInterface b,
                                function_ref<bool(OpFoldResult, OpFoldResult)> cmp);

/// Static entries as index attributes, markers replaced by the next value in
/// order (a null entry when the values run out).
SmallVector<OpFoldResult> getMixedList(VextalContext *ctx, ArrayRef<int64_t> staticValues,
                                       ValueRange dynamicValues);
/// Markers strictly before `idx`.
unsigned countDynamicBefore(ArrayRef<int64_t> staticValues, unsigned idx);

// The defaults, reached through the interface so that an op that replaces
// one accessor sees the others follow.
enum class OSSList : unsigned { Offsets = 0, Sizes = 1, Strides = 2 };
// The list argument picks one of the three lists, so a single function serves the offset, size and
// stride slots alike.
SmallVector<OpFoldResult> defaultGetMixed(OffsetSizeAndStrideOpInterface op, OSSList list);
bool defaultIsDynamic(OffsetSizeAndStrideOpInterface op, OSSList list, unsigned idx);
int64_t defaultGetStatic(OffsetSizeAndStrideOpInterface op, OSSList list, unsigned idx);
// Takes a dimension and yields an operand position. With start index 1, static offsets [kDynamic,
// 4, kDynamic] and static sizes [8, kDynamic], the layout puts offset 0 at operand 1, offset 2 at
// operand 2 and size 1 at operand 3.
unsigned defaultGetIndexOfDynamic(OffsetSizeAndStrideOpInterface op, OSSList list, unsigned idx);
Value defaultGetDynamic(OffsetSizeAndStrideOpInterface op, OSSList list, unsigned idx);
bool defaultHasUnitStride(OffsetSizeAndStrideOpInterface op);
bool defaultHasZeroOffset(OffsetSizeAndStrideOpInterface op);

// Handed to OpInterface as a template argument, so it must be complete before the interface class
// is defined. That is why the parts that need the interface class are only declared inside it.
struct OffsetSizeAndStrideOpInterfaceTraits {
  using CmpFn = function_ref<bool(OpFoldResult, OpFoldResult)>;
  // Plain function pointers instead of virtual functions. Each slot receives the table itself as
  // its first argument, which lets an external model get back to its own object. makeConcept
  // initializes the fields by position, so the order here and there must agree. Neighbours such as
  // getOffsets and getSizes share a type, and swapping them would compile without an error.
  struct Concept {
    // This slot and the ones down to getStaticStrides have no default: the op class or external
    // model has to provide them.
    unsigned (*getOffsetSizeAndStrideStartOperandIndex)(const Concept *, Operation *);
    std::array<unsigned, 3> (*getArrayAttrMaxRanks)(const Concept *, Operation *);
    OperandRange (*getOffsets)(const Concept *, Operation *);
    OperandRange (*getSizes)(const Concept *, Operation *);
    OperandRange (*getStrides)(const Concept *, Operation *);
    ArrayRef<int64_t> (*getStaticOffsets)(const Concept *, Operation *);
    ArrayRef<int64_t> (*getStaticSizes)(const Concept *, Operation *);
    ArrayRef<int64_t> (*getStaticStrides)(const Concept *, Operation *);
    // From here on the slots are derived from the ones above. Apart from isSameAs, an op class can
    // replace each of them by declaring a member of the same name.
    SmallVector<OpFoldResult> (*getMixedOffsets)(const Concept *, Operation *);
    SmallVector<OpFoldResult> (*getMixedSizes)(const Concept *, Operation *);
    SmallVector<OpFoldResult> (*getMixedStrides)(const Concept *, Operation *);
    bool (*isDynamicOffset)(const Concept *, Operation *, unsigned);
    bool (*isDynamicSize)(const Concept *, Operation *, unsigned);
    bool (*isDynamicStride)(const Concept *, Operation *, unsigned);
    int64_t (*getStaticOffset)(const Concept *, Operation *, unsigned);
    int64_t (*getStaticSize)(const Concept *, Operation *, unsigned);
    int64_t (*getStaticStride)(const Concept *, Operation *, unsigned);
    unsigned (*getIndexOfDynamicOffset)(const Concept *, Operation *, unsigned);
    unsigned (*getIndexOfDynamicSize)(const Concept *, Operation *, unsigned);
    unsigned (*getIndexOfDynamicStride)(const Concept *, Operation *, unsigned);
    Value (*getDynamicOffset)(const Concept *, Operation *, unsigned);
    Value (*getDynamicSize)(const Concept *, Operation *, unsigned);
    Value (*getDynamicStride)(const Concept *, Operation *, unsigned);
    // The interface class is still incomplete here, which is allowed because a function pointer
    // type only names its parameter types.
    bool (*isSameAs)(const Concept *, Operation *, OffsetSizeAndStrideOpInterface, CmpFn);
    bool (*hasUnitStride)(const Concept *, Operation *);
    bool (*hasZeroOffset)(const Concept *, Operation *);
  };

  /// Builds the table for an op class (`Self::get(op)` gives the object whose
  /// members are asked: the op for Model, the external model otherwise).
  template <typename Self> static constexpr Concept makeConcept();

  // Defined after the interface class, because their constructors use makeConcept, whose lambdas
  // construct interface objects and need the complete class.
  template <typename ConcreteOp> struct Model;
  template <typename ModelT, typename ConcreteOp> struct ExternalModel;
};
} // namespace detail

// A handle that pairs an operation with its table. The methods below hold no logic of their own
// and only forward to a slot.
class OffsetSizeAndStrideOpInterface
    : public OpInterface<OffsetSizeAndStrideOpInterface,
                         detail::OffsetSizeAndStrideOpInterfaceTraits> {
public:
  using OpInterface::OpInterface;
  static StringRef getInterfaceName() { return "vextal::OffsetSizeAndStrideOpInterface"; }

// The table appears twice: once to select the slot and once as its argument, since a plain
// function pointer has no implicit object.
#define VEXTAL_OSS_CALL(name) getImpl()->name(getImpl(), getOperation())
// Relies on the enclosing method naming its parameter idx.
#define VEXTAL_OSS_CALL_IDX(name) getImpl()->name(getImpl(), getOperation(), idx)
  unsigned getOffsetSizeAndStrideStartOperandIndex() {
    return VEXTAL_OSS_CALL(getOffsetSizeAndStrideStartOperandIndex);
  }
  std::array<unsigned, 3> getArrayAttrMaxRanks() { return VEXTAL_OSS_CALL(getArrayAttrMaxRanks); }
  // Holds operands for the dynamic entries only, so a position in this range is not a dimension.
  // With static offsets [kDynamic, 4, kDynamic] it has two operands, and the second belongs to
  // dimension 2.
  OperandRange getOffsets() { return VEXTAL_OSS_CALL(getOffsets); }
  OperandRange getSizes() { return VEXTAL_OSS_CALL(getSizes); }
  OperandRange getStrides() { return VEXTAL_OSS_CALL(getStrides); }
  // Entries may be ShapedType::kDynamic, so test for the marker before doing arithmetic with them.
  ArrayRef<int64_t> getStaticOffsets() { return VEXTAL_OSS_CALL(getStaticOffsets); }
  ArrayRef<int64_t> getStaticSizes() { return VEXTAL_OSS_CALL(getStaticSizes); }
  ArrayRef<int64_t> getStaticStrides() { return VEXTAL_OSS_CALL(getStaticStrides); }
  // Has one entry per dimension, unlike getOffsets. Static offsets [kDynamic, 4, kDynamic] with
  // operands a and b give [a, 4, b].
  SmallVector<OpFoldResult> getMixedOffsets() { return VEXTAL_OSS_CALL(getMixedOffsets); }
  SmallVector<OpFoldResult> getMixedSizes() { return VEXTAL_OSS_CALL(getMixedSizes); }
  SmallVector<OpFoldResult> getMixedStrides() { return VEXTAL_OSS_CALL(getMixedStrides); }
  // Here and in the accessors below, idx is a dimension in the static list, not a position among
  // the dynamic operands.
  bool isDynamicOffset(unsigned idx) { return VEXTAL_OSS_CALL_IDX(isDynamicOffset); }
  bool isDynamicSize(unsigned idx) { return VEXTAL_OSS_CALL_IDX(isDynamicSize); }
  bool isDynamicStride(unsigned idx) { return VEXTAL_OSS_CALL_IDX(isDynamicStride); }
  int64_t getStaticOffset(unsigned idx) { return VEXTAL_OSS_CALL_IDX(getStaticOffset); }
  int64_t getStaticSize(unsigned idx) { return VEXTAL_OSS_CALL_IDX(getStaticSize); }
  int64_t getStaticStride(unsigned idx) { return VEXTAL_OSS_CALL_IDX(getStaticStride); }
  // The result counts from the op's first operand, not from the start of the offset group.
  unsigned getIndexOfDynamicOffset(unsigned idx) {
    return VEXTAL_OSS_CALL_IDX(getIndexOfDynamicOffset);
  }
  unsigned getIndexOfDynamicSize(unsigned idx) {
    return VEXTAL_OSS_CALL_IDX(getIndexOfDynamicSize);
  }
  unsigned getIndexOfDynamicStride(unsigned idx) {
    return VEXTAL_OSS_CALL_IDX(getIndexOfDynamicStride);
  }
  Value getDynamicOffset(unsigned idx) { return VEXTAL_OSS_CALL_IDX(getDynamicOffset); }
  Value getDynamicSize(unsigned idx) { return VEXTAL_OSS_CALL_IDX(getDynamicSize); }
  Value getDynamicStride(unsigned idx) { return VEXTAL_OSS_CALL_IDX(getDynamicStride); }
  // The comparison of two entries is left to cmp, so the caller decides when two different values
  // count as equal.
  bool isSameAs(OffsetSizeAndStrideOpInterface other,
                function_ref<bool(OpFoldResult, OpFoldResult)> cmp) {
    // Written out because the macros have no room for the two extra arguments.
    return getImpl()->isSameAs(getImpl(), getOperation(), other, cmp);
  }
  bool hasUnitStride() { return VEXTAL_OSS_CALL(hasUnitStride); }
  bool hasZeroOffset() { return VEXTAL_OSS_CALL(hasZeroOffset); }
#undef VEXTAL_OSS_CALL
#undef VEXTAL_OSS_CALL_IDX

  // Op classes that carry this trait get the shared check of list lengths and marker counts. The
  // lookup of dynamic operands depends on it: one marker too many or too few would shift the
  // operands of later groups.
  template <typename ConcreteOp> struct Trait : public OpInterface::Trait<ConcreteOp> {
    static LogicalResult verifyTrait(Operation *op) {
      return detail::verifyOffsetSizeAndStrideOp(OffsetSizeAndStrideOpInterface(op));
    }
  };
};

namespace detail {

// Instantiated once per Self. The lambdas capture nothing, so they convert to the function
// pointers of the table, and the choice between member and default costs no test at run time.
template <typename Self>
constexpr OffsetSizeAndStrideOpInterfaceTraits::Concept
OffsetSizeAndStrideOpInterfaceTraits::makeConcept() {
  using I = OffsetSizeAndStrideOpInterface;
  using C = Concept;
  using L = OSSList;
  // Each slot: the class's own member when it has one, else the default.
#define VEXTAL_OSS_SLOT(Ret, name, fallback)                                                       \
  [](const C *impl, Operation *op) -> Ret {                                                        \
    (void)impl;                                                                                    \
    if constexpr (requires(typename Self::Object obj) { obj.name(); })                             \
      return Self::get(impl, op).name();                                                           \
    else                                                                                           \
      return fallback;                                                                             \
  }
// The fallback is pasted in as text, so it can use the lambda's op and idx. Since the condition
// depends on Self, the branch not taken is never instantiated, and a class without the member
// still compiles.
#define VEXTAL_OSS_IDX_SLOT(Ret, name, fallback)                                                   \
  [](const C *impl, Operation *op, unsigned idx) -> Ret {                                          \
    (void)impl;                                                                                    \
    if constexpr (requires(typename Self::Object obj) { obj.name(idx); })                          \
      return Self::get(impl, op).name(idx);                                                        \
    else                                                                                           \
      return fallback;                                                                             \
  }
  // Positional initialization: keep the entries in the order of Concept's fields.
  return C{
      [](const C *impl, Operation *op) -> unsigned {
        // Called without detection, so a class that lacks a required member fails to compile
        // instead of getting a default.
        return Self::get(impl, op).getOffsetSizeAndStrideStartOperandIndex();
      },
      [](const C *impl, Operation *op) -> std::array<unsigned, 3> {
        return Self::get(impl, op).getArrayAttrMaxRanks();
      },
      [](const C *impl, Operation *op) -> OperandRange { return Self::get(impl, op).getOffsets(); },
      [](const C *impl, Operation *op) -> OperandRange { return Self::get(impl, op).getSizes(); },
      [](const C *impl, Operation *op) -> OperandRange { return Self::get(impl, op).getStrides(); },
      [](const C *impl, Operation *op) -> ArrayRef<int64_t> {
        // The object from Self::get is a temporary, so the accessor must return a view of storage
        // that outlives it.
        return Self::get(impl, op).getStaticOffsets();
      },
      [](const C *impl, Operation *op) -> ArrayRef<int64_t> {
        return Self::get(impl, op).getStaticSizes();
      },
      [](const C *impl, Operation *op) -> ArrayRef<int64_t> {
        return Self::get(impl, op).getStaticStrides();
      },
      VEXTAL_OSS_SLOT(SmallVector<OpFoldResult>, getMixedOffsets,
                      defaultGetMixed(I(op), L::Offsets)),
      VEXTAL_OSS_SLOT(SmallVector<OpFoldResult>, getMixedSizes, defaultGetMixed(I(op), L::Sizes)),
      VEXTAL_OSS_SLOT(SmallVector<OpFoldResult>, getMixedStrides,
                      defaultGetMixed(I(op), L::Strides)),
      VEXTAL_OSS_IDX_SLOT(bool, isDynamicOffset, defaultIsDynamic(I(op), L::Offsets, idx)),
      VEXTAL_OSS_IDX_SLOT(bool, isDynamicSize, defaultIsDynamic(I(op), L::Sizes, idx)),
      VEXTAL_OSS_IDX_SLOT(bool, isDynamicStride, defaultIsDynamic(I(op), L::Strides, idx)),
      VEXTAL_OSS_IDX_SLOT(int64_t, getStaticOffset, defaultGetStatic(I(op), L::Offsets, idx)),
      VEXTAL_OSS_IDX_SLOT(int64_t, getStaticSize, defaultGetStatic(I(op), L::Sizes, idx)),
      VEXTAL_OSS_IDX_SLOT(int64_t, getStaticStride, defaultGetStatic(I(op), L::Strides, idx)),
      VEXTAL_OSS_IDX_SLOT(unsigned, getIndexOfDynamicOffset,
                          defaultGetIndexOfDynamic(I(op), L::Offsets, idx)),
      VEXTAL_OSS_IDX_SLOT(unsigned, getIndexOfDynamicSize,
                          defaultGetIndexOfDynamic(I(op), L::Sizes, idx)),
      VEXTAL_OSS_IDX_SLOT(unsigned, getIndexOfDynamicStride,
                          defaultGetIndexOfDynamic(I(op), L::Strides, idx)),
      VEXTAL_OSS_IDX_SLOT(Value, getDynamicOffset, defaultGetDynamic(I(op), L::Offsets, idx)),
      VEXTAL_OSS_IDX_SLOT(Value, getDynamicSize, defaultGetDynamic(I(op), L::Sizes, idx)),
      VEXTAL_OSS_IDX_SLOT(Value, getDynamicStride, defaultGetDynamic(I(op), L::Strides, idx)),
      [](const C *, Operation *op, I other, CmpFn cmp) {
        // The one derived slot without detection: a member named isSameAs in the op class is not
        // consulted here.
        return sameOffsetsSizesAndStrides(I(op), other, cmp);
      },
      VEXTAL_OSS_SLOT(bool, hasUnitStride, defaultHasUnitStride(I(op))),
      VEXTAL_OSS_SLOT(bool, hasZeroOffset, defaultHasZeroOffset(I(op))),
  };
#undef VEXTAL_OSS_SLOT
#undef VEXTAL_OSS_IDX_SLOT
}

// Adds no data to Concept; it only fills the inherited table for ConcreteOp.
template <typename ConcreteOp> struct OffsetSizeAndStrideOpInterfaceTraits::Model : Concept {
  struct Self {
    using Object = ConcreteOp;
    // The table is only valid for operations of this class, since cast requires the type to match.
    static ConcreteOp get(const Concept *, Operation *op) { return cast<ConcreteOp>(op); }
  };
  Model() : Concept(makeConcept<Self>()) {}
};

/// ModelT's members take the op first; `Object` adapts them to the same
/// call shape as the op class's.
template <typename ModelT, typename ConcreteOp>
struct OffsetSizeAndStrideOpInterfaceTraits::ExternalModel : Concept {
  // Only the required accessors are forwarded. Detection looks at this struct and not at ModelT,
  // so external models get the defaults for all derived slots.
  struct Bound {
    // Not owned, and const, so ModelT's accessors must be const members.
    const ModelT *model;
    Operation *op;
    unsigned getOffsetSizeAndStrideStartOperandIndex() const {
      return model->getOffsetSizeAndStrideStartOperandIndex(op);
    }
    std::array<unsigned, 3> getArrayAttrMaxRanks() const { return model->getArrayAttrMaxRanks(op); }
    OperandRange getOffsets() const { return model->getOffsets(op); }
    OperandRange getSizes() const { return model->getSizes(op); }
    OperandRange getStrides() const { return model->getStrides(op); }
    ArrayRef<int64_t> getStaticOffsets() const { return model->getStaticOffsets(op); }
    ArrayRef<int64_t> getStaticSizes() const { return model->getStaticSizes(op); }
    ArrayRef<int64_t> getStaticStrides() const { return model->getStaticStrides(op); }
  };
  struct Self {
    using Object = Bound;
    // Builds a fresh pair for each call, so the model itself stores no operation.
    static Bound get(const Concept *impl, Operation *op) {
      // Valid only when ModelT derives from this ExternalModel and impl is the table inside such
      // an object. A copied bare Concept would break the downcast.
      return Bound{static_cast<const ModelT *>(impl), op};
    }
  };
  ExternalModel() : Concept(makeConcept<Self>()) {}
};

} // namespace detail
} // namespace vextal

#endif // VEXTAL_INTERFACES_OFFSET_SIZE_STRIDE_INTERFACE_H

//===- operation.h - The generic operation ----------------------*- C++ -*-===//
//
// An Operation is one allocation:
//
//   [attribute record] [results, last first] [header] [operands] [regions]
//   [properties record]
//
// Results 0-5 take 16 bytes each (type and use-list head; the index is the
// storage kind), later results 24. Operands are OpOperand slots with
// intrusive use-list links, counted in the header; when operands are added
// beyond the inline capacity, or an op has more than OpOperand's
// kMaxInlineSlots, they live in a heap array (see OperandsPlace).
// The properties record is sized by the
// registration hook getOpPropertyByteSize and managed through the hooks; a
// record of one byte (unit attributes kept as bits) lives in the header.
// Most ops have no discardable attribute: the dictionary of one that has
// some is kept in an attribute record with the location, which the op's
// location word then points to. The record leads the allocation of an op
// created with discardable attributes, and is allocated on its own for one
// that gains them later.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_OPERATION_H
#define VEXTAL_IR_OPERATION_H

#include "vextal/ir/block.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/location.h"
#include "vextal/ir/op_fold_result.h"
#include "vextal/ir/operation_name.h"
#include "vextal/ir/region.h"
#include "vextal/ir/value.h"
#include "vextal/ir/value_range.h"
#include "vextal/ir/walk.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <cstring>
#include <optional>

namespace vextal {
class IRMapping;
class OperationState;

namespace detail {
static_assert(sizeof(HeapOperands) % alignof(OpOperand) == 0);

/// The discardable attributes of an operation that has some, with the
/// location they displace from its location word.
struct OpAttributeRecord {
  OpLocation location;
  DictionaryAttr attrs;
};

/// Bytes of the inline operand slots of an op with operand storage: room
/// for `capacity` operands, and at least for the address of a heap array.
constexpr size_t getInlineOperandBytes(size_t capacity) {
  return capacity * sizeof(OpOperand) > sizeof(HeapOperands *) ? capacity * sizeof(OpOperand)
                                                               : sizeof(HeapOperands *);
}
} // namespace detail

class alignas(8) Operation : public detail::IListNode<Operation> {
public:
  /// Creates an operation. Attributes named by the registration as inherent
  /// move into the properties record when the op has one; `properties`, when
  /// given, initialises the record (copied).
  static Operation *create(OpLocation location, OperationName name, TypeRange resultTypes,
                           ValueRange operands, NamedAttrList &&attributes,
                           OpaqueProperties properties, unsigned numRegions);
  static Operation *create(OpLocation location, OperationName name, TypeRange resultTypes,
                           ValueRange operands, DictionaryAttr attributes,
                           OpaqueProperties properties, unsigned numRegions);
  /// The same from plain arrays, as readers collect an op's types and
  /// operands: elements are read without the ranges' dispatch.
  static Operation *createFromArrays(OpLocation location, OperationName name,
                                     ArrayRef<Type> resultTypes, ArrayRef<Value> operands,
                                     DictionaryAttr attributes, OpaqueProperties properties,
                                     unsigned numRegions);
  /// Creates from a state, taking its regions. When the state carries a
  /// properties attribute that the op cannot convert, reports an error at the
  /// state's location and returns null.
  static Operation *create(OperationState &state);

  /// The total bytes of an operation's allocation.
  static constexpr size_t computeAllocationSize(unsigned numResults, unsigned numOperands,
                                                unsigned numRegions, size_t propertiesBytes,
                                                bool hasOperandStorage,
                                                bool leadingAttributeRecord = false);

  OperationName getName() const { return name; }
  std::optional<RegisteredOperationName> getRegisteredInfo() const {
    return name.getRegisteredInfo();
  }
  bool isRegistered() const { return name.isRegistered(); }
  Dialect *getDialect() const { return name.getDialect(); }
  /// From the name, whose record is in cache more often than the location.
  VextalContext *getContext() const { return name.getContext(); }
  /// A packed location is made an attribute here (a lookup in the context).
  Location getLoc() const { return getOpLocation().getLocation(getContext()); }
  void setLoc(OpLocation loc) {
    if (detail::OpAttributeRecord *record = getAttributeRecord())
      record->location = loc;
    else
      locationWord = checkedLocationWord(loc);
  }
  /// The location as held, for readers and writers that keep it packed.
  OpLocation getOpLocation() const {
    if (detail::OpAttributeRecord *record = getAttributeRecord())
      return record->location;
    return OpLocation::getFromInteger(locationWord);
  }

  Block *getBlock() const { return block; }
  Region *getParentRegion() const;
  Operation *getParentOp() const;
  template <typename OpTy> OpTy getParentOfType();
  /// Whether `other` is nested (possibly deeply) in this operation.
  bool isProperAncestor(Operation *other) const;
  bool isAncestor(Operation *other) const { return this == other || isProperAncestor(other); }
  /// Whether this operation comes before `other` in their common block.
  bool isBeforeInBlock(Operation *other);

  //===--- Operands -------------------------------------------------------===//
  unsigned getNumOperands() const { return numOperands; }
  Value getOperand(unsigned i) const { return getOpOperand(i).get(); }
  void setOperand(unsigned i, Value value) { getOpOperand(i).set(value); }
  void setOperands(ValueRange operands);
  /// Replaces operands [start, start + length) by `operands`.
  void setOperands(unsigned start, unsigned length, ValueRange operands);
  void insertOperands(unsigned index, ValueRange operands);
  void eraseOperand(unsigned index) { eraseOperands(index, 1); }
  void eraseOperands(unsigned index, unsigned length = 1);
  OperandRange getOperands() const { return OperandRange(getOpOperandsPtr(), getNumOperands()); }
  MutableArrayRef<OpOperand> getOpOperands() const {
    return MutableArrayRef<OpOperand>(getOpOperandsPtr(), getNumOperands());
  }
  OpOperand &getOpOperand(unsigned i) const {
    assert(i < getNumOperands() && "operand index out of range");
    return getOpOperandsPtr()[i];
  }
  ValueTypeRange<OperandRange> getOperandTypes() const { return getOperands().getTypes(); }

  //===--- Results --------------------------------------------------------===//
  unsigned getNumResults() const { return numResults; }
  OpResult getResult(unsigned i) const {
    assert(i < numResults && "result index out of range");
    return OpResult(detail::getOpResultImpl(this, i));
  }
  ResultRange getResults() const {
    return ResultRange(const_cast<Operation *>(this), 0, numResults);
  }
  ValueTypeRange<ResultRange> getResultTypes() const { return getResults().getTypes(); }
  OpResult getOpResult(unsigned i) const { return getResult(i); }

  bool use_empty() const;
  bool hasOneUse() const;
  iterator_range<ValueUseIterator> getUsesOfResult(unsigned i) const {
    return getResult(i).getUses();
  }
  /// Every user of every result, once per use.
  SmallVector<Operation *, 4> getUsers() const;
  void replaceAllUsesWith(ValueRange values) { getResults().replaceAllUsesWith(to_vector(values)); }
  void replaceAllUsesWith(Operation *op) { getResults().replaceAllUsesWith(op); }
  void replaceUsesWithIf(ValueRange values, function_ref<bool(OpOperand &)> shouldReplace) {
    getResults().replaceUsesWithIf(to_vector(values), shouldReplace);
  }

  //===--- Regions --------------------------------------------------------===//
  unsigned getNumRegions() const { return numRegions; }
  MutableArrayRef<Region> getRegions() const {
    if (!numRegions)
      return {};
    return MutableArrayRef<Region>(getRegionsPtr(), numRegions);
  }
  Region &getRegion(unsigned i) const {
    assert(i < numRegions && "region index out of range");
    return getRegionsPtr()[i];
  }

  //===--- Attributes -----------------------------------------------------===//
  /// The attribute dictionary: the discardable attributes, plus the inherent
  /// ones when the op has no properties record (then they all live here).
  /// The inherent attributes of an op with properties are read through
  /// getAttr / getInherentAttr / getPropertiesAsAttribute.
  ArrayRef<NamedAttribute> getAttrs() const {
    detail::OpAttributeRecord *record = getAttributeRecord();
    return record ? record->attrs.getValue() : ArrayRef<NamedAttribute>();
  }
  DictionaryAttr getAttrDictionary() const {
    detail::OpAttributeRecord *record = getAttributeRecord();
    return record ? record->attrs : getEmptyDictionary();
  }
  /// Only the discardable attributes (those not stored in properties).
  DictionaryAttr getDiscardableAttrDictionary() const { return getAttrDictionary(); }
  ArrayRef<NamedAttribute> getDiscardableAttrs() const { return getAttrs(); }
  /// Looks in the properties first (inherent names), then the dictionary.
  Attribute getAttr(StringRef name) const;
  template <typename AttrT> AttrT getAttrOfType(StringRef name) const {
    return dyn_cast_or_null<AttrT>(getAttr(name));
  }
  bool hasAttr(StringRef name) const { return static_cast<bool>(getAttr(name)); }
  /// Sets an inherent attribute in the properties record when the name is
  /// one, else the discardable attribute.
  void setAttr(StringRef name, Attribute value);
  void setAttr(StringAttr name, Attribute value) { setAttr(name.getValue(), value); }
  /// Removes the attribute (an inherent one is set to null); returns the old
  /// value.
  Attribute removeAttr(StringRef name);
  /// Replaces every attribute; inherent names go to the properties record.
  void setAttrs(DictionaryAttr newAttrs);
  void setAttrs(ArrayRef<NamedAttribute> newAttrs);
  void setDiscardableAttrs(DictionaryAttr newAttrs) { setAttrDictionary(newAttrs); }
  void setDiscardableAttr(StringRef name, Attribute value);
  Attribute removeDiscardableAttr(StringRef name);
  std::optional<Attribute> getInherentAttr(StringRef name);
  void setInherentAttr(StringRef name, Attribute value);

  //===--- Properties -----------------------------------------------------===//
  /// The properties record (null view when the op has none).
  OpaqueProperties getPropertiesStorage() const {
    if (getPropertiesPlace() == PropertiesPlace::InHeader)
      return OpaqueProperties(const_cast<unsigned char *>(inlineProperties));
    return getPropertiesPlace() == PropertiesPlace::Trailing ? OpaqueProperties(getPropertiesPtr())
                                                             : OpaqueProperties(nullptr);
  }
  /// The bytes of the properties record (0 without one).
  size_t getPropertiesStorageSize() const {
    return hasProperties() ? size_t(name.getOpPropertyByteSize()) : 0;
  }
  template <typename T> T &getOrCreateProperties() { return *getPropertiesStorage().as<T *>(); }
  /// The record as a dictionary attribute (null without properties).
  Attribute getPropertiesAsAttribute();
  LogicalResult setPropertiesFromAttribute(Attribute attr, EmitErrorFn emitError);
  void copyProperties(OpaqueProperties rhs);
  hash_code hashProperties();

  //===--- Traits, interfaces and folding ---------------------------------===//
  template <template <typename> class Trait> bool hasTrait() { return name.hasTrait<Trait>(); }
  bool hasTrait(TypeID traitID) { return name.hasTrait(traitID); }
  template <template <typename> class Trait> bool mightHaveTrait() {
    return name.mightHaveTrait<Trait>();
  }
  /// Runs the fold hook. `operands` holds one constant attribute (or null) per
  /// operand.
  LogicalResult fold(ArrayRef<Attribute> operands, SmallVectorImpl<OpFoldResult> &results);

  //===--- Diagnostics ----------------------------------------------------===//
  InFlightDiagnostic emitError(StringRef message = {});
  /// Prefixes "'<name>' op ".
  InFlightDiagnostic emitOpError(StringRef message = {});
  InFlightDiagnostic emitWarning(StringRef message = {});
  InFlightDiagnostic emitRemark(StringRef message = {});

  //===--- Structure ------------------------------------------------------===//
  /// Unlinks and destroys; the results must have no uses.
  void erase();
  /// Unlinks from the block without destroying.
  void remove();
  /// Moves this operation before `existingOp` (possibly into another block).
  void moveBefore(Operation *existingOp);
  void moveBefore(Block *block, Block::iterator pos);
  void moveAfter(Operation *existingOp);
  /// Drops the operands of this op and every nested op.
  void dropAllReferences();
  /// Drops every use of the results (the users keep null operands).
  void dropAllUses();
  /// Drops the uses of the results and of values defined in the regions.
  void dropAllDefinedValueUses();

  /// Copies name, location, attributes, properties, operands (through
  /// `mapper`) and regions; the clone is not in a block.
  Operation *clone(IRMapping &mapper);
  Operation *clone();
  /// The same without regions.
  Operation *cloneWithoutRegions(IRMapping &mapper);
  Operation *cloneWithoutRegions();

  template <WalkOrder Order = WalkOrder::PostOrder, typename FnT> auto walk(FnT &&callback) {
    return detail::walk<Order>(this, std::forward<FnT>(callback));
  }
  WalkResult walkImplOps(function_ref<WalkResult(Operation *)> callback, WalkOrder order) {
    return detail::walkOperations(this, callback, order);
  }
  WalkResult walkImplRegions(function_ref<WalkResult(Region *)> callback, WalkOrder order) {
    return detail::walkRegions(this, callback, order);
  }
  WalkResult walkImplBlocks(function_ref<WalkResult(Block *)> callback, WalkOrder order) {
    return detail::walkBlocks(this, callback, order);
  }

  /// The textual form, followed by a newline, once the text printer is
  /// installed in the context (asm_hooks.h); before, the quoted name alone.
  void print(raw_ostream &os);
  void dump();

  // Block list hooks.
  template <typename TypesT, typename ValuesT>
  [[gnu::always_inline]] static inline Operation *
  createImpl(OpLocation location, OperationName name, const TypesT &resultTypes,
             const ValuesT &operands, DictionaryAttr attributes, OpaqueProperties properties,
             unsigned numRegions);
  static void listAdded(Block *block, Operation *op);
  static void listRemoved(Block *block, Operation *op);
  static void listDestroy(Operation *op);

  static constexpr uint32_t kInvalidOrderIndex = ~uint32_t(0);
  static constexpr uint32_t kOrderStride = 5;
  /// Properties records up to this size live in the operation header.
  static constexpr size_t kHeaderPropertiesBytes = 1;

private:
  /// Where the properties record is.
  enum class PropertiesPlace : uint8_t { None, InHeader, Trailing };
  /// Where the operands are. The inline capacity is fixed at creation; the
  /// header counts only the operands, so the capacity is kept where it
  /// costs nothing: implied (Inline: all slots used), in the first free
  /// slot (InlineWithRoom, after an erase), or in the heap array's head.
  enum class OperandsPlace : uint8_t { Inline, InlineWithRoom, Heap };

  Operation(uint64_t locationWord, OperationName name, unsigned numResults, unsigned numRegions,
            unsigned numOperands, bool hasOperandStorage, PropertiesPlace propertiesPlace,
            bool leadingAttributeRecord);
  ~Operation();
  Operation(const Operation &) = delete;
  Operation &operator=(const Operation &) = delete;

  void destroy();
  /// The bytes of the allocation before the header: the results, after the
  /// leading attribute record if there is one.
  static size_t prefixSize(unsigned numResults, bool leadingAttributeRecord);
  char *trailing() const { return reinterpret_cast<char *>(const_cast<Operation *>(this) + 1); }
  OperandsPlace getOperandsPlace() const { return static_cast<OperandsPlace>(operandsPlace); }
  detail::HeapOperands *getHeapOperands() const {
    detail::HeapOperands *heap;
    std::memcpy(&heap, trailing(), sizeof(heap));
    return heap;
  }
  OpOperand *getOpOperandsPtr() const {
    if (getOperandsPlace() == OperandsPlace::Heap)
      return getHeapOperands()->getSlots();
    return reinterpret_cast<OpOperand *>(trailing());
  }
  /// The inline slots the allocation has.
  unsigned getInlineOperandCapacity() const {
    switch (getOperandsPlace()) {
    case OperandsPlace::Inline:
      return numOperands;
    case OperandsPlace::InlineWithRoom: {
      uint32_t capacity;
      std::memcpy(&capacity, reinterpret_cast<OpOperand *>(trailing()) + numOperands,
                  sizeof(capacity));
      return capacity;
    }
    case OperandsPlace::Heap:
      return getHeapOperands()->inlineCapacity;
    }
    return 0;
  }
  /// The place bits of the slot that holds operand `index`.
  unsigned getOperandPlace(unsigned index) const;
  /// Records how many inline slots are free now that `numOperands` changed.
  void noteInlineOperandCapacity(unsigned capacity);
  Region *getRegionsPtr() const {
    char *p = trailing();
    if (hasOperandStorage)
      p += detail::getInlineOperandBytes(getInlineOperandCapacity());
    return reinterpret_cast<Region *>(p);
  }
  /// The record after the regions (PropertiesPlace::Trailing).
  void *getPropertiesPtr() const {
    return reinterpret_cast<char *>(getRegionsPtr()) + size_t(numRegions) * sizeof(Region);
  }
  PropertiesPlace getPropertiesPlace() const {
    return static_cast<PropertiesPlace>(propertiesPlace);
  }
  bool hasProperties() const { return getPropertiesPlace() != PropertiesPlace::None; }
  /// The bytes the record takes after the regions.
  static size_t getTrailingPropertiesBytes(PropertiesPlace place, OperationName name) {
    return place == PropertiesPlace::Trailing ? size_t(name.getOpPropertyByteSize()) : 0;
  }
  /// Makes room for `extra` more operands.
  void growOperandStorage(unsigned extra);
  void setAttrsImpl(ArrayRef<NamedAttribute> newAttrs);

  /// The location word's tag for an attribute record's address (a packed
  /// location sets bit 0, an attribute's address neither bit).
  static constexpr uint64_t kAttributeRecordTag = 2;
  static uint64_t checkedLocationWord(OpLocation loc) {
    assert((loc.getAsInteger() & 3) != kAttributeRecordTag && "location attribute misaligned");
    return loc.getAsInteger();
  }
  detail::OpAttributeRecord *getAttributeRecord() const {
    if ((locationWord & 3) != kAttributeRecordTag)
      return nullptr;
    return reinterpret_cast<detail::OpAttributeRecord *>(
        uintptr_t(locationWord - kAttributeRecordTag));
  }
  DictionaryAttr getEmptyDictionary() const;
  /// Sets the discardable attributes, making or freeing the record.
  void setAttrDictionary(DictionaryAttr newAttrs);
  /// Frees a record allocated on its own (not leading the op), putting the
  /// location back in the word; false when there is none.
  bool freeSeparateAttributeRecord();

  friend class Block;
  friend class Region;
  friend class OpOperand;

  Block *block = nullptr;
  /// An OpLocation's word, or the address of the attribute record tagged
  /// with kAttributeRecordTag: 8 fewer bytes per op without discardable
  /// attributes (arith.addi 128 -> 120).
  uint64_t locationWord;
  OperationName name;
  uint32_t orderIndex = kInvalidOrderIndex;
  uint32_t numResults;
  /// Counted here rather than in a head before the slots: 8 fewer bytes per
  /// op with operands (arith.addi 152 -> 144).
  uint32_t numOperands : 31;
  uint32_t hasOperandStorage : 1;
  uint16_t numRegions;
  uint8_t propertiesPlace : 2;
  uint8_t operandsPlace : 2;
  /// Whether the attribute record leads the allocation (else it is
  /// allocated on its own, or there is none).
  uint8_t leadingAttributeRecord : 1;
  /// The record when it fits (unit attributes as bits: 16 fewer bytes per
  /// arith.addi, 168 -> 152).
  alignas(1) unsigned char inlineProperties[kHeaderPropertiesBytes];
};

static_assert(sizeof(Operation) == 56, "keep the operation header within one cache line");
static_assert(sizeof(Operation) == detail::kOperationHeaderBytes,
              "inline operand slots find their operation at this offset");

constexpr size_t Operation::computeAllocationSize(unsigned numResults, unsigned numOperands,
                                                  unsigned numRegions, size_t propertiesBytes,
                                                  bool hasOperandStorage,
                                                  bool leadingAttributeRecord) {
  unsigned numInline = numResults < detail::ValueImpl::kMaxInlineResults
                           ? numResults
                           : detail::ValueImpl::kMaxInlineResults;
  size_t size = numInline * sizeof(detail::InlineOpResult) +
                (numResults - numInline) * sizeof(detail::OutOfLineOpResult) + sizeof(Operation);
  if (hasOperandStorage)
    size += detail::getInlineOperandBytes(numOperands);
  size += numRegions * sizeof(Region);
  size += (propertiesBytes + 7) / 8 * 8;
  if (leadingAttributeRecord)
    size += sizeof(detail::OpAttributeRecord);
  return size;
}

// One result, two operands, no region, no properties: 16 (result) + 56
// (header) + 2 * 24 (operands) = 120 bytes.
static_assert(Operation::computeAllocationSize(1, 2, 0, 0, true) <= 120,
              "a small operation must fit in 120 bytes");

//===----------------------------------------------------------------------===//
// Inline definitions that need the complete Operation.
//===----------------------------------------------------------------------===//

template <typename OpTy> OpTy Value::getDefiningOp() const {
  return dyn_cast_or_null<OpTy>(getDefiningOp());
}

template <typename OpTy> OpTy Operation::getParentOfType() {
  for (Operation *op = getParentOp(); op; op = op->getParentOp())
    if (auto typed = dyn_cast<OpTy>(op))
      return typed;
  return OpTy();
}

template <typename FnT> auto Block::walk(FnT &&callback) {
  return detail::walk<WalkOrder::PostOrder>(this, std::forward<FnT>(callback));
}
template <typename FnT> auto Region::walk(FnT &&callback) {
  return detail::walk<WalkOrder::PostOrder>(this, std::forward<FnT>(callback));
}

inline raw_ostream &operator<<(raw_ostream &os, Operation &op) {
  op.print(os);
  return os;
}

} // namespace vextal

#endif // VEXTAL_IR_OPERATION_H

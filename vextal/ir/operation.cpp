//===- operation.cpp - The generic operation ------------------------------===//

#include "vextal/ir/operation.h"

#include "vextal/ir/asm_hooks.h"
#include "vextal/ir/context_impl.h"
#include "vextal/ir/dialect.h"
#include "vextal/ir/ir_mapping.h"
#include "vextal/ir/op_definition.h"
#include "vextal/ir/operation_state.h"

#include <bit>
#include <cstdlib>
#include <cstring>
#include <new>

using namespace vextal;

//===----------------------------------------------------------------------===//
// Creation and destruction
//===----------------------------------------------------------------------===//

inline size_t Operation::prefixSize(unsigned numResults, bool leadingAttributeRecord) {
  // An op does not start at the beginning of its allocation: its results, and the attribute record
  // if there is a leading one, lie before it. Sizing an op without operands, regions or properties
  // and taking off the header leaves just those leading bytes. createImpl() adds this offset to
  // the block's address and destroy() subtracts it, so both must pass the same two values.
  return computeAllocationSize(numResults, 0, 0, 0, false, leadingAttributeRecord) -
         sizeof(Operation);
}

// The operands are taken to be inline at first. When they are bound for the heap, createImpl()
// passes a count of 0, so that growOperandStorage() finds an empty inline array with nothing to
// move.
inline Operation::Operation(uint64_t locationWord, OperationName name, unsigned numResults,
                            unsigned numRegions, unsigned numOperands, bool hasOperandStorage,
                            PropertiesPlace propertiesPlace, bool leadingAttributeRecord)
    : locationWord(locationWord), name(name), numResults(numResults), numOperands(numOperands),
      hasOperandStorage(hasOperandStorage), numRegions(static_cast<uint16_t>(numRegions)),
      propertiesPlace(static_cast<uint8_t>(propertiesPlace)),
      operandsPlace(static_cast<uint8_t>(OperandsPlace::Inline)),
      leadingAttributeRecord(leadingAttributeRecord), inlineProperties{} {}

Operation::~Operation() = default;

Operation *Operation::create(OpLocation location, OperationName name, TypeRange resultTypes,
                             ValueRange operands, NamedAttrList &&attributes,
                             OpaqueProperties properties, unsigned numRegions) {
  // Inherent attributes of an op with properties go to the record; they are
  // moved after the record exists, so create with the dictionary first.
  return create(location, name, resultTypes, operands, attributes.getDictionary(name.getContext()),
                properties, numRegions);
}

template <typename TypesT, typename ValuesT>
inline Operation *Operation::createImpl(OpLocation location, OperationName name,
                                        const TypesT &resultTypes, const ValuesT &operands,
                                        DictionaryAttr attributes, OpaqueProperties properties,
                                        unsigned numRegions) {
  // Nothing here reads the location: a reader's locations are mostly not in
  // cache.
  VextalContext *context = name.getContext();
  auto numResults = static_cast<unsigned>(resultTypes.size());
  auto numOperands = static_cast<unsigned>(operands.size());
  // The header keeps the region count in 16 bits, so 65536 would be stored as 0.
  if (numRegions >= (1u << 16))
    report_fatal_error("too many regions on one operation");
  if (numOperands >= (1u << 31))
    report_fatal_error("too many operands on one operation");
  auto propertiesBytes = static_cast<size_t>(name.getOpPropertyByteSize());
  // Small properties live in the header's own buffer; larger ones go after the regions. destroy()
  // works out its size from the same choice.
  PropertiesPlace propertiesPlace = propertiesBytes == 0 ? PropertiesPlace::None
                                    : propertiesBytes <= kHeaderPropertiesBytes
                                        ? PropertiesPlace::InHeader
                                        : PropertiesPlace::Trailing;
  // Ops that can never have operands skip the operand storage.
  bool needsOperandStorage =
      numOperands != 0 || !name.isRegistered() || !name.hasTrait<OpTrait::ZeroOperands>();

  // Past the slots whose index the operand's place bits can hold, operands
  // start on the heap.
  unsigned inlineSlots = numOperands <= OpOperand::kMaxInlineSlots ? numOperands : 0;

  // The attributes of an op without properties are all discardable: their
  // record leads the allocation. An op with properties learns which are
  // discardable only once its record exists (setAttrs below).
  bool hasAttributes = attributes && !attributes.empty();
  // A leading record shares the op's allocation, which saves a second one, but it can then be
  // released only together with the op.
  bool leadingRecord = hasAttributes && propertiesPlace == PropertiesPlace::None;
  size_t prefix = prefixSize(numResults, leadingRecord);
  size_t total = computeAllocationSize(numResults, inlineSlots, numRegions,
                                       getTrailingPropertiesBytes(propertiesPlace, name),
                                       needsOperandStorage, leadingRecord);
  char *memory = static_cast<char *>(context->getImpl().operationAllocator.allocate(total));
  uint64_t locationWord = checkedLocationWord(location);
  if (leadingRecord) {
    ::new (memory) detail::OpAttributeRecord{location, attributes};
    // One word serves two purposes: it is either the plain location or, when tagged, the address
    // of a record that carries both location and attributes.
    locationWord = reinterpret_cast<uintptr_t>(memory) | kAttributeRecordTag;
  }

  auto *op =
      ::new (memory + prefix) Operation(locationWord, name, numResults, numRegions, inlineSlots,
                                        needsOperandStorage, propertiesPlace, leadingRecord);

  // Results.
  for (unsigned i = 0; i != numResults; ++i) {
    // Results past the inline limit are numbered from zero again: the result at index
    // kMaxInlineResults is out-of-line result 0.
    if (i < detail::ValueImpl::kMaxInlineResults)
      ::new (detail::getOpResultImpl(op, i)) detail::InlineOpResult(resultTypes[i], i);
    else
      ::new (detail::getOpResultImpl(op, i))
          detail::OutOfLineOpResult(resultTypes[i], i - detail::ValueImpl::kMaxInlineResults);
  }

  // Operands.
  if (inlineSlots == numOperands) {
    // An inline operand's place encodes its own index, so each slot gets a different one.
    auto *slots = reinterpret_cast<OpOperand *>(op->trailing());
    for (unsigned i = 0; i != numOperands; ++i)
      ::new (&slots[i]) OpOperand(OpOperand::getInlinePlace(i), operands[i]);
  } else {
    // The op still counts 0 operands here, so this reserves exactly what is needed and moves
    // nothing.
    op->growOperandStorage(numOperands);
    OpOperand *slots = op->getOpOperandsPtr();
    // A heap place depends on the block's size and not on the index, so one value fits every slot.
    unsigned heapPlace = op->getOperandPlace(0);
    for (unsigned i = 0; i != numOperands; ++i)
      ::new (&slots[i]) OpOperand(heapPlace, operands[i]);
    // Set last: growOperandStorage() adds its argument to this count and moves that many existing
    // slots, so setting it earlier would make it read slots that hold no operand.
    op->numOperands = numOperands;
  }

  // Regions and properties are placed from what is known here rather than
  // from the header just written: reading it back stalls on its stores
  // (parse of arith ops 7.2 -> 7.7 M ops/s).
  char *afterOperands =
      op->trailing() + (needsOperandStorage ? detail::getInlineOperandBytes(inlineSlots) : 0);
  // The trailing memory holds the operand storage, then the regions, then any properties too big
  // for the header. The assertions check these addresses against the accessors.
  auto *regions = reinterpret_cast<Region *>(afterOperands);
  assert(regions == op->getRegionsPtr() && "regions misplaced");
  for (unsigned i = 0; i != numRegions; ++i)
    ::new (&regions[i]) Region(op);

  // Properties, then the inherent attributes given in the dictionary.
  if (propertiesPlace != PropertiesPlace::None) {
    void *record = propertiesPlace == PropertiesPlace::InHeader
                       ? static_cast<void *>(op->inlineProperties)
                       : static_cast<void *>(regions + numRegions);
    assert(record == op->getPropertiesStorage().get() && "properties misplaced");
    // The record must be initialized before setAttrs(), which asks it which names are inherent. An
    // inherent attribute in the dictionary therefore overrides the value copied from `properties`.
    name.initOpProperties(OpaqueProperties(record), properties);
    if (hasAttributes)
      op->setAttrs(attributes);
  }
  return op;
}

Operation *Operation::create(OpLocation location, OperationName name, TypeRange resultTypes,
                             ValueRange operands, DictionaryAttr attributes,
                             OpaqueProperties properties, unsigned numRegions) {
  // Both overloads feed the same template, which is compiled once for ranges and once for plain
  // arrays.
  return createImpl(location, name, resultTypes, operands, attributes, properties, numRegions);
}

Operation *Operation::createFromArrays(OpLocation location, OperationName name,
                                       ArrayRef<Type> resultTypes, ArrayRef<Value> operands,
                                       DictionaryAttr attributes, OpaqueProperties properties,
                                       unsigned numRegions) {
  return createImpl(location, name, resultTypes, operands, attributes, properties, numRegions);
}

Operation *Operation::create(OperationState &state) {
  Operation *op =
      createFromArrays(state.location.getOpLocation(), state.name, state.types, state.operands,
                       state.attributes.getDictionary(state.getContext()), state.getRawProperties(),
                       static_cast<unsigned>(state.regions.size()));
  // Applied on top of the properties and attributes already set by the creation above. It comes
  // before the regions are taken, so on failure the bodies still belong to the state.
  if (state.propertiesAttr) {
    auto emitError = [&]() -> InFlightDiagnostic { return vextal::emitError(state.location); };
    if (failed(op->setPropertiesFromAttribute(state.propertiesAttr, emitError))) {
      op->destroy();
      // Callers that pass a properties attribute must expect null here.
      return nullptr;
    }
  }
  // A null entry leaves an empty region at that index, so later regions keep their numbers.
  for (unsigned i = 0, e = static_cast<unsigned>(state.regions.size()); i != e; ++i)
    if (state.regions[i])
      op->getRegion(i).takeBody(*state.regions[i]);
  return op;
}

void Operation::destroy() {
  // Regions first: their ops may use this op's operands' values but never
  // this op's results (those were checked by erase).
  for (Region &region : getRegions())
    region.~Region();
  // Both are found through the inline capacity, which a heap array's head
  // holds: read them before it is freed.
  unsigned inlineCapacity = hasOperandStorage ? getInlineOperandCapacity() : 0;
  // Trailing properties lie behind the inline slots, so their address depends on the capacity as
  // well and must be taken before the heap array goes.
  OpaqueProperties properties = getPropertiesStorage();
  if (hasOperandStorage) {
    for (OpOperand &operand : getOpOperands())
      operand.~OpOperand();
    if (getOperandsPlace() == OperandsPlace::Heap)
      std::free(getHeapOperands());
  }
  if (properties)
    name.destroyOpProperties(properties);
  for (unsigned i = 0; i != numResults; ++i) {
    OpResult result = getResult(i);
    // Remaining users (when a whole region is torn down) keep a null operand.
    result.dropAllUses();
  }
  // A leading record is skipped here, because it is released with the op's own memory below.
  freeSeparateAttributeRecord();
  char *memory = reinterpret_cast<char *>(this) - prefixSize(numResults, leadingAttributeRecord);
  // The size must equal the one allocated. It uses the inline capacity and not the current operand
  // count: an op created with three inline operands that now has one still occupies room for
  // three.
  size_t total = computeAllocationSize(numResults, inlineCapacity, numRegions,
                                       getTrailingPropertiesBytes(getPropertiesPlace(), name),
                                       hasOperandStorage, leadingAttributeRecord);
  // Fetched first, because the context is reached through the op, which is gone after the
  // destructor.
  detail::OperationAllocator &allocator = getContext()->getImpl().operationAllocator;
  this->~Operation();
  allocator.deallocate(memory, total);
}

void Operation::erase() {
  assert(use_empty() && "erasing an operation whose results are still used");
  // In a block, the list unlinks the op and destroys it. An op outside any block has no list to do
  // that, so it is destroyed directly.
  if (block)
    block->getOperations().erase(Block::iterator(this));
  else
    destroy();
}

void Operation::remove() {
  // The op stays alive with its operands and results intact. The caller then has to insert it
  // elsewhere or destroy it.
  if (block)
    block->getOperations().remove(this);
}

void Operation::listAdded(Block *newBlock, Operation *op) {
  op->block = newBlock;
  // An index from a former position means nothing here, so the sentinel stands until a valid one
  // is found.
  op->orderIndex = kInvalidOrderIndex;
  // With the order already stale there is nothing to keep up; isBeforeInBlock() renumbers the
  // block when someone asks.
  if (!newBlock->isOpOrderValid())
    return;
  // Keep the order valid when there is room between the neighbours.
  Block::iterator it(op);
  Operation *prev = it == newBlock->begin() ? nullptr : &*std::prev(it);
  Operation *next = std::next(it) == newBlock->end() ? nullptr : &*std::next(it);
  // The free indices are low up to but not including high. 64-bit arithmetic keeps the additions
  // below from wrapping.
  uint64_t low = prev ? uint64_t(prev->orderIndex) + 1 : 0;
  uint64_t high = next ? uint64_t(next->orderIndex) : uint64_t(kInvalidOrderIndex);
  // Appending leaves a full stride after the previous op, so later insertions have room between
  // them. The first op of an empty block gets 0.
  if (!next && low + kOrderStride < kInvalidOrderIndex) {
    op->orderIndex = static_cast<uint32_t>(prev ? prev->orderIndex + kOrderStride : 0);
    return;
  }
  if (low < high) {
    // Between neighbours 10 and 20, low is 11 and high is 20, which gives 11 + 9 / 2 = 15. The
    // result stays below high, so it cannot reach the next op's index or the sentinel.
    op->orderIndex = static_cast<uint32_t>(low + (high - low) / 2);
    return;
  }
  // No index is free, for example between 10 and 11, or in front of an op with index 0. The whole
  // order is marked stale instead of renumbering on each insertion.
  newBlock->invalidateOpOrder();
}

void Operation::listRemoved(Block *, Operation *op) {
  op->block = nullptr;
  op->orderIndex = kInvalidOrderIndex;
}

void Operation::listDestroy(Operation *op) { op->destroy(); }

//===----------------------------------------------------------------------===//
// Structure
//===----------------------------------------------------------------------===//

Region *Operation::getParentRegion() const { return block ? block->getParent() : nullptr; }

Operation *Operation::getParentOp() const { return block ? block->getParentOp() : nullptr; }

bool Operation::isProperAncestor(Operation *other) const {
  // Steps to the parent before comparing, so an op is not its own proper ancestor. The cost grows
  // with the nesting depth.
  while ((other = other->getParentOp()))
    if (this == other)
      return true;
  return false;
}

bool Operation::isBeforeInBlock(Operation *other) {
  assert(block && other->block == block && "operations are not in the same block");
  // A query can therefore write to the whole block: stale indices are rebuilt once, and further
  // queries are plain comparisons until the order is invalidated again.
  if (!block->isOpOrderValid())
    block->recomputeOpOrder();
  return orderIndex < other->orderIndex;
}

void Operation::moveBefore(Operation *existingOp) {
  moveBefore(existingOp->getBlock(), Block::iterator(existingOp));
}

void Operation::moveBefore(Block *newBlock, Block::iterator pos) {
  // Moving an op next to itself leaves it where it is.
  if (pos != newBlock->end() && &*pos == this)
    return;
  // Unlinking resets the parent block and order index; the insertion sets both for the new
  // position.
  if (block)
    block->getOperations().remove(this);
  newBlock->getOperations().insert(pos, this);
}

void Operation::moveAfter(Operation *existingOp) {
  if (existingOp == this)
    return;
  Block *dest = existingOp->getBlock();
  // If this op already follows existingOp, the position is this op itself and moveBefore() returns
  // early.
  moveBefore(dest, std::next(Block::iterator(existingOp)));
}

void Operation::dropAllReferences() {
  // Clears the uses held by this op and its nested ops, so that ops which refer to each other can
  // then be deleted in any order.
  for (OpOperand &operand : getOpOperands())
    operand.drop();
  for (Region &region : getRegions())
    region.dropAllReferences();
}

void Operation::dropAllUses() {
  for (OpResult result : getResults())
    result.dropAllUses();
}

void Operation::dropAllDefinedValueUses() {
  // Covers the op's own results; the loop goes on to the values defined inside its regions.
  dropAllUses();
  for (Region &region : getRegions())
    for (Block &b : region)
      b.dropAllDefinedValueUses();
}

bool Operation::use_empty() const { return getResults().use_empty(); }

bool Operation::hasOneUse() const {
  // Uses are counted across all results together: two results with one use each give false. The
  // count stops at the second use, so long use lists are not walked.
  unsigned uses = 0;
  for (OpResult result : getResults())
    for (auto it = result.use_begin(), e = result.use_end(); it != e; ++it)
      if (++uses > 1)
        return false;
  return uses == 1;
}

SmallVector<Operation *, 4> Operation::getUsers() const {
  // The list is a snapshot, so a caller may change uses while going through it. An op that uses
  // two of the results appears more than once.
  SmallVector<Operation *, 4> users;
  for (OpResult result : getResults())
    for (Operation *user : result.getUsers())
      users.push_back(user);
  return users;
}

//===----------------------------------------------------------------------===//
// Operands
//===----------------------------------------------------------------------===//

void Operation::noteInlineOperandCapacity(unsigned capacity) {
  // A heap array keeps the inline capacity in its head, so no inline slot has to hold it.
  if (getOperandsPlace() == OperandsPlace::Heap)
    return;
  // With no slot free, the operand count itself is the capacity.
  if (numOperands == capacity) {
    operandsPlace = static_cast<uint8_t>(OperandsPlace::Inline);
    return;
  }
  // The first free slot keeps the capacity.
  auto capacityWord = static_cast<uint32_t>(capacity);
  // With a capacity of 3 and 2 operands, the number 3 is written into the third slot. numOperands
  // must be up to date before this call, or the word would overwrite a live operand.
  std::memcpy(static_cast<void *>(reinterpret_cast<OpOperand *>(trailing()) + numOperands),
              &capacityWord, sizeof(capacityWord));
  operandsPlace = static_cast<uint8_t>(OperandsPlace::InlineWithRoom);
}

/// The log2 of the heap block that holds `capacity` slots after its head.
static unsigned getHeapBlockLog2(uint64_t capacity) {
  uint64_t bytes = sizeof(detail::HeapOperands) + capacity * sizeof(OpOperand);
  // bit_width(bytes - 1) rounds up to a power of two: 100 bytes give 7, a block of 128, and
  // exactly 128 bytes also give 7.
  return std::max<unsigned>(OpOperand::kMinHeapAlignLog2, std::bit_width(bytes - 1));
}

unsigned Operation::getOperandPlace(unsigned index) const {
  // The block size is not stored but recomputed from the capacity, so the capacity in the head
  // must lead back to the size that was allocated.
  if (getOperandsPlace() == OperandsPlace::Heap)
    return OpOperand::getHeapPlace(getHeapBlockLog2(getHeapOperands()->capacity));
  return OpOperand::getInlinePlace(index);
}

void Operation::growOperandStorage(unsigned extra) {
  assert(hasOperandStorage && "operation cannot hold operands");
  // Widened first, so that the sum cannot wrap before it is checked against the limit.
  uint64_t needed = uint64_t(numOperands) + extra;
  bool onHeap = getOperandsPlace() == OperandsPlace::Heap;
  unsigned inlineCapacity = getInlineOperandCapacity();
  unsigned capacity = onHeap ? getHeapOperands()->capacity : inlineCapacity;
  if (needed <= capacity)
    return;
  if (needed >= (1u << 31))
    report_fatal_error("too many operands on one operation");
  // Doubling keeps repeated single insertions cheap: going from 4 slots to 5 operands asks for 8.
  uint64_t newCapacity = std::max<uint64_t>(needed, uint64_t(capacity) * 2);
  // Near the limit doubling would overshoot, so the request falls back to what is needed.
  if (newCapacity >= (1u << 31))
    newCapacity = needed;
  // A block aligned to its power-of-two size, all of it slots after the head.
  unsigned blockLog2 = getHeapBlockLog2(newCapacity);
  size_t blockBytes = size_t(1) << blockLog2;
  // Rounding the block up leaves spare bytes, which become extra slots unless their number would
  // pass the operand limit.
  uint64_t filled = (blockBytes - sizeof(detail::HeapOperands)) / sizeof(OpOperand);
  if (filled < (1u << 31))
    newCapacity = filled;
  // With the alignment equal to the size, clearing the low blockLog2 bits of a slot's address
  // gives the head, where the owner is recorded.
  auto *heap = static_cast<detail::HeapOperands *>(std::aligned_alloc(blockBytes, blockBytes));
  if (!heap)
    report_fatal_error("out of memory growing operands");
  heap->capacity = static_cast<uint32_t>(newCapacity);
  // Carried along at every growth. The inline slots are overwritten below, and destroy() still
  // needs this number to compute the op's size.
  heap->inlineCapacity = inlineCapacity;
  heap->owner = this;
  OpOperand *oldOperands = getOpOperandsPtr();
  OpOperand *newOperands = heap->getSlots();
  unsigned heapPlace = OpOperand::getHeapPlace(blockLog2);
  // Operands are rebuilt one by one because each is linked into its value's uses; a raw copy would
  // leave those links pointing at the old slots.
  for (unsigned i = 0; i != numOperands; ++i) {
    ::new (&newOperands[i]) OpOperand(heapPlace, oldOperands[i].get());
    oldOperands[i].~OpOperand();
  }
  // The old array's address is read from the trailing memory, so it must be freed before the new
  // address overwrites it.
  if (onHeap)
    std::free(getHeapOperands());
  // The inline slots are empty now; the first holds the array's address.
  std::memcpy(static_cast<void *>(trailing()), &heap, sizeof(heap));
  operandsPlace = static_cast<uint8_t>(OperandsPlace::Heap);
}

void Operation::setOperands(ValueRange operands) { setOperands(0, getNumOperands(), operands); }

void Operation::setOperands(unsigned start, unsigned length, ValueRange operands) {
  assert(start + length <= getNumOperands() && "range past the operands");
  auto newLength = static_cast<unsigned>(operands.size());
  // Copy first: `operands` may view this op's own operands.
  SmallVector<Value, 8> values(operands.begin(), operands.end());
  // Putting [a, b, c] over two operands at index 1 inserts c at index 3, then sets 1 and 2 to a
  // and b.
  if (newLength > length) {
    insertOperands(start + length, ArrayRef<Value>(values).drop_front(length));
  } else if (newLength < length) {
    // Putting [a] over three operands erases the last two of the range, then sets the first to a.
    eraseOperands(start + newLength, length - newLength);
  }
  unsigned common = newLength < length ? newLength : length;
  for (unsigned i = 0; i != common; ++i)
    setOperand(start + i, values[i]);
}

void Operation::insertOperands(unsigned index, ValueRange operands) {
  assert(index <= getNumOperands() && "insertion past the operands");
  if (operands.empty())
    return;
  // The range may view this op's own operands, which growth and shifting would pull away from
  // under it.
  SmallVector<Value, 8> values(operands.begin(), operands.end());
  auto count = static_cast<unsigned>(values.size());
  growOperandStorage(count);
  // Read before the slots move: the first free slot may hold it.
  unsigned inlineCapacity = getInlineOperandCapacity();
  OpOperand *slots = getOpOperandsPtr();
  unsigned oldSize = numOperands;
  // Open a gap by re-linking the tail slots one place further.
  for (unsigned i = oldSize; i-- > index;) {
    ::new (&slots[i + count]) OpOperand(getOperandPlace(i + count), slots[i].get());
    slots[i].~OpOperand();
  }
  for (unsigned i = 0; i != count; ++i)
    ::new (&slots[index + i]) OpOperand(getOperandPlace(index + i), values[i]);
  numOperands = oldSize + count;
  // Must follow the count update, since it picks the first free slot from numOperands.
  noteInlineOperandCapacity(inlineCapacity);
}

void Operation::eraseOperands(unsigned index, unsigned length) {
  assert(index + length <= getNumOperands() && "erasing past the operands");
  if (length == 0)
    return;
  // Read before the count shrinks: while the inline slots are full, the count is the record of the
  // capacity.
  unsigned inlineCapacity = getInlineOperandCapacity();
  OpOperand *slots = getOpOperandsPtr();
  unsigned oldSize = numOperands;
  for (unsigned i = index; i != index + length; ++i)
    slots[i].~OpOperand();
  // Goes from the front, so each target slot is already empty. Erasing index 1 of four operands
  // moves slot 2 to 1, then 3 to 2.
  for (unsigned i = index + length; i != oldSize; ++i) {
    ::new (&slots[i - length]) OpOperand(getOperandPlace(i - length), slots[i].get());
    slots[i].~OpOperand();
  }
  numOperands = oldSize - length;
  // The storage does not shrink. Freed slots can be refilled later, and operands on the heap stay
  // there.
  noteInlineOperandCapacity(inlineCapacity);
}

//===----------------------------------------------------------------------===//
// Attributes and properties
//===----------------------------------------------------------------------===//

std::optional<Attribute> Operation::getInherentAttr(StringRef attrName) {
  // nullopt says that the name is not inherent. An engaged but null attribute says that it is
  // inherent and unset, and callers rely on the difference.
  if (!hasProperties())
    return std::nullopt;
  return name.getImpl()->getInherentAttr(this, attrName);
}

void Operation::setInherentAttr(StringRef attrName, Attribute value) {
  // On an op without properties the value is dropped silently; setAttr() is the call that falls
  // back to the dictionary.
  if (hasProperties())
    name.getImpl()->setInherentAttr(this, attrName, value);
}

Attribute Operation::getAttr(StringRef attrName) const {
  if (hasProperties())
    if (std::optional<Attribute> inherent =
            name.getImpl()->getInherentAttr(const_cast<Operation *>(this), attrName))
      return *inherent;
  // Reached for names that are not inherent, so an inherent attribute hides a discardable one of
  // the same name. An op without a record has no discardable attributes.
  detail::OpAttributeRecord *record = getAttributeRecord();
  return record ? record->attrs.get(attrName) : Attribute();
}

void Operation::setAttr(StringRef attrName, Attribute value) {
  // Tests the optional and not the attribute in it, so an inherent name that is still unset goes
  // to the properties too.
  if (hasProperties() && getInherentAttr(attrName)) {
    setInherentAttr(attrName, value);
    return;
  }
  setDiscardableAttr(attrName, value);
}

DictionaryAttr Operation::getEmptyDictionary() const { return DictionaryAttr::get(getContext()); }

bool Operation::freeSeparateAttributeRecord() {
  detail::OpAttributeRecord *record = getAttributeRecord();
  // A leading record is part of the op's own allocation and cannot be handed back by itself.
  if (!record || leadingAttributeRecord)
    return false;
  // The location lives in the record, so it must move back into the word before the record is
  // freed. This also clears the tag.
  locationWord = record->location.getAsInteger();
  getContext()->getImpl().operationAllocator.deallocate(record, sizeof(*record));
  return true;
}

void Operation::setAttrDictionary(DictionaryAttr newAttrs) {
  bool empty = !newAttrs || newAttrs.empty();
  // Dropping a separate record is all that clearing takes. False means there is no record or that
  // it is a leading one, and both cases go on below.
  if (empty && freeSeparateAttributeRecord())
    return;
  detail::OpAttributeRecord *record = getAttributeRecord();
  if (record) {
    // A leading record outlives its attributes. It then holds the empty dictionary and not null,
    // so readers can use it without a check.
    record->attrs = empty ? getEmptyDictionary() : newAttrs;
    return;
  }
  if (empty)
    return;
  void *memory = getContext()->getImpl().operationAllocator.allocate(sizeof(*record));
  // Without a record the word is still the plain location, which moves into the new record before
  // the word is replaced by its tagged address.
  record =
      ::new (memory) detail::OpAttributeRecord{OpLocation::getFromInteger(locationWord), newAttrs};
  locationWord = reinterpret_cast<uintptr_t>(record) | kAttributeRecordTag;
}

void Operation::setDiscardableAttr(StringRef attrName, Attribute value) {
  // The dictionary is not edited in place: a list is copied, changed and turned into a new one. To
  // set many attributes, one setAttrs() call avoids rebuilding it each time.
  NamedAttrList list(getAttrDictionary());
  list.set(attrName, value);
  setAttrDictionary(list.getDictionary(getContext()));
}

Attribute Operation::removeDiscardableAttr(StringRef attrName) {
  DictionaryAttr attrs = getAttrDictionary();
  // A missing name returns null without building a new dictionary.
  if (!attrs.contains(attrName))
    return Attribute();
  NamedAttrList list(attrs);
  Attribute old = list.erase(attrName);
  setAttrDictionary(list.getDictionary(getContext()));
  return old;
}

Attribute Operation::removeAttr(StringRef attrName) {
  if (hasProperties())
    if (std::optional<Attribute> inherent = getInherentAttr(attrName)) {
      // An inherent attribute cannot leave its record, so it is set to null. Its old value was
      // read beforehand and is returned, and the dictionary is not searched.
      setInherentAttr(attrName, Attribute());
      return *inherent;
    }
  return removeDiscardableAttr(attrName);
}

void Operation::setAttrsImpl(ArrayRef<NamedAttribute> newAttrs) {
  if (!hasProperties()) {
    setAttrDictionary(DictionaryAttr::get(getContext(), newAttrs));
    return;
  }
  // Discardable attributes are replaced as a whole, but inherent ones that newAttrs does not
  // mention keep their current values.
  NamedAttrList discardable;
  for (const NamedAttribute &attr : newAttrs) {
    if (getInherentAttr(attr.getNameStr()))
      setInherentAttr(attr.getNameStr(), attr.getValue());
    else
      discardable.append(attr);
  }
  setAttrDictionary(discardable.getDictionary(getContext()));
}

void Operation::setAttrs(DictionaryAttr newAttrs) {
  if (!hasProperties()) {
    // The dictionary is stored as given, without going through a list. A null one clears the
    // attributes.
    setAttrDictionary(newAttrs);
    return;
  }
  setAttrsImpl(newAttrs ? newAttrs.getValue() : ArrayRef<NamedAttribute>());
}

void Operation::setAttrs(ArrayRef<NamedAttribute> newAttrs) { setAttrsImpl(newAttrs); }

Attribute Operation::getPropertiesAsAttribute() {
  if (!hasProperties())
    return Attribute();
  return name.getImpl()->getPropertiesAsAttr(this);
}

LogicalResult Operation::setPropertiesFromAttribute(Attribute attr, EmitErrorFn emitError) {
  // On failure the op stays in place and the caller decides what to do with it;
  // create(OperationState &) destroys it.
  return name.setOpPropertiesFromAttribute(getPropertiesStorage(), attr, emitError);
}

void Operation::copyProperties(OpaqueProperties rhs) {
  // The pointer carries no type, so rhs must point to the same kind of properties as this op's.
  if (hasProperties())
    name.copyOpProperties(getPropertiesStorage(), rhs);
}

hash_code Operation::hashProperties() {
  if (!hasProperties())
    return hash_code(0);
  // Hashes the properties alone; operands, attributes and result types are not included.
  return name.hashOpProperties(getPropertiesStorage());
}

LogicalResult Operation::fold(ArrayRef<Attribute> operands,
                              SmallVectorImpl<OpFoldResult> &results) {
  return name.foldHook(this, operands, results);
}

//===----------------------------------------------------------------------===//
// Diagnostics and printing
//===----------------------------------------------------------------------===//

InFlightDiagnostic Operation::emitError(StringRef message) {
  return vextal::emitError(getLoc()) << message;
}

InFlightDiagnostic Operation::emitOpError(StringRef message) {
  // A message "requires one result" on an op named a.b reads "'a.b' op requires one result". The
  // verifiers pass no message and stream theirs after this prefix.
  return vextal::emitError(getLoc()) << "'" << name.getStringRef() << "' op " << message;
}

InFlightDiagnostic Operation::emitWarning(StringRef message) {
  return vextal::emitWarning(getLoc()) << message;
}

InFlightDiagnostic Operation::emitRemark(StringRef message) {
  return vextal::emitRemark(getLoc()) << message;
}

void Operation::print(raw_ostream &os) {
  if (const OpPrintHooks *hooks = getContext()->getAsmHooks().getOpPrintHooks()) {
    hooks->printOperation(this, os);
    return;
  }
  // With no text printer installed, the quoted name is all that appears.
  os << "\"" << name.getStringRef() << "\"";
}

void Operation::dump() {
  print(errs());
  errs() << "\n";
}

// Op classes print only while the text printer runs them, and it is
// installed in the op's context by then.
static const OpPrintHooks &getPrinterHooksOf(Operation *op) {
  const OpPrintHooks *hooks = op->getContext()->getAsmHooks().getOpPrintHooks();
  // Unlike print(), there is no fallback here, since the callers need the hooks to write into a
  // printer.
  if (!hooks)
    report_fatal_error("printing an operation needs the text printer in its context");
  return *hooks;
}

void OpState::printOpName(Operation *op, OpAsmPrinter &p, StringRef defaultDialect) {
  getPrinterHooksOf(op).printOpName(op, p, defaultDialect);
}

void detail::printGenericOpForm(Operation *op, OpAsmPrinter &p) {
  getPrinterHooksOf(op).printGenericOp(op, p);
}

//===----------------------------------------------------------------------===//
// Cloning
//===----------------------------------------------------------------------===//

Operation *Operation::cloneWithoutRegions(IRMapping &mapper) {
  SmallVector<Value, 8> operands;
  // Values without an entry in the mapper stay as they are, so the clone uses the same outside
  // values as the original.
  for (Value operand : getOperands())
    operands.push_back(mapper.lookupOrDefault(operand));
  SmallVector<Type, 4> resultTypes(getResultTypes().begin(), getResultTypes().end());
  // Inherent attributes travel with the properties, so the dictionary passed has just the
  // discardable ones. The clone has the same number of regions, all empty, and is not in a block.
  Operation *newOp = create(getOpLocation(), name, resultTypes, operands,
                            getDiscardableAttrDictionary(), getPropertiesStorage(), numRegions);
  // Recorded so that ops cloned later with this mapper use the new results instead of the old
  // ones.
  mapper.map(this, newOp);
  for (unsigned i = 0; i != numResults; ++i)
    mapper.map(getResult(i), newOp->getResult(i));
  return newOp;
}

Operation *Operation::cloneWithoutRegions() {
  // With a fresh mapper no operand is remapped, so the clone shares all its operands with the
  // original.
  IRMapping mapper;
  return cloneWithoutRegions(mapper);
}

Operation *Operation::clone(IRMapping &mapper) {
  Operation *newOp = cloneWithoutRegions(mapper);
  // The regions come after the results are mapped, so nested uses of this op's results turn into
  // uses of the clone's.
  for (unsigned i = 0; i != numRegions; ++i)
    getRegion(i).cloneInto(&newOp->getRegion(i), mapper);
  return newOp;
}

Operation *Operation::clone() {
  IRMapping mapper;
  return clone(mapper);
}

//===----------------------------------------------------------------------===//
// Walking
//===----------------------------------------------------------------------===//

WalkResult detail::walkOperations(Operation *op, function_ref<WalkResult(Operation *)> callback,
                                  WalkOrder order) {
  if (order == WalkOrder::PreOrder) {
    WalkResult result = callback(op);
    if (result.wasInterrupted())
      return result;
    // A skip leaves out this op's regions but is reported as advance, so the walk goes on with
    // whatever follows the op.
    if (result.wasSkipped())
      return WalkResult::advance();
  }
  for (Region &region : op->getRegions())
    if (region.walkImplOps(callback, order).wasInterrupted())
      return WalkResult::interrupt();
  if (order == WalkOrder::PostOrder) {
    // A skip has no effect in post-order, as the regions have been visited by now. Nothing in this
    // function touches op after the callback.
    if (callback(op).wasInterrupted())
      return WalkResult::interrupt();
  }
  return WalkResult::advance();
}

WalkResult detail::walkRegions(Operation *op, function_ref<WalkResult(Region *)> callback,
                               WalkOrder order) {
  for (Region &region : op->getRegions()) {
    if (order == WalkOrder::PreOrder) {
      WalkResult result = callback(&region);
      if (result.wasInterrupted())
        return result;
      // Passes over the contents of this region and goes on with the next one.
      if (result.wasSkipped())
        continue;
    }
    // Going deeper is left to the region, which visits the regions of its nested ops with the same
    // callback and order.
    if (region.walkImplRegions(callback, order).wasInterrupted())
      return WalkResult::interrupt();
    if (order == WalkOrder::PostOrder && callback(&region).wasInterrupted())
      return WalkResult::interrupt();
  }
  return WalkResult::advance();
}

WalkResult detail::walkBlocks(Operation *op, function_ref<WalkResult(Block *)> callback,
                              WalkOrder order) {
  for (Region &region : op->getRegions()) {
    for (auto it = region.begin(), e = region.end(); it != e;) {
      // The iterator moves on before the callback runs, so the loop does not depend on this block
      // staying in the region.
      Block *block = &*it++;
      if (order == WalkOrder::PreOrder) {
        WalkResult result = callback(block);
        if (result.wasInterrupted())
          return result;
        // The iterator has already advanced, so this goes on with the next block and leaves out
        // what is nested in the skipped one.
        if (result.wasSkipped())
          continue;
      }
      if (block->walkImplBlocks(callback, order).wasInterrupted())
        return WalkResult::interrupt();
      if (order == WalkOrder::PostOrder && callback(block).wasInterrupted())
        return WalkResult::interrupt();
    }
  }
  return WalkResult::advance();
}

//===----------------------------------------------------------------------===//
// OpState
//===----------------------------------------------------------------------===//

LogicalResult OpState::setPropertiesFromAttr(EmptyProperties &, Attribute attr,
                                             EmitErrorFn emitError) {
  // Any dictionary is accepted and its contents are ignored, as there are no properties to store
  // them in. Null and other kinds of attribute fail.
  if (isa_and_nonnull<DictionaryAttr>(attr))
    return success();
  // The callback is optional; without it the failure is returned with no message.
  if (emitError)
    emitError() << "expected DictionaryAttr to set properties";
  return failure();
}

void detail::reportUnregisteredOpCreation(StringRef name) {
  // Ends the program instead of returning an error, so callers need no failure path.
  report_fatal_error("building op '" + name.str() +
                     "' but it is not registered in this context: load its dialect first");
}

void detail::reportAttachToUnregisteredOp(StringRef name) {
  report_fatal_error("Attempting to attach an interface to an unregistered operation " +
                     name.str() + ".");
}

//===- value.h - SSA values and their use lists ------------------*- C++ -*-===//
//
// A Value is a handle to the storage of an operation result or a block
// argument. Every value keeps an intrusive, doubly linked list of the operand
// slots (OpOperand) that use it, so adding, removing and replacing a use is
// O(1).
//
// Storage kinds share the low three bits of the type pointer: 0-5 is an
// operation result stored with its index implied by that number, 6 a result
// with an explicit index, 7 a block argument.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_VALUE_H
#define VEXTAL_IR_VALUE_H

#include "vextal/ir/location.h"
#include "vextal/ir/type.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <iterator>

namespace vextal {
class Block;
class BlockArgument;
class OpOperand;
class OpResult;
class Operation;
class Region;
class Value;

namespace detail {

/// Shared header of result and block-argument storage.
class alignas(8) ValueImpl {
public:
  static constexpr unsigned kMaxInlineResults = 6;
  static constexpr unsigned kOutOfLineResultKind = 6;
  static constexpr unsigned kBlockArgumentKind = 7;

  ValueImpl(Type type, unsigned kind) { setTypeAndKind(type, kind); }
  ValueImpl(const ValueImpl &) = delete;
  ValueImpl &operator=(const ValueImpl &) = delete;

  Type getType() const {
    return Type::getFromOpaquePointer(reinterpret_cast<const void *>(typeAndKind & ~kKindMask));
  }
  void setType(Type type) { setTypeAndKind(type, getKind()); }
  unsigned getKind() const { return static_cast<unsigned>(typeAndKind & kKindMask); }
  bool isBlockArgument() const { return getKind() == kBlockArgumentKind; }

  OpOperand *getFirstUse() const { return firstUse; }
  bool hasUses() const { return firstUse != nullptr; }

private:
  friend class vextal::OpOperand;
  static constexpr uintptr_t kKindMask = 7;
  void setTypeAndKind(Type type, unsigned kind) {
    typeAndKind = reinterpret_cast<uintptr_t>(type.getAsOpaquePointer()) | kind;
  }

  OpOperand *firstUse = nullptr;
  uintptr_t typeAndKind = 0;
};

/// A result whose index (0-5) is its kind; it sits `index + 1` slots before
/// its operation.
class InlineOpResult : public ValueImpl {
public:
  InlineOpResult(Type type, unsigned index) : ValueImpl(type, index) {}
  unsigned getResultNumber() const { return getKind(); }
  Operation *getOwner() const {
    return reinterpret_cast<Operation *>(const_cast<InlineOpResult *>(this) + getKind() + 1);
  }
};

/// A result past the inline ones; they sit before the inline results.
class OutOfLineOpResult : public ValueImpl {
public:
  OutOfLineOpResult(Type type, unsigned outOfLineIndex)
      : ValueImpl(type, kOutOfLineResultKind), outOfLineIndex(outOfLineIndex) {}
  unsigned getResultNumber() const { return outOfLineIndex + kMaxInlineResults; }
  Operation *getOwner() const {
    auto *firstInline = reinterpret_cast<InlineOpResult *>(const_cast<OutOfLineOpResult *>(this) +
                                                           outOfLineIndex + 1);
    return reinterpret_cast<Operation *>(firstInline + kMaxInlineResults);
  }

private:
  uint32_t outOfLineIndex;
};

class BlockArgumentImpl : public ValueImpl {
public:
  BlockArgumentImpl(Type type, Block *owner, unsigned index, Location loc)
      : ValueImpl(type, kBlockArgumentKind), owner(owner), loc(loc), index(index) {}

  Block *owner;
  Location loc;
  unsigned index;
};

/// The storage of result `index` of `op` (results sit before the operation).
inline ValueImpl *getOpResultImpl(const Operation *op, unsigned index) {
  auto *firstInline = reinterpret_cast<InlineOpResult *>(const_cast<Operation *>(op));
  if (index < ValueImpl::kMaxInlineResults)
    return firstInline - (index + 1);
  auto *firstOutOfLine =
      reinterpret_cast<OutOfLineOpResult *>(firstInline - ValueImpl::kMaxInlineResults);
  return firstOutOfLine - (index - ValueImpl::kMaxInlineResults + 1);
}

inline unsigned getResultNumber(const ValueImpl *impl) {
  if (impl->getKind() == ValueImpl::kOutOfLineResultKind)
    return static_cast<const OutOfLineOpResult *>(impl)->getResultNumber();
  return static_cast<const InlineOpResult *>(impl)->getResultNumber();
}
inline Operation *getResultOwner(const ValueImpl *impl) {
  if (impl->getKind() == ValueImpl::kOutOfLineResultKind)
    return static_cast<const OutOfLineOpResult *>(impl)->getOwner();
  return static_cast<const InlineOpResult *>(impl)->getOwner();
}

/// The bytes of the operation header; inline operand slots follow it.
inline constexpr size_t kOperationHeaderBytes = 56;

/// The head of a heap operand array; the slots follow it. The array is one
/// block aligned to its own power-of-two size, so that a slot finds the head
/// by masking its address.
struct HeapOperands {
  uint32_t capacity;
  /// The inline slots the operation still has (they hold the array's
  /// address now).
  uint32_t inlineCapacity;
  Operation *owner;
  OpOperand *getSlots() { return reinterpret_cast<OpOperand *>(this + 1); }
};
} // namespace detail

/// One operand slot of an operation: the value it uses and its links in that
/// value's use list. The slot does not store its operation: six spare low
/// bits of its pointers say where it sits, either inline (its index, the
/// operation header just before slot 0) or in a heap array (the log2 of the
/// array's alignment, its head holding the operation). 24 bytes instead of
/// 32: arith.addi 144 -> 128.
class OpOperand {
public:
  OpOperand(const OpOperand &) = delete;
  OpOperand &operator=(const OpOperand &) = delete;
  ~OpOperand() { unlink(); }

  Value get() const;
  /// Changes the used value, moving this slot between use lists.
  void set(Value value);
  /// Makes this slot use nothing.
  void drop() { removeFromCurrent(); }

  Operation *getOwner() const {
    unsigned place = getPlace();
    if (!(place & kHeapPlace))
      return reinterpret_cast<Operation *>(reinterpret_cast<char *>(getSlotZero(place >> 1)) -
                                           detail::kOperationHeaderBytes);
    return getHeapHead(place)->owner;
  }
  unsigned getOperandNumber() const {
    unsigned place = getPlace();
    if (!(place & kHeapPlace))
      return place >> 1;
    return static_cast<unsigned>(this - getHeapHead(place)->getSlots());
  }
  OpOperand *getNextOperandUsingThisValue() const { return nextUse; }

  /// Inline slots an operation may have: the index must fit the place bits.
  static constexpr unsigned kMaxInlineSlots = 32;
  /// The smallest heap array block, as log2 of its bytes.
  static constexpr unsigned kMinHeapAlignLog2 = 6;
  /// The place bits of inline slot `index`, and of slots in a heap array
  /// block of 2^alignLog2 bytes.
  static constexpr unsigned getInlinePlace(unsigned index) { return index << 1; }
  static constexpr unsigned getHeapPlace(unsigned alignLog2) {
    return ((alignLog2 - kMinHeapAlignLog2) << 1) | kHeapPlace;
  }

private:
  friend class Operation;
  static constexpr uintptr_t kTagMask = 7;
  static constexpr unsigned kHeapPlace = 1;

  OpOperand(unsigned place, Value value);

  /// The low three place bits ride on the value pointer, the high three on
  /// the back link; both keep them when the slot changes lists.
  unsigned getPlace() const {
    return static_cast<unsigned>((valueAndPlace & kTagMask) | ((backAndPlace & kTagMask) << 3));
  }
  detail::ValueImpl *getValueImpl() const {
    return reinterpret_cast<detail::ValueImpl *>(valueAndPlace & ~kTagMask);
  }
  OpOperand **getBack() const { return reinterpret_cast<OpOperand **>(backAndPlace & ~kTagMask); }
  void setValueImpl(detail::ValueImpl *impl) {
    valueAndPlace = reinterpret_cast<uintptr_t>(impl) | (valueAndPlace & kTagMask);
  }
  void setBack(OpOperand **link) {
    backAndPlace = reinterpret_cast<uintptr_t>(link) | (backAndPlace & kTagMask);
  }
  OpOperand *getSlotZero(unsigned index) const { return const_cast<OpOperand *>(this) - index; }
  detail::HeapOperands *getHeapHead(unsigned place) const {
    uintptr_t block = uintptr_t(1) << ((place >> 1) + kMinHeapAlignLog2);
    return reinterpret_cast<detail::HeapOperands *>(reinterpret_cast<uintptr_t>(this) &
                                                    ~(block - 1));
  }

  void insertInto(detail::ValueImpl *impl) {
    setValueImpl(impl);
    setBack(&impl->firstUse);
    nextUse = impl->firstUse;
    if (nextUse)
      nextUse->setBack(&nextUse);
    impl->firstUse = this;
  }
  /// Takes this slot out of its use list, leaving its own links as they are.
  void unlink() {
    OpOperand **back = getBack();
    if (!back)
      return;
    *back = nextUse;
    if (nextUse)
      nextUse->setBack(back);
  }
  void removeFromCurrent() {
    unlink();
    valueAndPlace &= kTagMask;
    backAndPlace &= kTagMask;
    nextUse = nullptr;
  }

  uintptr_t valueAndPlace;
  OpOperand *nextUse = nullptr;
  uintptr_t backAndPlace;
};

/// Iterates the operand slots that use one value.
class ValueUseIterator {
public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = OpOperand;
  using difference_type = std::ptrdiff_t;
  using pointer = OpOperand *;
  using reference = OpOperand &;

  ValueUseIterator(OpOperand *use = nullptr) : use(use) {}
  OpOperand &operator*() const { return *use; }
  OpOperand *operator->() const { return use; }
  Operation *getUser() const { return use->getOwner(); }
  ValueUseIterator &operator++() {
    use = use->getNextOperandUsingThisValue();
    return *this;
  }
  ValueUseIterator operator++(int) {
    ValueUseIterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(ValueUseIterator a, ValueUseIterator b) { return a.use == b.use; }
  friend bool operator!=(ValueUseIterator a, ValueUseIterator b) { return a.use != b.use; }

private:
  OpOperand *use;
};

/// Iterates the operations that use one value (once per use).
class ValueUserIterator {
public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Operation *;
  using difference_type = std::ptrdiff_t;
  using pointer = Operation **;
  using reference = Operation *;

  ValueUserIterator(ValueUseIterator it = {}) : it(it) {}
  Operation *operator*() const { return it->getOwner(); }
  ValueUserIterator &operator++() {
    ++it;
    return *this;
  }
  ValueUserIterator operator++(int) {
    ValueUserIterator old = *this;
    ++*this;
    return old;
  }
  friend bool operator==(ValueUserIterator a, ValueUserIterator b) { return a.it == b.it; }
  friend bool operator!=(ValueUserIterator a, ValueUserIterator b) { return a.it != b.it; }

private:
  ValueUseIterator it;
};

class Value {
public:
  constexpr Value(std::nullptr_t = nullptr) {}
  Value(detail::ValueImpl *impl) : impl(impl) {}

  explicit operator bool() const { return impl != nullptr; }
  bool operator!() const { return impl == nullptr; }
  friend bool operator==(Value a, Value b) { return a.impl == b.impl; }
  friend bool operator!=(Value a, Value b) { return a.impl != b.impl; }
  static bool classof(Value) { return true; }

  Type getType() const { return impl->getType(); }
  void setType(Type type) { impl->setType(type); }
  VextalContext *getContext() const { return getType().getContext(); }

  /// The operation producing this value; null for a block argument.
  Operation *getDefiningOp() const;
  template <typename OpTy> OpTy getDefiningOp() const;

  Location getLoc() const;
  Region *getParentRegion() const;
  Block *getParentBlock() const;

  using use_iterator = ValueUseIterator;
  using user_iterator = ValueUserIterator;
  use_iterator use_begin() const { return use_iterator(impl->getFirstUse()); }
  use_iterator use_end() const { return use_iterator(); }
  iterator_range<use_iterator> getUses() const { return {use_begin(), use_end()}; }
  user_iterator user_begin() const { return user_iterator(use_begin()); }
  user_iterator user_end() const { return user_iterator(use_end()); }
  iterator_range<user_iterator> getUsers() const { return {user_begin(), user_end()}; }
  bool use_empty() const { return !impl->hasUses(); }
  bool hasOneUse() const {
    OpOperand *first = impl->getFirstUse();
    return first && !first->getNextOperandUsingThisValue();
  }

  void replaceAllUsesWith(Value newValue) const;
  /// Replaces each use for which `shouldReplace` holds.
  void replaceUsesWithIf(Value newValue, function_ref<bool(OpOperand &)> shouldReplace) const;
  /// Replaces every use except those owned by `exceptedUser`.
  void replaceAllUsesExcept(Value newValue, Operation *exceptedUser) const;
  void dropAllUses() const;

  /// A short description: the defining op's name and result number, or the
  /// block argument's number, and the type.
  void print(raw_ostream &os) const;

  detail::ValueImpl *getImpl() const { return impl; }
  const void *getAsOpaquePointer() const { return impl; }
  static Value getFromOpaquePointer(const void *ptr) {
    return Value(static_cast<detail::ValueImpl *>(const_cast<void *>(ptr)));
  }

protected:
  detail::ValueImpl *impl = nullptr;
};

inline raw_ostream &operator<<(raw_ostream &os, Value value) {
  value.print(os);
  return os;
}

inline hash_code hash_value(Value value) { return hash_value(value.getAsOpaquePointer()); }

class OpResult : public Value {
public:
  OpResult() = default;
  explicit OpResult(Value value) : Value(value) {}
  OpResult(detail::ValueImpl *impl) : Value(impl) {}
  static bool classof(Value value) { return value && !value.getImpl()->isBlockArgument(); }

  Operation *getOwner() const { return detail::getResultOwner(impl); }
  unsigned getResultNumber() const { return detail::getResultNumber(impl); }
};

class BlockArgument : public Value {
public:
  BlockArgument() = default;
  explicit BlockArgument(Value value) : Value(value) {}
  BlockArgument(detail::BlockArgumentImpl *impl) : Value(impl) {}
  static bool classof(Value value) { return value && value.getImpl()->isBlockArgument(); }

  Block *getOwner() const { return getArgImpl()->owner; }
  unsigned getArgNumber() const { return getArgImpl()->index; }
  Location getLoc() const { return getArgImpl()->loc; }
  void setLoc(Location loc) { getArgImpl()->loc = loc; }

private:
  friend class Block;
  detail::BlockArgumentImpl *getArgImpl() const {
    return static_cast<detail::BlockArgumentImpl *>(impl);
  }
};

static_assert(alignof(detail::ValueImpl) >= 8 && alignof(OpOperand *) >= 8,
              "an operand's place bits ride on its links' three low bits");

inline Value OpOperand::get() const { return Value(getValueImpl()); }
// Written whole, as a slot of memory just allocated is best written.
inline OpOperand::OpOperand(unsigned place, Value v) {
  uintptr_t lowPlace = place & kTagMask, highPlace = (place >> 3) & kTagMask;
  detail::ValueImpl *impl = v.getImpl();
  if (!impl) {
    valueAndPlace = lowPlace;
    backAndPlace = highPlace;
    return;
  }
  valueAndPlace = reinterpret_cast<uintptr_t>(impl) | lowPlace;
  backAndPlace = reinterpret_cast<uintptr_t>(&impl->firstUse) | highPlace;
  nextUse = impl->firstUse;
  if (nextUse)
    nextUse->setBack(&nextUse);
  impl->firstUse = this;
}
inline void OpOperand::set(Value v) {
  if (v.getImpl() == getValueImpl())
    return;
  removeFromCurrent();
  if (v)
    insertInto(v.getImpl());
}

} // namespace vextal

namespace rimbor {
template <typename T>
struct DenseMapInfo<T, std::enable_if_t<std::is_base_of_v<vextal::Value, T>>> {
  static T getEmptyKey() {
    return T(
        vextal::Value::getFromOpaquePointer(reinterpret_cast<const void *>(uintptr_t(-1) << 12)));
  }
  static T getTombstoneKey() {
    return T(
        vextal::Value::getFromOpaquePointer(reinterpret_cast<const void *>(uintptr_t(-2) << 12)));
  }
  static unsigned getHashValue(T value) {
    return static_cast<unsigned>(static_cast<size_t>(hash_value(value)));
  }
  static bool isEqual(T lhs, T rhs) { return lhs == rhs; }
};
} // namespace rimbor

template <> struct std::hash<vextal::Value> {
  size_t operator()(vextal::Value value) const { return hash_value(value); }
};

#endif // VEXTAL_IR_VALUE_H

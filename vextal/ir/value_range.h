//===- value_range.h - Ranges of values, types and regions -------*- C++ -*-===//
//
// Non-owning views: OperandRange (an op's operand slots), ResultRange (an op's
// results), ValueRange (any of those or an array of values), TypeRange (an
// array of types or the types of a value range), RegionRange, and
// MutableOperandRange, which edits a slice of an op's operands and keeps the
// op's operand segment sizes up to date.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_VALUE_RANGE_H
#define VEXTAL_IR_VALUE_RANGE_H

#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/value.h"
#include "vextal/support/imports.h"

#include <cassert>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <optional>
#include <type_traits>
#include <utility>

namespace vextal {
class Operation;
// Region is only declared here, so stepping through an array of regions has to be done in the
// source file, where its size is known.
class Region;

namespace detail {
/// A random-access iterator over a range that answers `dereference(index)`.
/// It keeps a copy of the (small) range, so it outlives temporaries.
template <typename RangeT, typename ValueT> class IndexedIterator {
public:
  using iterator_category = std::random_access_iterator_tag;
  using value_type = ValueT;
  using difference_type = std::ptrdiff_t;
  using pointer = void;
  using reference = ValueT;

  IndexedIterator() = default;
  // The index may equal the range's size, which is the end position. Dereferencing does not check
  // bounds, unlike the range's own operator[].
  IndexedIterator(const RangeT &range, size_t index) : range(range), index(index) {}

  // Elements are produced on demand and returned by value, so there is no stored element to point
  // at. That is why reference is a plain value and pointer is void.
  ValueT operator*() const { return range.dereference(index); }
  ValueT operator[](difference_type n) const {
    // The sum is done in signed arithmetic so that a negative n works: index 5 with n = -2 reads
    // element 3.
    return range.dereference(static_cast<size_t>(static_cast<difference_type>(index) + n));
  }
  size_t getIndex() const { return index; }

  IndexedIterator &operator++() {
    ++index;
    return *this;
  }
  IndexedIterator operator++(int) {
    IndexedIterator old = *this;
    ++index;
    return old;
  }
  IndexedIterator &operator--() {
    --index;
    return *this;
  }
  IndexedIterator operator--(int) {
    IndexedIterator old = *this;
    --index;
    return old;
  }
  IndexedIterator &operator+=(difference_type n) {
    index = static_cast<size_t>(static_cast<difference_type>(index) + n);
    return *this;
  }
  IndexedIterator &operator-=(difference_type n) { return *this += -n; }
  friend IndexedIterator operator+(IndexedIterator it, difference_type n) { return it += n; }
  friend IndexedIterator operator+(difference_type n, IndexedIterator it) { return it += n; }
  friend IndexedIterator operator-(IndexedIterator it, difference_type n) { return it -= n; }
  // Signed, so the distance from a later to an earlier position is negative: index 2 minus index 5
  // is -3.
  friend difference_type operator-(const IndexedIterator &a, const IndexedIterator &b) {
    return static_cast<difference_type>(a.index) - static_cast<difference_type>(b.index);
  }
  // Only positions are compared, not the ranges. Both iterators must come from the same range for
  // the answer to mean anything.
  friend bool operator==(const IndexedIterator &a, const IndexedIterator &b) {
    return a.index == b.index;
  }
  friend bool operator!=(const IndexedIterator &a, const IndexedIterator &b) {
    return a.index != b.index;
  }
  friend bool operator<(const IndexedIterator &a, const IndexedIterator &b) {
    return a.index < b.index;
  }
  friend bool operator>(const IndexedIterator &a, const IndexedIterator &b) { return b < a; }
  friend bool operator<=(const IndexedIterator &a, const IndexedIterator &b) { return !(b < a); }
  friend bool operator>=(const IndexedIterator &a, const IndexedIterator &b) { return !(a < b); }

private:
  // Held by value, which copies just the view. The values, operands or regions behind it must
  // still outlive the iterator.
  RangeT range{};
  size_t index = 0;
};

/// Shared members of the indexed ranges below.
template <typename Derived, typename ValueT> class IndexedRangeBase {
public:
  // The derived range supplies size() and dereference(). This adds the bounds assertion, which
  // direct calls to dereference() do not get.
  ValueT operator[](size_t i) const {
    assert(i < self().size() && "index out of range");
    return self().dereference(i);
  }
  ValueT front() const { return (*this)[0]; }
  // Needs a non-empty range. On an empty one, size() - 1 wraps to the largest size_t and trips the
  // assertion in operator[].
  ValueT back() const { return (*this)[self().size() - 1]; }
  bool empty() const { return self().size() == 0; }

private:
  // The cast holds because each range passes itself as Derived, so calls are resolved at compile
  // time without virtual functions.
  const Derived &self() const { return static_cast<const Derived &>(*this); }
};
} // namespace detail

/// A range of types from a range of values.
template <typename RangeT>
class ValueTypeRange : public detail::IndexedRangeBase<ValueTypeRange<RangeT>, Type> {
public:
  using iterator = detail::IndexedIterator<ValueTypeRange, Type>;
  ValueTypeRange() = default;
  explicit ValueTypeRange(RangeT values) : values(values) {}
  size_t size() const { return values.size(); }
  iterator begin() const { return iterator(*this, 0); }
  iterator end() const { return iterator(*this, size()); }
  // The type is read from the value on each access, so the range shows the current types rather
  // than a snapshot.
  Type dereference(size_t i) const { return values[i].getType(); }
  const RangeT &getValues() const { return values; }
  // Both ends are passed for both sides, so ranges of different length compare unequal instead of
  // reading past the shorter one. The other side can be any range whose elements compare with
  // Type.
  template <typename OtherT> bool operator==(const OtherT &other) const {
    return std::equal(begin(), end(), other.begin(), other.end());
  }

private:
  RangeT values{};
};

/// The operand slots [begin, begin + size) of one operation, as values.
class OperandRange : public detail::IndexedRangeBase<OperandRange, Value> {
public:
  using iterator = detail::IndexedIterator<OperandRange, Value>;
  using type_range = ValueTypeRange<OperandRange>;

  OperandRange() = default;
  OperandRange(OpOperand *first, size_t count) : first(first), count(count) {}

  size_t size() const { return count; }
  iterator begin() const { return iterator(*this, 0); }
  iterator end() const { return iterator(*this, count); }
  // Reads the slot when called, so an operand replaced in place is seen through an existing range.
  Value dereference(size_t i) const { return first[i].get(); }
  type_range getTypes() const { return type_range(*this); }
  type_range getType() const { return getTypes(); }
  /// The operand number of the first slot (0 for an empty range).
  unsigned getBeginOperandIndex() const;
  // The start may equal count when n is 0, which gives an empty range at the end.
  OperandRange slice(size_t start, size_t n) const {
    assert(start + n <= count);
    return OperandRange(first + start, n);
  }
  // n must not exceed count. Dropping 2 of 5 operands becomes slice(2, 3).
  OperandRange drop_front(size_t n = 1) const { return slice(n, count - n); }
  OperandRange drop_back(size_t n = 1) const { return slice(0, count - n); }
  // A larger n is cut down to count: take_front(8) on 3 operands returns all 3.
  OperandRange take_front(size_t n = 1) const { return slice(0, n < count ? n : count); }
  OpOperand *getOpOperands() const { return first; }

private:
  OpOperand *first = nullptr;
  size_t count = 0;
};

/// Results [start, start + count) of one operation.
class ResultRange : public detail::IndexedRangeBase<ResultRange, OpResult> {
public:
  using iterator = detail::IndexedIterator<ResultRange, OpResult>;
  using type_range = ValueTypeRange<ResultRange>;

  ResultRange() = default;
  ResultRange(Operation *owner, unsigned start, unsigned count)
      : owner(owner), start(start), count(count) {}

  size_t size() const { return count; }
  iterator begin() const { return iterator(*this, 0); }
  iterator end() const { return iterator(*this, count); }
  // The index is turned into a result number of the owner: with start 2, element 1 is result 3.
  OpResult dereference(size_t i) const {
    return OpResult(detail::getOpResultImpl(owner, start + static_cast<unsigned>(i)));
  }
  type_range getTypes() const { return type_range(*this); }
  type_range getType() const { return getTypes(); }
  ResultRange slice(unsigned subStart, unsigned n) const {
    assert(subStart + n <= count);
    return ResultRange(owner, start + subStart, n);
  }
  ResultRange drop_front(unsigned n = 1) const { return slice(n, count - n); }
  ResultRange take_front(unsigned n = 1) const { return slice(0, n < count ? n : count); }
  Operation *getOwner() const { return owner; }
  // Returns the stored start even for an empty range, unlike OperandRange::getBeginOperandIndex().
  unsigned getBeginResultNumber() const { return start; }

  bool use_empty() const;
  /// Replaces result i's uses by value i of `values` (same length).
  void replaceAllUsesWith(ArrayRef<Value> values) const;
  void replaceAllUsesWith(Operation *op) const;
  void replaceUsesWithIf(ArrayRef<Value> values,
                         function_ref<bool(OpOperand &)> shouldReplace) const;

private:
  Operation *owner = nullptr;
  unsigned start = 0;
  unsigned count = 0;
};

/// Any contiguous run of values: an array of Value (or BlockArgument or
/// OpResult), an operand range or a result range.
class ValueRange : public detail::IndexedRangeBase<ValueRange, Value> {
public:
  using iterator = detail::IndexedIterator<ValueRange, Value>;
  using type_range = ValueTypeRange<ValueRange>;

  ValueRange() = default;
  // Keeps the address of the value, not a copy, so the value must outlive the range. Passing a
  // temporary is fine for the length of a call, but a range stored from one would dangle.
  ValueRange(const Value &value) : base(&value), count(1), kind(Kind::Values) {}
  // The list's backing array normally lasts only until the end of the full expression, so this
  // form suits call arguments rather than ranges that are kept.
  ValueRange(std::initializer_list<Value> values)
      : base(values.begin()), count(static_cast<unsigned>(values.size())), kind(Kind::Values) {}
  ValueRange(ArrayRef<Value> values)
      : base(values.data()), count(static_cast<unsigned>(values.size())), kind(Kind::Values) {}
  // The array is later indexed as an array of Value, so BlockArgument must have the same size and
  // layout as Value. The same holds for OpResult below.
  ValueRange(ArrayRef<BlockArgument> values)
      : base(values.data()), count(static_cast<unsigned>(values.size())), kind(Kind::Values) {}
  ValueRange(ArrayRef<OpResult> values)
      : base(values.data()), count(static_cast<unsigned>(values.size())), kind(Kind::Values) {}
  // Points at the operand slots themselves, so reads go through each slot and follow later changes
  // to it.
  ValueRange(OperandRange values)
      : base(values.getOpOperands()), count(static_cast<unsigned>(values.size())),
        kind(Kind::Operands) {}
  // Results are not kept as an array of Value, so the owner goes into base and the first result
  // number into start.
  ValueRange(ResultRange values)
      : base(values.getOwner()), start(values.getBeginResultNumber()),
        count(static_cast<unsigned>(values.size())), kind(Kind::Results) {}
  // Accepts containers that convert to an array of Value, such as a SmallVector. The exclusions
  // leave single values, operand ranges and result ranges to their own constructors, and stop an
  // ArrayRef<Value> from coming back here.
  template <typename Arg>
  requires(std::is_constructible_v<ArrayRef<Value>, const Arg &> &&
           !std::is_same_v<std::decay_t<Arg>, ArrayRef<Value>> &&
           !std::is_convertible_v<const Arg &, Value> &&
           !std::is_convertible_v<const Arg &, OperandRange> &&
           !std::is_convertible_v<const Arg &, ResultRange>) ValueRange(const Arg &values)
      : ValueRange(ArrayRef<Value>(values)) {}
  // Picks up containers of BlockArgument, and only those that cannot already form an
  // ArrayRef<Value>, so the two templates never compete for one argument.
  template <typename Arg>
  requires(std::is_constructible_v<ArrayRef<BlockArgument>, const Arg &> &&
           !std::is_constructible_v<ArrayRef<Value>, const Arg &> &&
           !std::is_same_v<std::decay_t<Arg>, ArrayRef<BlockArgument>>)
      ValueRange(const Arg &values)
      : ValueRange(ArrayRef<BlockArgument>(values)) {}

  size_t size() const { return count; }
  iterator begin() const { return iterator(*this, 0); }
  iterator end() const { return iterator(*this, count); }
  // kind decides what base really points to, so the casts here must match what the constructors
  // stored.
  Value dereference(size_t i) const {
    switch (kind) {
    case Kind::Values:
      return static_cast<const Value *>(base)[i];
    case Kind::Operands:
      return static_cast<const OpOperand *>(base)[i].get();
    case Kind::Results:
      return Value(detail::getOpResultImpl(static_cast<const Operation *>(base),
                                           start + static_cast<unsigned>(i)));
    }
    return Value();
  }
  type_range getTypes() const { return type_range(*this); }
  type_range getType() const { return getTypes(); }
  ValueRange slice(size_t subStart, size_t n) const {
    assert(subStart + n <= count);
    // Copying first keeps kind and, for results, the owner. What moves then depends on the kind: a
    // pointer for values and operands, the first result number for results.
    ValueRange result = *this;
    result.count = static_cast<unsigned>(n);
    switch (kind) {
    case Kind::Values:
      result.base = static_cast<const Value *>(base) + subStart;
      break;
    case Kind::Operands:
      result.base = static_cast<const OpOperand *>(base) + subStart;
      break;
    case Kind::Results:
      result.start = start + static_cast<unsigned>(subStart);
      break;
    }
    return result;
  }
  // n must not exceed count, whereas take_front below clamps it.
  ValueRange drop_front(size_t n = 1) const { return slice(n, count - n); }
  ValueRange drop_back(size_t n = 1) const { return slice(0, count - n); }
  ValueRange take_front(size_t n = 1) const { return slice(0, n < count ? n : count); }

private:
  enum class Kind : uint8_t { Values, Operands, Results };
  const void *base = nullptr;
  // Used only for results. The other kinds fold their offset into base and leave this at 0.
  unsigned start = 0;
  unsigned count = 0;
  // The default, together with a null base and a count of 0, makes a default-constructed range a
  // valid empty one.
  Kind kind = Kind::Values;
};

/// An array of types, or the types of a range of values.
class TypeRange : public detail::IndexedRangeBase<TypeRange, Type> {
public:
  using iterator = detail::IndexedIterator<TypeRange, Type>;

  TypeRange() = default;
  // Stores the address of the type, so a range built from a temporary must not outlast the full
  // expression.
  TypeRange(const Type &type) : types(&type), count(1) {}
  TypeRange(ArrayRef<Type> list) : types(list.data()), count(list.size()) {}
  template <typename Arg>
  requires(std::is_constructible_v<ArrayRef<Type>, const Arg &> &&
           !std::is_same_v<std::decay_t<Arg>, ArrayRef<Type>> &&
           !std::is_convertible_v<const Arg &, Type>) TypeRange(const Arg &list)
      : TypeRange(ArrayRef<Type>(list)) {}
  // Keeps a copy of the value view and looks types up on access, so no array of types is built.
  // The values behind the view must stay alive.
  TypeRange(ValueRange values) : values(values), count(values.size()), ofValues(true) {}
  // Needed because C++ allows only one user-defined conversion in an implicit chain, and going
  // from an operand range through ValueRange would take two. The ResultRange form exists for the
  // same reason.
  TypeRange(OperandRange values) : TypeRange(ValueRange(values)) {}
  TypeRange(ResultRange values) : TypeRange(ValueRange(values)) {}
  // Unwraps the type view to the values under it, so the result of getTypes() on an operand,
  // result or value range can be passed where a TypeRange is expected.
  template <typename RangeT>
  requires(std::is_constructible_v<ValueRange, const RangeT &>)
      TypeRange(const ValueTypeRange<RangeT> &range)
      : TypeRange(ValueRange(range.getValues())) {}

  size_t size() const { return count; }
  iterator begin() const { return iterator(*this, 0); }
  iterator end() const { return iterator(*this, count); }
  Type dereference(size_t i) const { return ofValues ? values[i].getType() : types[i]; }
  TypeRange slice(size_t subStart, size_t n) const {
    assert(subStart + n <= count);
    TypeRange result = *this;
    result.count = n;
    // Just the active source is moved. The inactive one stays empty or null, and offsetting it
    // would be meaningless.
    if (ofValues)
      result.values = values.slice(subStart, n);
    else
      result.types = types + subStart;
    return result;
  }
  TypeRange drop_front(size_t n = 1) const { return slice(n, count - n); }
  TypeRange take_front(size_t n = 1) const { return slice(0, n < count ? n : count); }

  // The sizes must be compared first, because this form of std::equal takes no end for b and would
  // read past it if b were shorter. Elements are compared as types, so an array of types can equal
  // the types of some values.
  friend bool operator==(const TypeRange &a, const TypeRange &b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
  }
  friend bool operator!=(const TypeRange &a, const TypeRange &b) { return !(a == b); }

private:
  const Type *types = nullptr;
  ValueRange values;
  // Kept for both sources, so size() needs no branch. It must agree with values.size() whenever
  // ofValues is set.
  size_t count = 0;
  bool ofValues = false;
};

/// A run of regions: an op's own regions, the regions an OperationState
/// owns, or an array of region pointers.
class RegionRange : public detail::IndexedRangeBase<RegionRange, Region *> {
public:
  using iterator = detail::IndexedIterator<RegionRange, Region *>;

  RegionRange() = default;
  RegionRange(MutableArrayRef<Region> regions);
  // Views the owning pointers without taking them over. The array must stay alive and in place
  // while the range is used.
  RegionRange(ArrayRef<std::unique_ptr<Region>> regions)
      : base(regions.data()), count(regions.size()), kind(Kind::Owned) {}
  RegionRange(ArrayRef<Region *> regions)
      : base(regions.data()), count(regions.size()), kind(Kind::Pointers) {}

  size_t size() const { return count; }
  iterator begin() const { return iterator(*this, 0); }
  iterator end() const { return iterator(*this, count); }
  Region *dereference(size_t i) const;

private:
  // Records how base was filled. A new form needs both a constructor that sets it and a case in
  // dereference().
  enum class Kind : uint8_t { Inline, Owned, Pointers };
  const void *base = nullptr;
  size_t count = 0;
  Kind kind = Kind::Inline;
};

/// A slice of an operation's operands that can be edited in place. For an op
/// with operand segments it also carries the segment (group index and the
/// current "operandSegmentSizes" attribute) so that a length change is
/// written back to the op.
class MutableOperandRange {
public:
  using OperandSegment = std::pair<unsigned, NamedAttribute>;

  // The segments are copied into the range, so the array passed in need not outlive the call.
  // Without segments, length changes are not written to any attribute.
  MutableOperandRange(Operation *owner, unsigned start, unsigned length,
                      ArrayRef<OperandSegment> operandSegments = {});
  /// All operands of `owner`.
  explicit MutableOperandRange(Operation *owner);
  /// The single operand `operand`.
  MutableOperandRange(OpOperand &operand);

  /// A sub-range; `segment` is added to the segments kept up to date.
  MutableOperandRange slice(unsigned subStart, unsigned subLen,
                            std::optional<OperandSegment> segment = std::nullopt) const;

  // The editing methods change the operands first and then adjust the length and segments, so this
  // range can be used again straight after an edit.
  void append(ValueRange values);
  void assign(ValueRange values);
  void assign(Value value);
  void erase(unsigned subStart, unsigned subLen = 1);
  void clear();

  unsigned size() const { return length; }
  bool empty() const { return length == 0; }
  Operation *getOwner() const { return owner; }
  // Unlike OperandRange, an empty range still reports its real position, which is where append()
  // would insert.
  unsigned getBeginOperandIndex() const { return start; }
  // A view into this object's own storage, valid only while the range lives and its segments are
  // not replaced.
  ArrayRef<OperandSegment> getOperandSegments() const { return operandSegments; }

  // The result has a fixed count, so take a new one after an edit that changes the length.
  operator OperandRange() const;
  OperandRange getAsOperandRange() const { return *this; }
  OpOperand &operator[](unsigned index) const;
  OpOperand *begin() const;
  OpOperand *end() const;

private:
  // Must be called once per edit with the final length, since it works from the difference to the
  // stored one.
  void updateLength(unsigned newLength);

  // Not owned, and must not be null: the constructor already reads its operand count.
  Operation *owner;
  // No edit through this range moves it. If operands are inserted or erased before this position
  // by other means, the range then covers different operands.
  unsigned start;
  unsigned length;
  // Each entry pairs a group index with its sizes attribute. Nested slices can add further
  // entries, and a length change is applied to each of them.
  SmallVector<OperandSegment, 1> operandSegments;
};

} // namespace vextal

#endif // VEXTAL_IR_VALUE_RANGE_H

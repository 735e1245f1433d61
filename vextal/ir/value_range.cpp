//===- value_range.cpp - Ranges of values, types and regions --------------===//

#include "vextal/ir/value_range.h"

#include "vextal/ir/operation.h"
#include "vextal/ir/region.h"

using namespace vextal;

// An empty range answers 0 without touching the first slot, since that pointer may be null or one
// past the last operand. So slice(2, 0) of an operand list reports 0, not 2.
unsigned OperandRange::getBeginOperandIndex() const {
  return count == 0 ? 0 : first->getOperandNumber();
}

//===----------------------------------------------------------------------===//
// ResultRange
//===----------------------------------------------------------------------===//

bool ResultRange::use_empty() const {
  // One used result settles the answer, so the scan stops there. A range with no results counts as
  // unused.
  for (OpResult result : *this)
    if (!result.use_empty())
      return false;
  return true;
}

void ResultRange::replaceAllUsesWith(ArrayRef<Value> values) const {
  assert(values.size() == size() && "replacing with a different number of values");
  for (size_t i = 0, e = size(); i != e; ++i)
    (*this)[i].replaceAllUsesWith(values[i]);
}

// Pairs by position within this range, not by result number: with results 2 and 3 in the range, op
// must have exactly two results, and result 2 is replaced by op's result 0, result 3 by its result
// 1.
void ResultRange::replaceAllUsesWith(Operation *op) const {
  assert(op->getNumResults() == size() && "replacing with a different number of values");
  for (size_t i = 0, e = size(); i != e; ++i)
    (*this)[i].replaceAllUsesWith(op->getResult(static_cast<unsigned>(i)));
}

// The same predicate is passed along for every result, so it can be asked about uses of different
// results and must tell them apart itself if that matters.
void ResultRange::replaceUsesWithIf(ArrayRef<Value> values,
                                    function_ref<bool(OpOperand &)> shouldReplace) const {
  assert(values.size() == size() && "replacing with a different number of values");
  for (size_t i = 0, e = size(); i != e; ++i)
    (*this)[i].replaceUsesWithIf(values[i], shouldReplace);
}

//===----------------------------------------------------------------------===//
// RegionRange
//===----------------------------------------------------------------------===//

RegionRange::RegionRange(MutableArrayRef<Region> regions)
    : base(regions.data()), count(regions.size()), kind(Kind::Inline) {}

// The three storage forms need different steps. Inline regions lie side by side, so the step is a
// whole Region. The other two are arrays of pointers, and the owned form hands out the raw pointer
// while ownership stays with the array.
Region *RegionRange::dereference(size_t i) const {
  switch (kind) {
  case Kind::Inline:
    return const_cast<Region *>(static_cast<const Region *>(base)) + i;
  case Kind::Owned:
    return static_cast<const std::unique_ptr<Region> *>(base)[i].get();
  case Kind::Pointers:
    return static_cast<Region *const *>(base)[i];
  }
  return nullptr;
}

//===----------------------------------------------------------------------===//
// MutableOperandRange
//===----------------------------------------------------------------------===//

MutableOperandRange::MutableOperandRange(Operation *owner, unsigned start, unsigned length,
                                         ArrayRef<OperandSegment> operandSegments)
    : owner(owner), start(start), length(length),
      operandSegments(operandSegments.begin(), operandSegments.end()) {
  // The range may end exactly at the last operand, and an empty range may start there, which is
  // how a trailing empty group is described.
  assert(start + length <= owner->getNumOperands() && "range past the operands");
}

// No segments are attached, so edits through this range change the operand list but no segment
// attribute.
MutableOperandRange::MutableOperandRange(Operation *owner)
    : MutableOperandRange(owner, 0, owner->getNumOperands()) {}

MutableOperandRange::MutableOperandRange(OpOperand &operand)
    : MutableOperandRange(operand.getOwner(), operand.getOperandNumber(), 1) {}

MutableOperandRange MutableOperandRange::slice(unsigned subStart, unsigned subLen,
                                               std::optional<OperandSegment> segment) const {
  assert(subStart + subLen <= length && "slice past the range");
  // Offsets add up: slicing at 1 from a range that starts at operand 3 gives a start of 4. The
  // slice gets its own copy of the length and segments, so editing it leaves the length stored in
  // this range as it was.
  MutableOperandRange result(owner, start + subStart, subLen, operandSegments);
  if (segment)
    result.operandSegments.push_back(*segment);
  return result;
}

void MutableOperandRange::append(ValueRange values) {
  if (values.empty())
    return;
  // New values go just behind the range's last operand, so the old length must still be in place
  // here. With start 2 and length 3 they are inserted at operand 5.
  owner->insertOperands(start + length, values);
  updateLength(length + static_cast<unsigned>(values.size()));
}

void MutableOperandRange::assign(ValueRange values) {
  owner->setOperands(start, length, values);
  // An equal count swaps operands one for one, so group sizes stay valid and no attribute is
  // rebuilt.
  if (length != values.size())
    updateLength(static_cast<unsigned>(values.size()));
}

void MutableOperandRange::assign(Value value) {
  // Replacing one operand by one needs no resize and no segment update. The general path below
  // also covers an empty range, which grows to 1, and a longer one, which shrinks to 1.
  if (length == 1) {
    owner->setOperand(start, value);
    return;
  }
  owner->setOperands(start, length, ValueRange(value));
  updateLength(1);
}

// subStart counts from the beginning of this range, not from operand 0 of the op.
void MutableOperandRange::erase(unsigned subStart, unsigned subLen) {
  assert(subStart + subLen <= length && "erasing past the range");
  if (subLen == 0)
    return;
  owner->eraseOperands(start + subStart, subLen);
  updateLength(length - subLen);
}

void MutableOperandRange::clear() {
  if (length == 0)
    return;
  owner->eraseOperands(start, length);
  updateLength(0);
}

MutableOperandRange::operator OperandRange() const {
  return owner->getOperands().slice(start, length);
}

OpOperand &MutableOperandRange::operator[](unsigned index) const {
  assert(index < length && "index out of range");
  return owner->getOpOperand(start + index);
}

// The pointer is worked out anew from the owner on each call, but one obtained before an edit
// should not be kept across it.
OpOperand *MutableOperandRange::begin() const { return owner->getOpOperands().data() + start; }
OpOperand *MutableOperandRange::end() const { return begin() + length; }

// Bookkeeping only: the callers have already changed the operands. The difference is applied
// rather than newLength itself because the range may cover just part of a group. Erasing a slice
// of 2 from a group of 4 gives diff -2, and the group size becomes 2.
void MutableOperandRange::updateLength(unsigned newLength) {
  // Signed difference: the group may shrink.
  int64_t diff = static_cast<int64_t>(newLength) - static_cast<int64_t>(length);
  length = newLength;
  for (OperandSegment &segment : operandSegments) {
    auto sizes = dyn_cast_or_null<DenseI32ArrayAttr>(segment.second.getValue());
    // A segment whose attribute is absent, of another kind, or too short for the group index is
    // passed over, while the remaining segments are still updated.
    if (!sizes || segment.first >= sizes.size())
      continue;
    // The sizes are edited in a copy and a new attribute is made from it. For sizes 1, 2, 1 and
    // group 1 growing from 2 to 3, the result is 1, 3, 1.
    SmallVector<int32_t, 8> newSizes(sizes.asArrayRef().begin(), sizes.asArrayRef().end());
    newSizes[segment.first] = static_cast<int32_t>(newSizes[segment.first] + diff);
    auto newAttr = DenseI32ArrayAttr::get(owner->getContext(), newSizes);
    // The stored segment must follow too, because the next length change through this range starts
    // from its sizes.
    segment.second.setValue(newAttr);
    // Keep the properties record (or the dictionary) in step.
    owner->setAttr(segment.second.getName(), newAttr);
  }
}

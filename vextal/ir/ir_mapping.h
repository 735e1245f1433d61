//===- ir_mapping.h - Old -> new values, blocks and operations ---*- C++ -*-===//
//
// Records what replaced what while cloning or inlining.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_IR_MAPPING_H
#define VEXTAL_IR_IR_MAPPING_H

#include "vextal/ir/block.h"
#include "vextal/ir/value.h"
#include "vextal/ir/value_range.h"
#include "vextal/support/imports.h"

#include <cassert>

namespace vextal {
// Keeps three independent tables, for values, blocks and operations, and picks one by the
// argument's overload. Cloning code fills them through map() and later asks for replacements. The
// lookups differ only in how they treat a missing entry: return null, return the source itself, or
// assert. The tables hold plain handles and pointers, so erasing or clearing entries leaves the IR
// untouched.
class Operation;

class IRMapping {
public:
  // Mapping the same source again overwrites its earlier target.
  void map(Value from, Value to) { valueMap[from] = to; }
  void map(Block *from, Block *to) { blockMap[from] = to; }
  void map(Operation *from, Operation *to) { operationMap[from] = to; }
  /// Maps each value of `from` to the value at the same position in `to`.
  template <typename FromRange, typename ToRange>
  requires requires(FromRange &&f, ToRange &&t) {
    // Restricts this overload to ranges, so single values, blocks and operations go to the
    // overloads above.
    f.begin();
    t.begin();
  }
  void map(FromRange &&from, ToRange &&to) {
    auto toIt = to.begin();
    // Only `from` bounds the loop, so `to` must be at least as long. Mapping (a, b) to (x, y)
    // records a to x, then b to y.
    for (auto fromIt = from.begin(); fromIt != from.end(); ++fromIt, ++toIt)
      map(Value(*fromIt), Value(*toIt));
  }

  // Tests for the key alone: a source mapped to a null target counts as contained, though
  // lookupOrNull returns null for it.
  bool contains(Value from) const { return valueMap.contains(from); }
  bool contains(Block *from) const { return blockMap.contains(from); }
  bool contains(Operation *from) const { return operationMap.contains(from); }

  /// The mapping, or null.
  Value lookupOrNull(Value from) const { return valueMap.lookup(from); }
  Block *lookupOrNull(Block *from) const { return blockMap.lookup(from); }
  Operation *lookupOrNull(Operation *from) const { return operationMap.lookup(from); }

  /// The mapping, or `from` itself.
  Value lookupOrDefault(Value from) const {
    Value to = lookupOrNull(from);
    // A source mapped to null also falls back to itself.
    return to ? to : from;
  }
  Block *lookupOrDefault(Block *from) const {
    Block *to = lookupOrNull(from);
    return to ? to : from;
  }
  Operation *lookupOrDefault(Operation *from) const {
    Operation *to = lookupOrNull(from);
    return to ? to : from;
  }

  /// The mapping, which must exist.
  Value lookup(Value from) const { return lookupImpl(from); }
  Block *lookup(Block *from) const { return lookupImpl(from); }
  Operation *lookup(Operation *from) const { return lookupImpl(from); }

  void erase(Value from) { valueMap.erase(from); }
  void erase(Block *from) { blockMap.erase(from); }
  void erase(Operation *from) { operationMap.erase(from); }
  void clear() {
    valueMap.clear();
    blockMap.clear();
    operationMap.clear();
  }

  // These return references to the live tables, so later map(), erase() or clear() calls show
  // through them.
  const DenseMap<Value, Value> &getValueMap() const { return valueMap; }
  const DenseMap<Block *, Block *> &getBlockMap() const { return blockMap; }
  const DenseMap<Operation *, Operation *> &getOperationMap() const { return operationMap; }

private:
  template <typename T> T lookupImpl(T from) const {
    T to = lookupOrNull(from);
    // The check disappears when asserts are disabled; a missing entry then comes back as null.
    assert(to && "expected a mapping");
    return to;
  }

  DenseMap<Value, Value> valueMap;
  DenseMap<Block *, Block *> blockMap;
  DenseMap<Operation *, Operation *> operationMap;
};

} // namespace vextal

#endif // VEXTAL_IR_IR_MAPPING_H

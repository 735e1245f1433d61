//===- nesting.h - How deep the text form of IR nests -----------*- C++ -*-===//
//
// One rule bounds how deep IR may nest, for the text parser and the bytecode
// reader alike, so that whatever either accepts prints as text that parses
// again. The rule counts the levels of the generic text form:
//
// - a region opens a level, and the block arguments sit inside it;
// - so do the `[` of an array or of a dense literal's list, the `{` of a
//   dictionary, and a type that holds others (complex, tensor, memref,
//   function) or a kind of another dialect (one level);
// - an operation sits at the level of the regions around it, counted from
//   the module that holds the file's operations, written or implied: in a
//   file that is not a single `module` they are one level down, inside the
//   module the parser makes for them;
// - its attribute dictionary and properties (`{...}`, `<{...}>`) are
//   dictionaries; its signature adds only the levels of its types.
//
// Nothing may reach past kMaxNestingDepth levels.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_NESTING_H
#define VEXTAL_IR_NESTING_H

#include "vextal/ir/attribute.h"
#include "vextal/ir/type.h"
#include "vextal/support/dense_map.h"

namespace vextal {
class DenseElementsAttr;
class Operation;

inline constexpr unsigned kMaxNestingDepth = 256;

/// Counts levels by the rule above. Levels of containers are remembered, so
/// measuring a large attribute again (it is shared by many ops) is a lookup.
class NestingMeter {
public:
  /// 0 for `i32` or `1 : i32`, 1 for `tensor<4xf32>` or `[1]`, 2 for `[[1]]`.
  unsigned getLevels(Type type) {
    // Ops repeat their types: the last one answers most questions.
    if (type == lastType)
      return lastTypeLevels;
    lastTypeLevels = measure(type);
    lastType = type;
    return lastTypeLevels;
  }
  unsigned getLevels(Attribute attr);
  /// The levels an operation's attributes, properties and operand and result
  /// types reach above the operation's own level.
  unsigned getOperationLevels(Operation *op);
  /// The levels its block arguments reach above the operation's level (one
  /// for the region, plus their types); 0 without arguments.
  unsigned getBlockArgumentLevels(Operation *op);

  /// The `[` levels of a dense literal's list: none for a splat, else one per
  /// dimension down to the first empty one.
  static unsigned getDenseLiteralLevels(DenseElementsAttr attr);

private:
  unsigned measure(Type type);

  DenseMap<const void *, unsigned> known;
  Type lastType;
  unsigned lastTypeLevels = 0;
};

} // namespace vextal

#endif // VEXTAL_IR_NESTING_H

//===- nesting.cpp - How deep the text form of IR nests -------------------===//

#include "vextal/ir/nesting.h"

#include "vextal/ir/block.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/ir/location.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/operation_name.h"
#include "vextal/ir/region.h"

#include <algorithm>

namespace vextal {

// Measures bracket depth by mutual recursion: a type can lead into an attribute (a tensor's
// encoding) and an attribute into a type (a type attribute, a dense literal). Siblings combine by
// maximum, and a container adds one level on top of its deepest child. Function types and
// container attributes share one memo table, keyed by their opaque pointers. The operation queries
// only take maxima over these results and do not visit nested operations.
unsigned NestingMeter::measure(Type type) {
  // Scalars first: they are most of what is measured.
  if (type.isIntOrIndexOrFloat() || isa<NoneType, TokenType>(type))
    return 0;
  if (auto complex = dyn_cast<ComplexType>(type))
    return 1 + getLevels(complex.getElementType());
  if (auto tensor = dyn_cast<RankedTensorType>(type)) {
    unsigned inner = getLevels(tensor.getElementType());
    // The encoding sits beside the element type inside the same brackets, so the deeper one
    // counts: f32 gives 0, an encoding {a = [1]} gives 2, and the tensor 3.
    if (Attribute encoding = tensor.getEncoding())
      inner = std::max(inner, getLevels(encoding));
    return 1 + inner;
  }
  if (auto tensor = dyn_cast<UnrankedTensorType>(type))
    return 1 + getLevels(tensor.getElementType());
  if (auto memref = dyn_cast<MemRefType>(type))
    return 1 + getLevels(memref.getElementType());
  auto function = dyn_cast<FunctionType>(type);
  if (!function)
    return 1; // A kind of another dialect.
  if (auto it = known.find(type.getAsOpaquePointer()); it != known.end())
    return it->second;
  unsigned inner = 0;
  for (Type input : function.getInputs())
    inner = std::max(inner, getLevels(input));
  for (Type result : function.getResults())
    inner = std::max(inner, getLevels(result));
  // Stored only after the recursion, by a fresh lookup, because the nested calls may themselves
  // insert into the table and invalidate an earlier iterator.
  known[type.getAsOpaquePointer()] = 1 + inner;
  return 1 + inner;
}

unsigned NestingMeter::getLevels(Attribute attr) {
  // These kinds must be caught here, or the fallback for other dialects below would count them as
  // one level.
  if (isa<IntegerAttr, FloatAttr, StringAttr, UnitAttr, SymbolRefAttr, DenseArrayAttr,
          LocationAttr>(attr))
    return 0;
  if (auto type = dyn_cast<TypeAttr>(attr))
    return getLevels(type.getValue());
  if (auto resource = dyn_cast<DenseResourceElementsAttr>(attr))
    return getLevels(resource.getType());
  // Past this check only three kinds remain, which the final cast to a dense literal relies on.
  if (!isa<ArrayAttr, DictionaryAttr, DenseElementsAttr>(attr))
    return 1; // A kind of another dialect.
  if (auto it = known.find(attr.getAsOpaquePointer()); it != known.end())
    return it->second;
  unsigned levels = 0;
  if (auto array = dyn_cast<ArrayAttr>(attr)) {
    for (Attribute element : array)
      levels = std::max(levels, getLevels(element));
    // Outside the loop, so an empty array still counts its own bracket as 1.
    ++levels;
  } else if (auto dict = dyn_cast<DictionaryAttr>(attr)) {
    for (const NamedAttribute &entry : dict)
      levels = std::max(levels, getLevels(entry.getValue()));
    ++levels;
  } else {
    auto dense = cast<DenseElementsAttr>(attr);
    // The list and the type are siblings: a non-splat 2x3 tensor of f32 gives max(2, 1) = 2, a
    // splat max(0, 1) = 1.
    levels = std::max(getDenseLiteralLevels(dense), getLevels(dense.getType()));
  }
  known[attr.getAsOpaquePointer()] = levels;
  return levels;
}

unsigned NestingMeter::getOperationLevels(Operation *op) {
  unsigned levels = 0;
  for (Type type : op->getResultTypes())
    levels = std::max(levels, getLevels(type));
  for (Type type : op->getOperandTypes())
    levels = std::max(levels, getLevels(type));
  // An empty dictionary is not printed.
  if (!op->getAttrs().empty())
    levels = std::max(levels, getLevels(op->getAttrDictionary()));
  if (op->getPropertiesStorageSize()) {
    // `<{...}>`: the inherent attributes, when there are any, as a
    // dictionary. Listed rather than built: most ops are measured while
    // they are parsed, and making a dictionary for each costs a lookup in
    // the context.
    NamedAttrList inherent;
    op->getName().getImpl()->populateInherentAttrs(op, inherent);
    if (!inherent.empty()) {
      unsigned inner = 0;
      for (const NamedAttribute &attr : inherent)
        inner = std::max(inner, getLevels(attr.getValue()));
      // Matches what a real dictionary would measure: a property holding [1] gives 1 + 1 = 2.
      levels = std::max(levels, 1 + inner);
    }
  }
  return levels;
}

unsigned NestingMeter::getBlockArgumentLevels(Operation *op) {
  unsigned levels = 0;
  if (!op->getNumRegions())
    return levels;
  for (Region &region : op->getRegions())
    for (Block &block : region)
      for (BlockArgument argument : block.getArguments())
        levels = std::max(levels, 1 + getLevels(argument.getType()));
  return levels;
}

unsigned NestingMeter::getDenseLiteralLevels(DenseElementsAttr attr) {
  if (attr.isSplat())
    return 0;
  ArrayRef<int64_t> shape = attr.getType().getShape();
  // Nothing is nested below an empty dimension: shape 2x0x3 stops at index 1 and gives 2. Rank 0
  // skips the loop and gives 0.
  for (size_t i = 0; i < shape.size(); ++i)
    if (shape[i] == 0)
      return static_cast<unsigned>(i + 1);
  return static_cast<unsigned>(shape.size());
}

} // namespace vextal

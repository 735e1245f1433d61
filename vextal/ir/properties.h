//===- properties.h - Building blocks of generated properties records -*- C++ -*-===//
//
// An operation with inherent attributes keeps them in a properties record: a
// plain struct of attribute handles (alphabetical by attribute name), in the
// dialects that ask for it unit attributes as one bit each, and, for ops
// with operand segments, a fixed array of segment sizes. The generated
// code of each op (tools/opgen) converts, hashes and edits its record through
// the helpers below, so that every op shares one implementation of the rules
// and one set of messages.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_PROPERTIES_H
#define VEXTAL_IR_PROPERTIES_H

#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/operation_name.h"
#include "vextal/support/imports.h"

#include <array>
#include <cstdint>
#include <type_traits>

namespace vextal {

/// The generic-form name of the operand segment sizes, and the older
/// spelling that the generic form still accepts.
inline constexpr StringRef kOperandSegmentSizesName = "operandSegmentSizes";
inline constexpr StringRef kLegacyOperandSegmentSizesName = "operand_segment_sizes";

inline bool isOperandSegmentSizesName(StringRef name) {
  return name == kOperandSegmentSizesName || name == kLegacyOperandSegmentSizesName;
}

/// Opens a diagnostic through `emitError`, or an inactive one that swallows
/// everything streamed into it when `emitError` is empty.
InFlightDiagnostic emitPropertyError(EmitErrorFn emitError);

/// Copies a dense array of 32-bit integers of exactly `storage.size()`
/// entries into `storage`; anything else is reported and refused.
LogicalResult convertFromAttribute(MutableArrayRef<int32_t> storage, Attribute attr,
                                   EmitErrorFn emitError);
/// The dense i32 array holding `storage`.
DenseI32ArrayAttr convertToAttribute(VextalContext *context, ArrayRef<int32_t> storage);

/// The identity of the empty record, the properties type of ops without
/// properties.
inline TypeID getEmptyPropertiesTypeID() { return TypeID::get<EmptyProperties>(); }

namespace detail {
/// `attr` as a dictionary; otherwise reports "expected DictionaryAttr to set
/// properties" and returns null.
DictionaryAttr getPropertiesDictionary(Attribute attr, EmitErrorFn emitError);
/// Reports "Invalid attribute `<name>` in property conversion: <attr>".
LogicalResult reportInvalidPropertyField(StringRef name, Attribute attr, EmitErrorFn emitError);
} // namespace detail

/// Stores entry `name` of `dict` in `field` when present. An entry of another
/// kind is reported and refused; an absent one leaves the field unchanged.
template <typename AttrT>
LogicalResult convertPropertyField(AttrT &field, DictionaryAttr dict, StringRef name,
                                   EmitErrorFn emitError) {
  Attribute attr = dict.get(name);
  if (!attr)
    return success();
  if constexpr (std::is_same_v<AttrT, Attribute>) {
    field = attr;
  } else {
    auto typed = dyn_cast<AttrT>(attr);
    if (!typed)
      return detail::reportInvalidPropertyField(name, attr, emitError);
    field = typed;
  }
  return success();
}

/// convertPropertyField of a unit attribute kept as a bit: sets `flag` when
/// the entry is a unit attribute, refuses another kind, leaves it when absent.
inline LogicalResult convertPropertyFlag(bool &flag, DictionaryAttr dict, StringRef name,
                                         EmitErrorFn emitError) {
  UnitAttr unit;
  if (failed(convertPropertyField(unit, dict, name, emitError)))
    return failure();
  if (unit)
    flag = true;
  return success();
}

/// The attribute a unit-attribute bit stands for: the unit attribute, or null.
inline Attribute getPropertyFlagAttr(VextalContext *context, bool flag) {
  return flag ? UnitAttr::get(context) : Attribute();
}

/// Reads the segment sizes of a generic-form dictionary: the current name,
/// else the older one; with neither the sizes stay as they are.
LogicalResult convertSegmentSizesFromDictionary(MutableArrayRef<int32_t> sizes, DictionaryAttr dict,
                                                EmitErrorFn emitError);

/// setInherentAttr of a field: a value of the field's kind is taken, anything
/// else (null included) clears the field.
template <typename AttrT> void setPropertyField(AttrT &field, Attribute value) {
  if constexpr (std::is_same_v<AttrT, Attribute>)
    field = value;
  else
    field = dyn_cast_or_null<AttrT>(value);
}

/// setInherentAttr of the segment sizes: only a dense i32 array of exactly
/// the right length is taken; anything else changes nothing.
void setSegmentSizesFromAttr(MutableArrayRef<int32_t> sizes, Attribute value);

/// Appends `name = field` when the field is set.
inline void appendPropertyField(SmallVectorImpl<NamedAttribute> &attrs, VextalContext *context,
                                StringRef name, Attribute field) {
  if (field)
    attrs.push_back(NamedAttribute(StringAttr::get(context, name), field));
}
inline void appendPropertyField(NamedAttrList &attrs, StringRef name, Attribute field) {
  if (field)
    attrs.append(name, field);
}
/// The same for a unit attribute kept as a bit.
inline void appendPropertyFlag(SmallVectorImpl<NamedAttribute> &attrs, VextalContext *context,
                               StringRef name, bool flag) {
  if (flag)
    attrs.push_back(NamedAttribute(StringAttr::get(context, name), UnitAttr::get(context)));
}
inline void appendPropertyFlag(NamedAttrList &attrs, VextalContext *context, StringRef name,
                               bool flag) {
  if (flag)
    attrs.append(name, UnitAttr::get(context));
}

/// The hash of one attribute field (a null field hashes as the null handle).
inline hash_code hashPropertyField(Attribute field) { return hash_value(field); }
/// The hash of a unit attribute kept as a bit.
inline hash_code hashPropertyFlag(bool flag) { return hash_value(flag); }
/// The hash of the segment sizes as a range of 32-bit integers.
inline hash_code hashSegmentSizes(ArrayRef<int32_t> sizes) {
  return hash_combine_range(sizes.begin(), sizes.end());
}

/// Start and length of group `index` of an op with operand segments.
/// Negative sizes count as 0 (the segment verifier reports them), and the
/// start saturates instead of overflowing.
std::pair<unsigned, unsigned> getSegmentIndexAndLength(ArrayRef<int32_t> sizes, unsigned index);

/// Start and length of group `index` of an op without segments and at most
/// one variadic (or optional) group: `isVariadic` marks the groups, and the
/// variadic group takes what the others leave of `numOperands`.
std::pair<unsigned, unsigned> getVariadicGroupIndexAndLength(ArrayRef<bool> isVariadic,
                                                             unsigned index, unsigned numOperands);

} // namespace vextal

#endif // VEXTAL_IR_PROPERTIES_H

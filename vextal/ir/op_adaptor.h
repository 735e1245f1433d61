//===- op_adaptor.h - Generic bases of generated op adaptors -----*- C++ -*-===//
//
// An adaptor reads an operation's operands, attributes, properties and
// regions without needing the operation itself: over the op's own values
// (`FooOpAdaptor`), or over anything indexed like them, such as the constant
// operands a folder receives (`FooOpGenericAdaptor<ArrayRef<Attribute>>`).
// The generated classes add only the named accessors; the storage and the
// constructors live here once.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_OP_ADAPTOR_H
#define VEXTAL_IR_OP_ADAPTOR_H

#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/properties.h"
#include "vextal/ir/value_range.h"
#include "vextal/support/imports.h"

#include <optional>
#include <type_traits>
#include <utility>

namespace vextal {
namespace detail {

/// Operands [start, start + length) of `op`, clamped to its operand list so
/// that segment sizes that disagree with the operands never read past them
/// (the segment verifier reports the disagreement).
inline OperandRange getOperandSlice(Operation *op, unsigned start, unsigned length) {
  OperandRange all = op->getOperands();
  size_t first = start < all.size() ? start : all.size();
  size_t count = length < all.size() - first ? length : all.size() - first;
  return all.slice(first, count);
}
/// Results [start, start + length) of `op`, clamped likewise.
inline ResultRange getResultSlice(Operation *op, unsigned start, unsigned length) {
  unsigned total = op->getNumResults();
  unsigned first = start < total ? start : total;
  unsigned count = length < total - first ? length : total - first;
  return op->getResults().slice(first, count);
}

/// What every adaptor keeps besides its operands: the attribute dictionary,
/// the operation name when known, a copy of the properties record and the
/// regions.
template <typename PropertiesT> class OpGenericAdaptorBase {
public:
  using Properties = PropertiesT;

  OpGenericAdaptorBase(DictionaryAttr attrs, const Properties &properties, RegionRange regions = {})
      : attrs(attrs), properties(properties), regions(regions) {}
  /// `properties` may be null (the record stays value-initialised).
  OpGenericAdaptorBase(DictionaryAttr attrs = {}, OpaqueProperties properties = {},
                       RegionRange regions = {})
      : attrs(attrs), regions(regions) {
    if (properties)
      this->properties = *properties.as<const Properties *>();
  }
  explicit OpGenericAdaptorBase(Operation *op)
      : attrs(op->getAttrDictionary()), name(op->getName()), regions(op->getRegions()) {
    if constexpr (!std::is_same_v<Properties, EmptyProperties>) {
      if (OpaqueProperties storage = op->getPropertiesStorage())
        properties = *storage.as<const Properties *>();
    }
  }

  DictionaryAttr getAttributes() const { return attrs; }
  const Properties &getProperties() const { return properties; }
  RegionRange getRegions() const { return regions; }
  Region &getRegion(unsigned index) const { return *regions[index]; }
  /// The operation name, known when built from an operation.
  std::optional<OperationName> getOperationName() const { return name; }

protected:
  DictionaryAttr attrs;
  std::optional<OperationName> name;
  Properties properties{};
  RegionRange regions;
};

} // namespace detail

/// Adds the operand range to a generated adaptor base `BaseT`. RangeT is a
/// ValueRange, an OperandRange or an ArrayRef<Attribute> (constant operands).
template <typename BaseT, typename RangeT> class OpGenericAdaptor : public BaseT {
public:
  using Properties = typename BaseT::Properties;
  using ValueT = std::remove_cvref_t<decltype(std::declval<const RangeT &>()[0])>;

  OpGenericAdaptor(RangeT values, DictionaryAttr attrs, const Properties &properties,
                   RegionRange regions = {})
      : BaseT(attrs, properties, regions), values(values) {}
  OpGenericAdaptor(RangeT values, DictionaryAttr attrs = {}, OpaqueProperties properties = {},
                   RegionRange regions = {})
      : BaseT(attrs, properties, regions), values(values) {}
  OpGenericAdaptor(RangeT values, const BaseT &base) : BaseT(base), values(values) {}
  OpGenericAdaptor(RangeT values, Operation *op) : BaseT(op), values(values) {}
  /// From an op class handle.
  template <typename OpT>
  requires requires(OpT op) {
    { op.getOperation() } -> std::convertible_to<Operation *>;
  }
  OpGenericAdaptor(RangeT values, OpT op) : BaseT(op.getOperation()), values(values) {}

  RangeT getOperands() const { return values; }

protected:
  /// Operands [start, start + length), clamped to the range so that an
  /// adaptor over inconsistent sizes never reads past its operands.
  RangeT getOperandSlice(unsigned start, unsigned length) const {
    size_t size = values.size();
    size_t first = start < size ? start : size;
    size_t count = length < size - first ? length : size - first;
    return values.slice(first, count);
  }
  /// The single operand at `start`, or an empty value when there is none.
  ValueT getOperandOrNull(unsigned start, unsigned length) const {
    if (length == 0 || start >= values.size())
      return ValueT();
    return values[start];
  }

  RangeT values;
};

} // namespace vextal

#endif // VEXTAL_IR_OP_ADAPTOR_H

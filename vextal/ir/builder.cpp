//===- builder.cpp - Convenience constructors of types and attributes -----===//

#include "vextal/ir/builder.h"

namespace vextal {

// Forwards each short call to the static get of a type, attribute or location class, supplying the
// stored context where that class asks for one. The type getters double as building blocks: the
// fixed-width integer and float attribute helpers first obtain their type from them, then pass
// type and value on. Attributes built from an explicit type take their context from that type
// instead. No method here changes the builder, so calls may come in any order.
IndexType Builder::getIndexType() { return IndexType::get(context); }
IntegerType Builder::getI1Type() { return IntegerType::get(context, 1); }
IntegerType Builder::getI8Type() { return IntegerType::get(context, 8); }
IntegerType Builder::getI16Type() { return IntegerType::get(context, 16); }
IntegerType Builder::getI32Type() { return IntegerType::get(context, 32); }
IntegerType Builder::getI64Type() { return IntegerType::get(context, 64); }
IntegerType Builder::getIntegerType(unsigned width) { return IntegerType::get(context, width); }
// The flag chooses between Signed and Unsigned only, so a signless type cannot be requested
// through this overload.
IntegerType Builder::getIntegerType(unsigned width, bool isSigned) {
  return IntegerType::get(context, width, isSigned ? IntegerType::Signed : IntegerType::Unsigned);
}
FloatType Builder::getF16Type() { return Float16Type::get(context); }
FloatType Builder::getBF16Type() { return BFloat16Type::get(context); }
FloatType Builder::getF32Type() { return Float32Type::get(context); }
FloatType Builder::getF64Type() { return Float64Type::get(context); }
NoneType Builder::getNoneType() { return NoneType::get(context); }
FunctionType Builder::getFunctionType(ArrayRef<Type> inputs, ArrayRef<Type> results) {
  return FunctionType::get(context, inputs, results);
}

IntegerAttr Builder::getIndexAttr(int64_t value) { return IntegerAttr::get(getIndexType(), value); }
IntegerAttr Builder::getI64IntegerAttr(int64_t value) {
  return IntegerAttr::get(getI64Type(), value);
}
IntegerAttr Builder::getI32IntegerAttr(int32_t value) {
  return IntegerAttr::get(getI32Type(), value);
}
IntegerAttr Builder::getI16IntegerAttr(int16_t value) {
  return IntegerAttr::get(getI16Type(), value);
}
// The int8_t is widened to int64_t with its sign and then cut back to 8 bits, so -1 ends up as the
// bit pattern 0xFF.
IntegerAttr Builder::getI8IntegerAttr(int8_t value) { return IntegerAttr::get(getI8Type(), value); }
// The value is fitted to the width of the type: 300 with an 8-bit type keeps the low 8 bits, which
// is 44.
IntegerAttr Builder::getIntegerAttr(Type type, int64_t value) {
  return IntegerAttr::get(type, value);
}
// Nothing is resized here: the bit width of the APInt must already equal the storage width of the
// type.
IntegerAttr Builder::getIntegerAttr(Type type, const APInt &value) {
  return IntegerAttr::get(type, value);
}
BoolAttr Builder::getBoolAttr(bool value) { return BoolAttr::get(context, value); }
UnitAttr Builder::getUnitAttr() { return UnitAttr::get(context); }
StringAttr Builder::getStringAttr(StringRef value) { return StringAttr::get(context, value); }
// The type must be a FloatType; the double is converted to its format first, so a narrower format
// may round it.
FloatAttr Builder::getFloatAttr(Type type, double value) { return FloatAttr::get(type, value); }
FloatAttr Builder::getFloatAttr(Type type, const APFloat &value) {
  return FloatAttr::get(type, value);
}
FloatAttr Builder::getF32FloatAttr(float value) { return FloatAttr::get(getF32Type(), value); }
FloatAttr Builder::getF64FloatAttr(double value) { return FloatAttr::get(getF64Type(), value); }
ArrayAttr Builder::getArrayAttr(ArrayRef<Attribute> value) {
  return ArrayAttr::get(context, value);
}
// Makes one IntegerAttr per element, keeping order and duplicates, whereas getDenseI64ArrayAttr
// keeps the numbers as raw data in a single attribute.
ArrayAttr Builder::getI64ArrayAttr(ArrayRef<int64_t> values) {
  SmallVector<Attribute, 8> attrs;
  for (int64_t value : values)
    attrs.push_back(getI64IntegerAttr(value));
  return getArrayAttr(attrs);
}
// The entries may come in any order; of several with the same name, the last one is kept.
DictionaryAttr Builder::getDictionaryAttr(ArrayRef<NamedAttribute> value) {
  return DictionaryAttr::get(context, value);
}
DenseI32ArrayAttr Builder::getDenseI32ArrayAttr(ArrayRef<int32_t> values) {
  return DenseI32ArrayAttr::get(context, values);
}
DenseI64ArrayAttr Builder::getDenseI64ArrayAttr(ArrayRef<int64_t> values) {
  return DenseI64ArrayAttr::get(context, values);
}
TypeAttr Builder::getTypeAttr(Type type) { return TypeAttr::get(type); }
FlatSymbolRefAttr Builder::getSymbolRefAttr(StringRef name) {
  return FlatSymbolRefAttr::get(context, name);
}
NamedAttribute Builder::getNamedAttr(StringRef name, Attribute value) {
  return NamedAttribute(getStringAttr(name), value);
}

Location Builder::getUnknownLoc() { return UnknownLoc::get(context); }
// Takes no context from the builder, unlike the StringRef overload, which passes it along with the
// text.
Location Builder::getFileLineColLoc(StringAttr filename, unsigned line, unsigned column) {
  return FileLineColLoc::get(filename, line, column);
}
Location Builder::getFileLineColLoc(StringRef filename, unsigned line, unsigned column) {
  return FileLineColLoc::get(context, filename, line, column);
}

} // namespace vextal

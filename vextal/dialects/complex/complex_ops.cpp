//===- complex_ops.cpp - complex.constant ---------------------------------===//

#include "vextal/dialects/complex/complex_ops.h"

#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"

#include "vextal/dialects/complex/complex_ops.cpp.inc"

namespace vextal::complex {

/// The type of an integer or float attribute, else null.
static Type getScalarType(Attribute attr) {
  if (auto intAttr = dyn_cast_or_null<IntegerAttr>(attr))
    return intAttr.getType();
  if (auto floatAttr = dyn_cast_or_null<FloatAttr>(attr))
    return floatAttr.getType();
  return {};
}

// Accepts only a two-element array whose parts both have exactly the element type: `[1.0 : f32,
// 2.0 : f32]` fits `complex<f32>` but not `complex<f64>`. A null value or type gives false.
bool ConstantOp::isBuildableWith(Attribute value, Type type) {
  auto complexType = dyn_cast_or_null<ComplexType>(type);
  auto parts = dyn_cast_or_null<ArrayAttr>(value);
  if (!complexType || !parts || parts.size() != 2)
    return false;
  Type elementType = complexType.getElementType();
  // A part that is neither an integer nor a float attribute yields a null type here, which does
  // not equal the element type, so it needs no test of its own.
  return getScalarType(parts[0]) == elementType && getScalarType(parts[1]) == elementType;
}

// Applies the same rules as isBuildableWith, but names the one that was broken. The size is
// checked before the parts are indexed.
LogicalResult ConstantOp::verify() {
  ArrayAttr parts = getValueAttr();
  if (parts.size() != 2)
    return emitOpError("requires 'value' to be a complex constant, represented as array of "
                       "two values, but got ")
           << parts.size() << " values";
  auto complexType = cast<ComplexType>(getComplex().getType());
  Type elementType = complexType.getElementType();
  Type real = getScalarType(parts[0]);
  Type imaginary = getScalarType(parts[1]);
  // Null types are caught here so that the message below has two real types to print.
  if (!real || !imaginary)
    return emitOpError("requires the parts of 'value' to be integer or float attributes");
  if (real != elementType || imaginary != elementType)
    return emitOpError("requires attribute's element types (")
           << real << ", " << imaginary << ") to match the element type of the op's return type ("
           << elementType << ")";
  return success();
}

OpFoldResult ConstantOp::fold(FoldAdaptor) { return getValueAttr(); }

/// `[re, im] {attrs} : complex<T>`.
ParseResult ConstantOp::parse(OpAsmParser &parser, OperationState &result) {
  ArrayAttr value;
  Type type;
  // Only the array form is enforced while parsing; the number of parts and their types are left to
  // the verifier.
  if (parser.parseAttribute(value) || parser.parseOptionalAttrDict(result.attributes) ||
      parser.parseColonType(type))
    return failure();
  result.getOrAddProperties<Properties>().value = value;
  result.addTypes(type);
  return success();
}

void ConstantOp::print(OpAsmPrinter &p) {
  p << ' ';
  // The value can be null in an op that has not been verified, so printing falls back to a
  // placeholder.
  if (ArrayAttr value = getValueAttr())
    p.printAttribute(value);
  else
    p << "<<null>>";
  p.printOptionalAttrDict((*this)->getAttrs());
  p << " : " << getComplex().getType();
}

void ConstantOp::getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn) {
  setNameFn(getComplex(), "cst");
}

} // namespace vextal::complex

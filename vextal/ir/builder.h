//===- builder.h - Convenience constructors of types and attributes -*- C++ -*-===//
//
// Builder is a thin wrapper over a context with short names for the common
// types, attributes and locations. OpBuilder extends it with op creation.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_BUILDER_H
#define VEXTAL_IR_BUILDER_H

#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/context.h"
#include "vextal/ir/location.h"

namespace vextal {

// Gives access to the types, attributes and locations of one context, which is fixed at
// construction and is the only state. The getters differ mainly in how much the caller supplies:
// some imply the type, others take it as an argument and expect the value to suit it.
class Builder {
public:
  // The pointer is stored without a check and is not owned, so the context has to outlive the
  // builder.
  explicit Builder(VextalContext *context) : context(context) {}

  VextalContext *getContext() const { return context; }

  // Types.
  IndexType getIndexType();
  IntegerType getI1Type();
  IntegerType getI8Type();
  IntegerType getI16Type();
  IntegerType getI32Type();
  IntegerType getI64Type();
  IntegerType getIntegerType(unsigned width);
  // True gives a signed type and false an unsigned one; neither gives a signless type.
  IntegerType getIntegerType(unsigned width, bool isSigned);
  FloatType getF16Type();
  FloatType getBF16Type();
  FloatType getF32Type();
  FloatType getF64Type();
  NoneType getNoneType();
  FunctionType getFunctionType(ArrayRef<Type> inputs, ArrayRef<Type> results);

  // Attributes.
  IntegerAttr getIndexAttr(int64_t value);
  IntegerAttr getI64IntegerAttr(int64_t value);
  IntegerAttr getI32IntegerAttr(int32_t value);
  IntegerAttr getI16IntegerAttr(int16_t value);
  IntegerAttr getI8IntegerAttr(int8_t value);
  // Type must be an integer or index type; bits of the value beyond its width are dropped.
  IntegerAttr getIntegerAttr(Type type, int64_t value);
  // The width of the APInt must match the type exactly.
  IntegerAttr getIntegerAttr(Type type, const APInt &value);
  BoolAttr getBoolAttr(bool value);
  UnitAttr getUnitAttr();
  StringAttr getStringAttr(StringRef value);
  FloatAttr getFloatAttr(Type type, double value);
  // The value must already be in the float format of the type; the double overload converts
  // instead.
  FloatAttr getFloatAttr(Type type, const APFloat &value);
  FloatAttr getF32FloatAttr(float value);
  FloatAttr getF64FloatAttr(double value);
  ArrayAttr getArrayAttr(ArrayRef<Attribute> value);
  // Holds a separate IntegerAttr for each value; the dense variants below hold plain numbers.
  ArrayAttr getI64ArrayAttr(ArrayRef<int64_t> values);
  DictionaryAttr getDictionaryAttr(ArrayRef<NamedAttribute> value);
  DenseI32ArrayAttr getDenseI32ArrayAttr(ArrayRef<int32_t> values);
  DenseI64ArrayAttr getDenseI64ArrayAttr(ArrayRef<int64_t> values);
  TypeAttr getTypeAttr(Type type);
  FlatSymbolRefAttr getSymbolRefAttr(StringRef name);
  NamedAttribute getNamedAttr(StringRef name, Attribute value);

  // Locations.
  Location getUnknownLoc();
  Location getFileLineColLoc(StringAttr filename, unsigned line, unsigned column);
  Location getFileLineColLoc(StringRef filename, unsigned line, unsigned column);

protected:
  VextalContext *context;
};

} // namespace vextal

#endif // VEXTAL_IR_BUILDER_H

//===- constant_op.cpp - arith.constant -----------------------------------===//

#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/dialects/arith/arith_ops.h"

#include <string>

namespace vextal::arith {

//===----------------------------------------------------------------------===//
// ConstantOp
//===----------------------------------------------------------------------===//

void ConstantOp::build(OpBuilder &builder, OperationState &state, TypedAttr value) {
  // Taking the result type from the value makes the type equality that verify demands hold from
  // the start.
  build(builder, state, value.getType(), value);
}

/// The kinds of value a constant may hold, whatever its type.
static bool isConstantValueKind(Attribute value) {
  return isa<IntegerAttr, FloatAttr, DenseElementsAttr, DenseResourceElementsAttr>(value);
}

LogicalResult ConstantOp::verify() {
  TypedAttr value = getValueAttr();
  Type type = getResult().getType();
  if (!isConstantValueKind(value))
    return emitOpError("value must be an integer, float, or elements attribute");
  // Once the types are known to be equal, the checks below can look at the result type alone.
  if (value.getType() != type)
    return emitOpError("value type ") << value.getType() << " does not match result type " << type;
  // Signedness belongs to the operations in this dialect, so si32 and ui32 scalars are refused.
  if (auto intType = dyn_cast<IntegerType>(type); intType && !intType.isSignless())
    return emitOpError("integer result type must be signless, but got ") << type;
  if (isa<IntegerAttr>(value) && !type.isIntOrIndex())
    return emitOpError("integer value needs an integer or index result type, but got ") << type;
  if (isa<FloatAttr>(value) && !isa<FloatType>(type))
    return emitOpError("float value needs a float result type, but got ") << type;
  return success();
}

// A constant has no operands to look at, so the adaptor is ignored and the stored attribute is the
// folded result.
OpFoldResult ConstantOp::fold(FoldAdaptor) { return getValueAttr(); }

ParseResult ConstantOp::parse(OpAsmParser &parser, OperationState &result) {
  if (parser.parseOptionalAttrDict(result.attributes))
    return failure();
  // Saved before the attribute is read, so that the error below points at its start and not past
  // its end.
  SMLoc loc = parser.getCurrentLocation();
  Attribute value;
  if (parser.parseAttribute(value))
    return failure();
  auto typed = dyn_cast<TypedAttr>(value);
  if (!typed)
    return parser.emitError(loc, "expected a typed attribute (integer, float or elements) as "
                                 "the constant value");
  // The value is stored as a property, apart from the attribute dictionary parsed above. It also
  // supplies the result type, so the syntax has no separate one.
  result.getOrAddProperties<Properties>().value = typed;
  result.addTypes(typed.getType());
  return success();
}

void ConstantOp::print(OpAsmPrinter &p) {
  p.printOptionalAttrDict((*this)->getAttrs());
  p << ' ';
  TypedAttr value = getValueAttr();
  // Lets an op without a value still be printed. It has to precede the isa tests, which need a
  // non-null attribute.
  if (!value) {
    p << "<<null>>";
    return;
  }
  // Scalars always show their type (an i64 integer would otherwise print
  // bare); `true` and `false` carry theirs.
  if (isa<IntegerAttr, FloatAttr>(value) && !isa<BoolAttr>(value)) {
    p.printAttributeWithoutType(value);
    p << " : " << value.getType();
    return;
  }
  // Booleans, elements and other values print in a form that already carries their type.
  p.printAttribute(value);
}

void ConstantOp::getAsmResultNames(function_ref<void(Value, StringRef)> setNameFn) {
  Value result = getResult();
  auto intAttr = dyn_cast_or_null<IntegerAttr>(getValueAttr());
  if (!intAttr) {
    setNameFn(result, "cst");
    return;
  }
  Type type = intAttr.getType();
  // Handled before the general case because i1 true read as a signed number is -1, which would
  // give the name `c-1_i1`.
  if (type.isSignlessInteger(1)) {
    setNameFn(result, intAttr.getValue().isZero() ? "false" : "true");
    return;
  }
  std::string name = "c";
  raw_string_ostream os(name);
  // Index 4 is named `c4` and an i32 -1 is named `c-1_i32`; leaving out the suffix marks index
  // constants.
  intAttr.getValue().print(os, /*isSigned=*/true);
  if (!isa<IndexType>(type))
    os << '_' << type;
  // Pushes any buffered text into `name` before it is used.
  os.flush();
  setNameFn(result, name);
}

// Tells materialize whether the value can be used unchanged. The null test comes first because
// isConstantValueKind needs a non-null attribute.
bool ConstantOp::isBuildableWith(Attribute value, Type type) {
  auto typed = dyn_cast_or_null<TypedAttr>(value);
  if (!typed || !isConstantValueKind(value) || typed.getType() != type)
    return false;
  if (isa<IntegerAttr>(value))
    return type.isIndex() || type.isSignlessInteger();
  if (isa<FloatAttr>(value))
    return isa<FloatType>(type);
  return true;
}

/// `attr` as an integer of `type` (integer or index) when its value fits
/// there as a signed or as an unsigned number.
static IntegerAttr convertInteger(IntegerAttr attr, Type type) {
  if (!type.isIndex() && !type.isSignlessInteger())
    return {};
  unsigned width =
      type.isIndex() ? IndexType::kInternalStorageBitWidth : type.getIntOrFloatBitWidth();
  const APInt &value = attr.getValue();
  bool isUnsigned = attr.getType().isUnsignedInteger();
  // The source type decides which range applies. A ui8 200 fits i8 as eight unsigned bits, but an
  // i64 200 does not, since the signed limit there is 127.
  if (isUnsigned ? !value.isIntN(width) : !value.isSignedIntN(width))
    return {};
  // The extension follows the source's signedness: ui8 200 widened to i32 stays 200, where sign
  // extension would give -56.
  return IntegerAttr::get(type, isUnsigned ? value.zextOrTrunc(width) : value.sextOrTrunc(width));
}

Operation *ConstantOp::materialize(OpBuilder &builder, Attribute value, Type type, Location loc) {
  if (!value || !type)
    return nullptr;
  // An exact match is used as it is, and conversion is tried for integers alone. A float or
  // elements value of another type yields null and no op is created.
  if (isBuildableWith(value, type))
    return ConstantOp::create(builder, loc, type, cast<TypedAttr>(value)).getOperation();
  if (auto intAttr = dyn_cast<IntegerAttr>(value))
    if (IntegerAttr converted = convertInteger(intAttr, type))
      return ConstantOp::create(builder, loc, type, TypedAttr(converted)).getOperation();
  return nullptr;
}

//===----------------------------------------------------------------------===//
// ConstantIndexOp
//===----------------------------------------------------------------------===//

ConstantIndexOp ConstantIndexOp::create(OpBuilder &builder, Location loc, int64_t value) {
  // The index attribute makes both value and result type index, which is what classof below
  // requires.
  ConstantOp op = ConstantOp::create(builder, loc, TypedAttr(builder.getIndexAttr(value)));
  return ConstantIndexOp(op.getOperation());
}

ConstantIndexOp ConstantIndexOp::create(ImplicitLocOpBuilder &builder, int64_t value) {
  return create(builder, builder.getLoc(), value);
}

bool ConstantIndexOp::classof(const Operation *op) {
  // The op kind is settled first, since viewing the op as a ConstantOp is valid only after that.
  if (!ConstantOp::classof(op) || op->getNumResults() != 1)
    return false;
  // The wrapper takes a non-const pointer; the op is only read here.
  auto constant = ConstantOp(const_cast<Operation *>(op));
  auto value = dyn_cast_or_null<IntegerAttr>(constant.getValueAttr());
  // Both types are tested because this can be asked of an op that has not been verified, where
  // they may differ.
  return value && value.getType().isIndex() && op->getResult(0).getType().isIndex();
}

int64_t ConstantIndexOp::value() {
  // Relies on classof having held: the cast needs an integer attribute. The bits are read as
  // signed, so an index of all ones is -1.
  return cast<IntegerAttr>(getValueAttr()).getValue().getSExtValue();
}

} // namespace vextal::arith

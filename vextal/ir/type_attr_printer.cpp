//===- type_attr_printer.cpp - Textual form of types and attributes -------===//

#include "vextal/ir/asm_hooks.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/context.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/ir/location.h"

#include <algorithm>
#include <cstring>

namespace vextal {

//===----------------------------------------------------------------------===//
// Printers of non-builtin kinds, registered in the context by their dialects
//===----------------------------------------------------------------------===//

namespace {
// Returns false before writing anything when the context has no printer for this kind, so the
// caller can still emit its own fallback text. The type must not be null, since its context is
// read through the storage pointer.
bool printExternalType(Type type, raw_ostream &os) {
  const TypePrintFn *fn = type.getContext()->getAsmHooks().lookupTypePrinter(type.getTypeID());
  if (!fn)
    return false;
  (*fn)(type, os);
  return true;
}

// Works like printExternalType, and also hands `elideType` to the registered printer, which
// decides what to do with it.
bool printExternalAttribute(Attribute attr, raw_ostream &os, bool elideType) {
  const AttributePrintFn *fn =
      attr.getContext()->getAsmHooks().lookupAttributePrinter(attr.getTypeID());
  if (!fn)
    return false;
  (*fn)(attr, os, elideType);
  return true;
}

//===----------------------------------------------------------------------===//
// Helpers
//===----------------------------------------------------------------------===//

/// `[a-zA-Z_][a-zA-Z0-9_$.]*`: printed without quotes as a key or symbol.
bool isBareIdentifier(StringRef name) {
  // An empty name has to be quoted to be visible at all, and the check must come before `name[0]`
  // is read.
  if (name.empty())
    return false;
  // The ranges cover ASCII letters only, so a name holding any UTF-8 multi-byte character is
  // quoted. `a.b$1` stays bare, while `1a` and `a-b` do not.
  auto isLetter = [](char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); };
  if (!isLetter(name[0]) && name[0] != '_')
    return false;
  for (char c : name)
    if (!isLetter(c) && !(c >= '0' && c <= '9') && c != '_' && c != '$' && c != '.')
      return false;
  return true;
}

// Each extent brings its own trailing `x`, so the caller appends the element type directly: a
// shape of 2 and a dynamic extent gives `2x?x`, then `2x?xf32`. Rank 0 writes nothing, which
// leaves `tensor<f32>`.
void printShape(raw_ostream &os, ArrayRef<int64_t> shape) {
  for (int64_t extent : shape) {
    if (ShapedType::isDynamic(extent))
      os << '?';
    else
      os << extent;
    os << 'x';
  }
}

void printInteger(raw_ostream &os, const APInt &value, Type type) {
  // Read as a signed number, a set single bit would print as -1, so signless i1 gets words
  // instead. For other widths only unsigned types print unsigned: the bits 0xFF are -1 as i8 and
  // 255 as ui8.
  if (type.isSignlessInteger(1)) {
    os << (value.isZero() ? "false" : "true");
    return;
  }
  os << value.toString(10, /*isSigned=*/!type.isUnsignedInteger());
}

void printFloat(raw_ostream &os, const APFloat &value) { os << value.toString(); }
} // namespace

void printKeywordOrEscaped(raw_ostream &os, StringRef text) {
  if (isBareIdentifier(text))
    os << text;
  else
    printEscapedString(os, text);
}

// Bytes outside printable ASCII become a backslash and two uppercase hex digits, so a newline
// prints as `\0A` and the result stays on one line. Quotes and backslashes are escaped with a
// single backslash.
void printEscapedString(raw_ostream &os, StringRef str) {
  static const char hexDigits[] = "0123456789ABCDEF";
  os << '"';
  for (char c : str) {
    // Plain char may be signed; without the cast a byte of 0x80 or more could turn into a negative
    // index into `hexDigits`.
    unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      os << '\\' << c;
    } else if (byte >= 0x20 && byte < 0x7F) {
      os << c;
    } else {
      os << '\\' << hexDigits[byte >> 4] << hexDigits[byte & 0xF];
    }
  }
  os << '"';
}

//===----------------------------------------------------------------------===//
// Types
//===----------------------------------------------------------------------===//

void Type::print(raw_ostream &os) const {
  // Null has to be handled first, because the kind tests and the printer lookup below read the
  // storage. Builtin kinds are then tried before printers registered by dialects, and nested types
  // come back here through `operator<<`.
  if (!*this) {
    os << "<<NULL TYPE>>";
    return;
  }
  if (auto intType = dyn_cast<IntegerType>(*this)) {
    if (intType.isSigned())
      os << 's';
    else if (intType.isUnsigned())
      os << 'u';
    os << 'i' << intType.getWidth();
    return;
  }
  if (isa<IndexType>(*this)) {
    os << "index";
    return;
  }
  if (isa<Float16Type>(*this)) {
    os << "f16";
    return;
  }
  if (isa<BFloat16Type>(*this)) {
    os << "bf16";
    return;
  }
  if (isa<Float32Type>(*this)) {
    os << "f32";
    return;
  }
  if (isa<Float64Type>(*this)) {
    os << "f64";
    return;
  }
  if (isa<NoneType>(*this)) {
    os << "none";
    return;
  }
  if (isa<TokenType>(*this)) {
    os << "token";
    return;
  }
  if (auto complex = dyn_cast<ComplexType>(*this)) {
    os << "complex<" << complex.getElementType() << '>';
    return;
  }
  if (auto function = dyn_cast<FunctionType>(*this)) {
    // The parentheses are written even around an empty list, so a function without inputs and
    // results prints as `() -> ()`.
    auto printList = [&](ArrayRef<Type> types) {
      os << '(';
      for (size_t i = 0; i < types.size(); ++i) {
        if (i)
          os << ", ";
        os << types[i];
      }
      os << ')';
    };
    printList(function.getInputs());
    os << " -> ";
    // A single function result keeps its parentheses, as in `(i32) -> ((i32) -> i32)`; without
    // them the second arrow would be ambiguous.
    ArrayRef<Type> results = function.getResults();
    // A lone result prints bare unless parentheses are needed to read it back.
    if (results.size() == 1 && !isa<FunctionType>(results[0]))
      os << results[0];
    else
      printList(results);
    return;
  }
  if (auto ranked = dyn_cast<RankedTensorType>(*this)) {
    os << "tensor<";
    printShape(os, ranked.getShape());
    os << ranked.getElementType();
    if (Attribute encoding = ranked.getEncoding()) {
      os << ", ";
      encoding.print(os);
    }
    os << '>';
    return;
  }
  if (auto unranked = dyn_cast<UnrankedTensorType>(*this)) {
    os << "tensor<*x" << unranked.getElementType() << '>';
    return;
  }
  if (auto memref = dyn_cast<MemRefType>(*this)) {
    os << "memref<";
    printShape(os, memref.getShape());
    os << memref.getElementType() << '>';
    return;
  }
  if (!printExternalType(*this, os))
    os << "<<unknown type>>";
}

void Type::dump() const {
  print(errs());
  errs() << '\n';
}

//===----------------------------------------------------------------------===//
// Attributes
//===----------------------------------------------------------------------===//

namespace {
// Elements print without their type, since the type that Attribute::print puts after the closing
// `>` covers them all. A complex element prints as a pair, `(real, imag)`.
void printDenseElement(raw_ostream &os, DenseElementsAttr attr, uint64_t index) {
  Type elementType = attr.getElementType();
  if (auto complex = dyn_cast<ComplexType>(elementType)) {
    auto [real, imag] = attr.getComplexAt(index);
    os << '(';
    real.print(os, /*elideType=*/true);
    os << ", ";
    imag.print(os, /*elideType=*/true);
    os << ')';
    return;
  }
  if (isa<FloatType>(elementType))
    printFloat(os, attr.getAPFloatAt(index));
  else
    printInteger(os, attr.getAPIntAt(index), elementType);
}

/// Prints the elements of dimensions [dim, rank) starting at `flatIndex`.
void printDenseLevel(raw_ostream &os, DenseElementsAttr attr, ArrayRef<int64_t> shape, size_t dim,
                     uint64_t &flatIndex) {
  // `flatIndex` is one counter shared by the whole recursion, so elements are taken in row-major
  // order: with shape 2x3 the first row uses indices 0 to 2 and the second 3 to 5. Rank 0 arrives
  // here at once and prints its element without brackets.
  if (dim == shape.size()) {
    printDenseElement(os, attr, flatIndex++);
    return;
  }
  os << '[';
  for (int64_t i = 0; i < shape[dim]; ++i) {
    if (i)
      os << ", ";
    printDenseLevel(os, attr, shape, dim + 1, flatIndex);
  }
  os << ']';
}

void printDenseElements(raw_ostream &os, DenseElementsAttr attr) {
  os << "dense<";
  ArrayRef<int64_t> shape = attr.getType().getShape();
  // Only a first zero in the last position can be spelled as lists: 2x0 prints `[[], []]`, but 0x3
  // would print just `[]` and lose the 3. 0x0 also takes the byte string form, as its first zero
  // is not the last extent.
  auto firstZero = std::find(shape.begin(), shape.end(), 0);
  // A splat prints its one value without brackets, whatever the shape, so the shape is then
  // readable only from the type printed afterwards.
  if (attr.isSplat()) {
    printDenseElement(os, attr, 0);
  } else if (firstZero != shape.end() && firstZero + 1 != shape.end()) {
    // No nested list spells a zero extent before the last one: the empty
    // byte string gives the shape by the type alone.
    os << "\"0x\"";
  } else {
    uint64_t flatIndex = 0;
    printDenseLevel(os, attr, attr.getType().getShape(), 0, flatIndex);
  }
  os << '>';
}

void printDenseArray(raw_ostream &os, DenseArrayAttr attr) {
  Type elementType = attr.getElementType();
  os << "array<" << elementType;
  ArrayRef<char> raw = attr.getRawData();
  size_t size = attr.size();
  // The colon belongs to the element list, so an empty array prints as `array<i32>` and a filled
  // one as `array<i32: 1, 2>`.
  if (size)
    os << ": ";
  for (size_t i = 0; i < size; ++i) {
    if (i)
      os << ", ";
    if (elementType.isF32()) {
      float value;
      // The raw data is a char buffer with no visible alignment promise, so values are copied out
      // rather than read through a cast pointer. Widening a float to double is exact, so the
      // conversion back to single precision loses nothing.
      std::memcpy(&value, raw.data() + i * sizeof(float), sizeof(float));
      printFloat(os, APFloat::fromDouble(APFloat::IEEEsingle(), value));
    } else if (elementType.isF64()) {
      double value;
      std::memcpy(&value, raw.data() + i * sizeof(double), sizeof(double));
      printFloat(os, APFloat::fromDouble(APFloat::IEEEdouble(), value));
    } else {
      // An i1 element occupies a whole byte: 1 / 8 is 0, which the maximum raises to 1. An i32
      // gives 4.
      size_t bytes = std::max<size_t>(1, elementType.getIntOrFloatBitWidth() / 8);
      int64_t value = 0;
      const char *data = raw.data() + i * bytes;
      // Copying into a signed integer of the element's own width sign-extends it into `value`, so
      // the byte 0xFF prints as -1. The last branch reads 8 bytes for any size other than 1, 2 or
      // 4.
      if (bytes == 1) {
        int8_t v;
        std::memcpy(&v, data, 1);
        value = v;
      } else if (bytes == 2) {
        int16_t v;
        std::memcpy(&v, data, 2);
        value = v;
      } else if (bytes == 4) {
        int32_t v;
        std::memcpy(&v, data, 4);
        value = v;
      } else {
        std::memcpy(&value, data, 8);
      }
      if (elementType.isSignlessInteger(1))
        os << (value ? "true" : "false");
      else
        os << value;
    }
  }
  os << '>';
}

// The quotes, when needed, go after the sign: `@main`, but `@"a-b"`.
void printSymbolName(raw_ostream &os, StringRef name) {
  os << '@';
  printKeywordOrEscaped(os, name);
}
} // namespace

void Attribute::print(raw_ostream &os, bool elideType) const {
  if (!*this) {
    os << "<<NULL ATTRIBUTE>>";
    return;
  }
  // A boolean prints without a type even when `elideType` is false.
  if (auto boolAttr = dyn_cast<BoolAttr>(*this)) {
    os << (boolAttr.getValue() ? "true" : "false");
    return;
  }
  if (auto intAttr = dyn_cast<IntegerAttr>(*this)) {
    Type type = intAttr.getType();
    printInteger(os, intAttr.getValue(), type);
    // A bare integer reads back as i64.
    if (!elideType && !type.isSignlessInteger(64))
      os << " : " << type;
    return;
  }
  if (auto floatAttr = dyn_cast<FloatAttr>(*this)) {
    printFloat(os, floatAttr.getValue());
    // Unlike integers, floats have no type that may be left out by default, so f64 is written as
    // well.
    if (!elideType)
      os << " : " << floatAttr.getType();
    return;
  }
  if (auto str = dyn_cast<StringAttr>(*this)) {
    printEscapedString(os, str.getValue());
    return;
  }
  if (isa<UnitAttr>(*this)) {
    os << "unit";
    return;
  }
  // The caller's `elideType` is not passed on to the elements, and the same holds for dictionary
  // values below.
  if (auto array = dyn_cast<ArrayAttr>(*this)) {
    os << '[';
    for (size_t i = 0; i < array.size(); ++i) {
      if (i)
        os << ", ";
      array[i].print(os);
    }
    os << ']';
    return;
  }
  if (auto dict = dyn_cast<DictionaryAttr>(*this)) {
    os << '{';
    bool first = true;
    for (const NamedAttribute &entry : dict) {
      if (!first)
        os << ", ";
      first = false;
      printKeywordOrEscaped(os, entry.getNameStr());
      // A unit value is implied by the key alone, so a dictionary can print as `{a, b = "x"}`.
      if (!isa<UnitAttr>(entry.getValue())) {
        os << " = ";
        entry.getValue().print(os);
      }
    }
    os << '}';
    return;
  }
  // No type follows and `elideType` has no effect, because the element type is already inside the
  // angle brackets.
  if (auto array = dyn_cast<DenseArrayAttr>(*this)) {
    printDenseArray(os, array);
    return;
  }
  if (auto dense = dyn_cast<DenseElementsAttr>(*this)) {
    printDenseElements(os, dense);
    if (!elideType)
      os << " : " << dense.getType();
    return;
  }
  // Only the name of the resource is printed, not its data.
  if (auto resource = dyn_cast<DenseResourceElementsAttr>(*this)) {
    os << "dense_resource<";
    printKeywordOrEscaped(os, resource.getResourceName());
    os << '>';
    if (!elideType)
      os << " : " << resource.getType();
    return;
  }
  if (auto typeAttr = dyn_cast<TypeAttr>(*this)) {
    os << typeAttr.getValue();
    return;
  }
  if (auto symbol = dyn_cast<SymbolRefAttr>(*this)) {
    // Each nested reference carries its own sign and is quoted separately, as in `@a::@b`.
    printSymbolName(os, symbol.getRootReference().getValue());
    for (FlatSymbolRefAttr nested : symbol.getNestedReferences()) {
      os << "::";
      printSymbolName(os, nested.getValue());
    }
    return;
  }
  // This must precede the registered printers, because Location::print adds the `loc(...)` wrapper
  // around what they write. It calls printExternalAttribute itself and not this method, so the two
  // do not recurse endlessly.
  if (isa<LocationAttr>(*this)) {
    Location(*this).print(os);
    return;
  }
  if (!printExternalAttribute(*this, os, elideType))
    os << "<<unknown attribute>>";
}

void Attribute::dump() const {
  print(errs());
  errs() << '\n';
}

//===----------------------------------------------------------------------===//
// Locations
//===----------------------------------------------------------------------===//

static void printFileLineCol(raw_ostream &os, StringAttr filename, unsigned line, unsigned column) {
  os << "loc(";
  printEscapedString(os, filename.getValue());
  os << ':' << line << ':' << column << ')';
}

void OpLocation::print(raw_ostream &os, VextalContext *ctx) const {
  // A packed location is printed from its own fields, without going through getLocation; `ctx` is
  // needed to find the file name.
  if (isPacked())
    printFileLineCol(os, getFilename(ctx), getLine(), getColumn());
  else
    getLocation(ctx).print(os);
}

void Location::print(raw_ostream &os) const {
  if (auto fileLoc = dyn_cast<FileLineColLoc>(*this)) {
    printFileLineCol(os, fileLoc.getFilename(), fileLoc.getLine(), fileLoc.getColumn());
    return;
  }
  // The wrapper is opened before the kind is known, so a registered location printer supplies only
  // the text between the parentheses.
  os << "loc(";
  if (isa<UnknownLoc>(*this)) {
    os << "unknown";
  } else if (!printExternalAttribute(*this, os, false)) {
    os << "<<unknown location>>";
  }
  os << ')';
}

} // namespace vextal

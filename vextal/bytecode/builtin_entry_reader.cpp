//===- builtin_entry_reader.cpp - Type and attribute entries --------------===//
//
// Decodes what builtin_entry_writer.cpp encodes. Every parameter is checked
// before a type or attribute is built, through the kinds' own getChecked
// where they have one, so no malformed entry reaches an assertion.

#include "vextal/asm/parser.h"
#include "vextal/bytecode/format.h"
#include "vextal/bytecode/reader_tables.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/ir/location.h"

#include <limits>
#include <string>

namespace vextal::bytecode {

namespace {
// Decodes one table entry at a time: readTypeEntry and readAttributeEntry read a numeric code and
// then the fields belonging to that kind. All helpers advance the same TableReader, so fields must
// be read in exactly the order they are stored; swapping two reads would misread everything after
// them. Types and attributes inside an entry are obtained through the reader's readType and
// readAttribute, not by calling the entry functions again. Failure is a null Type or Attribute,
// often returned by a comma expression that first emits the error. The Text codes hand their
// string to the textual parser instead.
LogicalResult readShape(TableReader &reader, SmallVectorImpl<int64_t> &shape) {
  uint64_t rank;
  if (failed(reader.getCursor().readCount(rank)))
    return failure();
  shape.resize(rank);
  // Any signed value gets through here. Both callers pass the shape on to a getChecked, which
  // decides whether the extents are acceptable.
  for (int64_t &extent : shape)
    if (failed(reader.readSignedVarInt(extent)))
      return failure();
  return success();
}

// Reads a count followed by that many types. When a read fails the vector is left with null types
// at its end, so callers must drop it.
LogicalResult readTypeList(TableReader &reader, SmallVectorImpl<Type> &types) {
  uint64_t count;
  if (failed(reader.getCursor().readCount(count)))
    return failure();
  types.resize(count);
  for (Type &type : types)
    if (failed(reader.readType(type)))
      return failure();
  return success();
}

// Reports only text that was read but does not parse; when the string itself cannot be read, null
// is returned with nothing added here.
Type readTypeAsText(TableReader &reader) {
  StringRef text;
  if (failed(reader.readString(text)))
    return Type();
  Type type = parseType(text, reader.getContext());
  if (!type)
    (void)(reader.emitError() << "type text '" << text << "' does not parse");
  return type;
}

Attribute readAttributeAsText(TableReader &reader) {
  StringRef text;
  if (failed(reader.readString(text)))
    return Attribute();
  Attribute attr = parseAttribute(text, reader.getContext());
  if (!attr)
    (void)(reader.emitError() << "attribute text '" << text << "' does not parse");
  return attr;
}

// The type comes first because its width selects the layout of the value: up to 64 bits it is one
// signed varint, above that a word count followed by the words, lowest first. Types other than
// integer and index are refused.
Attribute readInteger(TableReader &reader) {
  Type type;
  if (failed(reader.readType(type)))
    return Attribute();
  unsigned width;
  if (auto integer = dyn_cast<IntegerType>(type))
    width = integer.getWidth();
  else if (isa<IndexType>(type))
    width = IndexType::kInternalStorageBitWidth;
  else
    return (void)(reader.emitError() << "integer attribute of non-integer type " << type),
           Attribute();
  auto emitError = [&] { return reader.emitError(); };
  if (width <= 64) {
    int64_t value;
    if (failed(reader.readSignedVarInt(value)))
      return Attribute();
    APInt bits(width, static_cast<uint64_t>(value), /*isSigned=*/true);
    // Reading the bits back with sign extension must give the same number. For i8, 200 has the
    // bits 0xC8, which read back as -56, so 200 is refused and -56 is the accepted form. By the
    // same rule a set i1 is stored as -1, not 1.
    if (bits.getSExtValue() != value)
      return (void)(reader.emitError() << "integer " << value << " does not fit in " << type),
             Attribute();
    return IntegerAttr::getChecked(emitError, type, bits);
  }
  uint64_t numWords;
  if (failed(reader.getCursor().readCount(numWords)))
    return Attribute();
  // The stored count must agree with the width: i128 takes 2 words and i129 takes 3. Checking it
  // before the words are read also ensures that `words` is not empty when its last element is
  // inspected.
  if (numWords != APInt::getNumWords(width))
    return (void)(reader.emitError() << "integer of " << type << " needs "
                                     << APInt::getNumWords(width) << " words, not " << numWords),
           Attribute();
  SmallVector<uint64_t, 4> words(numWords);
  for (uint64_t &word : words)
    if (failed(reader.readVarInt(word)))
      return Attribute();
  // The top word holds no bits above the width.
  if (unsigned used = width % 64; used && (words.back() >> used) != 0)
    return (void)(reader.emitError() << "integer does not fit in " << type), Attribute();
  // By now the top word is known to fit. For i100, 100 % 64 leaves 36 used bits, so that word had
  // to be below 2^36; for i128 the remainder is 0 and every bit is in use.
  return IntegerAttr::getChecked(emitError, type, APInt(width, words));
}

// The value is stored as its raw bit pattern, not as a number, so 1.0 in f32 is 0x3F800000. This
// keeps the sign of zero and the payload of a NaN.
Attribute readFloat(TableReader &reader) {
  FloatType type;
  if (failed(reader.readType(type)))
    return Attribute();
  uint64_t bits;
  if (failed(reader.readVarInt(bits)))
    return Attribute();
  unsigned width = type.getWidth();
  // The width test comes first because shifting a 64-bit value by 64 is undefined; an f64 uses
  // every bit anyway. For f16, 0x10000 >> 16 is 1, so that pattern is refused.
  if (width < 64 && (bits >> width) != 0)
    return (void)(reader.emitError() << "float bits do not fit in " << type), Attribute();
  auto emitError = [&] { return reader.emitError(); };
  return FloatAttr::getChecked(emitError, type,
                               APFloat(type.getFloatSemantics(), APInt(width, bits)));
}

Attribute readDenseArray(TableReader &reader) {
  Type elementType;
  uint64_t size;
  if (failed(reader.readType(elementType)) || failed(reader.readVarInt(size)))
    return Attribute();
  ArrayRef<char> data;
  if (failed(reader.readBlob(data)))
    return Attribute();
  bool isBool = elementType.isSignlessInteger(1);
  // Must precede the size computation: it limits elements to integers and floats of known width,
  // so elementBytes below is 1, 2, 4 or 8 and can be divided by.
  if (!(isBool || elementType.isSignlessInteger(8) || elementType.isSignlessInteger(16) ||
        elementType.isSignlessInteger(32) || elementType.isSignlessInteger(64) ||
        elementType.isF32() || elementType.isF64()))
    return (void)(reader.emitError() << "dense array of unsupported element type " << elementType),
           Attribute();
  // Booleans take a whole byte each; 1 / 8 would give 0 and make the next line divide by zero.
  uint64_t elementBytes = isBool ? 1 : elementType.getIntOrFloatBitWidth() / 8;
  // The division comes first so that the product cannot wrap. With i64 elements, a size of 2^61
  // would multiply to 2^64, wrap to 0 and match an empty blob. The bound also makes the later cast
  // to int64_t lossless. In the plain case, 3 elements of i32 need exactly 12 bytes.
  if (size > static_cast<uint64_t>(std::numeric_limits<int64_t>::max()) / elementBytes ||
      size * elementBytes != data.size())
    return (void)(reader.emitError() << "dense array of " << size << " elements has "
                                     << uint64_t(data.size()) << " bytes"),
           Attribute();
  if (isBool)
    for (char byte : data)
      if (byte != 0 && byte != 1)
        return (void)(reader.emitError() << "boolean dense array element is not 0 or 1"),
               Attribute();
  // No error callback is passed here, so the checks above have to establish everything beforehand:
  // a supported element type, a matching byte count, and only 0 or 1 for booleans.
  return DenseArrayAttr::get(elementType, static_cast<int64_t>(size), data);
}

Attribute readDenseElements(TableReader &reader) {
  ShapedType type;
  if (failed(reader.readType(type)))
    return Attribute();
  ArrayRef<char> data;
  if (failed(reader.readBlob(data)))
    return Attribute();
  // Whether the data matches the type is left to getFromRawBuffer; its null result becomes an
  // error naming both.
  Attribute attr = DenseElementsAttr::getFromRawBuffer(type, data);
  if (!attr)
    (void)(reader.emitError() << "dense elements data of " << uint64_t(data.size())
                              << " bytes does not match " << type);
  return attr;
}

// Reads a count, then a name and a value for each entry. Names must be non-empty and strictly
// ascending.
Attribute readDictionary(TableReader &reader) {
  uint64_t count;
  if (failed(reader.getCursor().readCount(count, 2)))
    return Attribute();
  SmallVector<NamedAttribute, 8> entries;
  entries.reserve(count);
  StringRef previous;
  for (uint64_t i = 0; i != count; ++i) {
    StringAttr nameAttr;
    Attribute value;
    if (failed(reader.readStringAttr(nameAttr)))
      return Attribute();
    StringRef name = nameAttr.getValue();
    // The text form has no empty name to print.
    if (name.empty())
      return (void)(reader.emitError() << "dictionary key is empty"), Attribute();
    // One strict comparison with the preceding name catches both faults: in `a`, `c`, `b` the `b`
    // fails, and in `a`, `a` the second one does, since a name is not less than itself. The first
    // entry has nothing to be compared with.
    if (i && !(previous < name))
      return (void)(reader.emitError()
                    << "dictionary key '" << name << "' is out of order or repeated"),
             Attribute();
    if (failed(reader.readAttribute(value)))
      return Attribute();
    entries.push_back(NamedAttribute(nameAttr, value));
    previous = name;
  }
  // The loop has ensured that the entries are sorted and free of duplicates.
  return DictionaryAttr::get(reader.getContext(), entries);
}

// Returns 0 on failure, which is also a valid value, so callers must look at `ok` to tell them
// apart.
unsigned readUnsigned32(TableReader &reader, bool &ok) {
  uint64_t value;
  // Cleared up front so that both early returns leave it false, even when the caller reuses a flag
  // that was set by an earlier call.
  ok = false;
  if (failed(reader.readVarInt(value)))
    return 0;
  if (value > std::numeric_limits<unsigned>::max()) {
    (void)(reader.emitError() << "value " << value << " does not fit in 32 bits");
    return 0;
  }
  ok = true;
  return static_cast<unsigned>(value);
}
} // namespace

Type readTypeEntry(TableReader &reader) {
  VextalContext *ctx = reader.getContext();
  auto emitError = [&] { return reader.emitError(); };
  uint64_t code;
  if (failed(reader.readVarInt(code)))
    return Type();
  switch (static_cast<TypeCode>(code)) {
  case TypeCode::Integer: {
    uint64_t width, signedness;
    if (failed(reader.readVarInt(width)) || failed(reader.readVarInt(signedness)))
      return Type();
    // Checked while the values still have 64 bits. After the cast to unsigned, a width of
    // 4294967304 would become 8 and pass for an ordinary i8. The signedness bound likewise keeps
    // the enum cast within the known enumerators.
    if (width > IntegerType::kMaxWidth || signedness > IntegerType::Unsigned)
      return (void)(reader.emitError() << "invalid integer type (width " << width << ", signedness "
                                       << signedness << ")"),
             Type();
    return IntegerType::getChecked(emitError, ctx, static_cast<unsigned>(width),
                                   static_cast<IntegerType::SignednessSemantics>(signedness));
  }
  case TypeCode::Index:
    return IndexType::get(ctx);
  case TypeCode::F16:
    return FloatType::getF16(ctx);
  case TypeCode::BF16:
    return FloatType::getBF16(ctx);
  case TypeCode::F32:
    return FloatType::getF32(ctx);
  case TypeCode::F64:
    return FloatType::getF64(ctx);
  case TypeCode::None:
    return NoneType::get(ctx);
  case TypeCode::Token:
    return TokenType::get(ctx);
  case TypeCode::Complex: {
    Type element;
    if (failed(reader.readType(element)))
      return Type();
    return ComplexType::getChecked(emitError, element);
  }
  case TypeCode::Function: {
    SmallVector<Type, 4> inputs, results;
    // Inputs and results each carry their own count, and `||` guarantees that the inputs are read
    // first.
    if (failed(readTypeList(reader, inputs)) || failed(readTypeList(reader, results)))
      return Type();
    return FunctionType::get(ctx, inputs, results);
  }
  case TypeCode::RankedTensor: {
    SmallVector<int64_t, 4> shape;
    Type element;
    Attribute encoding;
    if (failed(readShape(reader, shape)) || failed(reader.readType(element)) ||
        failed(reader.readOptionalAttribute(encoding)))
      return Type();
    return RankedTensorType::getChecked(emitError, shape, element, encoding);
  }
  case TypeCode::UnrankedTensor: {
    Type element;
    if (failed(reader.readType(element)))
      return Type();
    return UnrankedTensorType::getChecked(emitError, element);
  }
  case TypeCode::MemRef: {
    SmallVector<int64_t, 4> shape;
    Type element;
    if (failed(readShape(reader, shape)) || failed(reader.readType(element)))
      return Type();
    return MemRefType::getChecked(emitError, shape, element);
  }
  case TypeCode::Text:
    return readTypeAsText(reader);
  }
  // Reached when the code matches no case, since every case returns.
  return (void)(reader.emitError() << "unknown type code " << code), Type();
}

Attribute readAttributeEntry(TableReader &reader) {
  VextalContext *ctx = reader.getContext();
  uint64_t code;
  if (failed(reader.readVarInt(code)))
    return Attribute();
  switch (static_cast<AttrCode>(code)) {
  case AttrCode::Integer:
    return readInteger(reader);
  case AttrCode::Float:
    return readFloat(reader);
  case AttrCode::String: {
    StringAttr value;
    if (failed(reader.readStringAttr(value)))
      return Attribute();
    return value;
  }
  case AttrCode::Unit:
    return UnitAttr::get(ctx);
  case AttrCode::Type: {
    Type type;
    if (failed(reader.readType(type)))
      return Attribute();
    return TypeAttr::get(type);
  }
  case AttrCode::Array: {
    uint64_t count;
    if (failed(reader.getCursor().readCount(count)))
      return Attribute();
    // Starts out as null attributes; a failed read returns before the array is built, so none of
    // them ends up in it.
    SmallVector<Attribute, 8> elements(count);
    for (Attribute &element : elements)
      if (failed(reader.readAttribute(element)))
        return Attribute();
    return ArrayAttr::get(ctx, elements);
  }
  case AttrCode::Dictionary:
    return readDictionary(reader);
  case AttrCode::DenseArray:
    return readDenseArray(reader);
  case AttrCode::DenseElements:
    return readDenseElements(reader);
  case AttrCode::DenseResource: {
    ShapedType type;
    StringRef name;
    // Only the type and the resource's name are stored in this entry; the data itself is not read
    // here.
    if (failed(reader.readType(type)) || failed(reader.readString(name)))
      return Attribute();
    return DenseResourceElementsAttr::get(type, name);
  }
  case AttrCode::SymbolRef: {
    StringAttr root;
    uint64_t count;
    if (failed(reader.readStringAttr(root)) || failed(reader.getCursor().readCount(count)))
      return Attribute();
    // The root is stored apart from the nested names, so a count of 0 gives a reference made of
    // the root alone, and a path of three names has a count of 2.
    SmallVector<FlatSymbolRefAttr, 2> nested;
    nested.reserve(count);
    for (uint64_t i = 0; i != count; ++i) {
      StringAttr name;
      if (failed(reader.readStringAttr(name)))
        return Attribute();
      nested.push_back(FlatSymbolRefAttr::get(name));
    }
    return SymbolRefAttr::get(root, nested);
  }
  case AttrCode::FileLineColLoc: {
    StringAttr file;
    if (failed(reader.readStringAttr(file)))
      return Attribute();
    bool ok;
    // Line and column are checked one after the other, because the second call resets `ok` and
    // would hide a failure of the first.
    unsigned line = readUnsigned32(reader, ok);
    if (!ok)
      return Attribute();
    unsigned column = readUnsigned32(reader, ok);
    if (!ok)
      return Attribute();
    return FileLineColLoc::get(file, line, column);
  }
  case AttrCode::UnknownLoc:
    return UnknownLoc::get(ctx);
  case AttrCode::Text:
    return readAttributeAsText(reader);
  }
  return (void)(reader.emitError() << "unknown attribute code " << code), Attribute();
}

} // namespace vextal::bytecode

//===- builtin_entry_writer.cpp - Type and attribute entries --------------===//
//
// The encoding of each builtin type and attribute kind (format.h); any other
// kind is stored as its text.

#include "vextal/bytecode/format.h"
#include "vextal/bytecode/writer_tables.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/ir/location.h"

#include <string>

namespace vextal::bytecode {

namespace {
// The code opens each entry, and the fields after it carry no tags, so a reader can only interpret
// them once it knows the kind.
void writeCode(TableWriter &writer, TypeCode code) {
  writer.writeVarInt(static_cast<uint64_t>(code));
}
void writeCode(TableWriter &writer, AttrCode code) {
  writer.writeVarInt(static_cast<uint64_t>(code));
}

// The rank goes first, then the extents: {2, 3} becomes 2, 2, 3, and a rank of zero is a lone 0.
// Extents take the signed form because int64_t admits negative values.
void writeShape(TableWriter &writer, ArrayRef<int64_t> shape) {
  writer.writeVarInt(shape.size());
  for (int64_t extent : shape)
    writer.writeSignedVarInt(extent);
}

// T only needs a print method. It is not inspected to choose the code, so isType must agree with
// it, because types and attributes have separate code enumerations.
template <typename T> void writeAsText(TableWriter &writer, T value, bool isType) {
  std::string text;
  {
    // This inner scope destroys the stream before text is read, so no output can still be held
    // back in it.
    raw_string_ostream os(text);
    value.print(os);
  }
  if (isType)
    writeCode(writer, TypeCode::Text);
  else
    writeCode(writer, AttrCode::Text);
  // text dies when this function returns, so the writer must not go on referring to its
  // characters.
  writer.writeOwnedString(text);
}
} // namespace

// The first matching cast decides the layout. Nested types go back through the writer instead of
// recursing here, and a kind without a branch falls through to its printed form.
void writeTypeEntry(Type type, TableWriter &writer) {
  if (auto integer = dyn_cast<IntegerType>(type)) {
    writeCode(writer, TypeCode::Integer);
    writer.writeVarInt(integer.getWidth());
    // The enumerator's numeric value is stored, so renumbering the signedness enum would change
    // the meaning of existing files.
    writer.writeVarInt(static_cast<uint64_t>(integer.getSignedness()));
  } else if (isa<IndexType>(type)) {
    writeCode(writer, TypeCode::Index);
  } else if (isa<Float16Type>(type)) {
    writeCode(writer, TypeCode::F16);
  } else if (isa<BFloat16Type>(type)) {
    writeCode(writer, TypeCode::BF16);
  } else if (isa<Float32Type>(type)) {
    writeCode(writer, TypeCode::F32);
  } else if (isa<Float64Type>(type)) {
    writeCode(writer, TypeCode::F64);
  } else if (isa<NoneType>(type)) {
    writeCode(writer, TypeCode::None);
  } else if (isa<TokenType>(type)) {
    writeCode(writer, TypeCode::Token);
  } else if (auto complex = dyn_cast<ComplexType>(type)) {
    writeCode(writer, TypeCode::Complex);
    writer.writeType(complex.getElementType());
  } else if (auto function = dyn_cast<FunctionType>(type)) {
    writeCode(writer, TypeCode::Function);
    // Both lists need their own count, as nothing else marks where inputs end: (i32, f32) -> i1
    // gives 2, two types, 1, one type.
    writer.writeVarInt(function.getNumInputs());
    for (Type input : function.getInputs())
      writer.writeType(input);
    writer.writeVarInt(function.getNumResults());
    for (Type result : function.getResults())
      writer.writeType(result);
  } else if (auto ranked = dyn_cast<RankedTensorType>(type)) {
    writeCode(writer, TypeCode::RankedTensor);
    writeShape(writer, ranked.getShape());
    writer.writeType(ranked.getElementType());
    // The encoding may be null, hence the optional form.
    writer.writeOptionalAttribute(ranked.getEncoding());
  } else if (auto unranked = dyn_cast<UnrankedTensorType>(type)) {
    // The separate code keeps this apart from a ranked tensor of rank zero, which writes a count
    // of 0.
    writeCode(writer, TypeCode::UnrankedTensor);
    writer.writeType(unranked.getElementType());
  } else if (auto memref = dyn_cast<MemRefType>(type)) {
    writeCode(writer, TypeCode::MemRef);
    writeShape(writer, memref.getShape());
    writer.writeType(memref.getElementType());
  } else {
    writeAsText(writer, type, /*isType=*/true);
  }
}

// Takes the parts of a location, so an entry can be written without a FileLineColLoc at hand;
// writeAttributeEntry uses it too, which keeps the two layouts identical.
void writeFileLocationEntry(StringAttr filename, unsigned line, unsigned column,
                            TableWriter &writer) {
  writeCode(writer, AttrCode::FileLineColLoc);
  writer.writeString(filename.getValue());
  writer.writeVarInt(line);
  writer.writeVarInt(column);
}

void writeAttributeEntry(Attribute attr, TableWriter &writer) {
  // Locations first: a file holds one per op.
  if (auto fileLoc = dyn_cast<FileLineColLoc>(attr)) {
    writeFileLocationEntry(fileLoc.getFilename(), fileLoc.getLine(), fileLoc.getColumn(), writer);
  } else if (auto integer = dyn_cast<IntegerAttr>(attr)) {
    writeCode(writer, AttrCode::Integer);
    writer.writeType(integer.getType());
    const APInt &value = integer.getValue();
    // No marker says which integer form follows, so it has to be deduced from the type written
    // just before. Up to 64 bits the value is sign-extended: an i8 holding 0xFF is written as -1.
    if (value.getBitWidth() <= 64) {
      writer.writeSignedVarInt(value.getSExtValue());
    } else {
      // Wider values are written as raw 64-bit words, least significant first; an i128 writes 2
      // and then two words.
      writer.writeVarInt(value.getNumWords());
      for (unsigned i = 0, e = value.getNumWords(); i != e; ++i)
        writer.writeVarInt(value.getRawData()[i]);
    }
  } else if (auto floating = dyn_cast<FloatAttr>(attr)) {
    writeCode(writer, AttrCode::Float);
    writer.writeType(floating.getType());
    // Storing the bit pattern keeps the sign of zero and NaN payloads, which a decimal form could
    // lose. An f32 of 1.0 is written as 0x3F800000.
    writer.writeVarInt(floating.getValue().bitcastToAPInt().getRawData()[0]);
  } else if (auto string = dyn_cast<StringAttr>(attr)) {
    writeCode(writer, AttrCode::String);
    writer.writeString(string.getValue());
  } else if (isa<UnitAttr>(attr)) {
    writeCode(writer, AttrCode::Unit);
  } else if (auto typeAttr = dyn_cast<TypeAttr>(attr)) {
    writeCode(writer, AttrCode::Type);
    writer.writeType(typeAttr.getValue());
  } else if (auto array = dyn_cast<ArrayAttr>(attr)) {
    writeCode(writer, AttrCode::Array);
    writer.writeVarInt(array.getValue().size());
    for (Attribute element : array.getValue())
      writer.writeAttribute(element);
  } else if (auto dict = dyn_cast<DictionaryAttr>(attr)) {
    writeCode(writer, AttrCode::Dictionary);
    writer.writeVarInt(dict.getValue().size());
    for (const NamedAttribute &entry : dict.getValue()) {
      writer.writeString(entry.getNameStr());
      writer.writeAttribute(entry.getValue());
    }
  } else if (auto denseArray = dyn_cast<DenseArrayAttr>(attr)) {
    writeCode(writer, AttrCode::DenseArray);
    writer.writeType(denseArray.getElementType());
    writer.writeVarInt(static_cast<uint64_t>(denseArray.getSize()));
    writer.writeOwnedBlob(denseArray.getRawData());
  } else if (auto dense = dyn_cast<DenseElementsAttr>(attr)) {
    // No splat flag is written; only the blob's length against the type reveals one. A splat
    // tensor<4xf32> has 4 bytes of data instead of 16.
    writeCode(writer, AttrCode::DenseElements);
    writer.writeType(dense.getType());
    // A splat stores its one element, whatever the element count.
    writer.writeOwnedBlob(dense.getRawData());
  } else if (auto resource = dyn_cast<DenseResourceElementsAttr>(attr)) {
    writeCode(writer, AttrCode::DenseResource);
    writer.writeType(resource.getType());
    // Only the name is stored in this entry, not the resource's data.
    writer.writeString(resource.getResourceName());
  } else if (auto symbol = dyn_cast<SymbolRefAttr>(attr)) {
    writeCode(writer, AttrCode::SymbolRef);
    writer.writeString(symbol.getRootReference().getValue());
    ArrayRef<FlatSymbolRefAttr> nested = symbol.getNestedReferences();
    // The count is written even when zero, so a flat reference ends in 0, while @a::@b::@c gives
    // a, 2, b, c.
    writer.writeVarInt(nested.size());
    for (FlatSymbolRefAttr ref : nested)
      writer.writeString(ref.getValue());
  } else if (isa<UnknownLoc>(attr)) {
    writeCode(writer, AttrCode::UnknownLoc);
  } else {
    // Any location kind other than FileLineColLoc and UnknownLoc also ends up here.
    writeAsText(writer, attr, /*isType=*/false);
  }
}

} // namespace vextal::bytecode

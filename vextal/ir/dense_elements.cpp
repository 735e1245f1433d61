//===- dense_elements.cpp - Dense elements attributes ---------------------===//

#include "vextal/ir/dense_elements.h"

#include "vextal/ir/context.h"
#include "vextal/ir/diagnostics.h"

#include <cstring>
#include <vector>

namespace vextal {

namespace {
/// The bit width an element part holds: integer width, 64 for index, float
/// width.
unsigned getScalarBitWidth(Type type) {
  // Widths are per scalar part, so a complex type has to go through getScalarType first. Whatever
  // is neither integer nor index reaches the cast to FloatType at the end; verifyType rejects
  // unsupported element types before the constructors ask for a width.
  if (auto intType = dyn_cast<IntegerType>(type))
    return intType.getWidth();
  if (isa<IndexType>(type))
    return IndexType::kInternalStorageBitWidth;
  return cast<FloatType>(type).getWidth();
}

// Rounds up to whole bytes: i1 takes 1 byte, and i12 takes (12 + 7) / 8 = 2.
size_t getScalarByteSize(Type type) { return (getScalarBitWidth(type) + 7) / 8; }

Type getScalarType(Type elementType) {
  if (auto complex = dyn_cast<ComplexType>(elementType))
    return complex.getElementType();
  return elementType;
}

// Each part of a complex element is rounded up on its own, so complex<i12> takes 2 * 2 = 4 bytes,
// not the 3 that 24 packed bits would need. Element offsets and the offset of the second part both
// rely on this.
size_t getElementBytes(Type elementType) {
  size_t scalar = getScalarByteSize(getScalarType(elementType));
  return isa<ComplexType>(elementType) ? 2 * scalar : scalar;
}

// Emits the low byte first by shifting, so the layout doesn't depend on the host's byte order: the
// 12-bit value 0xABC becomes BC 0A. Byte b comes from word b / 8, so `value` must have enough
// words to cover `bytes`.
void writeBits(char *dst, const APInt &value, size_t bytes) {
  const uint64_t *words = value.getRawData();
  for (size_t b = 0; b < bytes; ++b)
    dst[b] = static_cast<char>((words[b / 8] >> (8 * (b % 8))) & 0xFF);
}

APInt readBits(const char *src, unsigned width) {
  size_t bytes = (width + 7) / 8;
  // The words start at zero because the loop below only ORs bytes in.
  SmallVector<uint64_t, 2> words(APInt::getNumWords(width), 0);
  // The cast to unsigned char matters: a plain char of 0x80 or more may be negative, and widening
  // it would set all the higher bits of the word.
  for (size_t b = 0; b < bytes; ++b)
    words[b / 8] |= uint64_t(static_cast<unsigned char>(src[b])) << (8 * (b % 8));
  return APInt(width, ArrayRef<uint64_t>(words.data(), words.size()));
}

/// Writes one scalar part from an attribute; fails when it has the wrong kind
/// or type.
bool encodeScalarAttr(Attribute attr, Type scalarType, char *dst) {
  size_t bytes = getScalarByteSize(scalarType);
  if (isa<FloatType>(scalarType)) {
    // A null attribute fails here like one of the wrong kind, so callers can pass on unfilled
    // entries and get an error.
    auto floatAttr = dyn_cast_or_null<FloatAttr>(attr);
    // The type must match exactly, with no conversion: an f32 attribute is refused for f64
    // elements even where the value would be representable.
    if (!floatAttr || floatAttr.getType() != scalarType)
      return false;
    // Stores the bit pattern, not the numeric value, so 0.0 and -0.0 stay distinct elements and
    // NaN payloads survive.
    writeBits(dst, floatAttr.getValue().bitcastToAPInt(), bytes);
    return true;
  }
  auto intAttr = dyn_cast_or_null<IntegerAttr>(attr);
  if (!intAttr || intAttr.getType() != scalarType)
    return false;
  writeBits(dst, intAttr.getValue(), bytes);
  return true;
}

/// Checks the type and element count shared by every constructor.
FailureOr<int64_t> verifyType(EmitErrorFn emitError, ShapedType type) {
  // The order of the checks matters: the null test comes before any call on `type`, and the shape
  // must be known to be static before the elements are counted.
  if (!type)
    return (void)emitOptionalError(emitError, "dense elements attribute without a type"), failure();
  if (!type.hasStaticShape())
    return (void)emitOptionalError(emitError,
                                   "dense elements type must have a static shape, but got ", type),
           failure();
  if (!DenseElementsAttr::isValidElementType(type.getElementType()))
    return (void)emitOptionalError(emitError, "unsupported dense elements element type ",
                                   type.getElementType()),
           failure();
  // The count can still fail here, so callers must test the result before dereferencing it.
  return type.getNumElementsChecked(emitError);
}

LogicalResult verifyCount(EmitErrorFn emitError, ShapedType type, int64_t numElements,
                          size_t numValues) {
  // A single value is accepted for every shape, even one with no elements. For tensor<4xi32>, 1 or
  // 4 values pass and 2 fail; for tensor<0xi32>, 0 or 1 pass.
  if (numValues == 1 || static_cast<uint64_t>(numElements) == numValues)
    return success();
  return emitOptionalError(emitError, "dense elements of type ", type, " expect 1 or ", numElements,
                           " values, but got ", numValues);
}

/// Uniques `buffer` (numValues elements) as the value of `type`, storing a
/// single element when all are equal. A new attribute takes the buffer over.
DenseElementsAttr uniqueBuffer(ShapedType type, std::vector<char> &buffer, size_t numValues) {
  // `buffer` must hold exactly numValues elements in storage layout, with padding bits already
  // cleared, because equality is decided on bytes. Its contents may be moved out by the call, so
  // callers must not read it afterwards.
  size_t bytes = getElementBytes(type.getElementType());
  bool splat = numValues == 1;
  // Collapsing equal elements makes the result independent of how it was spelled: for
  // tensor<4xi8>, the values 7 7 7 7 and the single value 7 both give a splat with one stored
  // byte. With no values at all the attribute is not a splat.
  if (!splat && numValues > 1) {
    splat = true;
    for (size_t i = 1; i < numValues && splat; ++i)
      splat = std::memcmp(buffer.data(), buffer.data() + i * bytes, bytes) == 0;
  }
  // For a collapsed splat this views only the first element of a longer buffer, which construct
  // recognises by the size.
  ArrayRef<char> data(buffer.data(), splat ? bytes : buffer.size());
  return DenseElementsAttr(
      type.getContext()->getAttributeUniquer().get<detail::DenseElementsAttrStorage>(
          DenseElementsAttr::getTypeID(),
          detail::DenseElementsAttrStorage::KeyTy(type, data, splat, &buffer)));
}
} // namespace

namespace detail {
// Hashes the same three fields that operator== compares. The buffer pointer is left out, since
// including it would let equal attributes land under different hashes.
hash_code DenseElementsAttrStorage::hashKey(const KeyTy &key) {
  const ArrayRef<char> &data = std::get<1>(key);
  return hash_combine(std::get<0>(key), std::get<2>(key),
                      hash_combine_range(data.begin(), data.end()));
}

DenseElementsAttrStorage *DenseElementsAttrStorage::construct(StorageAllocator &allocator,
                                                              const KeyTy &key) {
  ShapedType type = std::get<0>(key);
  ArrayRef<char> data = std::get<1>(key);
  std::vector<char> *buffer = std::get<3>(key);
  // The buffer is taken over only if `data` spans all of it. 1000 equal f32 values arrive as a
  // 4-byte view of a 4000-byte buffer, so the 4 bytes are copied and the large buffer is not kept
  // alive.
  if (!buffer || buffer->data() != data.data() || buffer->size() != data.size())
    return allocator.create<DenseElementsAttrStorage>(type, allocator.copyInto(data),
                                                      std::get<2>(key), type.getNumElements());
  // Created with empty data because the final bytes belong to `ownedData`, a member that exists
  // only once the storage does.
  auto *storage = allocator.create<DenseElementsAttrStorage>(
      type, ArrayRef<char>(), std::get<2>(key), type.getNumElements());
  storage->ownedData = std::move(*buffer);
  // Has to follow the move: `data` must point into the vector this storage owns, not into the
  // caller's.
  storage->data = ArrayRef<char>(storage->ownedData.data(), storage->ownedData.size());
  return storage;
}
} // namespace detail

bool DenseElementsAttr::isValidElementType(Type type) {
  // Null is answered with false, so the check can run on a type that has not been validated.
  if (!type)
    return false;
  if (auto complex = dyn_cast<ComplexType>(type))
    type = complex.getElementType();
  return type.isIntOrIndexOrFloat();
}

size_t DenseElementsAttr::getElementByteSize() const { return getElementBytes(getElementType()); }

//===----------------------------------------------------------------------===//
// Construction
//===----------------------------------------------------------------------===//

DenseElementsAttr DenseElementsAttr::get(ShapedType type, ArrayRef<Attribute> values) {
  // The empty callback means no diagnostic is given. In a build without asserts, invalid input
  // therefore comes back as a null attribute.
  DenseElementsAttr attr = getChecked(EmitErrorFn(), type, values);
  assert(attr && "invalid dense elements");
  return attr;
}

DenseElementsAttr DenseElementsAttr::get(ShapedType type, ArrayRef<APInt> values) {
  DenseElementsAttr attr = getChecked(EmitErrorFn(), type, values);
  assert(attr && "invalid dense elements");
  return attr;
}

DenseElementsAttr DenseElementsAttr::get(ShapedType type, ArrayRef<APFloat> values) {
  DenseElementsAttr attr = getChecked(EmitErrorFn(), type, values);
  assert(attr && "invalid dense elements");
  return attr;
}

DenseElementsAttr DenseElementsAttr::getChecked(EmitErrorFn emitError, ShapedType type,
                                                ArrayRef<Attribute> values) {
  FailureOr<int64_t> numElements = verifyType(emitError, type);
  // verifyCount runs only if the first test passed, which is what makes reading *numElements valid
  // here.
  if (failed(numElements) || failed(verifyCount(emitError, type, *numElements, values.size())))
    return {};
  Type elementType = type.getElementType();
  Type scalarType = getScalarType(elementType);
  size_t scalarBytes = getScalarByteSize(scalarType);
  size_t bytes = getElementBytes(elementType);
  // Sized by the values given, not by the shape, so a splat of a million f32 elements needs only 4
  // bytes.
  std::vector<char> buffer(values.size() * bytes);
  for (size_t i = 0; i < values.size(); ++i) {
    char *dst = buffer.data() + i * bytes;
    bool ok;
    if (isa<ComplexType>(elementType)) {
      // A complex element must be an array of exactly two scalars. For complex<f32> the first is
      // written at byte 0 and the second at byte 4 of the element.
      auto parts = dyn_cast_or_null<ArrayAttr>(values[i]);
      ok = parts && parts.size() == 2 && encodeScalarAttr(parts[0], scalarType, dst) &&
           encodeScalarAttr(parts[1], scalarType, dst + scalarBytes);
    } else {
      ok = encodeScalarAttr(values[i], scalarType, dst);
    }
    if (!ok)
      return (void)emitOptionalError(emitError, "dense element #", i, " (", values[i],
                                     ") does not match the element type ", elementType),
             DenseElementsAttr();
  }
  return uniqueBuffer(type, buffer, values.size());
}

DenseElementsAttr DenseElementsAttr::getChecked(EmitErrorFn emitError, ShapedType type,
                                                ArrayRef<APInt> values) {
  FailureOr<int64_t> numElements = verifyType(emitError, type);
  if (failed(numElements) || failed(verifyCount(emitError, type, *numElements, values.size())))
    return {};
  Type elementType = type.getElementType();
  // Also turns away complex types, so from here one element is one scalar and its width can be
  // taken directly.
  if (!elementType.isIntOrIndex())
    return (void)emitOptionalError(emitError, "integer values for dense elements of ", elementType),
           DenseElementsAttr();
  unsigned width = getScalarBitWidth(elementType);
  size_t bytes = getElementBytes(elementType);
  std::vector<char> buffer(values.size() * bytes);
  for (size_t i = 0; i < values.size(); ++i) {
    // The widths must agree before writeBits runs: a 64-bit value for an i128 element has one
    // word, and writing 16 bytes would read a second.
    if (values[i].getBitWidth() != width)
      return (void)emitOptionalError(emitError, "dense element #", i, " has ",
                                     values[i].getBitWidth(), " bits, expected ", width),
             DenseElementsAttr();
    writeBits(buffer.data() + i * bytes, values[i], bytes);
  }
  return uniqueBuffer(type, buffer, values.size());
}

DenseElementsAttr DenseElementsAttr::getChecked(EmitErrorFn emitError, ShapedType type,
                                                ArrayRef<APFloat> values) {
  FailureOr<int64_t> numElements = verifyType(emitError, type);
  if (failed(numElements) || failed(verifyCount(emitError, type, *numElements, values.size())))
    return {};
  auto floatType = dyn_cast<FloatType>(type.getElementType());
  if (!floatType)
    return (void)emitOptionalError(emitError, "float values for dense elements of ",
                                   type.getElementType()),
           DenseElementsAttr();
  size_t bytes = getElementBytes(floatType);
  std::vector<char> buffer(values.size() * bytes);
  for (size_t i = 0; i < values.size(); ++i) {
    // Formats are compared by the identity of their semantics object. Comparing widths would not
    // do, as f16 and bf16 are both 16 bits wide.
    if (&values[i].getSemantics() != &floatType.getFloatSemantics())
      return (void)emitOptionalError(emitError, "dense element #", i,
                                     " does not have the format of ", floatType),
             DenseElementsAttr();
    writeBits(buffer.data() + i * bytes, values[i].bitcastToAPInt(), bytes);
  }
  return uniqueBuffer(type, buffer, values.size());
}

DenseElementsAttr DenseElementsAttr::getFromRawBuffer(ShapedType type, ArrayRef<char> raw) {
  // Copies the bytes because the overload taking a vector modifies its buffer in place.
  return getFromRawBuffer(type, std::vector<char>(raw.begin(), raw.end()));
}

DenseElementsAttr DenseElementsAttr::getFromRawBuffer(ShapedType type, std::vector<char> &&raw) {
  // Called without an error callback, so an unsuitable type gives a null attribute and no message.
  FailureOr<int64_t> numElements = verifyType(EmitErrorFn(), type);
  if (failed(numElements))
    return {};
  size_t bytes = getElementBytes(type.getElementType());
  size_t numValues;
  // For tensor<4xi32>, 4 bytes are a splat, 16 bytes are four values and 8 bytes give null. The
  // test of `bytes` in the next branch guards the division, and an empty buffer is accepted for a
  // shape with no elements.
  if (raw.size() == bytes)
    numValues = 1;
  else if (bytes && raw.size() % bytes == 0 &&
           raw.size() / bytes == static_cast<uint64_t>(*numElements))
    numValues = static_cast<size_t>(*numElements);
  else
    return {};
  // Clear the bits above the width of each part so equal values have equal
  // bytes.
  std::vector<char> buffer = std::move(raw);
  unsigned width = getScalarBitWidth(getScalarType(type.getElementType()));
  // Widths that fill their bytes have no spare bits to clear. For i12 the mask is 0x0F, applied to
  // bytes 1, 3, 5 and so on, the high byte of each scalar. Stepping by scalar rather than by
  // element also covers both parts of a complex element.
  if (width % 8) {
    size_t scalarBytes = getScalarByteSize(getScalarType(type.getElementType()));
    char mask = static_cast<char>((1u << (width % 8)) - 1);
    for (size_t offset = scalarBytes - 1; offset < buffer.size(); offset += scalarBytes)
      buffer[offset] = static_cast<char>(buffer[offset] & mask);
  }
  return uniqueBuffer(type, buffer, numValues);
}

//===----------------------------------------------------------------------===//
// Access
//===----------------------------------------------------------------------===//

namespace {
const char *getElementData(DenseElementsAttr attr, uint64_t index) {
  // A splat stores its element even when the shape holds none (tensor<0xf32>).
  if (attr.isSplat())
    return attr.getRawData().data();
  // Reached only for non-splats; a splat answers any index with its one element.
  assert(index < static_cast<uint64_t>(attr.getNumElements()) && "element index out of range");
  return attr.getRawData().data() + index * attr.getElementByteSize();
}

// The inverse of encodeScalarAttr: the attribute gets exactly `scalarType`, so it can be passed
// back to getChecked for the same element type.
Attribute decodeScalarAttr(Type scalarType, const char *data) {
  if (auto floatType = dyn_cast<FloatType>(scalarType))
    return FloatAttr::get(
        scalarType, APFloat(floatType.getFloatSemantics(), readBits(data, floatType.getWidth())));
  return IntegerAttr::get(scalarType, readBits(data, getScalarBitWidth(scalarType)));
}
} // namespace

Attribute DenseElementsAttr::getAttrAt(uint64_t index) const {
  Type elementType = getElementType();
  const char *data = getElementData(*this, index);
  if (auto complex = dyn_cast<ComplexType>(elementType)) {
    // Real part first, the same two-element form that getChecked accepts for a complex element.
    auto [real, imag] = getComplexAt(index);
    return ArrayAttr::get(getContext(), {real, imag});
  }
  return decodeScalarAttr(elementType, data);
}

APInt DenseElementsAttr::getAPIntAt(uint64_t index) const {
  Type elementType = getElementType();
  assert(elementType.isIntOrIndex() && "not an integer elements attribute");
  return readBits(getElementData(*this, index), getScalarBitWidth(elementType));
}

APFloat DenseElementsAttr::getAPFloatAt(uint64_t index) const {
  // The cast requires a float element type; complex elements are read through getComplexAt.
  auto floatType = cast<FloatType>(getElementType());
  return APFloat(floatType.getFloatSemantics(),
                 readBits(getElementData(*this, index), floatType.getWidth()));
}

int64_t DenseElementsAttr::getInt64At(uint64_t index) const {
  APInt value = getAPIntAt(index);
  // Only unsigned element types are zero-extended. The byte 0xFF reads as 255 for an unsigned
  // 8-bit type and as -1 for other 8-bit integers, and a set bit in a 1-bit type that is not
  // unsigned also reads as -1.
  if (getElementType().isUnsignedInteger()) {
    // 63 bits is the limit because a value with bit 63 set would turn negative in int64_t.
    assert(value.isIntN(63) && "element does not fit in int64_t");
    return static_cast<int64_t>(value.getZExtValue());
  }
  return value.getSExtValue();
}

std::pair<Attribute, Attribute> DenseElementsAttr::getComplexAt(uint64_t index) const {
  Type scalarType = cast<ComplexType>(getElementType()).getElementType();
  const char *data = getElementData(*this, index);
  // The second part starts one rounded scalar size further on: 4 bytes for complex<f32>, 2 for
  // complex<i12>.
  return {decodeScalarAttr(scalarType, data),
          decodeScalarAttr(scalarType, data + getScalarByteSize(scalarType))};
}

DenseElementsAttr DenseElementsAttr::reshape(ShapedType newType) const {
  assert(newType.getElementType() == getElementType() && "reshape changes the element type");
  assert(newType.hasStaticShape() && newType.tryGetNumElements() == getNumElements() &&
         "reshape changes the element count");
  // An unchanged type needs no lookup in the uniquer.
  if (newType == getType())
    return *this;
  // Elements are stored flat in row-major order, so tensor<2x3xi32> and tensor<6xi32> share the
  // same bytes and only the type in the key changes. The buffer is null because the bytes belong
  // to this attribute, so a new storage copies them.
  return DenseElementsAttr(
      getContext()->getAttributeUniquer().get<detail::DenseElementsAttrStorage>(
          getTypeID(),
          detail::DenseElementsAttrStorage::KeyTy(newType, getRawData(), isSplat(), nullptr)));
}

DenseElementsAttr DenseElementsAttr::resizeSplat(ShapedType newType) const {
  // Only a splat can change its element count: its single stored element stands for any number of
  // them. Going from 4 to 1000 f32 elements still stores 4 bytes.
  assert(isSplat() && "resizing a non-splat");
  assert(newType.getElementType() == getElementType() && "resize changes the element type");
  assert(newType.tryGetNumElements() && "resize to a dynamic or overflowing shape");
  return DenseElementsAttr(
      getContext()->getAttributeUniquer().get<detail::DenseElementsAttrStorage>(
          getTypeID(),
          detail::DenseElementsAttrStorage::KeyTy(newType, getRawData(), true, nullptr)));
}

// Records just the type and the name. The blob is not looked up here, and the shape and element
// type are not checked as they are for DenseElementsAttr.
DenseResourceElementsAttr DenseResourceElementsAttr::get(ShapedType type, StringRef resourceName) {
  return DenseResourceElementsAttr(
      type.getContext()->getAttributeUniquer().get<detail::DenseResourceElementsAttrStorage>(
          getTypeID(), detail::DenseResourceElementsAttrStorage::KeyTy(type, resourceName)));
}

} // namespace vextal

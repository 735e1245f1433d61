//===- properties.cpp - Building blocks of generated properties records ---===//

#include "vextal/ir/properties.h"

#include <limits>

namespace vextal {

// Moves segment sizes between attributes and the plain integer arrays of a properties record, and
// turns a group index into an operand range. Conversions check kind and length before they copy,
// so a refused value leaves the storage untouched. Errors are opened here, which lets callers pass
// an empty emitError and still stream their message.
InFlightDiagnostic emitPropertyError(EmitErrorFn emitError) {
  if (!emitError)
    return InFlightDiagnostic();
  return emitError();
}

LogicalResult convertFromAttribute(MutableArrayRef<int32_t> storage, Attribute attr,
                                   EmitErrorFn emitError) {
  auto array = dyn_cast_or_null<DenseI32ArrayAttr>(attr);
  // A null attribute also lands here, which is why the message has a "nothing" branch.
  if (!array) {
    InFlightDiagnostic diag = emitPropertyError(emitError);
    diag << "expected array<i32> of " << storage.size() << " elements, but got ";
    if (attr)
      diag << attr;
    else
      diag << "nothing";
    return failure();
  }
  // With storage for 3 entries and an array of 2, this reports "expected array<i32> of 3 elements,
  // but got 2". Past this check the copy fills the storage exactly.
  if (array.size() != storage.size())
    return emitPropertyError(emitError)
           << "expected array<i32> of " << storage.size() << " elements, but got " << array.size();
  ArrayRef<int32_t> values = array.asArrayRef();
  std::copy(values.begin(), values.end(), storage.begin());
  return success();
}

DenseI32ArrayAttr convertToAttribute(VextalContext *context, ArrayRef<int32_t> storage) {
  return DenseI32ArrayAttr::get(context, storage);
}

namespace detail {
DictionaryAttr getPropertiesDictionary(Attribute attr, EmitErrorFn emitError) {
  auto dict = dyn_cast_or_null<DictionaryAttr>(attr);
  if (!dict)
    emitPropertyError(emitError) << "expected DictionaryAttr to set properties";
  return dict;
}

LogicalResult reportInvalidPropertyField(StringRef name, Attribute attr, EmitErrorFn emitError) {
  return emitPropertyError(emitError)
         << "Invalid attribute `" << name << "` in property conversion: " << attr;
}
} // namespace detail

LogicalResult convertSegmentSizesFromDictionary(MutableArrayRef<int32_t> sizes, DictionaryAttr dict,
                                                EmitErrorFn emitError) {
  // When both spellings are present the current one wins, and the older entry is not looked at.
  Attribute attr = dict.get(kOperandSegmentSizesName);
  if (!attr)
    attr = dict.get(kLegacyOperandSegmentSizesName);
  if (!attr)
    return success();
  // Name the field in front of the converter's own message.
  auto prefixed = [&]() -> InFlightDiagnostic {
    // Called without a check, because this lambda is forwarded only when emitError is set.
    InFlightDiagnostic diag = emitError();
    diag << "for `" << kOperandSegmentSizesName << "`: ";
    return diag;
  };
  // Stays empty without an emitError. Forwarding the lambda regardless would look like a usable
  // callback to emitPropertyError, which would then call through the empty one.
  EmitErrorFn forward;
  if (emitError)
    forward = prefixed;
  return convertFromAttribute(sizes, attr, forward);
}

void setSegmentSizesFromAttr(MutableArrayRef<int32_t> sizes, Attribute value) {
  auto array = dyn_cast_or_null<DenseI32ArrayAttr>(value);
  if (!array || array.size() != sizes.size())
    return;
  ArrayRef<int32_t> values = array.asArrayRef();
  std::copy(values.begin(), values.end(), sizes.begin());
}

// For sizes {2, -1, 3} and index 2 the start is 2 + 0 = 2 and the length 3. An index past the end
// gives the sum of all positive sizes and length 0.
std::pair<unsigned, unsigned> getSegmentIndexAndLength(ArrayRef<int32_t> sizes, unsigned index) {
  constexpr uint64_t kMax = std::numeric_limits<unsigned>::max();
  // Summed in 64 bits so the clamp below sees the true total: three sizes of 2147483647 make
  // 6442450941, which 32 bits would wrap.
  uint64_t start = 0;
  for (unsigned i = 0; i < index && i < sizes.size(); ++i)
    start += sizes[i] > 0 ? uint64_t(sizes[i]) : 0;
  unsigned length = index < sizes.size() && sizes[index] > 0 ? unsigned(sizes[index]) : 0;
  return {unsigned(start < kMax ? start : kMax), length};
}

// For groups {fixed, variadic, fixed} and 5 operands, numFixed is 2 and the variadic length 3, so
// index 2 gives start 1 + 3 = 4 and length 1.
std::pair<unsigned, unsigned> getVariadicGroupIndexAndLength(ArrayRef<bool> isVariadic,
                                                             unsigned index, unsigned numOperands) {
  unsigned numFixed = 0;
  for (bool variadic : isVariadic)
    numFixed += variadic ? 0 : 1;
  // With fewer operands than fixed groups the unsigned subtraction would wrap to a huge length, so
  // the variadic group becomes empty.
  unsigned variadicLength = numOperands > numFixed ? numOperands - numFixed : 0;
  unsigned start = 0;
  for (unsigned i = 0; i < index && i < isVariadic.size(); ++i)
    start += isVariadic[i] ? variadicLength : 1;
  unsigned length = index < isVariadic.size() && isVariadic[index] ? variadicLength : 1;
  return {start, length};
}

} // namespace vextal

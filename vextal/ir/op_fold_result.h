//===- op_fold_result.h - A Value or an Attribute ---------------*- C++ -*-===//
//
// The result of folding one value: an existing Value, a constant Attribute,
// or nothing (null). Also the currency of mixed static/dynamic index lists.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_OP_FOLD_RESULT_H
#define VEXTAL_IR_OP_FOLD_RESULT_H

#include "vextal/ir/attribute.h"
#include "vextal/ir/value.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <type_traits>

namespace vextal {

// Packs a value pointer, an attribute pointer or nothing into one pointer-sized word and tells
// them apart by the low bit. Constructors set that bit for attributes, the accessors test and
// clear it, and equality, hashing and the opaque round trip work on the raw word. The cast and
// hash-map specialisations below build on those same operations. The scheme relies on value and
// attribute pointers both having a clear low bit.
class OpFoldResult {
public:
  OpFoldResult() = default;
  OpFoldResult(std::nullptr_t) {}
  OpFoldResult(Value value) : bits(reinterpret_cast<uintptr_t>(value.getAsOpaquePointer())) {}
  // A null attribute is stored as 0, not as the bare tag 1, so it compares equal to a null value
  // and tests false. An attribute at 0x1000 is stored as 0x1001.
  OpFoldResult(Attribute attr)
      : bits(attr ? reinterpret_cast<uintptr_t>(attr.getAsOpaquePointer()) | kAttrTag : 0) {}
  template <typename T>
  requires(std::is_base_of_v<Value, T> && !std::is_same_v<T, Value>) OpFoldResult(T value)
      : OpFoldResult(Value(value)) {}
  template <typename T>
  requires(std::is_base_of_v<Attribute, T> && !std::is_same_v<T, Attribute>) OpFoldResult(T attr)
      : OpFoldResult(Attribute(attr)) {}

  explicit operator bool() const { return bits != 0; }
  bool isNull() const { return bits == 0; }
  bool isAttribute() const { return (bits & kAttrTag) != 0; }
  // Zero also has a clear tag bit, so null must be ruled out separately.
  bool isValue() const { return bits != 0 && !isAttribute(); }

  /// The attribute, or null when this holds a value or nothing.
  Attribute getAttribute() const {
    // The tag must be masked off before the word is a usable pointer again: 0x1001 gives back
    // 0x1000.
    return isAttribute()
               ? Attribute::getFromOpaquePointer(reinterpret_cast<const void *>(bits & ~kAttrTag))
               : Attribute();
  }
  /// The value, or null when this holds an attribute or nothing.
  Value getValue() const {
    return isValue() ? Value::getFromOpaquePointer(reinterpret_cast<const void *>(bits)) : Value();
  }

  // For an attribute this still carries the tag, so the pointer is an opaque token and must not be
  // dereferenced.
  const void *getOpaqueValue() const { return reinterpret_cast<const void *>(bits); }
  // Takes only words in the encoding of getOpaqueValue; an untagged attribute pointer would be
  // read back as a value.
  static OpFoldResult getFromOpaqueValue(const void *ptr) {
    OpFoldResult result;
    result.bits = reinterpret_cast<uintptr_t>(ptr);
    return result;
  }

  // Compares identity, not contents; a value and an attribute differ at least in the tag bit
  // unless both are null.
  friend bool operator==(OpFoldResult a, OpFoldResult b) { return a.bits == b.bits; }
  friend bool operator!=(OpFoldResult a, OpFoldResult b) { return a.bits != b.bits; }

  /// Prints the attribute, the value's description, or "<<null>>".
  void print(raw_ostream &os) const;

private:
  static constexpr uintptr_t kAttrTag = 1;
  uintptr_t bits = 0;
};

inline raw_ostream &operator<<(raw_ostream &os, OpFoldResult ofr) {
  ofr.print(os);
  return os;
}
inline hash_code hash_value(OpFoldResult ofr) { return hash_value(ofr.getOpaqueValue()); }

} // namespace vextal

namespace rimbor {
/// isa/cast/dyn_cast from an OpFoldResult to Value, Attribute or any of
/// their subclasses.
template <typename To>
struct CastInfo<To, vextal::OpFoldResult,
                std::enable_if_t<std::is_base_of_v<vextal::Attribute, To>>> {
  // Null fails the tag test first, so isa is not evaluated on an empty attribute.
  static bool isPossible(const vextal::OpFoldResult &from) {
    return from.isAttribute() &&
           (std::is_same_v<To, vextal::Attribute> || isa<To>(from.getAttribute()));
  }
  static To doCast(const vextal::OpFoldResult &from) {
    if constexpr (std::is_same_v<To, vextal::Attribute>)
      return from.getAttribute();
    else
      return cast<To>(from.getAttribute());
  }
  static To castFailed() { return To(); }
  // Null, a value or an attribute of another kind all yield a null To instead of reaching the
  // cast.
  static To doCastIfPossible(const vextal::OpFoldResult &from) {
    return isPossible(from) ? doCast(from) : castFailed();
  }
};
template <typename To>
struct CastInfo<To, vextal::OpFoldResult, std::enable_if_t<std::is_base_of_v<vextal::Value, To>>> {
  static bool isPossible(const vextal::OpFoldResult &from) {
    // Holds only for an untagged, non-null word, so attributes and null are rejected before the
    // subclass test.
    return from.isValue() && (std::is_same_v<To, vextal::Value> || isa<To>(from.getValue()));
  }
  static To doCast(const vextal::OpFoldResult &from) {
    if constexpr (std::is_same_v<To, vextal::Value>)
      return from.getValue();
    else
      return cast<To>(from.getValue());
  }
  static To castFailed() { return To(); }
  static To doCastIfPossible(const vextal::OpFoldResult &from) {
    return isPossible(from) ? doCast(from) : castFailed();
  }
};
template <> struct DenseMapInfo<vextal::OpFoldResult> {
  static vextal::OpFoldResult getEmptyKey() {
    // The shift leaves the low 12 bits zero, so the key has no tag and isValue() is true for it;
    // it is only a marker for comparison, and its pointer must not be followed.
    return vextal::OpFoldResult::getFromOpaqueValue(
        reinterpret_cast<const void *>(uintptr_t(-1) << 12));
  }
  // Differs from the empty key: with 64-bit pointers the two end in 0xE000 and 0xF000.
  static vextal::OpFoldResult getTombstoneKey() {
    return vextal::OpFoldResult::getFromOpaqueValue(
        reinterpret_cast<const void *>(uintptr_t(-2) << 12));
  }
  static unsigned getHashValue(vextal::OpFoldResult ofr) {
    return static_cast<unsigned>(static_cast<size_t>(hash_value(ofr)));
  }
  static bool isEqual(vextal::OpFoldResult a, vextal::OpFoldResult b) { return a == b; }
};
} // namespace rimbor

#endif // VEXTAL_IR_OP_FOLD_RESULT_H

//===- type_id.h - Process-wide type identifiers ----------------*- C++ -*-===//
//
// A TypeID is a unique address standing for a C++ type (TypeID::get<T>()) or
// for a name (TypeID::getByName). Comparison and hashing are by address.
//
// Framework classes that must agree on an identifier across libraries resolve
// it by name once and keep it in a function-local static:
//
//   static TypeID getTypeID() {
//     static const TypeID id = TypeID::getByName("vextal::OpTrait::OneResult");
//     return id;
//   }
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_TYPE_ID_H
#define VEXTAL_SUPPORT_TYPE_ID_H

#include "vextal/support/dense_map_info.h"
#include "vextal/support/hashing.h"
#include "vextal/support/string_ref.h"

#include <cstdint>
#include <functional>

namespace rimbor {

class TypeID {
public:
  /// The null identifier, distinct from every real one.
  constexpr TypeID() = default;

  /// The identifier of type T: one address per T in the program.
  template <typename T> static TypeID get() { return TypeID(&Anchor<std::remove_cv_t<T>>::value); }

  /// The identifier registered for `name`. Every call with the same name, from
  /// any thread, returns the same identifier. Names live for the whole
  /// process.
  static TypeID getByName(StringRef name);

  static TypeID getFromOpaquePointer(const void *pointer) { return TypeID(pointer); }
  const void *getAsOpaquePointer() const { return storage; }

  explicit operator bool() const { return storage != nullptr; }

  friend bool operator==(TypeID lhs, TypeID rhs) { return lhs.storage == rhs.storage; }
  friend bool operator!=(TypeID lhs, TypeID rhs) { return lhs.storage != rhs.storage; }
  /// An arbitrary but stable-within-a-run order, for sorted containers.
  friend bool operator<(TypeID lhs, TypeID rhs) {
    return std::less<const void *>()(lhs.storage, rhs.storage);
  }

private:
  explicit constexpr TypeID(const void *storage) : storage(storage) {}

  template <typename T> struct Anchor { static inline const char value = 0; };

  const void *storage = nullptr;
};

inline hash_code hash_value(TypeID id) { return hash_value(id.getAsOpaquePointer()); }

template <> struct DenseMapInfo<TypeID> {
  static TypeID getEmptyKey() {
    return TypeID::getFromOpaquePointer(DenseMapInfo<const void *>::getEmptyKey());
  }
  static TypeID getTombstoneKey() {
    return TypeID::getFromOpaquePointer(DenseMapInfo<const void *>::getTombstoneKey());
  }
  static unsigned getHashValue(TypeID id) {
    return DenseMapInfo<const void *>::getHashValue(id.getAsOpaquePointer());
  }
  static bool isEqual(TypeID lhs, TypeID rhs) { return lhs == rhs; }
};

} // namespace rimbor

template <> struct std::hash<rimbor::TypeID> {
  size_t operator()(rimbor::TypeID id) const { return rimbor::hash_value(id); }
};

#endif // VEXTAL_SUPPORT_TYPE_ID_H

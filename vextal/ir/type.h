//===- type.h - The Type handle ---------------------------------*- C++ -*-===//
//
// A Type is a pointer to uniqued, immutable storage: equality is identity and
// copying is free. Concrete type classes derive through TypeBase, which gives
// them `classof` on the storage kind so that isa/cast/dyn_cast work.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_TYPE_H
#define VEXTAL_IR_TYPE_H

#include "vextal/ir/storage_uniquer.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <functional>

namespace vextal {
class VextalContext;
class InFlightDiagnostic;

/// Produces a diagnostic to report into; may be empty, then nothing is
/// reported (the check still fails). Defined here so type and attribute
/// headers need not include diagnostics.h.
using EmitErrorFn = function_ref<InFlightDiagnostic()>;

namespace detail {
/// Base of every type storage.
class TypeStorage : public BaseStorage {};
} // namespace detail

class Type {
public:
  using ImplType = detail::TypeStorage;

  constexpr Type() = default;
  Type(const ImplType *impl) : impl(const_cast<ImplType *>(impl)) {}

  explicit operator bool() const { return impl != nullptr; }
  bool operator!() const { return impl == nullptr; }
  friend bool operator==(Type lhs, Type rhs) { return lhs.impl == rhs.impl; }
  friend bool operator!=(Type lhs, Type rhs) { return lhs.impl != rhs.impl; }

  /// The kind of this type (the TypeID of its concrete class).
  TypeID getTypeID() const { return impl->getKind(); }
  VextalContext *getContext() const { return impl->getContext(); }
  ImplType *getImpl() const { return impl; }

  void print(raw_ostream &os) const;
  void dump() const;

  const void *getAsOpaquePointer() const { return impl; }
  static Type getFromOpaquePointer(const void *ptr) {
    return Type(static_cast<const ImplType *>(ptr));
  }

  // Convenience predicates over the builtin kinds.
  bool isIndex() const;
  bool isInteger() const;
  bool isInteger(unsigned width) const;
  bool isSignlessInteger() const;
  bool isSignlessInteger(unsigned width) const;
  bool isSignedInteger() const;
  bool isSignedInteger(unsigned width) const;
  bool isUnsignedInteger() const;
  bool isUnsignedInteger(unsigned width) const;
  bool isF16() const;
  bool isBF16() const;
  bool isF32() const;
  bool isF64() const;
  bool isFloat() const;
  bool isIntOrFloat() const;
  bool isIntOrIndex() const;
  bool isIntOrIndexOrFloat() const;
  /// The width of an integer or float type; asserts it is one.
  unsigned getIntOrFloatBitWidth() const;

protected:
  ImplType *impl = nullptr;
};

inline raw_ostream &operator<<(raw_ostream &os, Type type) {
  type.print(os);
  return os;
}

inline hash_code hash_value(Type type) { return hash_value(type.getAsOpaquePointer()); }

/// CRTP base of concrete type classes: `class FooType : public TypeBase<FooType,
/// Type, FooTypeStorage>`. BaseT may be a view class such as ShapedType.
template <typename ConcreteT, typename BaseT, typename StorageT> class TypeBase : public BaseT {
public:
  using ImplType = StorageT;
  using Base = TypeBase;

  TypeBase() = default;
  TypeBase(const StorageT *storage) : BaseT(storage) {}
  explicit TypeBase(Type type) : BaseT(type.getImpl()) {}

  static TypeID getTypeID() { return TypeID::get<ConcreteT>(); }
  static bool classof(Type type) { return type && type.getTypeID() == TypeID::get<ConcreteT>(); }

  ImplType *getImpl() const { return static_cast<ImplType *>(this->impl); }
};

} // namespace vextal

namespace rimbor {
/// Type and its subclasses hash and compare by identity.
template <typename T> struct DenseMapInfo<T, std::enable_if_t<std::is_base_of_v<vextal::Type, T>>> {
  static T getEmptyKey() {
    return T(
        vextal::Type::getFromOpaquePointer(reinterpret_cast<const void *>(uintptr_t(-1) << 12)));
  }
  static T getTombstoneKey() {
    return T(
        vextal::Type::getFromOpaquePointer(reinterpret_cast<const void *>(uintptr_t(-2) << 12)));
  }
  static unsigned getHashValue(T type) {
    return static_cast<unsigned>(static_cast<size_t>(hash_value(type)));
  }
  static bool isEqual(T lhs, T rhs) { return lhs == rhs; }
};
} // namespace rimbor

template <> struct std::hash<vextal::Type> {
  size_t operator()(vextal::Type type) const { return hash_value(type); }
};

#endif // VEXTAL_IR_TYPE_H

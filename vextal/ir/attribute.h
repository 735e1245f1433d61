//===- attribute.h - The Attribute handle -----------------------*- C++ -*-===//
//
// An Attribute is a pointer to uniqued, immutable storage, like Type. Concrete
// attribute classes derive through AttrBase.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_ATTRIBUTE_H
#define VEXTAL_IR_ATTRIBUTE_H

#include "vextal/ir/storage_uniquer.h"
#include "vextal/ir/type.h"
#include "vextal/support/imports.h"

#include <functional>

namespace vextal {
class VextalContext;

namespace detail {
/// Base of every attribute storage.
class AttributeStorage : public BaseStorage {};
} // namespace detail

class Attribute {
public:
  using ImplType = detail::AttributeStorage;

  constexpr Attribute() = default;
  Attribute(const ImplType *impl) : impl(const_cast<ImplType *>(impl)) {}

  explicit operator bool() const { return impl != nullptr; }
  bool operator!() const { return impl == nullptr; }
  friend bool operator==(Attribute lhs, Attribute rhs) { return lhs.impl == rhs.impl; }
  friend bool operator!=(Attribute lhs, Attribute rhs) { return lhs.impl != rhs.impl; }

  TypeID getTypeID() const { return impl->getKind(); }
  VextalContext *getContext() const { return impl->getContext(); }
  ImplType *getImpl() const { return impl; }

  /// Prints the textual form; `elideType` drops a trailing `: type`.
  void print(raw_ostream &os, bool elideType = false) const;
  void dump() const;

  const void *getAsOpaquePointer() const { return impl; }
  static Attribute getFromOpaquePointer(const void *ptr) {
    return Attribute(static_cast<const ImplType *>(ptr));
  }

protected:
  ImplType *impl = nullptr;
};

inline raw_ostream &operator<<(raw_ostream &os, Attribute attr) {
  attr.print(os);
  return os;
}

inline hash_code hash_value(Attribute attr) { return hash_value(attr.getAsOpaquePointer()); }

/// CRTP base of concrete attribute classes.
template <typename ConcreteT, typename BaseT, typename StorageT> class AttrBase : public BaseT {
public:
  using ImplType = StorageT;
  using Base = AttrBase;

  AttrBase() = default;
  AttrBase(const StorageT *storage) : BaseT(storage) {}
  explicit AttrBase(Attribute attr) : BaseT(attr.getImpl()) {}

  static TypeID getTypeID() { return TypeID::get<ConcreteT>(); }
  static bool classof(Attribute attr) {
    return attr && attr.getTypeID() == TypeID::get<ConcreteT>();
  }

  ImplType *getImpl() const { return static_cast<ImplType *>(this->impl); }
};

/// Attributes that carry a type: integers, floats and elements attributes.
class TypedAttr : public Attribute {
public:
  using Attribute::Attribute;
  TypedAttr() = default;
  explicit TypedAttr(Attribute attr) : Attribute(attr.getImpl()) {}
  static bool classof(Attribute attr);
  Type getType() const;
};

} // namespace vextal

namespace rimbor {
/// Attribute and its subclasses hash and compare by identity.
template <typename T>
struct DenseMapInfo<T, std::enable_if_t<std::is_base_of_v<vextal::Attribute, T>>> {
  static T getEmptyKey() {
    return T(vextal::Attribute::getFromOpaquePointer(
        reinterpret_cast<const void *>(uintptr_t(-1) << 12)));
  }
  static T getTombstoneKey() {
    return T(vextal::Attribute::getFromOpaquePointer(
        reinterpret_cast<const void *>(uintptr_t(-2) << 12)));
  }
  static unsigned getHashValue(T attr) {
    return static_cast<unsigned>(static_cast<size_t>(hash_value(attr)));
  }
  static bool isEqual(T lhs, T rhs) { return lhs == rhs; }
};
} // namespace rimbor

template <> struct std::hash<vextal::Attribute> {
  size_t operator()(vextal::Attribute attr) const { return hash_value(attr); }
};

#endif // VEXTAL_IR_ATTRIBUTE_H

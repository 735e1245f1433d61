//===- builtin_attributes.h - The builtin attribute kinds -------*- C++ -*-===//
//
// Integer, bool, float, string, unit, array, dictionary, dense array, type
// and symbol reference attributes, plus NamedAttribute and the mutable
// NamedAttrList. Dense elements attributes live in dense_elements.h.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_BUILTIN_ATTRIBUTES_H
#define VEXTAL_IR_BUILTIN_ATTRIBUTES_H

#include "vextal/ir/attribute.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/support/ap_float.h"
#include "vextal/support/ap_int.h"

#include <optional>
#include <utility>

namespace vextal {
class StringAttr;
class NamedAttribute;

namespace detail {
struct IntegerAttrStorage : public AttributeStorage {
  using KeyTy = std::pair<Type, APInt>;
  IntegerAttrStorage(Type type, APInt value) : type(type), value(std::move(value)) {}
  static hash_code hashKey(const KeyTy &key) { return hash_combine(key.first, key.second); }
  bool operator==(const KeyTy &key) const { return key.first == type && key.second == value; }
  static IntegerAttrStorage *construct(StorageAllocator &allocator, const KeyTy &key) {
    return allocator.create<IntegerAttrStorage>(key.first, key.second);
  }
  Type type;
  APInt value;
};

struct FloatAttrStorage : public AttributeStorage {
  using KeyTy = std::pair<Type, APFloat>;
  FloatAttrStorage(Type type, APFloat value) : type(type), value(value) {}
  static hash_code hashKey(const KeyTy &key) { return hash_combine(key.first, key.second); }
  bool operator==(const KeyTy &key) const {
    return key.first == type && key.second.bitwiseIsEqual(value);
  }
  static FloatAttrStorage *construct(StorageAllocator &allocator, const KeyTy &key) {
    return allocator.create<FloatAttrStorage>(key.first, key.second);
  }
  Type type;
  APFloat value;
};

struct StringAttrStorage : public AttributeStorage {
  using KeyTy = StringRef;
  explicit StringAttrStorage(StringRef value) : value(value) {}
  static hash_code hashKey(const KeyTy &key) { return hash_value(std::string_view(key)); }
  bool operator==(const KeyTy &key) const { return key == value; }
  static StringAttrStorage *construct(StorageAllocator &allocator, const KeyTy &key) {
    return allocator.create<StringAttrStorage>(allocator.copyInto(key));
  }
  StringRef value;
};

struct ArrayAttrStorage : public AttributeStorage {
  using KeyTy = ArrayRef<Attribute>;
  explicit ArrayAttrStorage(ArrayRef<Attribute> value) : value(value) {}
  static hash_code hashKey(const KeyTy &key) { return hash_combine_range(key.begin(), key.end()); }
  bool operator==(const KeyTy &key) const { return key == value; }
  static ArrayAttrStorage *construct(StorageAllocator &allocator, const KeyTy &key) {
    return allocator.create<ArrayAttrStorage>(allocator.copyInto(key));
  }
  ArrayRef<Attribute> value;
};

struct DictionaryAttrStorage;

/// A dense array: the element type and the elements as raw bytes.
struct DenseArrayAttrStorage : public AttributeStorage {
  using KeyTy = std::tuple<Type, int64_t, ArrayRef<char>>;
  DenseArrayAttrStorage(Type elementType, int64_t size, ArrayRef<char> data)
      : elementType(elementType), size(size), data(data) {}
  static hash_code hashKey(const KeyTy &key) {
    const ArrayRef<char> &data = std::get<2>(key);
    return hash_combine(std::get<0>(key), std::get<1>(key),
                        hash_combine_range(data.begin(), data.end()));
  }
  bool operator==(const KeyTy &key) const {
    return std::get<0>(key) == elementType && std::get<1>(key) == size && std::get<2>(key) == data;
  }
  static DenseArrayAttrStorage *construct(StorageAllocator &allocator, const KeyTy &key) {
    return allocator.create<DenseArrayAttrStorage>(std::get<0>(key), std::get<1>(key),
                                                   allocator.copyInto(std::get<2>(key)));
  }
  Type elementType;
  int64_t size;
  ArrayRef<char> data;
};

struct TypeAttrStorage : public AttributeStorage {
  using KeyTy = Type;
  explicit TypeAttrStorage(Type value) : value(value) {}
  static hash_code hashKey(const KeyTy &key) { return hash_value(key); }
  bool operator==(const KeyTy &key) const { return key == value; }
  static TypeAttrStorage *construct(StorageAllocator &allocator, const KeyTy &key) {
    return allocator.create<TypeAttrStorage>(key);
  }
  Type value;
};

struct SymbolRefAttrStorage;
} // namespace detail

//===----------------------------------------------------------------------===//
// Scalars
//===----------------------------------------------------------------------===//

class IntegerAttr : public AttrBase<IntegerAttr, TypedAttr, detail::IntegerAttrStorage> {
public:
  using Base::Base;
  /// `type` is an integer or index type; the value is truncated (or sign
  /// extended) to the type's width (64 bits for index).
  static IntegerAttr get(Type type, int64_t value);
  /// The width of `value` must match the type's width.
  static IntegerAttr get(Type type, const APInt &value);
  static IntegerAttr getChecked(EmitErrorFn emitError, Type type, const APInt &value);

  Type getType() const { return getImpl()->type; }
  const APInt &getValue() const { return getImpl()->value; }
  /// The value as a signed 64-bit integer (sign extended from signless and
  /// signed types, asserts it fits).
  int64_t getInt() const;
  int64_t getSInt() const { return getInt(); }
  uint64_t getUInt() const;
};

/// A view of an i1 IntegerAttr; prints as `true` / `false`.
class BoolAttr : public IntegerAttr {
public:
  using IntegerAttr::IntegerAttr;
  BoolAttr() = default;
  static bool classof(Attribute attr);
  static BoolAttr get(VextalContext *ctx, bool value);
  bool getValue() const { return !IntegerAttr::getValue().isZero(); }
};

class FloatAttr : public AttrBase<FloatAttr, TypedAttr, detail::FloatAttrStorage> {
public:
  using Base::Base;
  /// `value` is rounded to the float type's format.
  static FloatAttr get(Type type, double value);
  /// The semantics of `value` must be those of the type.
  static FloatAttr get(Type type, const APFloat &value);
  static FloatAttr getChecked(EmitErrorFn emitError, Type type, const APFloat &value);

  Type getType() const { return getImpl()->type; }
  const APFloat &getValue() const { return getImpl()->value; }
  double getValueAsDouble() const { return getValue().convertToDouble(); }
};

class StringAttr : public AttrBase<StringAttr, Attribute, detail::StringAttrStorage> {
public:
  using Base::Base;
  static StringAttr get(VextalContext *ctx, StringRef value);
  /// The text lives as long as the context.
  StringRef getValue() const { return getImpl()->value; }
  StringRef strref() const { return getValue(); }
  std::string str() const { return std::string(getValue()); }
  size_t size() const { return getValue().size(); }
  bool empty() const { return getValue().empty(); }
  operator StringRef() const { return getValue(); }
  /// Orders by the string, not by identity.
  int compare(StringAttr other) const;
};

class UnitAttr : public AttrBase<UnitAttr, Attribute, detail::AttributeStorage> {
public:
  using Base::Base;
  static UnitAttr get(VextalContext *ctx);
};

class TypeAttr : public AttrBase<TypeAttr, Attribute, detail::TypeAttrStorage> {
public:
  using Base::Base;
  static TypeAttr get(Type type);
  Type getValue() const { return getImpl()->value; }
};

//===----------------------------------------------------------------------===//
// Containers
//===----------------------------------------------------------------------===//

class ArrayAttr : public AttrBase<ArrayAttr, Attribute, detail::ArrayAttrStorage> {
public:
  using Base::Base;
  static ArrayAttr get(VextalContext *ctx, ArrayRef<Attribute> value);

  ArrayRef<Attribute> getValue() const { return getImpl()->value; }
  size_t size() const { return getValue().size(); }
  bool empty() const { return getValue().empty(); }
  Attribute operator[](size_t i) const { return getValue()[i]; }
  const Attribute *begin() const { return getValue().data(); }
  const Attribute *end() const { return getValue().data() + size(); }
};

/// A (name, value) pair of an attribute dictionary.
class NamedAttribute {
public:
  NamedAttribute() = default;
  NamedAttribute(StringAttr name, Attribute value);

  StringAttr getName() const { return name; }
  StringRef getNameStr() const { return getName().getValue(); }
  Attribute getValue() const { return value; }
  void setName(StringAttr newName) { name = newName; }
  void setValue(Attribute newValue) { value = newValue; }

  /// Ordered by the name's text.
  bool operator<(const NamedAttribute &rhs) const;
  bool operator<(StringRef rhs) const;
  friend bool operator==(const NamedAttribute &lhs, const NamedAttribute &rhs) {
    return lhs.name == rhs.name && lhs.value == rhs.value;
  }
  friend bool operator!=(const NamedAttribute &lhs, const NamedAttribute &rhs) {
    return !(lhs == rhs);
  }

private:
  StringAttr name;
  Attribute value;
};

inline hash_code hash_value(const NamedAttribute &attr) {
  return hash_combine(Attribute(attr.getName()), attr.getValue());
}

namespace detail {
struct DictionaryAttrStorage : public AttributeStorage {
  using KeyTy = ArrayRef<NamedAttribute>;
  explicit DictionaryAttrStorage(ArrayRef<NamedAttribute> value) : value(value) {}
  static hash_code hashKey(const KeyTy &key) { return hash_combine_range(key.begin(), key.end()); }
  bool operator==(const KeyTy &key) const { return key == value; }
  static DictionaryAttrStorage *construct(StorageAllocator &allocator, const KeyTy &key) {
    return allocator.create<DictionaryAttrStorage>(allocator.copyInto(key));
  }
  ArrayRef<NamedAttribute> value;
};
} // namespace detail

/// Named attributes sorted by name, names unique.
class DictionaryAttr : public AttrBase<DictionaryAttr, Attribute, detail::DictionaryAttrStorage> {
public:
  using Base::Base;
  /// Sorts `value`; when a name repeats the last entry wins.
  static DictionaryAttr get(VextalContext *ctx, ArrayRef<NamedAttribute> value = {});
  /// `value` must already be sorted with unique names.
  static DictionaryAttr getWithSorted(VextalContext *ctx, ArrayRef<NamedAttribute> value);

  ArrayRef<NamedAttribute> getValue() const { return getImpl()->value; }
  Attribute get(StringRef name) const;
  Attribute get(StringAttr name) const { return get(name.getValue()); }
  std::optional<NamedAttribute> getNamed(StringRef name) const;
  bool contains(StringRef name) const { return static_cast<bool>(get(name)); }
  size_t size() const { return getValue().size(); }
  bool empty() const { return getValue().empty(); }
  const NamedAttribute *begin() const { return getValue().data(); }
  const NamedAttribute *end() const { return getValue().data() + size(); }

  /// Whether `value` is sorted by name with no name twice.
  static bool isSorted(ArrayRef<NamedAttribute> value);
};

/// A mutable, sorted list of named attributes, cheap to turn into a
/// DictionaryAttr. Used while building and parsing operations.
class NamedAttrList {
public:
  NamedAttrList() = default;
  NamedAttrList(ArrayRef<NamedAttribute> attrs) { assign(attrs); }
  NamedAttrList(DictionaryAttr dict);

  /// Appends; keeps the list sorted lazily (a later lookup or getDictionary
  /// sorts). A repeated name is resolved by the last entry on sorting.
  void append(StringAttr name, Attribute value) { push_back(NamedAttribute(name, value)); }
  void append(StringRef name, Attribute value);
  void append(NamedAttribute attr) { push_back(attr); }
  void push_back(NamedAttribute attr);
  template <typename It> void append(It first, It last) {
    for (; first != last; ++first)
      push_back(*first);
  }

  /// Replaces the value of `name` or adds it. Returns the previous value.
  Attribute set(StringAttr name, Attribute value);
  Attribute set(StringRef name, Attribute value);

  Attribute get(StringRef name) const;
  Attribute get(StringAttr name) const { return get(name.getValue()); }
  std::optional<NamedAttribute> getNamed(StringRef name) const;
  bool contains(StringRef name) const { return static_cast<bool>(get(name)); }

  /// Removes `name`; returns its value (null when absent).
  Attribute erase(StringRef name);
  Attribute erase(StringAttr name) { return erase(name.getValue()); }

  void assign(ArrayRef<NamedAttribute> attrs);
  void assign(const NamedAttribute *first, const NamedAttribute *last) {
    assign(ArrayRef<NamedAttribute>(first, static_cast<size_t>(last - first)));
  }
  void clear() {
    attrs.clear();
    dictionary = {};
  }

  DictionaryAttr getDictionary(VextalContext *ctx) const;
  ArrayRef<NamedAttribute> getAttrs() const;
  operator ArrayRef<NamedAttribute>() const { return getAttrs(); }

  const NamedAttribute *begin() const { return getAttrs().data(); }
  const NamedAttribute *end() const { return getAttrs().data() + size(); }
  size_t size() const { return attrs.size(); }
  bool empty() const { return attrs.empty(); }

  friend bool operator==(const NamedAttrList &lhs, const NamedAttrList &rhs) {
    return lhs.getAttrs() == rhs.getAttrs();
  }

private:
  void sortIfNeeded() const;

  mutable SmallVector<NamedAttribute, 4> attrs;
  mutable bool sorted = true;
  /// Cached dictionary of the current contents (null when stale).
  mutable DictionaryAttr dictionary;
};

//===----------------------------------------------------------------------===//
// Dense arrays
//===----------------------------------------------------------------------===//

/// A one-dimensional array of integers or floats stored inline.
class DenseArrayAttr : public AttrBase<DenseArrayAttr, Attribute, detail::DenseArrayAttrStorage> {
public:
  using Base::Base;
  /// `rawData` holds `size` elements of `elementType` (i1 as one byte each).
  static DenseArrayAttr get(Type elementType, int64_t size, ArrayRef<char> rawData);

  Type getElementType() const { return getImpl()->elementType; }
  int64_t getSize() const { return getImpl()->size; }
  size_t size() const { return static_cast<size_t>(getSize()); }
  bool empty() const { return getSize() == 0; }
  ArrayRef<char> getRawData() const { return getImpl()->data; }
};

namespace detail {
/// The typed views over DenseArrayAttr.
template <typename T> class DenseArrayAttrImpl : public DenseArrayAttr {
public:
  using DenseArrayAttr::DenseArrayAttr;
  DenseArrayAttrImpl() = default;
  explicit DenseArrayAttrImpl(Attribute attr) : DenseArrayAttr(attr) {}

  static DenseArrayAttrImpl get(VextalContext *ctx, ArrayRef<T> content);
  static bool classof(Attribute attr);
  /// The element type this view requires.
  static Type getElementType(VextalContext *ctx);

  ArrayRef<T> asArrayRef() const {
    ArrayRef<char> raw = getRawData();
    return ArrayRef<T>(reinterpret_cast<const T *>(raw.data()), size());
  }
  operator ArrayRef<T>() const { return asArrayRef(); }
  T operator[](size_t i) const { return asArrayRef()[i]; }
  const T *begin() const { return asArrayRef().data(); }
  const T *end() const { return asArrayRef().data() + size(); }
};

extern template class DenseArrayAttrImpl<bool>;
extern template class DenseArrayAttrImpl<int8_t>;
extern template class DenseArrayAttrImpl<int16_t>;
extern template class DenseArrayAttrImpl<int32_t>;
extern template class DenseArrayAttrImpl<int64_t>;
extern template class DenseArrayAttrImpl<float>;
extern template class DenseArrayAttrImpl<double>;
} // namespace detail

using DenseBoolArrayAttr = detail::DenseArrayAttrImpl<bool>;
using DenseI8ArrayAttr = detail::DenseArrayAttrImpl<int8_t>;
using DenseI16ArrayAttr = detail::DenseArrayAttrImpl<int16_t>;
using DenseI32ArrayAttr = detail::DenseArrayAttrImpl<int32_t>;
using DenseI64ArrayAttr = detail::DenseArrayAttrImpl<int64_t>;
using DenseF32ArrayAttr = detail::DenseArrayAttrImpl<float>;
using DenseF64ArrayAttr = detail::DenseArrayAttrImpl<double>;

//===----------------------------------------------------------------------===//
// Symbol references
//===----------------------------------------------------------------------===//

class FlatSymbolRefAttr;

namespace detail {
struct SymbolRefAttrStorage : public AttributeStorage {
  using KeyTy = std::pair<StringAttr, ArrayRef<FlatSymbolRefAttr>>;
  static hash_code hashKey(const KeyTy &key);
  bool operator==(const KeyTy &key) const;
  static SymbolRefAttrStorage *construct(StorageAllocator &allocator, const KeyTy &key);
  Attribute root; // a StringAttr
  const FlatSymbolRefAttr *nested = nullptr;
  size_t numNested = 0;
};
} // namespace detail

/// `@root::@nested...`.
class SymbolRefAttr : public AttrBase<SymbolRefAttr, Attribute, detail::SymbolRefAttrStorage> {
public:
  using Base::Base;
  static SymbolRefAttr get(StringAttr root, ArrayRef<FlatSymbolRefAttr> nested = {});
  static SymbolRefAttr get(VextalContext *ctx, StringRef root,
                           ArrayRef<FlatSymbolRefAttr> nested = {});
  StringAttr getRootReference() const;
  ArrayRef<FlatSymbolRefAttr> getNestedReferences() const;
  StringAttr getLeafReference() const;
};

/// A symbol reference with no nested references: `@name`.
class FlatSymbolRefAttr : public SymbolRefAttr {
public:
  using SymbolRefAttr::SymbolRefAttr;
  FlatSymbolRefAttr() = default;
  static bool classof(Attribute attr);
  static FlatSymbolRefAttr get(StringAttr value);
  static FlatSymbolRefAttr get(VextalContext *ctx, StringRef value);
  StringAttr getAttr() const { return getRootReference(); }
  StringRef getValue() const { return getAttr().getValue(); }
};

/// Prints `str` as a quoted string literal with escapes.
void printEscapedString(raw_ostream &os, StringRef str);

/// Prints `text` bare when it is an identifier (`[a-zA-Z_][a-zA-Z0-9_$.]*`),
/// otherwise as an escaped string literal.
void printKeywordOrEscaped(raw_ostream &os, StringRef text);

} // namespace vextal

#endif // VEXTAL_IR_BUILTIN_ATTRIBUTES_H

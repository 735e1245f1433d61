//===- dense_elements.h - Dense elements attributes -------------*- C++ -*-===//
//
// DenseElementsAttr holds the elements of a statically shaped tensor (or
// memref) of integers, index, floats or complex numbers as raw bytes:
// ceil(width / 8) bytes per scalar, little endian, a complex element as its
// two parts. A splat (all elements equal) stores one element, whatever the
// element count, and is never expanded. DenseResourceElementsAttr names an
// external blob instead.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_DENSE_ELEMENTS_H
#define VEXTAL_IR_DENSE_ELEMENTS_H

#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"

#include <cstdint>
#include <iterator>
#include <tuple>
#include <vector>

namespace vextal {

namespace detail {
struct DenseElementsAttrStorage : public AttributeStorage {
  /// Type, data and splat flag, and optionally the buffer that holds all of
  /// the data, which a new storage then takes over instead of copying (a
  /// large literal is held once). The buffer takes no part in equality.
  using KeyTy = std::tuple<ShapedType, ArrayRef<char>, bool, std::vector<char> *>;
  DenseElementsAttrStorage(ShapedType type, ArrayRef<char> data, bool splat, int64_t numElements)
      : type(type), data(data), splat(splat), numElements(numElements) {}
  static hash_code hashKey(const KeyTy &key);
  bool operator==(const KeyTy &key) const {
    return std::get<0>(key) == type && std::get<2>(key) == splat && std::get<1>(key) == data;
  }
  static DenseElementsAttrStorage *construct(StorageAllocator &allocator, const KeyTy &key);

  ShapedType type;
  ArrayRef<char> data;
  bool splat;
  int64_t numElements;
  /// Holds `data` when it was taken over; otherwise it lives in the
  /// context's allocator.
  std::vector<char> ownedData;
};

struct DenseResourceElementsAttrStorage : public AttributeStorage {
  using KeyTy = std::pair<ShapedType, StringRef>;
  DenseResourceElementsAttrStorage(ShapedType type, StringRef name) : type(type), name(name) {}
  static hash_code hashKey(const KeyTy &key) {
    return hash_combine(key.first, std::string_view(key.second));
  }
  bool operator==(const KeyTy &key) const { return key.first == type && key.second == name; }
  static DenseResourceElementsAttrStorage *construct(StorageAllocator &allocator,
                                                     const KeyTy &key) {
    return allocator.create<DenseResourceElementsAttrStorage>(key.first,
                                                              allocator.copyInto(key.second));
  }
  ShapedType type;
  StringRef name;
};
} // namespace detail

template <typename T> class DenseElementsRange;

class DenseElementsAttr
    : public AttrBase<DenseElementsAttr, TypedAttr, detail::DenseElementsAttrStorage> {
public:
  using Base::Base;

  /// Whether `type` can be the element type of a dense elements attribute:
  /// integer, index, float, or complex of integer or float.
  static bool isValidElementType(Type type);

  // Each `get` asserts what the matching `getChecked` reports: a statically
  // shaped type with a supported element type whose element count fits in
  // int64_t, and either one value (a splat) or one per element, each of the
  // element type (IntegerAttr / FloatAttr, or a two-element ArrayAttr for a
  // complex element).
  static DenseElementsAttr get(ShapedType type, ArrayRef<Attribute> values);
  static DenseElementsAttr get(ShapedType type, ArrayRef<APInt> values);
  static DenseElementsAttr get(ShapedType type, ArrayRef<APFloat> values);
  static DenseElementsAttr get(ShapedType type, Attribute splatValue) {
    return get(type, ArrayRef<Attribute>(&splatValue, 1));
  }
  static DenseElementsAttr getChecked(EmitErrorFn emitError, ShapedType type,
                                      ArrayRef<Attribute> values);
  static DenseElementsAttr getChecked(EmitErrorFn emitError, ShapedType type,
                                      ArrayRef<APInt> values);
  static DenseElementsAttr getChecked(EmitErrorFn emitError, ShapedType type,
                                      ArrayRef<APFloat> values);
  /// `raw` holds one element (a splat) or all of them in the storage layout;
  /// returns null when its size matches neither.
  static DenseElementsAttr getFromRawBuffer(ShapedType type, ArrayRef<char> raw);
  /// The same, adopting `raw` as the working copy (a large literal is then
  /// held twice at most while it is uniqued, not three times).
  static DenseElementsAttr getFromRawBuffer(ShapedType type, std::vector<char> &&raw);

  ShapedType getType() const { return getImpl()->type; }
  Type getElementType() const { return getType().getElementType(); }
  int64_t getNumElements() const { return getImpl()->numElements; }
  size_t size() const { return static_cast<size_t>(getNumElements()); }
  bool empty() const { return getNumElements() == 0; }
  bool isSplat() const { return getImpl()->splat; }
  /// The stored bytes: one element for a splat.
  ArrayRef<char> getRawData() const { return getImpl()->data; }
  /// Bytes of one stored element.
  size_t getElementByteSize() const;

  /// The element at a flat (row-major) index as an IntegerAttr, a FloatAttr
  /// or, for a complex element, an ArrayAttr of its two parts.
  Attribute getAttrAt(uint64_t index) const;
  /// Integer or index elements.
  APInt getAPIntAt(uint64_t index) const;
  /// Float elements.
  APFloat getAPFloatAt(uint64_t index) const;
  /// Integer or index elements as signed 64-bit values (asserts they fit).
  int64_t getInt64At(uint64_t index) const;
  /// The two parts of a complex element.
  std::pair<Attribute, Attribute> getComplexAt(uint64_t index) const;

  template <typename T> T getValueAt(uint64_t index) const {
    if constexpr (std::is_same_v<T, Attribute>)
      return getAttrAt(index);
    else if constexpr (std::is_same_v<T, APInt>)
      return getAPIntAt(index);
    else if constexpr (std::is_same_v<T, APFloat>)
      return getAPFloatAt(index);
    else if constexpr (std::is_same_v<T, int64_t>)
      return getInt64At(index);
    else
      static_assert(sizeof(T) == 0, "unsupported element kind");
  }

  template <typename T> T getSplatValue() const {
    assert(isSplat() && "not a splat");
    return getValueAt<T>(0);
  }

  /// Elements as Attribute, APInt, APFloat or int64_t.
  template <typename T> DenseElementsRange<T> getValues() const;

  /// The same elements under a type with the same element type and count.
  DenseElementsAttr reshape(ShapedType newType) const;
  /// A splat of the same value under another static shape.
  DenseElementsAttr resizeSplat(ShapedType newType) const;
};

/// Random-access range over the elements, decoding on access.
template <typename T> class DenseElementsRange {
public:
  class iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = T;
    using difference_type = std::ptrdiff_t;
    using pointer = void;
    using reference = T;
    iterator() = default;
    iterator(DenseElementsAttr attr, int64_t index) : attr(attr), index(index) {}
    T operator*() const { return attr.template getValueAt<T>(static_cast<uint64_t>(index)); }
    T operator[](difference_type n) const { return *(*this + n); }
    iterator &operator++() {
      ++index;
      return *this;
    }
    iterator operator++(int) {
      iterator old = *this;
      ++index;
      return old;
    }
    iterator &operator--() {
      --index;
      return *this;
    }
    iterator operator--(int) {
      iterator old = *this;
      --index;
      return old;
    }
    iterator &operator+=(difference_type n) {
      index += n;
      return *this;
    }
    iterator &operator-=(difference_type n) {
      index -= n;
      return *this;
    }
    friend iterator operator+(iterator it, difference_type n) { return it += n; }
    friend iterator operator+(difference_type n, iterator it) { return it += n; }
    friend iterator operator-(iterator it, difference_type n) { return it -= n; }
    friend difference_type operator-(const iterator &a, const iterator &b) {
      return a.index - b.index;
    }
    friend bool operator==(const iterator &a, const iterator &b) { return a.index == b.index; }
    friend auto operator<=>(const iterator &a, const iterator &b) { return a.index <=> b.index; }

  private:
    DenseElementsAttr attr;
    int64_t index = 0;
  };

  explicit DenseElementsRange(DenseElementsAttr attr) : attr(attr) {}
  iterator begin() const { return iterator(attr, 0); }
  iterator end() const { return iterator(attr, attr.getNumElements()); }
  size_t size() const { return attr.size(); }
  bool empty() const { return attr.empty(); }
  T operator[](size_t i) const { return attr.template getValueAt<T>(i); }

private:
  DenseElementsAttr attr;
};

template <typename T> DenseElementsRange<T> DenseElementsAttr::getValues() const {
  return DenseElementsRange<T>(*this);
}

class DenseResourceElementsAttr : public AttrBase<DenseResourceElementsAttr, TypedAttr,
                                                  detail::DenseResourceElementsAttrStorage> {
public:
  using Base::Base;
  static DenseResourceElementsAttr get(ShapedType type, StringRef resourceName);
  ShapedType getType() const { return getImpl()->type; }
  StringRef getResourceName() const { return getImpl()->name; }
};

} // namespace vextal

#endif // VEXTAL_IR_DENSE_ELEMENTS_H

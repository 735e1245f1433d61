//===- builtin_attributes.cpp - The builtin attribute kinds ---------------===//

#include "vextal/ir/builtin_attributes.h"

#include "vextal/ir/context_impl.h"
#include "vextal/ir/dense_elements.h"
#include "vextal/ir/diagnostics.h"

#include <algorithm>

namespace vextal {

namespace {
// Builds, uniques and inspects the builtin attributes. Most get functions pack their type or
// contents into a key and pass it through this helper to the uniquer of the context, so equal
// contents share one storage and handles can stand in for contents in comparisons. Booleans, the
// unit attribute and the empty dictionary come from handles cached in the context. Where get
// asserts, getChecked reports an error and returns null. Dictionaries depend on strictly ascending
// names, an order that NamedAttrList restores lazily before it searches or builds one.
template <typename Storage, typename Key>
Storage *uniqueAttr(VextalContext *ctx, TypeID kind, const Key &key) {
  return ctx->getAttributeUniquer().get<Storage>(kind, key);
}

/// The APInt width an integer attribute of `type` holds; 0 for other types.
unsigned getIntegerStorageWidth(Type type) {
  if (auto intType = dyn_cast<IntegerType>(type))
    return intType.getWidth();
  // An index type has no width of its own, so a fixed internal width stands for it.
  if (isa<IndexType>(type))
    return IndexType::kInternalStorageBitWidth;
  // Zero serves as the "not an integer" answer that get asserts on and getChecked turns into an
  // error.
  return 0;
}
} // namespace

//===----------------------------------------------------------------------===//
// TypedAttr
//===----------------------------------------------------------------------===//

bool TypedAttr::classof(Attribute attr) {
  // Keep this list in step with getType, which has a branch for each of these kinds.
  return isa<IntegerAttr, FloatAttr, DenseElementsAttr, DenseResourceElementsAttr>(attr);
}

Type TypedAttr::getType() const {
  if (auto intAttr = dyn_cast<IntegerAttr>(*this))
    return intAttr.getType();
  if (auto floatAttr = dyn_cast<FloatAttr>(*this))
    return floatAttr.getType();
  if (auto dense = dyn_cast<DenseElementsAttr>(*this))
    return dense.getType();
  // The last remaining kind is not tested for; the cast relies on classof having admitted only the
  // four kinds.
  return cast<DenseResourceElementsAttr>(*this).getType();
}

//===----------------------------------------------------------------------===//
// IntegerAttr / BoolAttr
//===----------------------------------------------------------------------===//

IntegerAttr IntegerAttr::get(Type type, int64_t value) {
  unsigned width = getIntegerStorageWidth(type);
  assert(width && "integer attribute of a non-integer type");
  // Signless and index types count as signed here; only explicitly unsigned types are
  // zero-extended.
  bool isSigned = !type.isUnsignedInteger();
  APInt bits(64, static_cast<uint64_t>(value), isSigned);
  // Width 64 needs no change. With 8 bits, 300 becomes 44; with 128 bits, -1 becomes all ones for
  // a signed type but 2^64 - 1 for an unsigned one.
  if (width < 64)
    bits = bits.trunc(width);
  else if (width > 64)
    bits = isSigned ? bits.sext(width) : bits.zext(width);
  return get(type, bits);
}

IntegerAttr IntegerAttr::get(Type type, const APInt &value) {
  assert(getIntegerStorageWidth(type) == value.getBitWidth() &&
         "integer attribute width does not match its type");
  // Only the signless i1 has cached attributes; signed and unsigned one-bit types go to the
  // uniquer. While a cached handle is still null the call falls through as well, so this function
  // can also create the pair.
  if (type.isSignlessInteger(1)) {
    detail::VextalContextImpl &state = type.getContext()->getImpl();
    // The two i1 attributes are cached once the context is set up.
    if (state.trueAttr && !value.isZero())
      return state.trueAttr;
    if (state.falseAttr && value.isZero())
      return state.falseAttr;
  }
  return uniqueAttr<detail::IntegerAttrStorage>(type.getContext(), getTypeID(),
                                                detail::IntegerAttrStorage::KeyTy(type, value));
}

IntegerAttr IntegerAttr::getChecked(EmitErrorFn emitError, Type type, const APInt &value) {
  // A null type gets width 0 and so takes the same error path as a non-integer type.
  unsigned width = type ? getIntegerStorageWidth(type) : 0;
  // The comma expression emits the error first and then yields the null attribute as the return
  // value.
  if (!width)
    return (void)emitOptionalError(emitError, "integer attribute of non-integer type ", type),
           IntegerAttr();
  if (width != value.getBitWidth())
    return (void)emitOptionalError(emitError, "integer attribute of ", width,
                                   "-bit type holds a value of ", value.getBitWidth(), " bits"),
           IntegerAttr();
  return get(type, value);
}

int64_t IntegerAttr::getInt() const {
  const APInt &value = getValue();
  if (getType().isUnsignedInteger()) {
    // The limit is 63 bits because the top bit of int64_t is the sign; an unsigned 2^63 would come
    // out negative.
    assert(value.isIntN(63) && "unsigned value does not fit in int64_t");
    return static_cast<int64_t>(value.getZExtValue());
  }
  // Signless values are read as signed too: 0xFF in i8 gives -1, and a set i1 also gives -1.
  return value.getSExtValue();
}

// Zero-extends whatever the signedness of the type, so an i8 holding -1 reads as 255.
uint64_t IntegerAttr::getUInt() const { return getValue().getZExtValue(); }

bool BoolAttr::classof(Attribute attr) {
  // There is no separate storage kind for booleans: an IntegerAttr of signless i1 is a BoolAttr,
  // however it was made.
  auto intAttr = dyn_cast<IntegerAttr>(attr);
  return intAttr && intAttr.getType().isSignlessInteger(1);
}

BoolAttr BoolAttr::get(VextalContext *ctx, bool value) {
  detail::VextalContextImpl &state = ctx->getImpl();
  // Reads the cached pair with no fallback to the uniquer, so the context must have set both
  // handles before this is called.
  return value ? state.trueAttr : state.falseAttr;
}

//===----------------------------------------------------------------------===//
// FloatAttr
//===----------------------------------------------------------------------===//

FloatAttr FloatAttr::get(Type type, double value) {
  auto floatType = cast<FloatType>(type);
  return get(type, APFloat::fromDouble(floatType.getFloatSemantics(), value));
}

FloatAttr FloatAttr::get(Type type, const APFloat &value) {
  // The formats are compared by address, as APFloat represents each format by a single semantics
  // object.
  assert(isa<FloatType>(type) &&
         &cast<FloatType>(type).getFloatSemantics() == &value.getSemantics() &&
         "float attribute semantics do not match its type");
  return uniqueAttr<detail::FloatAttrStorage>(type.getContext(), getTypeID(),
                                              detail::FloatAttrStorage::KeyTy(type, value));
}

FloatAttr FloatAttr::getChecked(EmitErrorFn emitError, Type type, const APFloat &value) {
  // Accepts a null type and reports it as a non-float type instead of failing in the cast.
  auto floatType = dyn_cast_or_null<FloatType>(type);
  if (!floatType)
    return (void)emitOptionalError(emitError, "float attribute of non-float type ", type),
           FloatAttr();
  if (&floatType.getFloatSemantics() != &value.getSemantics())
    return (void)emitOptionalError(emitError, "float value does not have the format of ", type),
           FloatAttr();
  return get(type, value);
}

//===----------------------------------------------------------------------===//
// StringAttr, UnitAttr, TypeAttr
//===----------------------------------------------------------------------===//

StringAttr StringAttr::get(VextalContext *ctx, StringRef value) {
  return uniqueAttr<detail::StringAttrStorage>(ctx, getTypeID(), value);
}

int StringAttr::compare(StringAttr other) const {
  // Strings are uniqued, so equal handles settle the common case without reading the text.
  // Otherwise the order follows the text and not the address, which keeps sorted dictionaries the
  // same from run to run.
  if (*this == other)
    return 0;
  return getValue().compare(other.getValue());
}

UnitAttr UnitAttr::get(VextalContext *ctx) { return ctx->getImpl().unitAttr; }

TypeAttr TypeAttr::get(Type type) {
  return uniqueAttr<detail::TypeAttrStorage>(type.getContext(), getTypeID(), type);
}

//===----------------------------------------------------------------------===//
// ArrayAttr
//===----------------------------------------------------------------------===//

ArrayAttr ArrayAttr::get(VextalContext *ctx, ArrayRef<Attribute> value) {
  return uniqueAttr<detail::ArrayAttrStorage>(ctx, getTypeID(), value);
}

//===----------------------------------------------------------------------===//
// NamedAttribute / DictionaryAttr
//===----------------------------------------------------------------------===//

NamedAttribute::NamedAttribute(StringAttr name, Attribute value) : name(name), value(value) {
  assert(name && "named attribute without a name");
}

// Values play no part in the order, so two entries with the same name are equivalent; the sorting
// and duplicate checks below depend on this.
bool NamedAttribute::operator<(const NamedAttribute &rhs) const {
  return getName().compare(rhs.getName()) < 0;
}

bool NamedAttribute::operator<(StringRef rhs) const { return getNameStr().compare(rhs) < 0; }

bool DictionaryAttr::isSorted(ArrayRef<NamedAttribute> value) {
  // The comparison is strict, so neighbours with equal names count as unsorted and duplicates are
  // caught too. Empty and one-element lists pass.
  for (size_t i = 1; i < value.size(); ++i)
    if (!(value[i - 1] < value[i]))
      return false;
  return true;
}

namespace {
/// Sorts by name; of several entries with one name the last one stays.
void sortAndUnique(SmallVectorImpl<NamedAttribute> &attrs) {
  // The sort must be stable: entries with one name stay in insertion order, which is what lets the
  // last one win.
  std::stable_sort(attrs.begin(), attrs.end());
  size_t out = 0;
  for (size_t i = 0; i < attrs.size(); ++i) {
    // Compacts in place, with out as the number of entries kept. For b=1, a=2, b=3 the sort gives
    // a=2, b=1, b=3; the third entry then overwrites the second slot, leaving a=2, b=3.
    if (out > 0 && attrs[out - 1].getName() == attrs[i].getName())
      attrs[out - 1] = attrs[i];
    else
      attrs[out++] = attrs[i];
  }
  attrs.resize(out);
}

const NamedAttribute *findSorted(ArrayRef<NamedAttribute> attrs, StringRef name) {
  // Binary search, valid only on entries that are sorted and unique; it stops at the first name
  // not less than the key, which may be a different name.
  const NamedAttribute *it =
      std::lower_bound(attrs.begin(), attrs.end(), name,
                       [](const NamedAttribute &attr, StringRef key) { return attr < key; });
  if (it != attrs.end() && it->getNameStr() == name)
    return it;
  return nullptr;
}
} // namespace

DictionaryAttr DictionaryAttr::get(VextalContext *ctx, ArrayRef<NamedAttribute> value) {
  if (value.empty())
    return ctx->getImpl().emptyDictionary;
  // Input already in order is uniqued directly, which saves the copy and the sort.
  if (isSorted(value))
    return getWithSorted(ctx, value);
  SmallVector<NamedAttribute, 8> sorted(value.begin(), value.end());
  sortAndUnique(sorted);
  return getWithSorted(ctx, sorted);
}

DictionaryAttr DictionaryAttr::getWithSorted(VextalContext *ctx, ArrayRef<NamedAttribute> value) {
  assert(isSorted(value) && "dictionary entries not sorted or not unique");
  // The handle is tested because it may not be set yet; in that case the empty dictionary is made
  // by the uniquer below.
  if (value.empty() && ctx->getImpl().emptyDictionary)
    return ctx->getImpl().emptyDictionary;
  return uniqueAttr<detail::DictionaryAttrStorage>(ctx, getTypeID(), value);
}

Attribute DictionaryAttr::get(StringRef name) const {
  const NamedAttribute *found = findSorted(getValue(), name);
  // A null attribute means that the name is absent.
  return found ? found->getValue() : Attribute();
}

std::optional<NamedAttribute> DictionaryAttr::getNamed(StringRef name) const {
  const NamedAttribute *found = findSorted(getValue(), name);
  if (!found)
    return std::nullopt;
  return *found;
}

//===----------------------------------------------------------------------===//
// NamedAttrList
//===----------------------------------------------------------------------===//

NamedAttrList::NamedAttrList(DictionaryAttr dict) {
  if (!dict)
    return;
  // The entries arrive in dictionary order. Keeping the handle as well lets getDictionary return
  // it without a rebuild until a change clears it.
  attrs.append(dict.begin(), dict.end());
  dictionary = dict;
}

void NamedAttrList::append(StringRef name, Attribute value) {
  assert(value && "appending a null attribute");
  // The name is uniqued in the context of the value, which is why the value must not be null.
  push_back(NamedAttribute(StringAttr::get(value.getContext(), name), value));
}

void NamedAttrList::push_back(NamedAttribute attr) {
  // The list stays sorted only if the new name is greater than the last. After a and c, adding d
  // keeps the flag, while adding b or a second c clears it; the older c is then dropped by the
  // next sort.
  if (sorted && !attrs.empty() && !(attrs.back() < attr))
    sorted = false;
  attrs.push_back(attr);
  // The cached dictionary no longer matches the entries, so every change to them has to clear it.
  dictionary = {};
}

// Although const, this may reorder the entries and remove overridden duplicates, so reading a list
// can change the array behind it.
void NamedAttrList::sortIfNeeded() const {
  if (sorted)
    return;
  sortAndUnique(attrs);
  sorted = true;
}

ArrayRef<NamedAttribute> NamedAttrList::getAttrs() const {
  sortIfNeeded();
  // The result is a view into the list and lasts only until the entries are next changed.
  return attrs;
}

void NamedAttrList::assign(ArrayRef<NamedAttribute> newAttrs) {
  attrs.assign(newAttrs.begin(), newAttrs.end());
  // Only notes whether the entries are in order; sorting waits for the first access that needs it.
  sorted = DictionaryAttr::isSorted(attrs);
  dictionary = {};
}

Attribute NamedAttrList::get(StringRef name) const {
  sortIfNeeded();
  const NamedAttribute *found = findSorted(attrs, name);
  return found ? found->getValue() : Attribute();
}

std::optional<NamedAttribute> NamedAttrList::getNamed(StringRef name) const {
  sortIfNeeded();
  const NamedAttribute *found = findSorted(attrs, name);
  if (!found)
    return std::nullopt;
  return *found;
}

// Returns the value previously held under the name, or null if the entry is new.
Attribute NamedAttrList::set(StringAttr name, Attribute value) {
  assert(value && "setting a null attribute");
  sortIfNeeded();
  auto it = std::lower_bound(attrs.begin(), attrs.end(), name.getValue(),
                             [](const NamedAttribute &attr, StringRef key) { return attr < key; });
  // Comparing handles is enough here because equal names share one uniqued StringAttr.
  if (it != attrs.end() && it->getName() == name) {
    Attribute old = it->getValue();
    // Setting the same value again keeps the cached dictionary.
    if (old != value) {
      it->setValue(value);
      dictionary = {};
    }
    return old;
  }
  // Append and rotate into place (keeps the list sorted).
  size_t index = static_cast<size_t>(it - attrs.begin());
  // The position was saved as an index because growing the vector can invalidate the iterator.
  attrs.push_back(NamedAttribute(name, value));
  // Setting b in a, c, d gives index 1; the append makes a, c, d, b and the rotation makes a, b,
  // c, d.
  std::rotate(attrs.begin() + index, attrs.end() - 1, attrs.end());
  dictionary = {};
  return Attribute();
}

Attribute NamedAttrList::set(StringRef name, Attribute value) {
  assert(value && "setting a null attribute");
  return set(StringAttr::get(value.getContext(), name), value);
}

Attribute NamedAttrList::erase(StringRef name) {
  sortIfNeeded();
  auto it = std::lower_bound(attrs.begin(), attrs.end(), name,
                             [](const NamedAttribute &attr, StringRef key) { return attr < key; });
  if (it == attrs.end() || it->getNameStr() != name)
    return Attribute();
  Attribute old = it->getValue();
  // Removing an entry leaves the rest in order, so the sorted flag stays true; only the cached
  // dictionary is cleared.
  attrs.erase(it);
  dictionary = {};
  return old;
}

DictionaryAttr NamedAttrList::getDictionary(VextalContext *ctx) const {
  // Must come first, since getWithSorted asserts strict order and does not sort.
  sortIfNeeded();
  // The context is used only when there is no cached dictionary to return.
  if (!dictionary)
    dictionary = DictionaryAttr::getWithSorted(ctx, attrs);
  return dictionary;
}

//===----------------------------------------------------------------------===//
// DenseArrayAttr
//===----------------------------------------------------------------------===//

DenseArrayAttr DenseArrayAttr::get(Type elementType, int64_t size, ArrayRef<char> rawData) {
  assert((elementType.isSignlessInteger(1) || elementType.isSignlessInteger(8) ||
          elementType.isSignlessInteger(16) || elementType.isSignlessInteger(32) ||
          elementType.isSignlessInteger(64) || elementType.isF32() || elementType.isF64()) &&
         "unsupported dense array element type");
  // Size counts elements, not bytes. Three i32 elements need 12 bytes; for i1 the division 1 / 8
  // gives 0, which is raised to 1, so each boolean takes a whole byte.
  assert(size >= 0 &&
         rawData.size() == static_cast<size_t>(size) *
                               std::max<size_t>(1, elementType.getIntOrFloatBitWidth() / 8) &&
         "dense array data does not match its size");
  return uniqueAttr<detail::DenseArrayAttrStorage>(
      elementType.getContext(), getTypeID(),
      detail::DenseArrayAttrStorage::KeyTy(elementType, size, rawData));
}

namespace detail {
template <typename T> Type DenseArrayAttrImpl<T>::getElementType(VextalContext *ctx) {
  // Bool needs its own branch: the sizeof rule at the end would give it 8 bits and make it
  // indistinguishable from int8_t.
  if constexpr (std::is_same_v<T, bool>)
    return IntegerType::get(ctx, 1);
  else if constexpr (std::is_same_v<T, float>)
    return Float32Type::get(ctx);
  else if constexpr (std::is_same_v<T, double>)
    return Float64Type::get(ctx);
  else
    return IntegerType::get(ctx, sizeof(T) * 8);
}

template <typename T>
DenseArrayAttrImpl<T> DenseArrayAttrImpl<T>::get(VextalContext *ctx, ArrayRef<T> content) {
  // Views the elements as bytes in host layout, while the count passed below remains the number of
  // elements.
  ArrayRef<char> raw(reinterpret_cast<const char *>(content.data()), content.size() * sizeof(T));
  return DenseArrayAttrImpl(
      DenseArrayAttr::get(getElementType(ctx), static_cast<int64_t>(content.size()), raw));
}

template <typename T> bool DenseArrayAttrImpl<T>::classof(Attribute attr) {
  auto array = dyn_cast<DenseArrayAttr>(attr);
  // The element type alone tells the array classes apart, since they all share the DenseArrayAttr
  // kind.
  return array && array.getElementType() == getElementType(attr.getContext());
}

// The member templates are defined in this source file, so other sources can link only against the
// element types instantiated here; a new one needs its own line.
template class DenseArrayAttrImpl<bool>;
template class DenseArrayAttrImpl<int8_t>;
template class DenseArrayAttrImpl<int16_t>;
template class DenseArrayAttrImpl<int32_t>;
template class DenseArrayAttrImpl<int64_t>;
template class DenseArrayAttrImpl<float>;
template class DenseArrayAttrImpl<double>;
} // namespace detail

//===----------------------------------------------------------------------===//
// SymbolRefAttr
//===----------------------------------------------------------------------===//

namespace detail {
hash_code SymbolRefAttrStorage::hashKey(const KeyTy &key) {
  // Covers the same root and nested parts that operator== compares, so equal keys hash alike.
  return hash_combine(Attribute(key.first),
                      hash_combine_range(key.second.begin(), key.second.end()));
}

bool SymbolRefAttrStorage::operator==(const KeyTy &key) const {
  // Checking the count first also keeps the index in the loop below within the key.
  if (Attribute(key.first) != root || key.second.size() != numNested)
    return false;
  for (size_t i = 0; i < numNested; ++i)
    if (key.second[i] != nested[i])
      return false;
  return true;
}

SymbolRefAttrStorage *SymbolRefAttrStorage::construct(StorageAllocator &allocator,
                                                      const KeyTy &key) {
  auto *storage = allocator.create<SymbolRefAttrStorage>();
  storage->root = key.first;
  storage->numNested = key.second.size();
  // The nested references are copied into the allocator so that the storage does not depend on the
  // caller's array. With none, the pointer keeps its initial value and the count is 0.
  if (!key.second.empty()) {
    storage->nested = allocator.copyInto(key.second).data();
  }
  return storage;
}
} // namespace detail

SymbolRefAttr SymbolRefAttr::get(StringAttr root, ArrayRef<FlatSymbolRefAttr> nested) {
  // The context comes from the root name, so the root must not be null.
  return uniqueAttr<detail::SymbolRefAttrStorage>(
      root.getContext(), getTypeID(), detail::SymbolRefAttrStorage::KeyTy(root, nested));
}

SymbolRefAttr SymbolRefAttr::get(VextalContext *ctx, StringRef root,
                                 ArrayRef<FlatSymbolRefAttr> nested) {
  return get(StringAttr::get(ctx, root), nested);
}

StringAttr SymbolRefAttr::getRootReference() const { return cast<StringAttr>(getImpl()->root); }

ArrayRef<FlatSymbolRefAttr> SymbolRefAttr::getNestedReferences() const {
  return ArrayRef<FlatSymbolRefAttr>(getImpl()->nested, getImpl()->numNested);
}

StringAttr SymbolRefAttr::getLeafReference() const {
  ArrayRef<FlatSymbolRefAttr> nested = getNestedReferences();
  // For a reference with root a and nested b and c the leaf is c; with nothing nested it is the
  // root itself.
  return nested.empty() ? getRootReference() : nested.back().getAttr();
}

bool FlatSymbolRefAttr::classof(Attribute attr) {
  auto symbol = dyn_cast<SymbolRefAttr>(attr);
  // Flat describes the contents and not a separate storage kind: a SymbolRefAttr with no nested
  // references qualifies.
  return symbol && symbol.getNestedReferences().empty();
}

FlatSymbolRefAttr FlatSymbolRefAttr::get(StringAttr value) {
  return FlatSymbolRefAttr(SymbolRefAttr::get(value));
}

FlatSymbolRefAttr FlatSymbolRefAttr::get(VextalContext *ctx, StringRef value) {
  return get(StringAttr::get(ctx, value));
}

} // namespace vextal

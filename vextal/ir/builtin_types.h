//===- builtin_types.h - The builtin type kinds -----------------*- C++ -*-===//
//
// Integer, index, float, complex, none, token, function, tensor and memref
// types. Parameterless kinds are singletons cached in the context; the others
// are uniqued by their parameters.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_BUILTIN_TYPES_H
#define VEXTAL_IR_BUILTIN_TYPES_H

#include "vextal/ir/attribute.h"
#include "vextal/ir/type.h"
#include "vextal/support/ap_float.h"

#include <limits>
#include <optional>
#include <tuple>

namespace vextal {

namespace detail {
struct IntegerTypeStorage : public TypeStorage {
  using KeyTy = std::pair<unsigned, unsigned>;
  IntegerTypeStorage(unsigned width, unsigned signedness) : width(width), signedness(signedness) {}
  static hash_code hashKey(const KeyTy &key) { return hash_value(key); }
  bool operator==(const KeyTy &key) const { return key.first == width && key.second == signedness; }
  static IntegerTypeStorage *construct(StorageAllocator &allocator, const KeyTy &key) {
    return allocator.create<IntegerTypeStorage>(key.first, key.second);
  }
  unsigned width;
  unsigned signedness;
};

struct ComplexTypeStorage : public TypeStorage {
  using KeyTy = Type;
  explicit ComplexTypeStorage(Type elementType) : elementType(elementType) {}
  static hash_code hashKey(const KeyTy &key) { return hash_value(key); }
  bool operator==(const KeyTy &key) const { return key == elementType; }
  static ComplexTypeStorage *construct(StorageAllocator &allocator, const KeyTy &key) {
    return allocator.create<ComplexTypeStorage>(key);
  }
  Type elementType;
};

struct FunctionTypeStorage : public TypeStorage {
  using KeyTy = std::pair<ArrayRef<Type>, ArrayRef<Type>>;
  static hash_code hashKey(const KeyTy &key);
  bool operator==(const KeyTy &key) const;
  static FunctionTypeStorage *construct(StorageAllocator &allocator, const KeyTy &key);
  ArrayRef<Type> getInputs() const { return ArrayRef<Type>(types, numInputs); }
  ArrayRef<Type> getResults() const { return ArrayRef<Type>(types + numInputs, numResults); }
  const Type *types = nullptr;
  unsigned numInputs = 0;
  unsigned numResults = 0;
};

/// The layout every shaped type kind shares, so ShapedType reads it directly.
struct ShapedTypeStorage : public TypeStorage {
  Type elementType;
  const int64_t *shape = nullptr;
  int64_t rank = -1; // -1 when unranked
};

struct RankedTensorTypeStorage : public ShapedTypeStorage {
  using KeyTy = std::tuple<ArrayRef<int64_t>, Type, Attribute>;
  static hash_code hashKey(const KeyTy &key);
  bool operator==(const KeyTy &key) const;
  static RankedTensorTypeStorage *construct(StorageAllocator &allocator, const KeyTy &key);
  Attribute encoding;
};

struct UnrankedTensorTypeStorage : public ShapedTypeStorage {
  using KeyTy = Type;
  static hash_code hashKey(const KeyTy &key) { return hash_value(key); }
  bool operator==(const KeyTy &key) const { return key == elementType; }
  static UnrankedTensorTypeStorage *construct(StorageAllocator &allocator, const KeyTy &key);
};

struct MemRefTypeStorage : public ShapedTypeStorage {
  using KeyTy = std::pair<ArrayRef<int64_t>, Type>;
  static hash_code hashKey(const KeyTy &key);
  bool operator==(const KeyTy &key) const;
  static MemRefTypeStorage *construct(StorageAllocator &allocator, const KeyTy &key);
};

static_assert(sizeof(TypeStorage) == 16, "type storage header grew");
static_assert(sizeof(IntegerTypeStorage) == 24, "integer type storage grew");
static_assert(sizeof(RankedTensorTypeStorage) == 48, "tensor type storage grew");
} // namespace detail

//===----------------------------------------------------------------------===//
// Scalar types
//===----------------------------------------------------------------------===//

class IntegerType : public TypeBase<IntegerType, Type, detail::IntegerTypeStorage> {
public:
  using Base::Base;

  enum SignednessSemantics : unsigned { Signless, Signed, Unsigned };
  /// Widths are limited so bit counts of elements stay far from overflow.
  static constexpr unsigned kMaxWidth = 1u << 24;

  static IntegerType get(VextalContext *ctx, unsigned width,
                         SignednessSemantics signedness = Signless);
  /// Returns null and reports through `emitError` for an invalid width.
  static IntegerType getChecked(EmitErrorFn emitError, VextalContext *ctx, unsigned width,
                                SignednessSemantics signedness = Signless);
  static LogicalResult verify(EmitErrorFn emitError, unsigned width,
                              SignednessSemantics signedness);

  unsigned getWidth() const { return getImpl()->width; }
  SignednessSemantics getSignedness() const {
    return static_cast<SignednessSemantics>(getImpl()->signedness);
  }
  bool isSignless() const { return getSignedness() == Signless; }
  bool isSigned() const { return getSignedness() == Signed; }
  bool isUnsigned() const { return getSignedness() == Unsigned; }
};

class IndexType : public TypeBase<IndexType, Type, detail::TypeStorage> {
public:
  using Base::Base;
  /// Index values are held in this many bits by attributes and folders.
  static constexpr unsigned kInternalStorageBitWidth = 64;
  static IndexType get(VextalContext *ctx);
};

/// The floating-point kinds: f16, bf16, f32 and f64.
class FloatType : public Type {
public:
  using Type::Type;
  FloatType() = default;
  explicit FloatType(Type type) : Type(type.getImpl()) {}
  static bool classof(Type type);

  static FloatType getF16(VextalContext *ctx);
  static FloatType getBF16(VextalContext *ctx);
  static FloatType getF32(VextalContext *ctx);
  static FloatType getF64(VextalContext *ctx);

  unsigned getWidth() const;
  const rimbor::fltSemantics &getFloatSemantics() const;
};

class Float16Type : public TypeBase<Float16Type, FloatType, detail::TypeStorage> {
public:
  using Base::Base;
  static Float16Type get(VextalContext *ctx);
};
class BFloat16Type : public TypeBase<BFloat16Type, FloatType, detail::TypeStorage> {
public:
  using Base::Base;
  static BFloat16Type get(VextalContext *ctx);
};
class Float32Type : public TypeBase<Float32Type, FloatType, detail::TypeStorage> {
public:
  using Base::Base;
  static Float32Type get(VextalContext *ctx);
};
class Float64Type : public TypeBase<Float64Type, FloatType, detail::TypeStorage> {
public:
  using Base::Base;
  static Float64Type get(VextalContext *ctx);
};

class ComplexType : public TypeBase<ComplexType, Type, detail::ComplexTypeStorage> {
public:
  using Base::Base;
  static ComplexType get(Type elementType);
  /// The element type must be an integer or float type.
  static ComplexType getChecked(EmitErrorFn emitError, Type elementType);
  static LogicalResult verify(EmitErrorFn emitError, Type elementType);
  Type getElementType() const { return getImpl()->elementType; }
};

class NoneType : public TypeBase<NoneType, Type, detail::TypeStorage> {
public:
  using Base::Base;
  static NoneType get(VextalContext *ctx);
};

class TokenType : public TypeBase<TokenType, Type, detail::TypeStorage> {
public:
  using Base::Base;
  static TokenType get(VextalContext *ctx);
};

class FunctionType : public TypeBase<FunctionType, Type, detail::FunctionTypeStorage> {
public:
  using Base::Base;
  static FunctionType get(VextalContext *ctx, ArrayRef<Type> inputs, ArrayRef<Type> results);
  ArrayRef<Type> getInputs() const { return getImpl()->getInputs(); }
  ArrayRef<Type> getResults() const { return getImpl()->getResults(); }
  unsigned getNumInputs() const { return getImpl()->numInputs; }
  unsigned getNumResults() const { return getImpl()->numResults; }
  Type getInput(unsigned i) const { return getInputs()[i]; }
  Type getResult(unsigned i) const { return getResults()[i]; }
  FunctionType clone(ArrayRef<Type> inputs, ArrayRef<Type> results) const {
    return get(getContext(), inputs, results);
  }
};

//===----------------------------------------------------------------------===//
// Shaped types
//===----------------------------------------------------------------------===//

/// A view over the tensor and memref kinds.
class ShapedType : public Type {
public:
  using Type::Type;
  ShapedType() = default;
  explicit ShapedType(Type type) : Type(type.getImpl()) {}
  static bool classof(Type type);

  /// The extent of a dimension whose size is not known statically.
  static constexpr int64_t kDynamic = std::numeric_limits<int64_t>::min();
  static constexpr bool isDynamic(int64_t extent) { return extent == kDynamic; }

  /// The product of the extents; nullopt when one is dynamic or negative or
  /// the product overflows int64_t.
  static std::optional<int64_t> tryGetNumElements(ArrayRef<int64_t> shape);

  Type getElementType() const { return getShapedImpl()->elementType; }
  bool hasRank() const { return getShapedImpl()->rank >= 0; }
  int64_t getRank() const;
  ArrayRef<int64_t> getShape() const;
  int64_t getDimSize(unsigned idx) const { return getShape()[idx]; }
  bool isDynamicDim(unsigned idx) const { return isDynamic(getDimSize(idx)); }
  int64_t getNumDynamicDims() const;
  /// The number of dynamic dimensions before `idx` (its position among the
  /// dynamic-size operands of an op).
  unsigned getDynamicDimIndex(unsigned idx) const;
  bool hasStaticShape() const;
  bool hasStaticShape(ArrayRef<int64_t> shape) const {
    return hasStaticShape() && getShape() == shape;
  }
  /// The element count of a static shape; asserts the shape is static and
  /// ends the process if the count overflows (use the checked variants).
  int64_t getNumElements() const;
  std::optional<int64_t> tryGetNumElements() const;
  /// Reports a dynamic shape or an overflowing count through `emitError`.
  FailureOr<int64_t> getNumElementsChecked(EmitErrorFn emitError) const;

  /// Same kind (and encoding) with another shape or element type. An unranked
  /// tensor given a shape becomes a ranked one.
  ShapedType clone(ArrayRef<int64_t> shape, Type elementType) const;
  ShapedType clone(ArrayRef<int64_t> shape) const { return clone(shape, getElementType()); }
  ShapedType clone(Type elementType) const;

private:
  const detail::ShapedTypeStorage *getShapedImpl() const {
    return static_cast<const detail::ShapedTypeStorage *>(impl);
  }
};

/// Ranked or unranked tensor.
class TensorType : public ShapedType {
public:
  using ShapedType::ShapedType;
  TensorType() = default;
  static bool classof(Type type);

  TensorType clone(ArrayRef<int64_t> shape, Type elementType) const {
    return TensorType(ShapedType::clone(shape, elementType));
  }
  TensorType clone(ArrayRef<int64_t> shape) const { return TensorType(ShapedType::clone(shape)); }
  TensorType clone(Type elementType) const { return TensorType(ShapedType::clone(elementType)); }

  /// Tensor element types are any type but function and tensor types.
  static bool isValidElementType(Type type);
};

class RankedTensorType
    : public TypeBase<RankedTensorType, TensorType, detail::RankedTensorTypeStorage> {
public:
  using Base::Base;
  static RankedTensorType get(ArrayRef<int64_t> shape, Type elementType, Attribute encoding = {});
  /// Refuses a negative extent other than kDynamic and an invalid element
  /// type, returning null.
  static RankedTensorType getChecked(EmitErrorFn emitError, ArrayRef<int64_t> shape,
                                     Type elementType, Attribute encoding = {});
  static LogicalResult verify(EmitErrorFn emitError, ArrayRef<int64_t> shape, Type elementType,
                              Attribute encoding);

  ArrayRef<int64_t> getShape() const { return ArrayRef<int64_t>(getImpl()->shape, getRank()); }
  int64_t getRank() const { return getImpl()->rank; }
  /// Null when the type has no encoding.
  Attribute getEncoding() const { return getImpl()->encoding; }

  RankedTensorType clone(ArrayRef<int64_t> shape, Type elementType) const {
    return get(shape, elementType, getEncoding());
  }
  RankedTensorType clone(ArrayRef<int64_t> shape) const {
    return get(shape, getElementType(), getEncoding());
  }
  RankedTensorType clone(Type elementType) const {
    return get(getShape(), elementType, getEncoding());
  }
  RankedTensorType dropEncoding() const { return get(getShape(), getElementType()); }
};

class UnrankedTensorType
    : public TypeBase<UnrankedTensorType, TensorType, detail::UnrankedTensorTypeStorage> {
public:
  using Base::Base;
  static UnrankedTensorType get(Type elementType);
  static UnrankedTensorType getChecked(EmitErrorFn emitError, Type elementType);
  static LogicalResult verify(EmitErrorFn emitError, Type elementType);
};

class MemRefType : public TypeBase<MemRefType, ShapedType, detail::MemRefTypeStorage> {
public:
  using Base::Base;
  static MemRefType get(ArrayRef<int64_t> shape, Type elementType);
  static MemRefType getChecked(EmitErrorFn emitError, ArrayRef<int64_t> shape, Type elementType);
  static LogicalResult verify(EmitErrorFn emitError, ArrayRef<int64_t> shape, Type elementType);
  ArrayRef<int64_t> getShape() const { return ArrayRef<int64_t>(getImpl()->shape, getRank()); }
  int64_t getRank() const { return getImpl()->rank; }
};

} // namespace vextal

#endif // VEXTAL_IR_BUILTIN_TYPES_H

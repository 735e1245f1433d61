//===- builtin_types.cpp - The builtin type kinds -------------------------===//

#include "vextal/ir/builtin_types.h"

#include "vextal/ir/context_impl.h"
#include "vextal/ir/diagnostics.h"

namespace vextal {

namespace {
// Builds and inspects the builtin IR types, which are handles to storage kept by the context. A
// parametric get packs its arguments into a storage key and passes it to the context's uniquer,
// which relies on that storage's hashKey, operator== and construct. Types without parameters, and
// the common signless integers, are read straight from fields of the context. getChecked runs
// verify first and returns a null type on failure, whereas get verifies only inside an assert. The
// shape queries build on getShape, which needs a ranked type.
template <typename Storage, typename Key>
Storage *uniqueType(VextalContext *ctx, TypeID kind, const Key &key) {
  // The kind is part of the lookup because different types can have equal keys: complex and
  // unranked tensor types are both keyed by a lone element type, so f32 alone would not tell them
  // apart.
  return ctx->getTypeUniquer().get<Storage>(kind, key);
}

// The key's shape may point into a caller's temporary array, so storage must hold the allocator's
// copy and never the key's own pointer.
ArrayRef<int64_t> copyShape(StorageAllocator &allocator, ArrayRef<int64_t> shape) {
  return allocator.copyInto(shape);
}
} // namespace

//===----------------------------------------------------------------------===//
// Storage
//===----------------------------------------------------------------------===//

namespace detail {
// Inputs and results are hashed as two separate ranges before being combined, so the boundary
// between them takes part in the hash. Any field compared in operator== must stay consistent with
// what is hashed here.
hash_code FunctionTypeStorage::hashKey(const KeyTy &key) {
  return hash_combine(hash_combine_range(key.first.begin(), key.first.end()),
                      hash_combine_range(key.second.begin(), key.second.end()));
}

// Comparing the two lists separately keeps (i32, f32) -> () distinct from (i32) -> (f32), although
// both hold the same types in the same order.
bool FunctionTypeStorage::operator==(const KeyTy &key) const {
  return key.first == getInputs() && key.second == getResults();
}

FunctionTypeStorage *FunctionTypeStorage::construct(StorageAllocator &allocator, const KeyTy &key) {
  auto *storage = allocator.create<FunctionTypeStorage>();
  // Both lists share one buffer, inputs first. For (i32, f32) -> (i64) the total is 3: slots 0 and
  // 1 hold the inputs and slot 2 holds the result. A function type with neither inputs nor results
  // allocates nothing and keeps a null pointer.
  size_t total = key.first.size() + key.second.size();
  Type *types = total ? static_cast<Type *>(allocator.allocate(sizeof(Type) * total, alignof(Type)))
                      : nullptr;
  // The buffer is raw memory, so each Type is created by placement new rather than assigned.
  for (size_t i = 0; i < key.first.size(); ++i)
    new (types + i) Type(key.first[i]);
  // Results start right after the last input; numInputs is what later marks this boundary.
  for (size_t i = 0; i < key.second.size(); ++i)
    new (types + key.first.size() + i) Type(key.second[i]);
  storage->types = types;
  storage->numInputs = static_cast<unsigned>(key.first.size());
  storage->numResults = static_cast<unsigned>(key.second.size());
  return storage;
}

// Shape, element type and encoding all feed the hash, so tensors that differ only in encoding are
// distinct types.
hash_code RankedTensorTypeStorage::hashKey(const KeyTy &key) {
  const ArrayRef<int64_t> &shape = std::get<0>(key);
  return hash_combine(hash_combine_range(shape.begin(), shape.end()), std::get<1>(key),
                      std::get<2>(key));
}

bool RankedTensorTypeStorage::operator==(const KeyTy &key) const {
  // The two handle comparisons come first, so a mismatch there skips the walk over the extents.
  return std::get<1>(key) == elementType && std::get<2>(key) == encoding &&
         std::get<0>(key) == ArrayRef<int64_t>(shape, static_cast<size_t>(rank));
}

RankedTensorTypeStorage *RankedTensorTypeStorage::construct(StorageAllocator &allocator,
                                                            const KeyTy &key) {
  auto *storage = allocator.create<RankedTensorTypeStorage>();
  ArrayRef<int64_t> shape = copyShape(allocator, std::get<0>(key));
  storage->elementType = std::get<1>(key);
  // Pointer and rank are stored separately and must both come from the copied shape. A rank of 0
  // is valid and describes a scalar-like shape with no extents.
  storage->shape = shape.data();
  storage->rank = static_cast<int64_t>(shape.size());
  storage->encoding = std::get<2>(key);
  return storage;
}

UnrankedTensorTypeStorage *UnrankedTensorTypeStorage::construct(StorageAllocator &allocator,
                                                                const KeyTy &key) {
  auto *storage = allocator.create<UnrankedTensorTypeStorage>();
  storage->elementType = key;
  return storage;
}

hash_code MemRefTypeStorage::hashKey(const KeyTy &key) {
  return hash_combine(hash_combine_range(key.first.begin(), key.first.end()), key.second);
}

bool MemRefTypeStorage::operator==(const KeyTy &key) const {
  return key.second == elementType &&
         key.first == ArrayRef<int64_t>(shape, static_cast<size_t>(rank));
}

MemRefTypeStorage *MemRefTypeStorage::construct(StorageAllocator &allocator, const KeyTy &key) {
  auto *storage = allocator.create<MemRefTypeStorage>();
  ArrayRef<int64_t> shape = copyShape(allocator, key.first);
  storage->elementType = key.second;
  storage->shape = shape.data();
  storage->rank = static_cast<int64_t>(shape.size());
  return storage;
}
} // namespace detail

//===----------------------------------------------------------------------===//
// Type predicates
//===----------------------------------------------------------------------===//

bool Type::isIndex() const { return isa<IndexType>(*this); }
// True for every width and signedness, but not for index, which is a type of its own.
bool Type::isInteger() const { return isa<IntegerType>(*this); }
// Ignores signedness: a signed or unsigned 32-bit integer also answers true for width 32. Use
// isSignlessInteger(width) where signedness matters.
bool Type::isInteger(unsigned width) const {
  auto intType = dyn_cast<IntegerType>(*this);
  return intType && intType.getWidth() == width;
}
bool Type::isSignlessInteger() const {
  auto intType = dyn_cast<IntegerType>(*this);
  return intType && intType.isSignless();
}
bool Type::isSignlessInteger(unsigned width) const {
  auto intType = dyn_cast<IntegerType>(*this);
  return intType && intType.isSignless() && intType.getWidth() == width;
}
bool Type::isSignedInteger() const {
  auto intType = dyn_cast<IntegerType>(*this);
  return intType && intType.isSigned();
}
bool Type::isSignedInteger(unsigned width) const {
  auto intType = dyn_cast<IntegerType>(*this);
  return intType && intType.isSigned() && intType.getWidth() == width;
}
bool Type::isUnsignedInteger() const {
  auto intType = dyn_cast<IntegerType>(*this);
  return intType && intType.isUnsigned();
}
bool Type::isUnsignedInteger(unsigned width) const {
  auto intType = dyn_cast<IntegerType>(*this);
  return intType && intType.isUnsigned() && intType.getWidth() == width;
}
bool Type::isF16() const { return isa<Float16Type>(*this); }
bool Type::isBF16() const { return isa<BFloat16Type>(*this); }
bool Type::isF32() const { return isa<Float32Type>(*this); }
bool Type::isF64() const { return isa<Float64Type>(*this); }
bool Type::isFloat() const { return isa<FloatType>(*this); }
// Index is excluded here because it has no bit width of its own; isIntOrIndexOrFloat is the test
// that admits it.
bool Type::isIntOrFloat() const { return isInteger() || isFloat(); }
bool Type::isIntOrIndex() const { return isInteger() || isIndex(); }
bool Type::isIntOrIndexOrFloat() const { return isIntOrIndex() || isFloat(); }

unsigned Type::getIntOrFloatBitWidth() const {
  assert(isIntOrFloat() && "only integer and float types have a bit width");
  if (auto intType = dyn_cast<IntegerType>(*this))
    return intType.getWidth();
  // The assert above leaves only floats at this point, so the cast relies on the caller having
  // ruled out index and other types.
  return cast<FloatType>(*this).getWidth();
}

//===----------------------------------------------------------------------===//
// Scalar types
//===----------------------------------------------------------------------===//

IntegerType IntegerType::get(VextalContext *ctx, unsigned width, SignednessSemantics signedness) {
  assert(succeeded(verify({}, width, signedness)) && "invalid integer type");
  // Only signless integers have ready-made instances. Signless 32 returns int32Type without a
  // lookup, while signed 32 or signless 24 goes on to the uniquer.
  if (signedness == Signless) {
    detail::VextalContextImpl &state = ctx->getImpl();
    switch (width) {
    case 1:
      return state.int1Type;
    case 8:
      return state.int8Type;
    case 16:
      return state.int16Type;
    case 32:
      return state.int32Type;
    case 64:
      return state.int64Type;
    default:
      break;
    }
  }
  return uniqueType<detail::IntegerTypeStorage>(
      ctx, getTypeID(), detail::IntegerTypeStorage::KeyTy(width, signedness));
}

IntegerType IntegerType::getChecked(EmitErrorFn emitError, VextalContext *ctx, unsigned width,
                                    SignednessSemantics signedness) {
  // The error goes to emitError and the caller gets a null type, which must be tested before use.
  // Running verify first also keeps the assert in get from firing on bad input.
  if (failed(verify(emitError, width, signedness)))
    return IntegerType();
  return get(ctx, width, signedness);
}

LogicalResult IntegerType::verify(EmitErrorFn emitError, unsigned width,
                                  SignednessSemantics signedness) {
  // Both ends matter: width is unsigned, so zero needs its own test, and kMaxWidth itself is still
  // accepted.
  if (width == 0 || width > kMaxWidth)
    return emitOptionalError(emitError, "integer bitwidth must be in [1, ", kMaxWidth,
                             "], but got ", width);
  // An enum can carry a value outside its enumerators after a cast, so anything above Unsigned is
  // rejected.
  if (signedness > Unsigned)
    return emitOptionalError(emitError, "invalid integer signedness");
  return success();
}

IndexType IndexType::get(VextalContext *ctx) { return ctx->getImpl().indexType; }

// A new float kind must be added both to this list and to getFloatSemantics, or isFloat and the
// width query will not handle it.
bool FloatType::classof(Type type) {
  return isa<Float16Type, BFloat16Type, Float32Type, Float64Type>(type);
}
FloatType FloatType::getF16(VextalContext *ctx) { return Float16Type::get(ctx); }
FloatType FloatType::getBF16(VextalContext *ctx) { return BFloat16Type::get(ctx); }
FloatType FloatType::getF32(VextalContext *ctx) { return Float32Type::get(ctx); }
FloatType FloatType::getF64(VextalContext *ctx) { return Float64Type::get(ctx); }

// The width is derived from the format rather than stored. F16 and BF16 both give 16, so width
// alone cannot identify a float type.
unsigned FloatType::getWidth() const { return APFloat::getSizeInBits(getFloatSemantics()); }

const rimbor::fltSemantics &FloatType::getFloatSemantics() const {
  if (isa<Float16Type>(*this))
    return APFloat::IEEEhalf();
  if (isa<BFloat16Type>(*this))
    return APFloat::BFloat();
  if (isa<Float32Type>(*this))
    return APFloat::IEEEsingle();
  // Double is the fallthrough case. With asserts compiled out, a kind without a branch above would
  // be treated as F64.
  assert(isa<Float64Type>(*this) && "unknown float kind");
  return APFloat::IEEEdouble();
}

Float16Type Float16Type::get(VextalContext *ctx) { return ctx->getImpl().f16Type; }
BFloat16Type BFloat16Type::get(VextalContext *ctx) { return ctx->getImpl().bf16Type; }
Float32Type Float32Type::get(VextalContext *ctx) { return ctx->getImpl().f32Type; }
Float64Type Float64Type::get(VextalContext *ctx) { return ctx->getImpl().f64Type; }
NoneType NoneType::get(VextalContext *ctx) { return ctx->getImpl().noneType; }
TokenType TokenType::get(VextalContext *ctx) { return ctx->getImpl().tokenType; }

ComplexType ComplexType::get(Type elementType) {
  assert(succeeded(verify({}, elementType)) && "invalid complex element type");
  // The context comes from the element type, which is why a null element type must be rejected
  // before this point.
  return uniqueType<detail::ComplexTypeStorage>(elementType.getContext(), getTypeID(), elementType);
}

ComplexType ComplexType::getChecked(EmitErrorFn emitError, Type elementType) {
  if (failed(verify(emitError, elementType)))
    return ComplexType();
  return get(elementType);
}

LogicalResult ComplexType::verify(EmitErrorFn emitError, Type elementType) {
  // The null test must stay first, since the predicate may only be asked of a real type. Index
  // fails as well, because isIntOrFloat does not cover it.
  if (!elementType || !elementType.isIntOrFloat())
    return emitOptionalError(emitError, "invalid element type for complex: ", elementType);
  return success();
}

// The context is an explicit parameter because both lists may be empty, leaving no type to take it
// from. No verification is done on the listed types.
FunctionType FunctionType::get(VextalContext *ctx, ArrayRef<Type> inputs, ArrayRef<Type> results) {
  return uniqueType<detail::FunctionTypeStorage>(
      ctx, getTypeID(), detail::FunctionTypeStorage::KeyTy(inputs, results));
}

//===----------------------------------------------------------------------===//
// Shaped types
//===----------------------------------------------------------------------===//

bool ShapedType::classof(Type type) {
  // Both clone overloads treat whatever is neither kind of tensor as a memref, so adding a type
  // here means extending them too.
  return isa<RankedTensorType, UnrankedTensorType, MemRefType>(type);
}

std::optional<int64_t> ShapedType::tryGetNumElements(ArrayRef<int64_t> shape) {
  // Starting from 1 makes a rank 0 shape count as one element. For {2, 3, 4} the count runs 1, 2,
  // 6, 24; a zero extent brings it to 0.
  int64_t count = 1;
  for (int64_t extent : shape) {
    // A negative extent, including a negative dynamic marker, has no usable product.
    if (extent < 0)
      return std::nullopt;
    // On overflow the builtin leaves a wrapped value in count, so the function must return without
    // using it.
    if (__builtin_mul_overflow(count, extent, &count))
      return std::nullopt;
  }
  return count;
}

int64_t ShapedType::getRank() const {
  assert(hasRank() && "unranked type has no rank");
  return getShapedImpl()->rank;
}

ArrayRef<int64_t> ShapedType::getShape() const {
  assert(hasRank() && "unranked type has no shape");
  return ArrayRef<int64_t>(getShapedImpl()->shape, static_cast<size_t>(getShapedImpl()->rank));
}

int64_t ShapedType::getNumDynamicDims() const {
  int64_t count = 0;
  for (int64_t extent : getShape())
    count += isDynamic(extent);
  return count;
}

// Maps a dimension to its position among the dynamic ones by counting those before it. For ?x4x?,
// idx 2 looks at the first two extents, finds one dynamic, and returns 1; idx 0 returns 0.
unsigned ShapedType::getDynamicDimIndex(unsigned idx) const {
  assert(idx < getShape().size() && isDynamicDim(idx) && "not a dynamic dimension");
  unsigned count = 0;
  for (int64_t extent : getShape().take_front(idx))
    count += isDynamic(extent);
  return count;
}

bool ShapedType::hasStaticShape() const {
  // An unranked type must be answered here, because getShape asserts on it. A rank 0 shape passes
  // the loop untouched and counts as static.
  if (!hasRank())
    return false;
  for (int64_t extent : getShape())
    if (isDynamic(extent))
      return false;
  return true;
}

int64_t ShapedType::getNumElements() const {
  assert(hasStaticShape() && "element count of a dynamic shape");
  std::optional<int64_t> count = tryGetNumElements(getShape());
  // Overflow depends on the input shape and is not a broken precondition, so it stops the program
  // even in builds without asserts. Callers that must survive it use tryGetNumElements or
  // getNumElementsChecked.
  if (!count)
    report_fatal_error("element count overflows a 64-bit integer");
  return *count;
}

// An empty result covers unranked, dynamic and overflowing shapes alike; getNumElementsChecked
// reports which of these problems occurred.
std::optional<int64_t> ShapedType::tryGetNumElements() const {
  if (!hasStaticShape())
    return std::nullopt;
  return tryGetNumElements(getShape());
}

FailureOr<int64_t> ShapedType::getNumElementsChecked(EmitErrorFn emitError) const {
  if (!hasStaticShape()) {
    (void)emitOptionalError(emitError, "element count of a type without static shape: ", *this);
    // The emitter's result is discarded because this function returns a FailureOr and so builds
    // its own failure.
    return failure();
  }
  std::optional<int64_t> count = tryGetNumElements(getShape());
  if (!count) {
    (void)emitOptionalError(emitError, "element count of ", *this, " overflows a 64-bit integer");
    return failure();
  }
  return *count;
}

ShapedType ShapedType::clone(ArrayRef<int64_t> shape, Type elementType) const {
  // The encoding is carried over unchanged even though the shape may be new.
  if (auto ranked = dyn_cast<RankedTensorType>(*this))
    return RankedTensorType::get(shape, elementType, ranked.getEncoding());
  // Supplying a shape turns an unranked tensor into a ranked one, with no encoding to pass on.
  if (isa<UnrankedTensorType>(*this))
    return RankedTensorType::get(shape, elementType);
  return MemRefType::get(shape, elementType);
}

ShapedType ShapedType::clone(Type elementType) const {
  if (auto ranked = dyn_cast<RankedTensorType>(*this))
    return RankedTensorType::get(ranked.getShape(), elementType, ranked.getEncoding());
  // Without a new shape the result stays unranked; this test must precede the final return, where
  // getShape would assert.
  if (isa<UnrankedTensorType>(*this))
    return UnrankedTensorType::get(elementType);
  return MemRefType::get(getShape(), elementType);
}

bool TensorType::classof(Type type) { return isa<RankedTensorType, UnrankedTensorType>(type); }

// Null, functions and nested tensors are refused. Other types pass, including index, complex and
// memref.
bool TensorType::isValidElementType(Type type) {
  return type && !isa<FunctionType, RankedTensorType, UnrankedTensorType>(type);
}

namespace {
// Stops at the first bad extent. Zero is valid, and a negative extent passes only when isDynamic
// recognises it as the dynamic marker.
LogicalResult verifyShape(EmitErrorFn emitError, ArrayRef<int64_t> shape) {
  for (int64_t extent : shape)
    if (extent < 0 && !ShapedType::isDynamic(extent))
      return emitOptionalError(emitError, "invalid dimension size ", extent,
                               ": expected a non-negative extent or '?'");
  return success();
}
} // namespace

RankedTensorType RankedTensorType::get(ArrayRef<int64_t> shape, Type elementType,
                                       Attribute encoding) {
  assert(succeeded(verify({}, shape, elementType, encoding)) && "invalid tensor type");
  return uniqueType<detail::RankedTensorTypeStorage>(
      elementType.getContext(), getTypeID(),
      detail::RankedTensorTypeStorage::KeyTy(shape, elementType, encoding));
}

RankedTensorType RankedTensorType::getChecked(EmitErrorFn emitError, ArrayRef<int64_t> shape,
                                              Type elementType, Attribute encoding) {
  if (failed(verify(emitError, shape, elementType, encoding)))
    return RankedTensorType();
  return get(shape, elementType, encoding);
}

// The encoding parameter is unnamed because it is not examined; it still becomes part of the
// type's identity.
LogicalResult RankedTensorType::verify(EmitErrorFn emitError, ArrayRef<int64_t> shape,
                                       Type elementType, Attribute) {
  if (failed(verifyShape(emitError, shape)))
    return failure();
  if (!TensorType::isValidElementType(elementType))
    return emitOptionalError(emitError, "invalid tensor element type: ", elementType);
  return success();
}

UnrankedTensorType UnrankedTensorType::get(Type elementType) {
  assert(succeeded(verify({}, elementType)) && "invalid tensor type");
  return uniqueType<detail::UnrankedTensorTypeStorage>(elementType.getContext(), getTypeID(),
                                                       elementType);
}

UnrankedTensorType UnrankedTensorType::getChecked(EmitErrorFn emitError, Type elementType) {
  if (failed(verify(emitError, elementType)))
    return UnrankedTensorType();
  return get(elementType);
}

LogicalResult UnrankedTensorType::verify(EmitErrorFn emitError, Type elementType) {
  if (!TensorType::isValidElementType(elementType))
    return emitOptionalError(emitError, "invalid tensor element type: ", elementType);
  return success();
}

MemRefType MemRefType::get(ArrayRef<int64_t> shape, Type elementType) {
  assert(succeeded(verify({}, shape, elementType)) && "invalid memref type");
  return uniqueType<detail::MemRefTypeStorage>(
      elementType.getContext(), getTypeID(), detail::MemRefTypeStorage::KeyTy(shape, elementType));
}

MemRefType MemRefType::getChecked(EmitErrorFn emitError, ArrayRef<int64_t> shape,
                                  Type elementType) {
  if (failed(verify(emitError, shape, elementType)))
    return MemRefType();
  return get(shape, elementType);
}

LogicalResult MemRefType::verify(EmitErrorFn emitError, ArrayRef<int64_t> shape, Type elementType) {
  if (failed(verifyShape(emitError, shape)))
    return failure();
  // Stricter than the tensor rule: a memref may not hold another memref, while a tensor element
  // type may be one.
  if (!elementType ||
      isa<FunctionType, RankedTensorType, UnrankedTensorType, MemRefType>(elementType))
    return emitOptionalError(emitError, "invalid memref element type: ", elementType);
  return success();
}

} // namespace vextal

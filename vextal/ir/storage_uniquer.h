//===- storage_uniquer.h - Thread-safe hash-consing of storage --*- C++ -*-===//
//
// Types and attributes are pointers to immutable storage objects created once
// per distinct key. A lookup of an existing key hashes the key and probes one
// shard's table without locking or allocating; only a miss takes the shard's
// lock and constructs the storage in the shard's bump allocator.
//
// A storage class provides:
//   using KeyTy = ...;
//   static hash_code hashKey(const KeyTy &);
//   bool operator==(const KeyTy &) const;
//   static Storage *construct(StorageAllocator &, const KeyTy &);
// `construct` must not call back into the same uniquer.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_STORAGE_UNIQUER_H
#define VEXTAL_IR_STORAGE_UNIQUER_H

#include "vextal/support/imports.h"

#include <cstring>
#include <memory>
#include <new>
#include <type_traits>

namespace vextal {
class VextalContext;
class StorageUniquer;

namespace detail {
/// The header shared by every uniqued storage: its kind and its context.
class BaseStorage {
public:
  TypeID getKind() const { return kind; }
  VextalContext *getContext() const { return context; }

private:
  friend class vextal::StorageUniquer;
  TypeID kind;
  VextalContext *context = nullptr;
};
} // namespace detail

/// Allocation interface handed to `construct`: memory lives as long as the
/// context.
class StorageAllocator {
public:
  void *allocate(size_t size, size_t alignment);

  template <typename T, typename... Args> T *create(Args &&...args) {
    return new (allocate(sizeof(T), alignof(T))) T(std::forward<Args>(args)...);
  }

  /// Copies a trivially copyable array into the allocator.
  template <typename T> ArrayRef<T> copyInto(ArrayRef<T> elements) {
    static_assert(std::is_trivially_copyable_v<T>);
    if (elements.empty())
      return {};
    T *data = static_cast<T *>(allocate(sizeof(T) * elements.size(), alignof(T)));
    std::memcpy(static_cast<void *>(data), elements.data(), sizeof(T) * elements.size());
    return ArrayRef<T>(data, elements.size());
  }

  StringRef copyInto(StringRef str);

private:
  friend class StorageUniquer;
  explicit StorageAllocator(void *arena) : arena(arena) {}
  void *arena;
};

class StorageUniquer {
public:
  explicit StorageUniquer(VextalContext *context);
  ~StorageUniquer();
  StorageUniquer(const StorageUniquer &) = delete;
  StorageUniquer &operator=(const StorageUniquer &) = delete;

  /// Returns the unique storage of `kind` for `key`, creating it on first use.
  template <typename Storage> Storage *get(TypeID kind, const typename Storage::KeyTy &key) {
    size_t hash = hash_combine(kind.getAsOpaquePointer(), Storage::hashKey(key));
    auto isEqual = [&](const detail::BaseStorage *storage) {
      return storage->getKind() == kind && static_cast<const Storage &>(*storage) == key;
    };
    auto ctor = [&](StorageAllocator &allocator) -> detail::BaseStorage * {
      return Storage::construct(allocator, key);
    };
    return static_cast<Storage *>(getOrCreate(kind, hash, isEqual, ctor, getDestructor<Storage>()));
  }

  /// Creates the storage of a parameterless kind. The caller caches it.
  template <typename Storage> Storage *getSingleton(TypeID kind) {
    auto ctor = [](StorageAllocator &allocator) -> detail::BaseStorage * {
      return allocator.create<Storage>();
    };
    return static_cast<Storage *>(createUnkeyed(kind, ctor, getDestructor<Storage>()));
  }

  /// Creates a storage of `kind` that the caller uniques by other means (a
  /// table shaped for its key). Thread-safe; the storage lives as long as the
  /// context.
  template <typename Storage, typename... Args>
  Storage *createUnuniqued(TypeID kind, Args &&...args) {
    auto ctor = [&](StorageAllocator &allocator) -> detail::BaseStorage * {
      return allocator.create<Storage>(std::forward<Args>(args)...);
    };
    return static_cast<Storage *>(createUnkeyed(kind, ctor, getDestructor<Storage>()));
  }

  /// Constructs a storage of `kind` in `memory`, which the caller keeps for
  /// as long as the context lives and uniques by other means (a table that
  /// holds its storages inline). Thread-safe.
  template <typename Storage, typename... Args>
  Storage *constructUnuniquedAt(void *memory, TypeID kind, Args &&...args) {
    static_assert(std::is_trivially_destructible_v<Storage>, "nothing destroys the storage");
    auto *storage = ::new (memory) Storage(std::forward<Args>(args)...);
    initUnkeyed(storage, kind);
    return storage;
  }

  /// Number of storages created so far (for tests and statistics).
  size_t size() const;
  /// Bytes of the storages and of the uniquing tables.
  size_t getBytesInUse() const;

private:
  using Destructor = void (*)(detail::BaseStorage *);

  template <typename Storage> static Destructor getDestructor() {
    if constexpr (std::is_trivially_destructible_v<Storage>)
      return nullptr;
    else
      return [](detail::BaseStorage *storage) { static_cast<Storage *>(storage)->~Storage(); };
  }

  detail::BaseStorage *getOrCreate(TypeID kind, size_t hash,
                                   function_ref<bool(const detail::BaseStorage *)> isEqual,
                                   function_ref<detail::BaseStorage *(StorageAllocator &)> ctor,
                                   Destructor dtor);
  void initUnkeyed(detail::BaseStorage *storage, TypeID kind);
  detail::BaseStorage *createUnkeyed(TypeID kind,
                                     function_ref<detail::BaseStorage *(StorageAllocator &)> ctor,
                                     Destructor dtor);

  struct Impl;
  std::unique_ptr<Impl> impl;
};

} // namespace vextal

#endif // VEXTAL_IR_STORAGE_UNIQUER_H

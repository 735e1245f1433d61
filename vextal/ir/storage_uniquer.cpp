//===- storage_uniquer.cpp - Thread-safe hash-consing of storage ----------===//

#include "vextal/ir/storage_uniquer.h"

#include "vextal/support/allocator.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace vextal {

namespace {
/// An open-addressing hash set of storages with linear probing. Slots are
/// filled once and never change, so readers need no lock: a filled slot is
/// published by a release store of its storage pointer after its hash.
struct Table {
  struct Slot {
    std::atomic<size_t> hash{0};
    std::atomic<detail::BaseStorage *> storage{nullptr};
  };

  explicit Table(size_t capacity) : mask(capacity - 1), slots(new Slot[capacity]) {}

  detail::BaseStorage *lookup(size_t hash,
                              function_ref<bool(const detail::BaseStorage *)> isEqual) const {
    for (size_t i = hash & mask;; i = (i + 1) & mask) {
      detail::BaseStorage *storage = slots[i].storage.load(std::memory_order_acquire);
      if (!storage)
        return nullptr;
      if (slots[i].hash.load(std::memory_order_relaxed) == hash && isEqual(storage))
        return storage;
    }
  }

  void place(size_t hash, detail::BaseStorage *storage) {
    size_t i = hash & mask;
    while (slots[i].storage.load(std::memory_order_relaxed))
      i = (i + 1) & mask;
    slots[i].hash.store(hash, std::memory_order_relaxed);
    slots[i].storage.store(storage, std::memory_order_release);
  }

  size_t capacity() const { return mask + 1; }

  size_t mask;
  std::unique_ptr<Slot[]> slots;
};

/// One slice of the uniquing table with its own writer lock and arena, so a
/// miss locks only its shard. Lookups take no lock at all.
struct Shard {
  Shard() : tables(), current(nullptr) {
    tables.push_back(std::make_unique<Table>(64));
    current.store(tables.back().get(), std::memory_order_release);
  }

  detail::BaseStorage *lookup(size_t hash,
                              function_ref<bool(const detail::BaseStorage *)> isEqual) const {
    return current.load(std::memory_order_acquire)->lookup(hash, isEqual);
  }

  /// Requires the writer lock.
  void insert(size_t hash, detail::BaseStorage *storage) {
    Table *table = current.load(std::memory_order_relaxed);
    // Keep the load factor at or below 3/4 so probes stay short and an empty
    // slot always exists.
    if ((count + 1) * 4 > table->capacity() * 3) {
      auto bigger = std::make_unique<Table>(table->capacity() * 2);
      for (size_t i = 0; i < table->capacity(); ++i)
        if (detail::BaseStorage *old = table->slots[i].storage.load(std::memory_order_relaxed))
          bigger->place(table->slots[i].hash.load(std::memory_order_relaxed), old);
      table = bigger.get();
      // Readers may still probe the old tables; they stay until the uniquer
      // dies (at most as much memory as the current table).
      tables.push_back(std::move(bigger));
    }
    table->place(hash, storage);
    current.store(table, std::memory_order_release);
    ++count;
  }

  std::mutex writeMutex;
  std::vector<std::unique_ptr<Table>> tables;
  std::atomic<Table *> current;
  size_t count = 0;
  BumpPtrAllocator arena;
  std::vector<std::pair<void (*)(detail::BaseStorage *), detail::BaseStorage *>> destructors;
};

constexpr unsigned kShardBits = 5;
} // namespace

struct StorageUniquer::Impl {
  explicit Impl(VextalContext *context) : context(context) {}
  ~Impl() {
    for (Shard &shard : shards)
      for (auto it = shard.destructors.rbegin(); it != shard.destructors.rend(); ++it)
        it->first(it->second);
  }

  Shard &getShard(size_t hash) {
    // The low bits pick the slot inside a shard; the high bits pick the shard.
    return shards[static_cast<uint64_t>(hash) >> (64 - kShardBits)];
  }

  /// A new storage in `shard`'s arena, destroyed with the uniquer. Requires
  /// the shard's writer lock.
  detail::BaseStorage *construct(Shard &shard, TypeID kind,
                                 function_ref<detail::BaseStorage *(StorageAllocator &)> ctor,
                                 Destructor dtor) {
    StorageAllocator allocator(&shard.arena);
    detail::BaseStorage *storage = ctor(allocator);
    storage->kind = kind;
    storage->context = context;
    if (dtor)
      shard.destructors.emplace_back(dtor, storage);
    return storage;
  }

  VextalContext *context;
  std::array<Shard, size_t(1) << kShardBits> shards;
  /// Storages without a key (singletons), counted for size().
  std::atomic<size_t> numUnkeyed{0};
};

void *StorageAllocator::allocate(size_t size, size_t alignment) {
  return static_cast<BumpPtrAllocator *>(arena)->Allocate(size, alignment);
}

StringRef StorageAllocator::copyInto(StringRef str) {
  if (str.empty())
    return StringRef();
  char *data = static_cast<char *>(allocate(str.size(), 1));
  std::memcpy(data, str.data(), str.size());
  return StringRef(data, str.size());
}

StorageUniquer::StorageUniquer(VextalContext *context) : impl(std::make_unique<Impl>(context)) {}
StorageUniquer::~StorageUniquer() = default;

detail::BaseStorage *StorageUniquer::getOrCreate(
    TypeID kind, size_t hash, function_ref<bool(const detail::BaseStorage *)> isEqual,
    function_ref<detail::BaseStorage *(StorageAllocator &)> ctor, Destructor dtor) {
  Shard &shard = impl->getShard(hash);
  if (detail::BaseStorage *existing = shard.lookup(hash, isEqual))
    return existing;
  std::lock_guard<std::mutex> lock(shard.writeMutex);
  // Another thread may have created it between the two locks.
  if (detail::BaseStorage *existing = shard.lookup(hash, isEqual))
    return existing;
  detail::BaseStorage *storage = impl->construct(shard, kind, ctor, dtor);
  shard.insert(hash, storage);
  return storage;
}

detail::BaseStorage *StorageUniquer::createUnkeyed(
    TypeID kind, function_ref<detail::BaseStorage *(StorageAllocator &)> ctor, Destructor dtor) {
  Shard &shard = impl->shards[0];
  std::lock_guard<std::mutex> lock(shard.writeMutex);
  detail::BaseStorage *storage = impl->construct(shard, kind, ctor, dtor);
  ++impl->numUnkeyed;
  return storage;
}

void StorageUniquer::initUnkeyed(detail::BaseStorage *storage, TypeID kind) {
  storage->kind = kind;
  storage->context = impl->context;
  ++impl->numUnkeyed;
}

size_t StorageUniquer::size() const {
  size_t total = impl->numUnkeyed.load();
  for (Shard &shard : impl->shards) {
    std::lock_guard<std::mutex> lock(shard.writeMutex);
    total += shard.count;
  }
  return total;
}

size_t StorageUniquer::getBytesInUse() const {
  size_t total = 0;
  for (Shard &shard : impl->shards) {
    std::lock_guard<std::mutex> lock(shard.writeMutex);
    total += shard.arena.getBytesAllocated();
    for (const std::unique_ptr<Table> &table : shard.tables)
      total += table->capacity() * sizeof(Table::Slot);
    total += shard.destructors.capacity() * sizeof(shard.destructors[0]);
  }
  return total;
}

} // namespace vextal

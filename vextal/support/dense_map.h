//===- dense_map.h - Open-addressing hash map -------------------*- C++ -*-===//
//
// DenseMap stores key/value pairs directly in one power-of-two array of
// buckets and probes quadratically (triangular steps, so every bucket is
// visited). Two reserved keys from DenseMapInfo mark empty and erased
// (tombstone) buckets. Insertion and growth invalidate iterators and
// references; erasure invalidates only the erased element.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_DENSE_MAP_H
#define VEXTAL_SUPPORT_DENSE_MAP_H

#include "vextal/support/dense_map_info.h"

#include <bit>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <new>
#include <type_traits>
#include <utility>

namespace rimbor {

namespace detail {
// Implements a hash map as a raw bucket array with counters for buckets, live entries and
// tombstones. Lookup, insertion and rehashing go through lookupBucket(), which finds a key or says
// where it belongs. On a miss, insertion calls prepareInsert(), which grows or rebuilds the table
// if needed and updates the counters before the caller writes key and value. Erasure leaves a
// tombstone, which a later insertion may reuse or rehash() drops. The limits in prepareInsert()
// keep some bucket empty, and that is what ends the probe for a missing key.
[[noreturn]] void reportDenseMapOverflow();

/// A bucket. The key is always constructed (it may hold a reserved key); the
/// value only while the bucket is live.
template <typename K, typename V> struct DenseMapPair {
  K first;
  // An empty V can share the key's storage, so a map used as a set need not have larger buckets.
  [[no_unique_address]] V second;

  K &getFirst() { return first; }
  const K &getFirst() const { return first; }
  V &getSecond() { return second; }
  const V &getSecond() const { return second; }
};

// Walks the bucket array and steps over reserved keys, so a full traversal costs time in
// proportion to the number of buckets, not of entries.
template <typename Bucket, typename Info, bool IsConst> class DenseMapIterator {
  template <typename, typename, bool> friend class DenseMapIterator;

public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = Bucket;
  using difference_type = ptrdiff_t;
  using pointer = std::conditional_t<IsConst, const Bucket *, Bucket *>;
  using reference = std::conditional_t<IsConst, const Bucket &, Bucket &>;

  DenseMapIterator() = default;
  // skip is false where pos is already known to be a live bucket or the end; otherwise the
  // constructor advances to the first live bucket.
  DenseMapIterator(pointer pos, pointer end, bool skip = true) : pos(pos), end(end) {
    if (skip)
      skipReserved();
  }
  /// Mutable iterators convert to const ones.
  template <bool OtherConst>
  requires(IsConst && !OtherConst)
      DenseMapIterator(const DenseMapIterator<Bucket, Info, OtherConst> &other)
      : pos(other.pos), end(other.end) {}

  reference operator*() const { return *pos; }
  pointer operator->() const { return pos; }

  DenseMapIterator &operator++() {
    ++pos;
    skipReserved();
    return *this;
  }
  DenseMapIterator operator++(int) {
    DenseMapIterator old = *this;
    ++*this;
    return old;
  }

  // Compares positions only, so both iterators must come from the same table.
  friend bool operator==(const DenseMapIterator &lhs, const DenseMapIterator &rhs) {
    return lhs.pos == rhs.pos;
  }

private:
  void skipReserved() {
    const auto empty = Info::getEmptyKey();
    const auto tombstone = Info::getTombstoneKey();
    // The end test comes first because end is one past the array and has no key to read.
    while (pos != end && (Info::isEqual(pos->first, empty) || Info::isEqual(pos->first, tombstone)))
      ++pos;
  }

  pointer pos = nullptr;
  pointer end = nullptr;
};
} // namespace detail

template <typename K, typename V, typename Info = DenseMapInfo<K>> class DenseMap {
public:
  using key_type = K;
  using mapped_type = V;
  using value_type = detail::DenseMapPair<K, V>;
  using size_type = size_t;
  using iterator = detail::DenseMapIterator<value_type, Info, false>;
  using const_iterator = detail::DenseMapIterator<value_type, Info, true>;

  DenseMap() = default;
  /// Sizes the table so that `expectedEntries` fit without growing.
  explicit DenseMap(size_t expectedEntries) { reserve(expectedEntries); }
  // For duplicate keys the first entry wins, since try_emplace() leaves an existing one alone.
  DenseMap(std::initializer_list<std::pair<K, V>> list) {
    reserve(list.size());
    for (const auto &entry : list)
      try_emplace(entry.first, entry.second);
  }
  DenseMap(const DenseMap &other) { copyFrom(other); }
  // Swaps with the default member values, so the source becomes an empty map without a table and
  // can be filled again.
  DenseMap(DenseMap &&other) noexcept { swap(other); }
  ~DenseMap() { destroyAll(); }

  DenseMap &operator=(const DenseMap &other) {
    if (this != &other) {
      // The copy is made before this map changes, so a throwing copy leaves it as it was. The old
      // table is destroyed together with copy.
      DenseMap copy(other);
      swap(copy);
    }
    return *this;
  }
  DenseMap &operator=(DenseMap &&other) noexcept {
    if (this != &other) {
      // destroyAll() leaves the fields untouched, so they are reset before the swap; otherwise
      // other would receive a pointer to freed memory.
      destroyAll();
      buckets = nullptr;
      numBuckets = numEntries = numTombstones = 0;
      swap(other);
    }
    return *this;
  }

  void swap(DenseMap &other) noexcept {
    std::swap(buckets, other.buckets);
    std::swap(numBuckets, other.numBuckets);
    std::swap(numEntries, other.numEntries);
    std::swap(numTombstones, other.numTombstones);
  }

  iterator begin() { return iterator(buckets, buckets + numBuckets); }
  iterator end() { return iterator(buckets + numBuckets, buckets + numBuckets, false); }
  const_iterator begin() const { return const_iterator(buckets, buckets + numBuckets); }
  const_iterator end() const {
    return const_iterator(buckets + numBuckets, buckets + numBuckets, false);
  }

  bool empty() const { return numEntries == 0; }
  size_t size() const { return numEntries; }
  size_t getNumBuckets() const { return numBuckets; }
  // Counts the bucket array only, not memory that keys or values own elsewhere.
  size_t getMemorySize() const { return numBuckets * sizeof(value_type); }

  /// Makes room for `count` entries without further growth.
  void reserve(size_t count) {
    // count is the total number of entries, not an addition to the present ones, and the table
    // never shrinks here. Tombstones are not considered, so a later insertion can still rebuild
    // the table at the same size and move its entries.
    size_t needed = bucketsFor(count);
    if (needed > numBuckets)
      rehash(needed);
  }

  /// Removes all entries. Keeps the table unless it is large and mostly
  /// unused, so repeated fill/clear cycles do not reallocate.
  void clear() {
    if (numEntries == 0 && numTombstones == 0)
      return;
    // With 2048 buckets, 255 entries release the table (2040 < 2048), while 256 entries keep it.
    if (numBuckets > 1024 && size_t(numEntries) * 8 < numBuckets) {
      destroyAll();
      buckets = nullptr;
      numBuckets = numEntries = numTombstones = 0;
      return;
    }
    const K empty = Info::getEmptyKey();
    const K tombstone = Info::getTombstoneKey();
    for (value_type *b = buckets, *e = buckets + numBuckets; b != e; ++b) {
      // Tombstones hold no value, so only their key is reset; live buckets have their value
      // destroyed first.
      if (!Info::isEqual(b->first, empty)) {
        if (!Info::isEqual(b->first, tombstone))
          destroyValue(b);
        b->first = empty;
      }
    }
    numEntries = numTombstones = 0;
  }

  iterator find(const K &key) { return findImpl<K>(key); }
  const_iterator find(const K &key) const { return const_cast<DenseMap *>(this)->find(key); }
  /// Finds with a key of another type; Info must provide getHashValue(L) and
  /// isEqual(L, K) for it.
  template <typename L> iterator find_as(const L &key) { return findImpl<L>(key); }
  // The hash of key must equal that of the matching K, or the probe starts at the wrong bucket.
  template <typename L> const_iterator find_as(const L &key) const {
    return const_cast<DenseMap *>(this)->template findImpl<L>(key);
  }

  size_t count(const K &key) const { return contains(key) ? 1 : 0; }
  bool contains(const K &key) const {
    value_type *slot;
    return lookupBucket(key, slot);
  }

  /// The value for `key`, or a default-constructed value.
  V lookup(const K &key) const {
    value_type *slot;
    if (lookupBucket(key, slot))
      return slot->second;
    return V();
  }

  // The key must be present: on a miss, slot is null or a bucket without a live value. lookup()
  // and operator[] are the ones that accept a missing key.
  V &at(const K &key) {
    value_type *slot;
    [[maybe_unused]] bool found = lookupBucket(key, slot);
    assert(found && "DenseMap::at on a missing key");
    return slot->second;
  }
  const V &at(const K &key) const { return const_cast<DenseMap *>(this)->at(key); }

  // A missing key is inserted with the value V(), so an int starts at 0. Use find() or lookup()
  // where a query must not change the map.
  V &operator[](const K &key) { return try_emplace(key).first->second; }
  V &operator[](K &&key) { return try_emplace(std::move(key)).first->second; }

  /// Inserts `key` with a value built from `args` unless present. Returns the
  /// entry and whether it was inserted.
  template <typename... Args> std::pair<iterator, bool> try_emplace(const K &key, Args &&...args) {
    value_type *slot;
    if (lookupBucket(key, slot))
      return {makeIterator(slot), false};
    // From here on the entry is already counted and slot may lie in a new table, so the key and
    // the value must both be written.
    slot = prepareInsert(key, slot);
    slot->first = key;
    ::new ((void *)&slot->second) V(std::forward<Args>(args)...);
    return {makeIterator(slot), true};
  }
  template <typename... Args> std::pair<iterator, bool> try_emplace(K &&key, Args &&...args) {
    value_type *slot;
    if (lookupBucket(key, slot))
      return {makeIterator(slot), false};
    slot = prepareInsert(key, slot);
    // The key is moved only now because lookupBucket() and prepareInsert() still need to hash it.
    // If it was already present, the caller's key is left intact.
    slot->first = std::move(key);
    ::new ((void *)&slot->second) V(std::forward<Args>(args)...);
    return {makeIterator(slot), true};
  }

  std::pair<iterator, bool> insert(const std::pair<K, V> &entry) {
    return try_emplace(entry.first, entry.second);
  }
  std::pair<iterator, bool> insert(std::pair<K, V> &&entry) {
    return try_emplace(std::move(entry.first), std::move(entry.second));
  }
  template <typename It> void insert(It first, It last) {
    for (; first != last; ++first)
      insert(*first);
  }

  template <typename Arg> std::pair<iterator, bool> insert_or_assign(const K &key, Arg &&value) {
    // value can be forwarded a second time below because try_emplace() does not touch its
    // arguments when the key exists.
    auto result = try_emplace(key, std::forward<Arg>(value));
    if (!result.second)
      result.first->second = std::forward<Arg>(value);
    return result;
  }

  /// Removes `key`; returns whether it was present.
  bool erase(const K &key) {
    value_type *slot;
    if (!lookupBucket(key, slot))
      return false;
    eraseBucket(slot);
    return true;
  }
  // it must point at a live entry; for end() or an erased bucket there is no value to destroy and
  // the counters would go wrong.
  void erase(iterator it) { eraseBucket(&*it); }

private:
  static constexpr size_t kMinBuckets = 8;

  /// Smallest power-of-two bucket count holding `count` entries below 3/4 load.
  static size_t bucketsFor(size_t count) {
    if (count == 0)
      return 0;
    // Keeps the multiplication below from overflowing. The much lower limit on real table sizes is
    // enforced in allocateBuckets().
    if (count > (size_t(1) << 60) / 4)
      detail::reportDenseMapOverflow();
    // The + 1 keeps the load strictly below 3/4, matching the growth test in prepareInsert(). Five
    // entries give 7 and so 8 buckets; six give 9 and so 16.
    size_t minimum = count * 4 / 3 + 1;
    return std::max(kMinBuckets, std::bit_ceil(minimum));
  }

  iterator makeIterator(value_type *slot) { return iterator(slot, buckets + numBuckets, false); }

  template <typename L> iterator findImpl(const L &key) {
    value_type *slot;
    if (lookupBucket(key, slot))
      return makeIterator(slot);
    return end();
  }

  /// Finds the bucket of `key`. On a miss, `slot` is where it would be
  /// inserted (the first tombstone on the probe path, else the empty bucket),
  /// or null if there are no buckets.
  template <typename L> bool lookupBucket(const L &key, value_type *&slot) const {
    // A reserved key would compare equal to an unused bucket and be reported as found.
    if constexpr (std::is_same_v<L, K>)
      assert(!Info::isEqual(key, Info::getEmptyKey()) &&
             !Info::isEqual(key, Info::getTombstoneKey()) && "reserved key used as a DenseMap key");
    if (numBuckets == 0) {
      slot = nullptr;
      return false;
    }
    const K empty = Info::getEmptyKey();
    const K tombstone = Info::getTombstoneKey();
    // The mask replaces a modulo, which works only because the bucket count is a power of two.
    size_t mask = numBuckets - 1;
    size_t index = size_t(Info::getHashValue(key)) & mask;
    value_type *firstTombstone = nullptr;
    // With 8 buckets and a start at 5, the growing steps visit 5, 6, 0, 3, 7, 4, 2, 1. The loop
    // has no other bound, so it relies on an empty bucket being present.
    for (size_t step = 1;; ++step) {
      value_type *bucket = buckets + index;
      // A K is known not to be reserved, so it can be compared at once. Other key types are
      // compared only after both reserved tests fail, so their isEqual() never sees a reserved key
      // here.
      if constexpr (std::is_same_v<L, K>) {
        if (Info::isEqual(key, bucket->first)) {
          slot = bucket;
          return true;
        }
      }
      // Only an empty bucket proves the key absent. A tombstone does not end the search, since the
      // key may have been placed further along before that bucket was erased.
      if (Info::isEqual(bucket->first, empty)) {
        slot = firstTombstone ? firstTombstone : bucket;
        return false;
      }
      if (Info::isEqual(bucket->first, tombstone)) {
        if (!firstTombstone)
          firstTombstone = bucket;
      } else if constexpr (!std::is_same_v<L, K>) {
        if (Info::isEqual(key, bucket->first)) {
          slot = bucket;
          return true;
        }
      }
      index = (index + step) & mask;
    }
  }

  /// Makes sure a new entry fits and returns its bucket (whose key is a
  /// reserved key the caller overwrites).
  template <typename L> value_type *prepareInsert(const L &key, value_type *slot) {
    // With 8 buckets, the sixth entry makes 24 >= 24 and doubles the table, so it holds at most
    // five. With 64 buckets, a 31st entry next to 25 tombstones leaves 8 unused, which is no more
    // than 64 / 8, and triggers the rebuild at the same size.
    size_t newEntries = size_t(numEntries) + 1;
    if (newEntries * 4 >= size_t(numBuckets) * 3) {
      rehash(numBuckets ? size_t(numBuckets) * 2 : kMinBuckets);
      // The old slot pointed into the freed table, so the position is looked up again.
      lookupBucket(key, slot);
    } else if (numBuckets - (newEntries + numTombstones) <= numBuckets / 8) {
      // Mostly tombstones: rebuild at the same size to make probes short again.
      rehash(numBuckets);
      lookupBucket(key, slot);
    }
    ++numEntries;
    // A key that is not empty means a tombstone is being reused. After a rehash the slot is always
    // empty, so the count stays at zero.
    if (!Info::isEqual(slot->first, Info::getEmptyKey()))
      --numTombstones;
    return slot;
  }

  void eraseBucket(value_type *bucket) {
    destroyValue(bucket);
    // Writing the empty key instead would cut the probe path and hide entries stored beyond this
    // bucket.
    bucket->first = Info::getTombstoneKey();
    --numEntries;
    ++numTombstones;
  }

  static void destroyValue(value_type *bucket) {
    if constexpr (!std::is_trivially_destructible_v<V>)
      bucket->second.~V();
  }

  static value_type *allocateBuckets(size_t count) {
    // The counters are unsigned, so larger tables are refused. As sizes are powers of two, the
    // largest has 2^31 buckets, and doubling it ends here instead of being truncated in rehash().
    if (count > SIZE_MAX / sizeof(value_type) || count > UINT32_MAX)
      detail::reportDenseMapOverflow();
    return static_cast<value_type *>(
        ::operator new(count * sizeof(value_type), std::align_val_t(alignof(value_type))));
  }
  // Memory from the aligned operator new must be released with the same alignment.
  static void freeBuckets(value_type *ptr) {
    ::operator delete(ptr, std::align_val_t(alignof(value_type)));
  }

  /// Moves every live entry into a fresh table of `newCount` buckets.
  void rehash(size_t newCount) {
    value_type *oldBuckets = buckets;
    size_t oldCount = numBuckets;
    buckets = allocateBuckets(newCount);
    numBuckets = static_cast<unsigned>(newCount);
    const K empty = Info::getEmptyKey();
    const K tombstone = Info::getTombstoneKey();
    // Only the keys are constructed; the value storage stays raw until an entry moves in.
    for (size_t i = 0; i < newCount; ++i)
      ::new ((void *)&buckets[i].first) K(empty);
    // numEntries is left alone because the same entries are moved across; only the tombstones
    // vanish.
    numTombstones = 0;
    for (size_t i = 0; i < oldCount; ++i) {
      value_type *old = oldBuckets + i;
      if (!Info::isEqual(old->first, empty) && !Info::isEqual(old->first, tombstone)) {
        value_type *slot;
        // The new table has no tombstones, so each lookup ends at an empty bucket.
        [[maybe_unused]] bool found = lookupBucket(old->first, slot);
        assert(!found && "duplicate key while rehashing");
        slot->first = std::move(old->first);
        ::new ((void *)&slot->second) V(std::move(old->second));
        destroyValue(old);
      }
      // Keys are constructed in reserved buckets too, so this runs for each bucket, after the live
      // key has been moved out.
      old->first.~K();
    }
    if (oldBuckets)
      freeBuckets(oldBuckets);
  }

  // Expects this map to have no table yet. Buckets are copied to the same index, tombstones
  // included, so the probe paths stay intact without hashing anything again.
  void copyFrom(const DenseMap &other) {
    if (other.numBuckets == 0)
      return;
    buckets = allocateBuckets(other.numBuckets);
    numBuckets = other.numBuckets;
    numEntries = other.numEntries;
    numTombstones = other.numTombstones;
    const K empty = Info::getEmptyKey();
    const K tombstone = Info::getTombstoneKey();
    for (size_t i = 0; i < numBuckets; ++i) {
      const value_type &from = other.buckets[i];
      ::new ((void *)&buckets[i].first) K(from.first);
      if (!Info::isEqual(from.first, empty) && !Info::isEqual(from.first, tombstone))
        ::new ((void *)&buckets[i].second) V(from.second);
    }
  }

  // Leaves the fields stale, so a caller that keeps the map alive must reset them.
  void destroyAll() {
    if (!buckets)
      return;
    const K empty = Info::getEmptyKey();
    const K tombstone = Info::getTombstoneKey();
    for (size_t i = 0; i < numBuckets; ++i) {
      value_type *b = buckets + i;
      if (!Info::isEqual(b->first, empty) && !Info::isEqual(b->first, tombstone))
        destroyValue(b);
      b->first.~K();
    }
    freeBuckets(buckets);
  }

  // Null exactly when numBuckets is 0; lookupBucket() tests the count before it touches the array.
  value_type *buckets = nullptr;
  unsigned numBuckets = 0;
  unsigned numEntries = 0;
  unsigned numTombstones = 0;
};

// Exchanges the tables without moving entries, so references to them stay valid but now belong to
// the other map.
template <typename K, typename V, typename Info>
void swap(DenseMap<K, V, Info> &lhs, DenseMap<K, V, Info> &rhs) noexcept {
  lhs.swap(rhs);
}

} // namespace rimbor

#endif // VEXTAL_SUPPORT_DENSE_MAP_H

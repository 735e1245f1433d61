//===- dense_set.h - Open-addressing hash set -------------------*- C++ -*-===//
//
// DenseSet is a DenseMap without values; iteration yields the keys.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_DENSE_SET_H
#define VEXTAL_SUPPORT_DENSE_SET_H

#include "vextal/support/dense_map.h"

#include <initializer_list>
#include <iterator>
#include <utility>

namespace rimbor {

namespace detail {
// Implements a set as a DenseMap whose mapped type is an empty struct, so hashing and bucket
// handling are left to the map. DenseSet forwards its calls to that map, and DenseSetIterator
// wraps a map iterator and shows only the bucket's key. Lookups and inserts turn the map's
// iterator into a set iterator; erasing by iterator goes the other way through mapIterator().
struct DenseSetEmpty {};

template <typename MapIt, typename K> class DenseSetIterator {
  // Lets the converting constructor read the private map iterator of another instantiation.
  template <typename, typename> friend class DenseSetIterator;

public:
  using iterator_category = std::forward_iterator_tag;
  using value_type = K;
  using difference_type = ptrdiff_t;
  using pointer = const K *;
  using reference = const K &;

  DenseSetIterator() = default;
  DenseSetIterator(MapIt it) : it(it) {}
  template <typename OtherIt>
  requires(!std::is_same_v<OtherIt, MapIt> && std::is_convertible_v<OtherIt, MapIt>)
      DenseSetIterator(const DenseSetIterator<OtherIt, K> &other)
      : it(other.it) {}

  const K &operator*() const { return it->first; }
  const K *operator->() const { return &it->first; }
  DenseSetIterator &operator++() {
    ++it;
    return *this;
  }
  DenseSetIterator operator++(int) {
    DenseSetIterator old = *this;
    ++it;
    return old;
  }
  friend bool operator==(const DenseSetIterator &lhs, const DenseSetIterator &rhs) {
    return lhs.it == rhs.it;
  }

  MapIt mapIterator() const { return it; }

private:
  MapIt it;
};
} // namespace detail

// With the default traits two key values are reserved: a set of 32-bit unsigned cannot hold
// 4294967295 or 4294967294.
template <typename K, typename Info = DenseMapInfo<K>> class DenseSet {
  using Map = DenseMap<K, detail::DenseSetEmpty, Info>;

public:
  using key_type = K;
  using value_type = K;
  using size_type = size_t;
  using iterator = detail::DenseSetIterator<typename Map::const_iterator, K>;
  using const_iterator = iterator;

  DenseSet() = default;
  explicit DenseSet(size_t expectedEntries) : map(expectedEntries) {}
  DenseSet(std::initializer_list<K> list) {
    reserve(list.size());
    insert(list.begin(), list.end());
  }
  template <typename It> DenseSet(It first, It last) { insert(first, last); }

  // Iteration gives const keys even on a mutable set, because changing a key in place would leave
  // it in a bucket chosen by its old hash.
  iterator begin() const { return iterator(map.begin()); }
  iterator end() const { return iterator(map.end()); }

  bool empty() const { return map.empty(); }
  size_t size() const { return map.size(); }
  size_t getMemorySize() const { return map.getMemorySize(); }
  void reserve(size_t count) { map.reserve(count); }
  void clear() { map.clear(); }
  void swap(DenseSet &other) noexcept { map.swap(other.map); }

  // A key already present is kept: inserting 7 twice gives true the first time, then false with an
  // iterator to the existing element.
  std::pair<iterator, bool> insert(const K &key) {
    auto [it, inserted] = map.try_emplace(key);
    return {iterator(typename Map::const_iterator(it)), inserted};
  }
  std::pair<iterator, bool> insert(K &&key) {
    auto [it, inserted] = map.try_emplace(std::move(key));
    return {iterator(typename Map::const_iterator(it)), inserted};
  }
  template <typename It> void insert(It first, It last) {
    for (; first != last; ++first)
      insert(*first);
  }

  bool erase(const K &key) { return map.erase(key); }
  // The argument must point at an element, since it is dereferenced to reach the bucket; end() is
  // not allowed. A mutable map iterator is then rebuilt from the bucket's address, spanning just
  // that bucket.
  void erase(iterator it) {
    // Set iterators are const; erasing through one is still allowed.
    auto &bucket = const_cast<typename Map::value_type &>(*it.mapIterator());
    map.erase(typename Map::iterator(&bucket, &bucket + 1, false));
  }

  iterator find(const K &key) const { return iterator(map.find(key)); }
  template <typename L> iterator find_as(const L &key) const { return iterator(map.find_as(key)); }
  bool contains(const K &key) const { return map.contains(key); }
  size_t count(const K &key) const { return map.count(key); }

  // Keys are unique, so equal sizes plus finding each lhs key in rhs proves equality, whatever the
  // bucket order; {1, 2} and {2, 3} differ because 1 is not found.
  friend bool operator==(const DenseSet &lhs, const DenseSet &rhs) {
    if (lhs.size() != rhs.size())
      return false;
    for (const K &key : lhs)
      if (!rhs.contains(key))
        return false;
    return true;
  }

private:
  Map map;
};

/// A DenseSet for sets that usually stay small. The elements live on the heap
/// like DenseSet's (whose smallest table already holds a few entries); N is a
/// size hint kept for call sites that state one.
template <typename K, unsigned N = 4, typename Info = DenseMapInfo<K>>
class SmallDenseSet : public DenseSet<K, Info> {
public:
  using DenseSet<K, Info>::DenseSet;
  // Inheriting constructors does not bring in the base's default constructor, so it is declared
  // here.
  SmallDenseSet() = default;
};

} // namespace rimbor

#endif // VEXTAL_SUPPORT_DENSE_SET_H

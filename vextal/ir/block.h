//===- block.h - Blocks: an argument list and a list of operations -*- C++ -*-===//
//
// A Block holds its operations in an intrusive, circular, doubly linked list
// (O(1) insertion and removal, no allocation) and owns its arguments. The
// same list template links the blocks of a region.
//
// Each operation caches its position in the block (an order index) so that
// `isBeforeInBlock` is O(1); insertion keeps indices valid when it can and
// otherwise marks the block for a lazy renumbering.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_BLOCK_H
#define VEXTAL_IR_BLOCK_H

#include "vextal/ir/value.h"
#include "vextal/ir/value_range.h"
#include "vextal/ir/walk.h"
#include "vextal/support/imports.h"

#include <cassert>
#include <cstddef>
#include <iterator>

namespace vextal {
class Block;
class Operation;
class Region;

namespace detail {

/// The links of a list element; the list's sentinel is a bare node.
struct IListLinks {
  IListLinks *prev = this;
  IListLinks *next = this;
};

template <typename T> class IListNode : public IListLinks {};

template <typename T, bool IsReverse = false> class IListIterator {
public:
  using iterator_category = std::bidirectional_iterator_tag;
  using value_type = T;
  using difference_type = std::ptrdiff_t;
  using pointer = T *;
  using reference = T &;

  IListIterator() = default;
  explicit IListIterator(IListLinks *node) : node(node) {}
  IListIterator(T *elem) : node(static_cast<IListNode<T> *>(elem)) {}
  IListIterator(T &elem) : node(static_cast<IListNode<T> *>(&elem)) {}

  T &operator*() const { return *static_cast<T *>(static_cast<IListNode<T> *>(node)); }
  T *operator->() const { return &**this; }
  IListLinks *getLinks() const { return node; }

  IListIterator &operator++() {
    node = IsReverse ? node->prev : node->next;
    return *this;
  }
  IListIterator operator++(int) {
    IListIterator old = *this;
    ++*this;
    return old;
  }
  IListIterator &operator--() {
    node = IsReverse ? node->next : node->prev;
    return *this;
  }
  IListIterator operator--(int) {
    IListIterator old = *this;
    --*this;
    return old;
  }
  friend bool operator==(IListIterator a, IListIterator b) { return a.node == b.node; }
  friend bool operator!=(IListIterator a, IListIterator b) { return a.node != b.node; }

private:
  IListLinks *node = nullptr;
};

/// An intrusive list of T owned by an OwnerT. T provides the static hooks
/// `listAdded(OwnerT *, T *)`, `listRemoved(OwnerT *, T *)` and
/// `listDestroy(T *)`.
template <typename T, typename OwnerT> class IList {
public:
  using iterator = IListIterator<T>;
  using reverse_iterator = IListIterator<T, true>;

  explicit IList(OwnerT *owner) : owner(owner) {}
  IList(const IList &) = delete;
  IList &operator=(const IList &) = delete;
  ~IList() { clear(); }

  iterator begin() const { return iterator(sentinel.next); }
  iterator end() const { return iterator(const_cast<IListLinks *>(&sentinel)); }
  reverse_iterator rbegin() const { return reverse_iterator(sentinel.prev); }
  reverse_iterator rend() const { return reverse_iterator(const_cast<IListLinks *>(&sentinel)); }
  bool empty() const { return sentinel.next == &sentinel; }
  size_t size() const { return count; }
  T &front() const {
    assert(!empty());
    return *begin();
  }
  T &back() const {
    assert(!empty());
    return *rbegin();
  }

  /// Links `elem` before `pos`.
  iterator insert(iterator pos, T *elem) {
    IListLinks *node = static_cast<IListNode<T> *>(elem);
    IListLinks *next = pos.getLinks();
    node->next = next;
    node->prev = next->prev;
    next->prev->next = node;
    next->prev = node;
    ++count;
    T::listAdded(owner, elem);
    return iterator(node);
  }
  void push_back(T *elem) { insert(end(), elem); }
  void push_front(T *elem) { insert(begin(), elem); }

  /// Unlinks `elem` without destroying it.
  T *remove(T *elem) {
    IListLinks *node = static_cast<IListNode<T> *>(elem);
    node->prev->next = node->next;
    node->next->prev = node->prev;
    node->prev = node->next = node;
    --count;
    T::listRemoved(owner, elem);
    return elem;
  }
  T *remove(iterator it) { return remove(&*it); }

  /// Unlinks and destroys; returns the position after it.
  iterator erase(iterator it) {
    iterator next = std::next(it);
    T::listDestroy(remove(it));
    return next;
  }

  /// Moves [first, last) of `other` before `pos`.
  void splice(iterator pos, IList &other, iterator first, iterator last) {
    while (first != last) {
      T *elem = &*first++;
      other.remove(elem);
      insert(pos, elem);
    }
  }
  void splice(iterator pos, IList &other) { splice(pos, other, other.begin(), other.end()); }

  void clear() {
    while (!empty())
      erase(begin());
  }
  OwnerT *getOwner() const { return owner; }

private:
  IListLinks sentinel;
  OwnerT *owner;
  size_t count = 0;
};

} // namespace detail

class Block : public detail::IListNode<Block> {
public:
  using OpListType = detail::IList<Operation, Block>;
  using iterator = OpListType::iterator;
  using reverse_iterator = OpListType::reverse_iterator;
  using BlockArgListType = MutableArrayRef<BlockArgument>;

  Block();
  ~Block();
  Block(const Block &) = delete;
  Block &operator=(const Block &) = delete;

  Region *getParent() const { return parent; }
  /// The operation owning the parent region, or null.
  Operation *getParentOp() const;
  bool isEntryBlock() const;

  /// Links this (unlinked) block before or after `block` in its region.
  void insertBefore(Block *block);
  void insertAfter(Block *block);
  /// Moves this block before `block`, possibly into another region.
  void moveBefore(Block *block);
  /// Unlinks this block from its region and destroys it.
  void erase();

  //===--- Arguments ------------------------------------------------------===//
  BlockArgListType getArguments() { return arguments; }
  ArrayRef<BlockArgument> getArguments() const { return arguments; }
  bool args_empty() const { return arguments.empty(); }
  unsigned getNumArguments() const { return static_cast<unsigned>(arguments.size()); }
  BlockArgument getArgument(unsigned i) const { return arguments[i]; }
  ValueTypeRange<ArrayRef<BlockArgument>> getArgumentTypes() const;
  BlockArgument addArgument(Type type, Location loc);
  BlockArgument insertArgument(unsigned index, Type type, Location loc);
  /// Adds one argument per type; `locs` has one location per type.
  void addArguments(TypeRange types, ArrayRef<Location> locs);
  /// Erases an argument that has no uses; later arguments are renumbered.
  void eraseArgument(unsigned index);
  void eraseArguments(unsigned start, unsigned num);

  //===--- Operations -----------------------------------------------------===//
  OpListType &getOperations() { return operations; }
  iterator begin() const { return operations.begin(); }
  iterator end() const { return operations.end(); }
  reverse_iterator rbegin() const { return operations.rbegin(); }
  reverse_iterator rend() const { return operations.rend(); }
  bool empty() const { return operations.empty(); }
  Operation &front() const;
  Operation &back() const;
  void push_back(Operation *op);
  void push_front(Operation *op);

  /// The last operation when it is a terminator (has IsTerminator), else
  /// null.
  Operation *getTerminator() const;
  /// Whether the last operation is, or for an unregistered one may be, a
  /// terminator.
  bool mightHaveTerminator() const;

  /// Drops the operands of every nested operation, so that the block's
  /// operations can be destroyed in any order.
  void dropAllReferences();
  /// Drops every use of values defined in this block (arguments, results and
  /// values of nested operations).
  void dropAllDefinedValueUses();

  /// Whether the cached order indices of the operations are current.
  bool isOpOrderValid() const { return opOrderValid; }
  void invalidateOpOrder() { opOrderValid = false; }
  /// Renumbers the operations.
  void recomputeOpOrder();

  /// Walks the operations of this block and everything nested in them.
  template <typename FnT> auto walk(FnT &&callback);
  WalkResult walkImplOps(function_ref<WalkResult(Operation *)> callback, WalkOrder order);
  WalkResult walkImplRegions(function_ref<WalkResult(Region *)> callback, WalkOrder order);
  WalkResult walkImplBlocks(function_ref<WalkResult(Block *)> callback, WalkOrder order);

  // List hooks.
  static void listAdded(Region *region, Block *block);
  static void listRemoved(Region *region, Block *block);
  static void listDestroy(Block *block);

private:
  friend class Operation;
  Region *parent = nullptr;
  OpListType operations;
  SmallVector<BlockArgument, 4> arguments;
  bool opOrderValid = true;
};

} // namespace vextal

#endif // VEXTAL_IR_BLOCK_H

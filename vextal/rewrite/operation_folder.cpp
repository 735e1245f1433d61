//===- operation_folder.cpp - Folding with shared constants ---------------===//

#include "vextal/rewrite/operation_folder.h"

#include "vextal/ir/dialect.h"
#include "vextal/ir/op_traits.h"
#include "vextal/rewrite/create_or_fold.h"
#include "vextal/rewrite/matchers.h"

#include <iterator>

namespace vextal {

namespace {
// Replaces ops by their folded results and keeps one shared constant per region, dialect, value
// and type. tryToFold asks the op to fold and turns each attribute result into a constant through
// getOrCreateConstant, which looks its key up before building; insertKnownConstant enters
// constants that already exist in the IR. They share two maps in Impl that hold raw op pointers,
// so notifyRemoval has to run before a recorded op is erased. Constants open the isolating
// region's entry block, which lets one op serve uses in nested regions.
struct ConstantKey {
  Region *region;
  Dialect *dialect;
  Attribute value;
  Type type;
  friend bool operator==(const ConstantKey &a, const ConstantKey &b) {
    return a.region == b.region && a.dialect == b.dialect && a.value == b.value && a.type == b.type;
  }
};

// The empty and tombstone keys are told apart by their region pointer alone, so a lookup key must
// carry a real region. The hash mixes the same four fields that equality compares, as equal keys
// have to hash alike.
struct ConstantKeyInfo {
  static ConstantKey getEmptyKey() {
    return {DenseMapInfo<Region *>::getEmptyKey(), nullptr, Attribute(), Type()};
  }
  static ConstantKey getTombstoneKey() {
    return {DenseMapInfo<Region *>::getTombstoneKey(), nullptr, Attribute(), Type()};
  }
  static unsigned getHashValue(const ConstantKey &key) {
    return static_cast<unsigned>(static_cast<size_t>(
        hash_combine(static_cast<const void *>(key.region), static_cast<const void *>(key.dialect),
                     key.value.getAsOpaquePointer(), key.type.getAsOpaquePointer())));
  }
  static bool isEqual(const ConstantKey &a, const ConstantKey &b) { return a == b; }
};

/// The region whose entry block receives the constants used in `block`.
/// An unregistered parent might isolate its regions, so it counts as one.
Region *getIsolatingRegion(Block *block) {
  Region *region = block->getParent();
  // Climbs one region per turn. From a block in a registered, non-isolated loop inside an isolated
  // function, the first turn moves to the function's region and the second returns it.
  while (true) {
    Operation *parent = region->getParentOp();
    if (!parent || !parent->isRegistered() || parent->hasTrait<OpTrait::IsIsolatedFromAbove>())
      return region;
    Region *outer = parent->getParentRegion();
    if (!outer)
      return region;
    region = outer;
  }
}
} // namespace

struct OperationFolder::Impl {
  explicit Impl(VextalContext *context, OpBuilder::Listener *listener)
      : rewriter(context, listener) {}

  IRRewriter rewriter;
  // Key to op, with keysOf as the reverse. record writes both, and an op stands under two keys
  // when one dialect built it for another.
  DenseMap<ConstantKey, Operation *, ConstantKeyInfo> constants;
  /// The keys under which each recorded op is known.
  DenseMap<Operation *, SmallVector<ConstantKey, 2>> keysOf;

  void record(const ConstantKey &key, Operation *op) {
    constants[key] = op;
    keysOf[op].push_back(key);
  }

  /// Whether `op` sits in the run of known constants that opens `entry`.
  /// Known constants are only ever placed at the start, so looking at the
  /// op before it is enough.
  bool isAmongLeadingConstants(Operation *op, Block &entry) {
    if (op->getBlock() != &entry)
      return false;
    Block::iterator it(op);
    return it == entry.begin() || keysOf.contains(&*std::prev(it));
  }
};

OperationFolder::OperationFolder(VextalContext *context, OpBuilder::Listener *listener)
    : impl(new Impl(context, listener)) {}

OperationFolder::~OperationFolder() { delete impl; }

void OperationFolder::clear() {
  impl->constants.clear();
  impl->keysOf.clear();
}

bool OperationFolder::isKnownConstant(Operation *op) const { return impl->keysOf.contains(op); }

void OperationFolder::notifyRemoval(Operation *op) {
  auto it = impl->keysOf.find(op);
  if (it == impl->keysOf.end())
    return;
  for (const ConstantKey &key : it->second) {
    auto found = impl->constants.find(key);
    if (found != impl->constants.end() && found->second == op)
      impl->constants.erase(key);
  }
  impl->keysOf.erase(op);
}

Value OperationFolder::getOrCreateConstant(Block *block, Dialect *dialect, Attribute value,
                                           Type type, Location loc) {
  if (!block || !dialect || !value || !type)
    return {};
  Region *region = getIsolatingRegion(block);
  ConstantKey key{region, dialect, value, type};
  if (Operation *known = impl->constants.lookup(key))
    return known->getResult(0);

  Block &entry = region->front();
  OpBuilder::InsertionGuard guard(impl->rewriter);
  // The new op goes in front of the constants already there, so the leading run stays unbroken.
  impl->rewriter.setInsertionPoint(&entry, entry.begin());
  Operation *created = dialect->materializeConstant(impl->rewriter, value, type, loc);
  if (!created)
    return {};
  // Only a constant-like op of the asked type can stand for the value.
  if (created->getNumResults() != 1 || created->getResult(0).getType() != type ||
      !created->hasTrait<OpTrait::ConstantLike>() || !created->use_empty()) {
    impl->rewriter.eraseOp(created);
    return {};
  }
  // The dialect may have built an op of another dialect: that op may
  // already exist, entered under its own dialect.
  ConstantKey ownKey{region, created->getDialect(), value, type};
  // Say dialect A is asked and builds an op of dialect B. If an equal B constant is known, the new
  // op is erased and A's key is pointed at the old one; otherwise the new op is entered under both
  // keys, so a request through either dialect finds it.
  if (ownKey.dialect != dialect) {
    if (Operation *known = impl->constants.lookup(ownKey)) {
      impl->rewriter.eraseOp(created);
      impl->record(key, known);
      return known->getResult(0);
    }
    impl->record(ownKey, created);
  }
  impl->record(key, created);
  return created->getResult(0);
}

// False covers three cases: `op` was refused, was already entered, or is newly recorded. Only true
// means that `op` is gone and must not be touched. Several results or any region rule an op out,
// since a key describes one result's value and type.
bool OperationFolder::insertKnownConstant(Operation *op, Attribute value) {
  Block *block = op->getBlock();
  if (!block || op->getNumResults() != 1 || op->getNumRegions() != 0)
    return false;
  if (!value)
    value = detail::getConstantAttr(op);
  if (!value)
    return false;
  Region *region = getIsolatingRegion(block);
  ConstantKey key{region, op->getDialect(), value, op->getResult(0).getType()};
  if (Operation *known = impl->constants.lookup(key)) {
    // Entering the same op twice must do nothing: going on would replace it by itself and erase
    // it.
    if (known == op)
      return false;
    // Known constants open the entry block, so `known` dominates every use.
    notifyRemoval(op);
    impl->rewriter.replaceOp(op, ValueRange(known->getResults()));
    return true;
  }
  Block &entry = region->front();
  if (!impl->isAmongLeadingConstants(op, entry))
    op->moveBefore(&entry, entry.begin());
  impl->record(key, op);
  return false;
}

// Gathers a replacement for each result before touching the uses of `op`, so one result that
// cannot be replaced still leaves `op` in place.
LogicalResult OperationFolder::tryToFold(Operation *op, bool *inPlaceUpdate) {
  if (inPlaceUpdate)
    *inPlaceUpdate = false;
  Block *block = op->getBlock();
  if (!block)
    return failure();
  SmallVector<Attribute, 4> constantOperands = getConstantOperands(op);
  SmallVector<OpFoldResult, 4> foldResults;
  if (failed(op->fold(constantOperands, foldResults)))
    return failure();

  auto reportInPlace = [&] {
    if (inPlaceUpdate)
      *inPlaceUpdate = true;
    impl->rewriter.finalizeOpModification(op);
    return success();
  };
  if (foldResults.empty())
    return reportInPlace();
  if (foldResults.size() != op->getNumResults())
    return failure();

  // A result folded to itself means the op stays: an in-place fold.
  for (OpFoldResult result : foldResults)
    if (Value value = result.getValue(); value && value.getDefiningOp() == op)
      return reportInPlace();

  SmallVector<Value, 4> replacements;
  SmallVector<Operation *, 4> materialized;
  auto undo = [&] {
    for (Operation *created : materialized) {
      if (created->use_empty()) {
        notifyRemoval(created);
        impl->rewriter.eraseOp(created);
      }
    }
    return failure();
  };
  for (unsigned i = 0, e = op->getNumResults(); i != e; ++i) {
    Type type = op->getResult(i).getType();
    if (Value value = foldResults[i].getValue()) {
      // The types have to agree exactly, as no cast is inserted.
      if (value.getType() != type)
        return undo();
      replacements.push_back(value);
      continue;
    }
    // Asked before getOrCreateConstant, which records the key on success and would make the answer
    // always true. An op whose two results fold to the same new attribute and type lists the
    // constant once: the second turn finds it known.
    bool wasKnown = impl->constants.contains(ConstantKey{
        getIsolatingRegion(block), op->getDialect(), foldResults[i].getAttribute(), type});
    Value constant = getOrCreateConstant(block, op->getDialect(), foldResults[i].getAttribute(),
                                         type, op->getLoc());
    if (!constant)
      return undo();
    if (!wasKnown)
      materialized.push_back(constant.getDefiningOp());
    replacements.push_back(constant);
  }
  notifyRemoval(op);
  impl->rewriter.replaceOp(op, replacements);
  return success();
}

} // namespace vextal

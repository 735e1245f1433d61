//===- ssa_namer.h - Printed names of values and blocks ---------*- C++ -*-===//
//
// SSANamer assigns every value and block below a root operation the name the
// printer writes: the op's hint (`%extracted_slice`, `%extracted_slice_0`),
// else `%0`, `%1`, ... in print order; entry block arguments `%arg0`, ...;
// blocks `^bb0`, `^bb1` per region. Names are unique within each
// isolated-from-above scope and restart in a nested one.
//
// The names are computed once, up front, into a table from value to a compact
// record: a number, or text kept in the namer's arena, so printing allocates
// nothing per op.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_ASM_SSA_NAMER_H
#define VEXTAL_ASM_SSA_NAMER_H

#include "vextal/ir/value.h"
#include "vextal/support/imports.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace vextal {
class Block;
class Operation;
class Region;

class SSANamer {
public:
  /// The printed form of one value or block name, without its sigil.
  struct Name {
    enum Kind : uint8_t { Number, Argument, BlockNumber, Text };
    const char *text = nullptr;
    uint32_t size = 0;   // text length (Text)
    uint32_t number = 0; // `N`, `argN` or `bbN`
    Kind kind = Number;

    void print(raw_ostream &os) const;
  };

  SSANamer();
  ~SSANamer();
  SSANamer(const SSANamer &) = delete;
  SSANamer &operator=(const SSANamer &) = delete;

  /// Names the results of `op` and everything nested in it, as if `op`
  /// started a fresh scope (the top-level operation being printed).
  void nameOperation(Operation *op);
  /// Names everything nested in the regions of `scopeOp` as one scope, but
  /// not its results: used when printing part of a larger tree, so that the
  /// names match a print of the whole scope.
  void nameRegionsOf(Operation *scopeOp);

  /// Writes `%name` or `%name#i`; false when `value` has no name.
  bool printValueName(Value value, raw_ostream &os, bool printResultNumber = true) const;

  /// What value lookups remember from one to the next. The namer keeps one
  /// of its own; threads that look names up at the same time (with nothing
  /// named meanwhile) bring one each.
  class LookupCache;
  bool printValueName(Value value, raw_ostream &os, LookupCache &cache,
                      bool printResultNumber = true) const;
  /// Where `value` is in the order names were given, looked for from
  /// `from` on; kNoPosition when it is not there or names were given in
  /// several walks. A cache starting there finds the values named next, and
  /// those named just before, without the table.
  static constexpr size_t kNoPosition = ~size_t(0);
  size_t findNamePosition(Value value, size_t from) const;
  bool hasName(Value value) const;
  /// Writes `^name`; false when the block has no name.
  bool printBlockName(Block *block, raw_ostream &os) const;

  /// The result groups of `op`: the result numbers starting a group, in
  /// order (one group starting at 0 unless hints split the results).
  ArrayRef<unsigned> getResultGroupStarts(Operation *op) const;

private:
  struct Scope;
  /// 8 bytes: the table is as large as the IR, so it is kept small. Text
  /// names are an index into `texts`.
  struct ValueEntry {
    uint32_t numberOrText = 0;
    /// Name kind (2 bits), whether the value shares its name with other
    /// results (1 bit), and its index in that group.
    uint32_t packed = 0;

    Name::Kind getKind() const { return static_cast<Name::Kind>(packed & 3); }
    bool inMultiResultGroup() const { return (packed >> 2) & 1; }
    uint32_t getIndexInGroup() const { return packed >> 3; }
  };
  /// Names in the order they were given, found by value address. The printer
  /// asks in about that order: a definition is the next entry of the log and
  /// a use mostly one defined shortly before, kept in a small direct-mapped
  /// cache. Only other lookups need the hash table, built on first need, so
  /// the common walk reads the log in order instead of missing the cache
  /// once per value on big IR.
  // vs a plain map, print 1e4 / 1e6 ops: 10.0 / 2.8 -> 14.2 / 11.1 M ops/s (bench_text BM_Print)
  class ValueTable {
    struct Slot {
      const void *key = nullptr;
      ValueEntry entry;
    };

  public:
    /// The position in the log and the recent lookups.
    struct Cache {
      size_t cursor = 0;
      std::vector<Slot> recent;
    };
    const ValueEntry *find(const void *key) const { return find(key, ownCache); }
    /// `cache` other than the table's own may be used by several threads at
    /// once, each with its own.
    const ValueEntry *find(const void *key, Cache &cache) const;
    void append(const void *key, const ValueEntry &entry);
    /// Entries named by a later call may repeat earlier ones; the last wins.
    void startNewWalk() { inOrder = log.empty(); }
    size_t findPosition(const void *key, size_t from) const;

  private:
    struct IndexSlot {
      const void *key = nullptr;
      size_t index = 0;
    };
    static constexpr size_t kRecentSize = 1024;
    const ValueEntry *remember(const void *key, size_t index, Cache &cache) const;
    const ValueEntry *findInTable(const void *key, Cache &cache) const;
    void buildTable() const;

    /// Grows by chunks that never move: nothing is copied, and only what
    /// is filled is touched.
    // vs a std::vector, print 1e6 ops: 32 -> 16 MB touched, 13.8 -> 14.9 M ops/s (BM_PrintArith)
    ChunkedVector<Slot> log;
    bool inOrder = true;
    mutable Cache ownCache;
    mutable std::vector<IndexSlot> table;
    /// Guards building the table for lookups through other caches.
    mutable std::mutex tableMutex;
    mutable std::atomic<bool> tableBuilt{false};
  };
  bool printEntry(const ValueEntry *entry, raw_ostream &os, bool printResultNumber) const;
  void setValueName(Value value, const Name &name, uint32_t indexInGroup = 0, bool inGroup = false);

  void nameRegion(Region &region, Scope &scope);
  void nameOpResults(Operation *op, Scope &scope);
  void nameNestedRegions(Operation *op, Scope &scope);
  Name makeTextName(StringRef hint, Scope &scope, bool forBlock = false);
  StringRef copyToArena(StringRef text);

  ValueTable values;
  /// The text names values carry, by ValueEntry::numberOrText.
  std::vector<Name> texts;
  DenseMap<Block *, Name> blocks;
  /// Group starts of ops whose hints split their results.
  DenseMap<Operation *, SmallVector<unsigned, 2>> groupStarts;
  BumpPtrAllocator arena;
};

class SSANamer::LookupCache {
public:
  /// Lookups start at `position` (of findNamePosition).
  explicit LookupCache(size_t position = 0) { cache.cursor = position; }

private:
  friend class SSANamer;
  ValueTable::Cache cache;
};

} // namespace vextal

#endif // VEXTAL_ASM_SSA_NAMER_H

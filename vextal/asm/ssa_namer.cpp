//===- ssa_namer.cpp - Printed names of values and blocks ------------------===//

#include "vextal/asm/ssa_namer.h"

#include "vextal/asm/op_asm_interface.h"
#include "vextal/ir/op_traits.h"
#include "vextal/ir/operation.h"

#include <cstring>

namespace vextal {

namespace {
// Characters outside this set are turned into '_' by makeTextName, so a hint such as `my value`
// comes out as `my_value`.
bool isNameChar(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
         c == '$' || c == '.' || c == '-';
}

bool isAllDigits(StringRef text) {
  if (text.empty())
    return false;
  for (char c : text)
    if (c < '0' || c > '9')
      return false;
  return true;
}

/// Names the counters produce on their own: `%12` and `%arg3`. A hint equal
/// to one of them is uniqued so that it never meets a counter's name.
bool isReservedName(StringRef text, bool forBlock) {
  // Only `bb` followed by digits clashes here. `bb` alone is free, since isAllDigits rejects the
  // empty rest, and `arg0` or `7` may name a block because blocks never take those forms from a
  // counter.
  if (forBlock)
    return text.starts_with("bb") && isAllDigits(text.substr(2));
  return isAllDigits(text) || (text.starts_with("arg") && isAllDigits(text.substr(3)));
}

// An op that is not registered counts as not isolated, so its regions go on using the names and
// counters of the scope around it.
bool isIsolatedFromAbove(Operation *op) {
  return op->isRegistered() && op->hasTrait<OpTrait::IsIsolatedFromAbove>();
}
} // namespace

namespace {
/// Writes `prefix` and the decimal digits of `number` in one piece.
void printNumbered(raw_ostream &os, StringRef prefix, uint32_t number) {
  // A 32-bit number has at most ten digits, which leaves 14 bytes for the prefix; a longer prefix
  // would run off the front of the buffer. Digits are filled in from the end, lowest first, and
  // the prefix is then put before them.
  char buffer[24];
  char *end = buffer + sizeof(buffer);
  char *cur = end;
  // The body runs once before the test, so 0 prints as `0` and not as nothing.
  do {
    *--cur = static_cast<char>('0' + number % 10);
    number /= 10;
  } while (number);
  cur -= prefix.size();
  for (size_t i = 0; i < prefix.size(); ++i)
    cur[i] = prefix[i];
  os.write(cur, static_cast<size_t>(end - cur));
}
} // namespace

void SSANamer::Name::print(raw_ostream &os) const {
  switch (kind) {
  case Number:
    printNumbered(os, "", number);
    return;
  case Argument:
    printNumbered(os, "arg", number);
    return;
  case BlockNumber:
    printNumbered(os, "bb", number);
    return;
  case Text:
    os.write(text, size);
    return;
  }
}

/// The names taken in one isolated-from-above scope.
struct SSANamer::Scope {
  // Holds text names only; numbered names stay out because isReservedName already keeps hints away
  // from their forms. The keys must point into the arena, since the set stores references and not
  // characters.
  DenseSet<StringRef> usedNames;
  /// The next suffix to try per stem, so a run of equal hints stays linear.
  DenseMap<StringRef, unsigned> nextSuffix;
  unsigned nextValue = 0;
  unsigned nextArgument = 0;
};

namespace {
size_t hashPointer(const void *key) {
  // The multiplication spreads the address over the high bits, and the shift brings those down to
  // where the callers' masks pick them up.
  uint64_t bits = reinterpret_cast<uintptr_t>(key);
  return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 20);
}
/// Two places per value: neighbours never collide in the first, and values
/// that happen to collide there almost never do in the second.
size_t nearIndex(const void *key, size_t size) {
  // Values are at least 16 bytes apart.
  return (reinterpret_cast<uintptr_t>(key) >> 4) & (size - 1);
}
// Indexes the upper half of the cache, from `size` to `2 * size - 1`, so it never lands on a place
// nearIndex uses. The mask works only while `size` is a power of two.
size_t hashedIndex(const void *key, size_t size) {
  return size + ((hashPointer(key) >> 8) & (size - 1));
}
} // namespace

void SSANamer::ValueTable::append(const void *key, const ValueEntry &entry) {
  log.push_back({key, entry});
  // Lookups made before this name was given are stale.
  if (!table.empty())
    table.clear();
  if (!recent.empty())
    recent.clear();
}

// Every hit in the log or the table ends here. Moving the cursor just past the hit lets a walk
// that jumped elsewhere continue in order from there. The slot goes to both of its places, so it
// stays findable when a neighbour overwrites one of them.
const SSANamer::ValueEntry *SSANamer::ValueTable::remember(const Slot &slot, size_t index) const {
  if (inOrder)
    cursor = index + 1;
  if (recent.empty())
    recent.resize(2 * kRecentSize);
  recent[nearIndex(slot.key, kRecentSize)] = slot;
  recent[hashedIndex(slot.key, kRecentSize)] = slot;
  return &slot.entry;
}

const SSANamer::ValueEntry *SSANamer::ValueTable::find(const void *key) const {
  // Unused cache and table slots have a null key, so a null lookup would otherwise match one of
  // them and return an entry that names nothing.
  if (!key)
    return nullptr;
  if (!recent.empty()) {
    if (const Slot &slot = recent[nearIndex(key, kRecentSize)]; slot.key == key)
      return &slot.entry;
    if (const Slot &slot = recent[hashedIndex(key, kRecentSize)]; slot.key == key)
      return &slot.entry;
  }
  // The cursor guess is tried only after the recent lookups, so repeated uses of a value do not
  // move it. It is skipped when names came from several walks, as a later entry may then replace
  // the one at the cursor.
  if (inOrder && cursor < log.size()) {
    const Slot &slot = log[cursor];
    if (slot.key == key)
      return remember(slot, cursor);
  }
  return findInTable(key);
}

const SSANamer::ValueEntry *SSANamer::ValueTable::findInTable(const void *key) const {
  if (log.empty())
    return nullptr;
  if (table.empty())
    buildTable();
  size_t mask = table.size() - 1;
  // Linear probing needs no bound: buildTable leaves at least half of the slots empty, so a
  // missing key soon reaches one and ends the loop.
  for (size_t i = hashPointer(key) & mask;; i = (i + 1) & mask) {
    const IndexSlot &slot = table[i];
    if (slot.key == key)
      return remember(log[slot.index], slot.index);
    if (!slot.key)
      return nullptr;
  }
}

void SSANamer::ValueTable::buildTable() const {
  // The size is a power of two, as the masks require, and at least twice the number of log
  // entries: 20 entries give 64 slots, because 32 is less than 40.
  size_t size = 16;
  while (size < log.size() * 2)
    size *= 2;
  table.assign(size, IndexSlot());
  size_t mask = size - 1;
  for (size_t index = 0; index < log.size(); ++index) {
    const void *key = log[index].key;
    size_t i = hashPointer(key) & mask;
    while (table[i].key && table[i].key != key)
      i = (i + 1) & mask;
    // A value named twice keeps its last name.
    table[i] = {key, index};
  }
}

void SSANamer::setValueName(Value value, const Name &name, uint32_t indexInGroup, bool inGroup) {
  ValueEntry entry;
  if (name.kind == Name::Text) {
    entry.numberOrText = static_cast<uint32_t>(texts.size());
    texts.push_back(name);
  } else {
    entry.numberOrText = name.number;
  }
  // Result 2 of a text-named group packs as 3 | 1 << 2 | 2 << 3 = 23. The shift by three leaves 29
  // bits for the index.
  entry.packed = uint32_t(name.kind) | (uint32_t(inGroup) << 2) | (indexInGroup << 3);
  values.append(value.getAsOpaquePointer(), entry);
}

SSANamer::SSANamer() = default;
SSANamer::~SSANamer() = default;

StringRef SSANamer::copyToArena(StringRef text) {
  char *memory = arena.Allocate<char>(text.size() ? text.size() : 1);
  if (!text.empty())
    std::memcpy(memory, text.data(), text.size());
  return StringRef(memory, text.size());
}

// Three equal hints `x` become `x`, `x_0` and `x_1`. A reserved hint is never used bare, even if
// free: `arg3` becomes `arg3_0`. The underscore keeps every suffixed name out of the reserved
// forms, so attempts are checked against usedNames only.
SSANamer::Name SSANamer::makeTextName(StringRef hint, Scope &scope, bool forBlock) {
  SmallVector<char, 32> candidate;
  candidate.reserve(hint.size() + 4);
  for (char c : hint)
    candidate.push_back(isNameChar(c) ? c : '_');
  StringRef stem(candidate.data(), candidate.size());

  StringRef chosen;
  if (!isReservedName(stem, forBlock) && !scope.usedNames.contains(stem)) {
    chosen = copyToArena(stem);
  } else {
    // Look for `stem_N` starting where the last search for this stem ended.
    StringRef stemKey = stem;
    auto it = scope.nextSuffix.find(stem);
    unsigned suffix = it == scope.nextSuffix.end() ? 0 : it->second;
    SmallVector<char, 40> buffer;
    for (;; ++suffix) {
      buffer.assign(candidate.begin(), candidate.end());
      buffer.push_back('_');
      char digits[16];
      unsigned n = 0, value = suffix;
      do {
        digits[n++] = static_cast<char>('0' + value % 10);
        value /= 10;
      } while (value);
      while (n)
        buffer.push_back(digits[--n]);
      StringRef attempt(buffer.data(), buffer.size());
      if (!scope.usedNames.contains(attempt))
        break;
    }
    chosen = copyToArena(StringRef(buffer.data(), buffer.size()));
    // The map keeps a reference to its key, and `stem` points into the local `candidate`. A new
    // stem is therefore copied to the arena, while a known one reuses the key already stored.
    if (it == scope.nextSuffix.end())
      stemKey = copyToArena(stem);
    else
      stemKey = it->first;
    scope.nextSuffix[stemKey] = suffix + 1;
  }
  scope.usedNames.insert(chosen);

  Name name;
  name.kind = Name::Text;
  name.text = chosen.data();
  name.size = static_cast<uint32_t>(chosen.size());
  return name;
}

void SSANamer::nameOperation(Operation *op) {
  values.startNewWalk();
  Scope scope;
  nameOpResults(op, scope);
  nameNestedRegions(op, scope);
}

void SSANamer::nameRegionsOf(Operation *scopeOp) {
  values.startNewWalk();
  Scope scope;
  for (Region &region : scopeOp->getRegions())
    nameRegion(region, scope);
}

void SSANamer::nameNestedRegions(Operation *op, Scope &scope) {
  if (op->getNumRegions() == 0)
    return;
  if (isIsolatedFromAbove(op)) {
    // One scope serves all regions of the isolated op, so numbers run on from one region to the
    // next. The outer counters stay untouched and resume after the op.
    Scope inner;
    for (Region &region : op->getRegions())
      nameRegion(region, inner);
    return;
  }
  for (Region &region : op->getRegions())
    nameRegion(region, scope);
}

void SSANamer::nameOpResults(Operation *op, Scope &scope) {
  unsigned numResults = op->getNumResults();
  if (numResults == 0)
    return;

  // Hints first: they may name any subset of the results; each named result
  // starts a group that runs to the next named one.
  SmallVector<StringRef, 2> hints;
  // Only registered ops implement interfaces; the check spares the lookup.
  if (OpAsmOpInterface iface =
          op->isRegistered() ? dyn_cast<OpAsmOpInterface>(op) : OpAsmOpInterface()) {
    iface.getAsmResultNames([&](Value value, StringRef hint) {
      auto result = dyn_cast_or_null<OpResult>(value);
      if (!result || result.getOwner() != op || hint.empty())
        return;
      if (hints.empty())
        hints.resize(numResults);
      hints[result.getResultNumber()] = copyToArena(hint); // the hint may be a temporary
    });
  }

  // All results of a group share one name and differ by index. With five results and hints `a` on
  // 0 and `b` on 3, they print as `%a#0` to `%a#2`, then `%b#0` and `%b#1`.
  auto assign = [&](unsigned start, unsigned end, Name name) {
    bool multi = end - start > 1;
    for (unsigned i = start; i < end; ++i)
      setValueName(op->getResult(i), name, i - start, multi);
  };
  auto numbered = [&]() {
    Name name;
    name.kind = Name::Number;
    // A whole group uses up one number: after an unhinted op with three results named `%0`, the
    // next one gets `%1`.
    name.number = scope.nextValue++;
    return name;
  };

  if (hints.empty()) {
    assign(0, numResults, numbered());
    return;
  }

  // Result 0 starts a group even without a hint, so results before the first hinted one are
  // covered by a numbered name.
  SmallVector<unsigned, 2> starts;
  for (unsigned i = 0; i < numResults; ++i)
    if (i == 0 || !hints[i].empty())
      starts.push_back(i);
  for (size_t g = 0; g < starts.size(); ++g) {
    unsigned start = starts[g];
    unsigned end = g + 1 < starts.size() ? starts[g + 1] : numResults;
    assign(start, end, hints[start].empty() ? numbered() : makeTextName(hints[start], scope));
  }
  // Only real splits are stored; getResultGroupStarts answers with a single group at 0 for every
  // op not found here.
  if (starts.size() > 1)
    groupStarts[op] = std::move(starts);
}

void SSANamer::nameRegion(Region &region, Scope &scope) {
  if (region.empty())
    return;
  Operation *parent = region.getParentOp();
  OpAsmOpInterface parentIface = parent ? dyn_cast<OpAsmOpInterface>(parent) : OpAsmOpInterface();

  // Argument hints from the parent, block hints too.
  DenseMap<Value, StringRef> argHints;
  DenseMap<Block *, StringRef> blockHints;
  if (parentIface) {
    parentIface.getAsmBlockArgumentNames(region, [&](Value value, StringRef hint) {
      if (!hint.empty())
        argHints[value] = copyToArena(hint);
    });
    parentIface.getAsmBlockNames([&](Block *block, StringRef hint) {
      if (block && block->getParent() == &region && !hint.empty())
        blockHints[block] = copyToArena(hint);
    });
  }

  // Block names are local to the region: `^bb0`, `^bb1`, ... or a hint.
  unsigned nextBlock = 0;
  // A scope of its own lets a block and a value carry the same text. The block counter advances
  // only for blocks without a hint, giving for example `^bb0`, `^exit`, `^bb1`.
  Scope blockScope;
  for (Block &block : region) {
    Name name;
    auto hint = blockHints.empty() ? blockHints.end() : blockHints.find(&block);
    if (hint != blockHints.end()) {
      name = makeTextName(hint->second, blockScope, /*forBlock=*/true);
    } else {
      name.kind = Name::BlockNumber;
      name.number = nextBlock++;
    }
    blocks[&block] = name;
  }

  bool isEntry = true;
  for (Block &block : region) {
    for (BlockArgument arg : block.getArguments()) {
      Name name;
      auto hint = argHints.empty() ? argHints.end() : argHints.find(arg);
      if (hint != argHints.end()) {
        name = makeTextName(hint->second, scope);
      } else if (isEntry) {
        name.kind = Name::Argument;
        // The counter belongs to the scope and not to the region, so the entry block of a nested
        // region that is not isolated continues with `%arg1` after an outer `%arg0`.
        name.number = scope.nextArgument++;
      } else {
        name.kind = Name::Number;
        name.number = scope.nextValue++;
      }
      setValueName(arg, name);
    }
    isEntry = false;
    for (Operation &op : block) {
      // Results are named before the op's body, so an op called `%0` has a body that starts at
      // `%1`. Swapping the two calls would renumber everything.
      nameOpResults(&op, scope);
      nameNestedRegions(&op, scope);
    }
  }
}

bool SSANamer::hasName(Value value) const {
  return values.find(value.getAsOpaquePointer()) != nullptr;
}

bool SSANamer::printValueName(Value value, raw_ostream &os, bool printResultNumber) const {
  // The entry may lie in the cache of recent lookups, where a later lookup can overwrite it, so it
  // is used up before another value is looked up.
  const ValueEntry *found = values.find(value.getAsOpaquePointer());
  if (!found)
    return false;
  const ValueEntry &entry = *found;
  switch (entry.getKind()) {
  case Name::Number:
    printNumbered(os, "%", entry.numberOrText);
    break;
  case Name::Argument:
    printNumbered(os, "%arg", entry.numberOrText);
    break;
  case Name::BlockNumber:
    printNumbered(os, "%bb", entry.numberOrText);
    break;
  case Name::Text:
    os << '%';
    texts[entry.numberOrText].print(os);
    break;
  }
  if (printResultNumber && entry.inMultiResultGroup())
    printNumbered(os, "#", entry.getIndexInGroup());
  return true;
}

bool SSANamer::printBlockName(Block *block, raw_ostream &os) const {
  auto it = blocks.find(block);
  if (it == blocks.end())
    return false;
  os << '^';
  it->second.print(os);
  return true;
}

ArrayRef<unsigned> SSANamer::getResultGroupStarts(Operation *op) const {
  // Static, because the returned array only refers to its elements and must outlive the call.
  static const unsigned kSingleGroup[] = {0};
  if (op->getNumResults() == 0)
    return {};
  if (groupStarts.empty())
    return ArrayRef<unsigned>(kSingleGroup, 1);
  auto it = groupStarts.find(op);
  if (it != groupStarts.end())
    return it->second;
  return ArrayRef<unsigned>(kSingleGroup, 1);
}

} // namespace vextal

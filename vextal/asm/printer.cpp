//===- printer.cpp - Writing operations as text ----------------------------===//
//
// OperationPrinter walks the tree once, after SSANamer has named everything.
// Types repeat a lot, so their text is cached per printer; so is the text of
// attribute dictionaries printed in full (the generic form), which are
// uniqued and shared by many ops. The ops of a large block print in chunks
// on the context's threads, each chunk into its own buffer, written out in
// order.
//
//===----------------------------------------------------------------------===//

#include "vextal/asm/printer.h"

#include "vextal/asm/op_asm_interface.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/asm/ssa_namer.h"
#include "vextal/ir/asm_hooks.h"
#include "vextal/ir/block_chunks.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/context.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/op_traits.h"
#include "vextal/ir/operation.h"
#include "vextal/support/thread_pool.h"

#include <condition_variable>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace vextal {

namespace {
// Linear scan by exact name; an empty list elides nothing.
bool isElided(StringRef name, ArrayRef<StringRef> elided) {
  for (StringRef e : elided)
    if (e == name)
      return true;
  return false;
}

/// ` {a = 1, b}` without the elided names; nothing when none remains.
void printAttrDict(raw_ostream &os, ArrayRef<NamedAttribute> attrs,
                   ArrayRef<StringRef> elidedAttrs) {
  // `first` stays true until a name survives the filter. It picks " {" over ", " and also tells
  // the end whether a brace was opened and needs closing.
  bool first = true;
  for (const NamedAttribute &attr : attrs) {
    StringRef name = attr.getNameStr();
    if (!elidedAttrs.empty() && isElided(name, elidedAttrs))
      continue;
    os << (first ? " {" : ", ");
    first = false;
    printKeywordOrEscaped(os, name);
    // A unit attribute carries no value beyond being present, so its name stands alone.
    if (!isa<UnitAttr>(attr.getValue())) {
      os << " = ";
      attr.getValue().print(os);
    }
  }
  if (!first)
    os << '}';
}

// An unregistered op counts as not isolated, so the search for a naming scope continues past it to
// its parent.
bool isIsolatedFromAbove(Operation *op) {
  return op->isRegistered() && op->hasTrait<OpTrait::IsIsolatedFromAbove>();
}

/// The op whose scope names the values around `start`: the closest
/// isolated-from-above op from `start` upwards, else the top-most one.
void nameScopeContaining(SSANamer &namer, Operation *start) {
  // An isolated scope gets only its regions named, because its own results belong to the scope
  // around it. A top-most op that is not isolated is named as a whole.
  Operation *scope = start;
  while (!isIsolatedFromAbove(scope) && scope->getParentOp())
    scope = scope->getParentOp();
  if (isIsolatedFromAbove(scope))
    namer.nameRegionsOf(scope);
  else
    namer.nameOperation(scope);
}

// Names depend on where naming starts. Local scope starts at `op` itself; otherwise the enclosing
// scope is named, so operands defined outside `op` have names too. The search starts at the parent
// because starting at an isolated `op` would name its regions but not its own results.
void nameForPrinting(SSANamer &namer, Operation *op, const OpPrintingFlags &flags) {
  Operation *parent = op->getParentOp();
  if (flags.shouldUseLocalScope() || !parent)
    namer.nameOperation(op);
  else
    nameScopeContaining(namer, parent);
}
} // namespace

//===----------------------------------------------------------------------===//
// OpAsmPrinter: the parts that need no printer state
//===----------------------------------------------------------------------===//

OpAsmPrinter::~OpAsmPrinter() = default;

// Plain form without a cache; OperationPrinter overrides it with a cached one.
void OpAsmPrinter::printType(Type type) { getStream() << type; }

void OpAsmPrinter::printAttribute(Attribute attr) { attr.print(getStream()); }

void OpAsmPrinter::printAttributeWithoutType(Attribute attr) {
  attr.print(getStream(), /*elideType=*/true);
}

void OpAsmPrinter::printStrippedAttrOrType(Attribute attr) {
  if (!isa_and_nonnull<DenseArrayAttr>(attr)) {
    printAttribute(attr);
    return;
  }
  // `array<i64: 1, 2>` becomes `[1, 2]`; element types hold no ':'.
  SmallVector<char, 64> text;
  {
    raw_svector_ostream buffer(text);
    attr.print(buffer);
  }
  StringRef full(text.data(), text.size());
  // In `array<i64: 1, 2>` (16 characters) the colon is at 9, so the text from 11 with length 16 -
  // 9 - 3 = 4 is `1, 2`; the skipped characters are ": " and the closing '>'. Without a colon only
  // `[]` is written. The size test keeps the unsigned subtraction from wrapping.
  size_t colon = full.find(':');
  raw_ostream &os = getStream();
  os << '[';
  if (colon != StringRef::npos && full.size() >= colon + 3)
    os << full.substr(colon + 2, full.size() - colon - 3);
  os << ']';
}

void OpAsmPrinter::printOptionalAttrDict(ArrayRef<NamedAttribute> attrs,
                                         ArrayRef<StringRef> elidedAttrs) {
  printAttrDict(getStream(), attrs, elidedAttrs);
}

void OpAsmPrinter::printOptionalAttrDictWithKeyword(ArrayRef<NamedAttribute> attrs,
                                                    ArrayRef<StringRef> elidedAttrs) {
  // Looks for one attribute that is not elided before writing the keyword, since `attributes` must
  // not appear without a dictionary after it. The dictionary printer then filters the list again.
  for (const NamedAttribute &attr : attrs) {
    if (isElided(attr.getNameStr(), elidedAttrs))
      continue;
    getStream() << " attributes";
    printOptionalAttrDict(attrs, elidedAttrs);
    return;
  }
}

void OpAsmPrinter::printKeywordOrString(StringRef keyword) {
  printKeywordOrEscaped(getStream(), keyword);
}

void OpAsmPrinter::printString(StringRef text) { printEscapedString(getStream(), text); }

// A name that is not a plain keyword is quoted after the '@', matching the `@"quoted"` form the
// parser reads.
void OpAsmPrinter::printSymbolName(StringRef name) {
  getStream() << '@';
  printKeywordOrEscaped(getStream(), name);
}

void OpAsmPrinter::printFunctionalType(Operation *op) {
  printFunctionalType(TypeRange(op->getOperands()), TypeRange(op->getResults()));
}

// Inputs are parenthesized even when there is just one. Two i32 inputs and one f32 result give
// `(i32, i32) -> f32`; no results give `-> ()`.
void OpAsmPrinter::printFunctionalType(TypeRange inputs, TypeRange results) {
  raw_ostream &os = getStream();
  os << '(';
  bool needComma = false;
  for (Type type : inputs) {
    if (needComma)
      os << ", ";
    needComma = true;
    printType(type);
  }
  os << ") -> ";
  printArrowTypeList(results);
}

// No types give `()`, two give `(i32, f32)`, and a single non-function type stays bare. The size
// is tested first, so the first element is read only when there is exactly one.
void OpAsmPrinter::printArrowTypeList(TypeRange types) {
  raw_ostream &os = getStream();
  // A lone function type is wrapped so that its own arrow stays inside.
  bool wrap = types.size() != 1 || isa<FunctionType>(*types.begin());
  if (wrap)
    os << '(';
  bool needComma = false;
  for (Type type : types) {
    if (needComma)
      os << ", ";
    needComma = true;
    printType(type);
  }
  if (wrap)
    os << ')';
}

//===----------------------------------------------------------------------===//
// OperationPrinter
//===----------------------------------------------------------------------===//

namespace {
/// Collects output in a large buffer and hands it to `target` in big
/// pieces: string and vector streams do not buffer, and the printer writes
/// many tiny pieces.
class BufferedForwardingStream final : public raw_ostream {
public:
  explicit BufferedForwardingStream(raw_ostream &target) : target(target) {
    SetBufferSize(kBufferSize);
  }
  // The flush has to happen here: once the base destructor runs, this class's `write_impl` can no
  // longer be called.
  ~BufferedForwardingStream() override { flush(); }

private:
  static constexpr size_t kBufferSize = 64 * 1024;
  void write_impl(const char *data, size_t size) override {
    target.write(data, size);
    written += size;
  }
  // Counts the bytes handed to `target` by this stream, not those still in the buffer.
  uint64_t current_pos() const override { return written; }

  raw_ostream &target;
  uint64_t written = 0;
};

class OperationPrinter final : public OpAsmPrinter {
public:
  OperationPrinter(raw_ostream &os, const OpPrintingFlags &flags, const SSANamer &namer)
      : os(os), flags(flags), namer(namer) {
    // The bottom entry means "no default dialect" and is not popped, so `back()` is valid even
    // outside every op.
    defaultDialects.push_back(StringRef());
  }

  raw_ostream &getStream() const override { return os; }

  void printOperand(Value value) override { printOperand(value, os); }
  void printOperand(Value value, raw_ostream &out) override {
    if (!value) {
      out << "<<NULL VALUE>>";
      return;
    }
    if (!printValueName(value, out))
      out << "<<UNKNOWN SSA VALUE>>";
  }
  void printSuccessor(Block *successor) override {
    if (!successor || !namer.printBlockName(successor, os))
      os << "<<UNKNOWN BLOCK>>";
  }

  void printType(Type type) override;

  void printRegion(Region &region, bool printEntryBlockArgs, bool printBlockTerminators,
                   bool printEmptyBlock) override;
  void printRegionArgument(BlockArgument arg, ArrayRef<NamedAttribute> argAttrs,
                           bool omitType) override;
  void printNewline() override {
    // Continues at the current indentation, so custom printers need not track the depth
    // themselves.
    os << '\n';
    os.indent(indent);
  }
  void increaseIndent() override { indent += 2; }
  // Stops at zero; an unsigned indent would otherwise wrap to a huge number.
  void decreaseIndent() override { indent = indent >= 2 ? indent - 2 : 0; }
  // Writes its own leading space, so callers add none and nothing is left behind when locations
  // are off.
  void printOptionalLocationSpecifier(Location loc) override {
    if (!flags.shouldPrintDebugInfo())
      return;
    os << ' ';
    loc.print(os);
  }

  void printGenericOp(Operation *op, bool printOpName) override;
  void printCustomOrGenericOp(Operation *op) override;
  StringRef getDefaultDialect() const override { return defaultDialects.back(); }

  /// Results, the op and its location.
  void printFullOp(Operation *op);

private:
  /// Printers of the chunks of a block print through their own lookup
  /// cache of the shared namer.
  bool printValueName(Value value, raw_ostream &out, bool printResultNumber = true) {
    return lookupCache ? namer.printValueName(value, out, *lookupCache, printResultNumber)
                       : namer.printValueName(value, out, printResultNumber);
  }
  void printResultDefinitions(Operation *op);
  void printBlock(Block &block, bool printHeader, bool printTerminator);
  /// One op of a block on its own line.
  void printOpLine(Operation *op) {
    os.indent(indent);
    printFullOp(op);
    os << '\n';
  }
  /// Whether the ops of `block` print in chunks on threads.
  bool shouldPrintInChunks(Block &block);
  /// Prints the ops of `block` but `skipped` in chunks on the context's
  /// threads, with the output in order.
  void printOpsInChunks(Block &block, Operation *skipped);
  bool printsAsModule(Operation *op);
  void printModule(Operation *op);
  StringRef cacheText(SmallVectorImpl<char> &text);
  void printQuotedOpName(OperationName name);

  raw_ostream &os;
  const OpPrintingFlags &flags;
  const SSANamer &namer;
  /// Set in the printer of one chunk of a block.
  SSANamer::LookupCache *lookupCache = nullptr;
  unsigned indent = 0;
  /// The default dialect of each enclosing op; innermost last.
  SmallVector<StringRef, 8> defaultDialects;
  // print 1e4 / 1e6 ops: 11.3 / 9.4 -> 15.1 / 11.9 M ops/s (bench_text BM_Print)
  DenseMap<Type, StringRef> typeText;
  // in front of typeText, print 1e4 / 1e6 ops: 13.3 / 10.6 -> 16.0 / 12.1 M ops/s (bench_text)
  Type lastType;
  StringRef lastTypeText;
  // print 1e4 / 1e6 ops: 15.5 / 12.1 -> 16.5 / 12.7 M ops/s (bench_text BM_Print)
  DenseMap<const void *, StringRef> quotedNames;
  // print 1e4 / 1e6 tagged ops: 11.5 / 9.1 -> 15.1 / 11.6 M ops/s (bench_bytecode BM_PrintText)
  DenseMap<Attribute, StringRef> dictText;
  // Owns the bytes behind the cached strings; they live as long as the printer.
  BumpPtrAllocator arena;
};

/// Dictionaries longer than this are not worth keeping.
constexpr size_t kMaxCachedDictionary = 256;

// Copies `text` into the arena and returns a view of the copy, which outlives the caller's local
// buffer. An empty text still takes one byte, avoiding a zero-sized allocation.
StringRef OperationPrinter::cacheText(SmallVectorImpl<char> &text) {
  char *memory = arena.Allocate<char>(text.empty() ? 1 : text.size());
  if (!text.empty())
    std::memcpy(memory, text.data(), text.size());
  return StringRef(memory, text.size());
}

void OperationPrinter::printType(Type type) {
  // Must come before the cache test: `lastType` starts out null with an empty text, so a null type
  // would match it and print nothing.
  if (!type) {
    os << "<<NULL TYPE>>";
    return;
  }
  // Runs of one type are common; the last one skips the table.
  if (type != lastType) {
    auto it = typeText.find(type);
    if (it == typeText.end()) {
      // The type is formatted into a local buffer first because its length is not known in
      // advance; the arena then gets exactly that many bytes.
      SmallVector<char, 64> text;
      {
        raw_svector_ostream buffer(text);
        type.print(buffer);
      }
      it = typeText.try_emplace(type, cacheText(text)).first;
    }
    lastType = type;
    lastTypeText = it->second;
  }
  os << lastTypeText;
}

void OperationPrinter::printQuotedOpName(OperationName name) {
  const void *key = name.getAsOpaquePointer();
  auto it = quotedNames.find(key);
  if (it == quotedNames.end()) {
    SmallVector<char, 64> text;
    {
      raw_svector_ostream buffer(text);
      printEscapedString(buffer, name.getStringRef());
    }
    it = quotedNames.try_emplace(key, cacheText(text)).first;
  }
  os << it->second;
}

// Writes name, type, attributes and location in that order; without the type, the ": " is dropped
// as well.
void OperationPrinter::printRegionArgument(BlockArgument arg, ArrayRef<NamedAttribute> argAttrs,
                                           bool omitType) {
  printOperand(arg);
  if (!omitType) {
    os << ": ";
    printType(arg.getType());
  }
  printAttrDict(os, argAttrs, {});
  printOptionalLocationSpecifier(arg.getLoc());
}

void OperationPrinter::printRegion(Region &region, bool printEntryBlockArgs,
                                   bool printBlockTerminators, bool printEmptyBlock) {
  if (flags.shouldElideRegions()) {
    os << "{...}";
    return;
  }
  os << "{\n";
  if (!region.empty()) {
    Block &entry = region.front();
    bool entryHeader = printEntryBlockArgs && (!entry.args_empty() || region.getNumBlocks() > 1 ||
                                               (printEmptyBlock && entry.empty()));
    bool first = true;
    for (Block &block : region) {
      printBlock(block, first ? entryHeader : true, printBlockTerminators);
      first = false;
    }
  }
  os.indent(indent);
  os << '}';
}

void OperationPrinter::printBlock(Block &block, bool printHeader, bool printTerminator) {
  if (printHeader) {
    os.indent(indent);
    printSuccessor(&block);
    if (!block.args_empty()) {
      os << '(';
      bool needComma = false;
      for (BlockArgument arg : block.getArguments()) {
        if (needComma)
          os << ", ";
        needComma = true;
        printRegionArgument(arg, {}, false);
      }
      os << ')';
    }
    os << ":\n";
  }

  indent += 2;
  Operation *last = block.empty() ? nullptr : &block.back();
  bool skipLast = !printTerminator && last && last->mightHaveTrait<OpTrait::IsTerminator>();
  if (shouldPrintInChunks(block)) {
    printOpsInChunks(block, skipLast ? last : nullptr);
  } else {
    for (Operation &op : block) {
      if (skipLast && &op == last)
        break;
      printOpLine(&op);
    }
  }
  indent -= 2;
}

/// A chunk of a block printed on its own holds this many ops; a block with
/// fewer than kMinOpsForThreads ops prints on the calling thread.
// print 1e6 / 1e5 ops, 4 threads: 73 / 6.2 -> 39 / 4.2-6.4 ms (bench_text BM_PrintArith)
constexpr size_t kOpsPerChunk = 4096;
constexpr size_t kMinOpsForThreads = 4 * kOpsPerChunk;

bool OperationPrinter::shouldPrintInChunks(Block &block) {
  // A chunk's printer prints its nested blocks itself.
  if (lookupCache || block.getOperations().size() < kMinOpsForThreads)
    return false;
  return block.front().getContext()->isMultithreadingEnabled();
}

void OperationPrinter::printOpsInChunks(Block &block, Operation *skipped) {
  ThreadPool &pool = block.front().getContext()->getThreadPool();
  size_t numChunks = getNumBlockChunks(block, kOpsPerChunk);
  // Each chunk looks its names up from where its first result was named:
  // the walk that finds the chunks finds those places, searching forward.
  // Chunks that start elsewhere build the namer's table on their first
  // miss: at 1e6 values, 32 MB (vextal-opt text -> text peak +22 MiB).
  std::vector<size_t> namePositions(numChunks, SSANamer::kNoPosition);
  size_t searchFrom = 0;
  auto findNamePosition = [&](size_t chunk, Operation *first) {
    // The first op with a result, among the first few of the chunk.
    constexpr unsigned kOpsSearched = 16;
    Block::iterator it(first);
    for (unsigned i = 0; i != kOpsSearched && it != block.end() && it->getNumResults() == 0; ++i)
      ++it;
    if (searchFrom == SSANamer::kNoPosition || it == block.end() || it->getNumResults() == 0)
      return;
    // A value not found was searched to the end: later ones are not tried.
    searchFrom = namer.findNamePosition(it->getResult(0), searchFrom);
    namePositions[chunk] = searchFrom;
  };
  // Chunks wait until the writer is close enough: only this many chunks'
  // text is held at once, in buffers that chunk after chunk reuse (fresh
  // memory for each would cost more in page faults than threads save).
  size_t window = 2 * size_t(pool.getNumThreads());
  std::vector<std::string> texts(std::min(window, numChunks));
  std::vector<bool> ready(numChunks, false);
  size_t nextToWrite = 0;
  std::mutex mutex;
  std::condition_variable written;

  auto printChunk = [&](size_t chunk, Operation *first, size_t count) {
    {
      std::unique_lock<std::mutex> lock(mutex);
      written.wait(lock, [&] { return chunk < nextToWrite + window; });
    }
    std::string &text = texts[chunk % window];
    {
      raw_string_ostream sink(text);
      BufferedForwardingStream out(sink);
      OperationPrinter printer(out, flags, namer);
      size_t position = namePositions[chunk];
      SSANamer::LookupCache cache(position == SSANamer::kNoPosition ? 0 : position);
      printer.lookupCache = &cache;
      printer.indent = indent;
      printer.defaultDialects = defaultDialects;
      Block::iterator it(first);
      for (size_t i = 0; i != count; ++i, ++it)
        if (&*it != skipped)
          printer.printOpLine(&*it);
    }
    // Whoever completes the next chunk to write writes it and those after
    // it that are complete.
    std::lock_guard<std::mutex> lock(mutex);
    ready[chunk] = true;
    size_t before = nextToWrite;
    while (nextToWrite != numChunks && ready[nextToWrite]) {
      std::string &done = texts[nextToWrite % window];
      os << done;
      done.clear();
      ++nextToWrite;
    }
    if (nextToWrite != before)
      written.notify_all();
  };
  forEachBlockChunk(pool, block, kOpsPerChunk, printChunk, findNamePosition);
}

void OperationPrinter::printResultDefinitions(Operation *op) {
  ArrayRef<unsigned> starts = namer.getResultGroupStarts(op);
  if (starts.empty())
    return;
  unsigned numResults = op->getNumResults();
  for (size_t g = 0; g < starts.size(); ++g) {
    if (g)
      os << ", ";
    unsigned start = starts[g];
    unsigned end = g + 1 < starts.size() ? starts[g + 1] : numResults;
    if (!printValueName(op->getResult(start), os, /*printResultNumber=*/false))
      os << "<<UNKNOWN SSA VALUE>>";
    if (end - start > 1)
      os << ':' << (end - start);
  }
  os << " = ";
}

void OperationPrinter::printFullOp(Operation *op) {
  printResultDefinitions(op);
  printCustomOrGenericOp(op);
  // Printed as held: a packed location is not made an attribute.
  if (flags.shouldPrintDebugInfo()) {
    os << ' ';
    op->getOpLocation().print(os, op->getContext());
  }
}

// The short module form has no place for operands, results or a second region, so an op with any
// of them goes through its registered printer instead. The cheap counts are tested before the
// name.
bool OperationPrinter::printsAsModule(Operation *op) {
  return op->isRegistered() && op->getNumRegions() == 1 && op->getNumResults() == 0 &&
         op->getNumOperands() == 0 && op->getName().getStringRef() == "builtin.module";
}

void OperationPrinter::printModule(Operation *op) {
  os << "module";
  // Attributes and dictionary properties are merged into one list, because the short form has a
  // single place for both.
  SmallVector<NamedAttribute, 8> attrs(op->getAttrs().begin(), op->getAttrs().end());
  if (op->getPropertiesStorageSize())
    if (auto props = dyn_cast_or_null<DictionaryAttr>(op->getPropertiesAsAttribute()))
      attrs.append(props.begin(), props.end());
  SmallVector<StringRef, 1> elided;
  for (const NamedAttribute &attr : attrs) {
    if (attr.getNameStr() != "sym_name")
      continue;
    // Only a string `sym_name` moves to the `@name` position and is elided; one of another kind
    // stays in the dictionary.
    if (auto name = dyn_cast<StringAttr>(attr.getValue())) {
      os << ' ';
      printSymbolName(name.getValue());
      elided.push_back("sym_name");
    }
  }
  // The keyword separates the dictionary from the region, as both open with '{': `module @m
  // attributes {a = 1} {`.
  printOptionalAttrDictWithKeyword(attrs, elided);
  os << ' ';
  // Ops directly inside a module print their full names, whatever default dialect surrounds the
  // module.
  defaultDialects.push_back(StringRef());
  printRegion(op->getRegion(0), /*printEntryBlockArgs=*/false, /*printBlockTerminators=*/true,
              /*printEmptyBlock=*/false);
  defaultDialects.pop_back();
}

void OperationPrinter::printCustomOrGenericOp(Operation *op) {
  if (!flags.shouldPrintGenericOpForm() && op->isRegistered()) {
    if (printsAsModule(op)) {
      printModule(op);
      return;
    }
    // Read before the push: the op's own name is shortened against the dialect of the op around
    // it, while the pushed entry applies to ops inside its regions. An op without regions has no
    // nested ops, so it pushes nothing.
    StringRef enclosingDialect = defaultDialects.back();
    bool pushed = op->getNumRegions() != 0;
    if (pushed)
      defaultDialects.push_back(getDefaultDialectOf(op));
    op->getName().printAssembly(op, *this, enclosingDialect);
    if (pushed)
      defaultDialects.pop_back();
    return;
  }
  printGenericOp(op, /*printOpName=*/true);
}

// The order is name, operands, `<properties>`, regions, attributes, then the functional type.
// Callers pass false for `printOpName` when they have already written the name.
void OperationPrinter::printGenericOp(Operation *op, bool printOpName) {
  if (printOpName)
    printQuotedOpName(op->getName());
  os << '(';
  printOperands(op->getOperands());
  os << ')';

  if (op->getPropertiesStorageSize())
    if (Attribute props = op->getPropertiesAsAttribute()) {
      os << " <";
      printAttribute(props);
      os << '>';
    }

  if (unsigned numRegions = op->getNumRegions()) {
    // Generic regions print their ops with full names.
    defaultDialects.push_back(StringRef());
    os << " (";
    for (unsigned i = 0; i < numRegions; ++i) {
      if (i)
        os << ", ";
      printRegion(op->getRegion(i), /*printEntryBlockArgs=*/true, /*printBlockTerminators=*/true,
                  /*printEmptyBlock=*/true);
    }
    os << ')';
    defaultDialects.pop_back();
  }

  DictionaryAttr attrs = op->getAttrDictionary();
  if (attrs && !attrs.empty()) {
    // The cached text includes the leading space from printAttrDict, so a hit is written as is.
    auto it = dictText.find(attrs);
    if (it != dictText.end()) {
      os << it->second;
    } else {
      SmallVector<char, 128> text;
      {
        raw_svector_ostream buffer(text);
        printAttrDict(buffer, attrs.getValue(), {});
      }
      // Written from the local buffer whether or not it is cached. A dictionary of 256 characters
      // or fewer is kept for later ops; a longer one is formatted again each time.
      os << StringRef(text.data(), text.size());
      if (text.size() <= kMaxCachedDictionary)
        dictText.try_emplace(attrs, cacheText(text));
    }
  }

  os << " : ";
  printFunctionalType(TypeRange(op->getOperands()), TypeRange(op->getResults()));
}

/// Names `value` as a print of its scope would; false when it is in no
/// printed tree (a detached block's argument).
bool printValueName(Value value, raw_ostream &os, const OpPrintingFlags &flags) {
  SSANamer namer;
  if (auto result = dyn_cast<OpResult>(value)) {
    nameForPrinting(namer, result.getOwner(), flags);
  } else if (Operation *parent = cast<BlockArgument>(value).getOwner()->getParentOp()) {
    nameScopeContaining(namer, parent);
  }
  return namer.printValueName(value, os);
}
} // namespace

//===----------------------------------------------------------------------===//
// What the IR prints through this printer
//===----------------------------------------------------------------------===//

namespace {
void printOperationWithNewline(Operation *op, raw_ostream &os) { printOperation(op, os); }

void printOpNameWithoutDefaultDialect(Operation *op, OpAsmPrinter &p, StringRef defaultDialect) {
  StringRef name = op->getName().getStringRef();
  if (!defaultDialect.empty() && name.size() > defaultDialect.size() &&
      name.starts_with(defaultDialect) && name[defaultDialect.size()] == '.')
    name = name.drop_front(defaultDialect.size() + 1);
  p.getStream() << name;
}

void printGenericOp(Operation *op, OpAsmPrinter &p) { p.printGenericOp(op, true); }

/// How diagnostics show an op: its generic form with results, operands,
/// properties, attributes and types, every region printed as `{...}`, on
/// one line and without its location.
void printOperationLine(Operation *op, raw_ostream &os) {
  OpPrintingFlags flags;
  flags.printGenericOpForm().elideRegions();
  AsmState state(op, flags);
  OperationPrinter printer(os, flags, state.getNamer());
  printer.printFullOp(op);
}

/// `%name`, else the short description Value::print gives.
void printValueOrDescription(Value value, raw_ostream &os) {
  if (!printValueName(value, os, OpPrintingFlags()))
    value.print(os);
}

constexpr OpPrintHooks kPrinterHooks{&printOperationWithNewline, &printOperationLine,
                                     &printValueOrDescription, &printOpNameWithoutDefaultDialect,
                                     &printGenericOp};
} // namespace

void registerAsmPrinterHooks(VextalContext *context) {
  // Printing calls this once per op printed; a read leaves the line shared.
  AsmHooks &hooks = context->getAsmHooks();
  if (hooks.getOpPrintHooks() != &kPrinterHooks)
    hooks.setOpPrintHooks(&kPrinterHooks);
}

//===----------------------------------------------------------------------===//
// Entry points
//===----------------------------------------------------------------------===//

AsmState::AsmState(Operation *op, const OpPrintingFlags &flags)
    : namer(std::make_unique<SSANamer>()), flags(flags) {
  nameForPrinting(*namer, op, flags);
}

// Defined here because destroying the owned SSANamer needs its complete type.
AsmState::~AsmState() = default;

void printOperation(Operation *op, raw_ostream &os, AsmState &state) {
  if (!op) {
    os << "<<NULL OPERATION>>\n";
    return;
  }
  // Op classes print their names and generic forms through the context.
  registerAsmPrinterHooks(op->getContext());
  BufferedForwardingStream buffered(os);
  OperationPrinter printer(buffered, state.getFlags(), state.getNamer());
  printer.printFullOp(op);
  buffered << '\n';
}

void printOperation(Operation *op, raw_ostream &os, const OpPrintingFlags &flags) {
  // Checked before the state is built, because naming reads the op's parent.
  if (!op) {
    os << "<<NULL OPERATION>>\n";
    return;
  }
  AsmState state(op, flags);
  printOperation(op, os, state);
}

void print(Operation *op, raw_ostream &os, const OpPrintingFlags &flags) {
  printOperation(op, os, flags);
}

// The text ends with the newline that printOperation adds.
std::string printToString(Operation *op, const OpPrintingFlags &flags) {
  std::string text;
  {
    raw_string_ostream os(text);
    printOperation(op, os, flags);
  }
  return text;
}

void printValueAsOperand(Value value, raw_ostream &os, AsmState &state) {
  if (!value) {
    os << "<<NULL VALUE>>";
    return;
  }
  if (!state.getNamer().printValueName(value, os))
    os << "<<UNKNOWN SSA VALUE>>";
}

void printValueAsOperand(Value value, raw_ostream &os, const OpPrintingFlags &flags) {
  if (!value) {
    os << "<<NULL VALUE>>";
    return;
  }
  if (!printValueName(value, os, flags))
    os << "<<UNKNOWN SSA VALUE>>";
}

std::string getValueAsOperandString(Value value) {
  std::string text;
  {
    raw_string_ostream os(text);
    printValueAsOperand(value, os);
  }
  return text;
}

void printBlockAsOperand(Block *block, raw_ostream &os) {
  // A block's name depends on its surroundings, so the enclosing scope is named first. A null
  // block, or one with no parent op, leaves the namer empty and prints the placeholder.
  SSANamer namer;
  if (block)
    if (Operation *parent = block->getParentOp())
      nameScopeContaining(namer, parent);
  if (!block || !namer.printBlockName(block, os))
    os << "<<UNKNOWN BLOCK>>";
}

} // namespace vextal

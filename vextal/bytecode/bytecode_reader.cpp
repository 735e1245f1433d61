//===- bytecode_reader.cpp - Reading operations from bytecode -------------===//
//
// Ops are read into a block owned by the reader and moved to the caller's
// block only when the whole file was read, so a failure leaves nothing
// behind. A use before its definition gets a placeholder value (an argument
// of a block outside the IR) that the definition replaces.

#include "vextal/bytecode/bytecode_reader.h"

#include "vextal/bytecode/bytecode_op_interface.h"
#include "vextal/bytecode/encoding_reader.h"
#include "vextal/bytecode/format.h"
#include "vextal/bytecode/reader_tables.h"
#include "vextal/ir/block.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/context.h"
#include "vextal/ir/context_impl.h"
#include "vextal/ir/op_traits.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/operation_state.h"
#include "vextal/ir/region.h"
#include "vextal/support/file_buffer.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace vextal {

// Rebuilds operations from a byte buffer: the header is checked, the shared tables are loaded, and
// then ops are read recursively, from block body to op to region and back to block body. Ops refer
// to names, types, attributes and locations by table index, and to values by a number given in
// order of definition. That numbering is shared state across all nesting levels, so the order in
// which results and block arguments are defined is part of the format. The public functions wrap
// this and differ in who receives the ops.
bool isBytecode(StringRef buffer) {
  return buffer.size() >= sizeof(bytecode::kMagic) &&
         std::memcmp(buffer.data(), bytecode::kMagic, sizeof(bytecode::kMagic)) == 0;
}

namespace bytecode {
namespace {

class OpReader {
public:
  OpReader(ReaderTables &tables, const DiagnosticSink &sink, PassedPageReleaser passedPages)
      : tables(tables), sink(sink), placeholders(std::make_unique<Block>()),
        emptyDictionary(DictionaryAttr::get(tables.getContext())), passedPages(passedPages) {}

  LogicalResult readBlockBody(EncodingReader &reader, Block *block, unsigned depth);
  /// Every id used was defined.
  LogicalResult checkForwardRefs(EncodingReader &reader);
  /// The operand types of forward references within the nesting cap, now
  /// that they are known; `block` holds the file's operations.
  LogicalResult checkForwardRefNesting(EncodingReader &reader, Block &block);

private:
  /// The most results and operands of an op that the fast path reads.
  static constexpr unsigned kPlainMaxResults = 4;
  static constexpr unsigned kPlainMaxOperands = 8;
  /// The most bytes the fast path reads: each varint of such an op (name,
  /// location, flags, attributes, two counts, types and values) at its
  /// longest.
  static constexpr size_t kPlainOpMaxBytes =
      (6 + kPlainMaxResults + kPlainMaxOperands) * EncodingReader::kMaxVarIntBytes;
  /// The fields of the common op, decoded by decodePlainOp. Nothing is
  /// set before it is decoded: the arrays are filled up to their counts.
  struct PlainOp {
    PlainOp() {}
    const uint8_t *end;
    uint64_t nameIndex;
    union {
      OperationName name;
    };
    OpLocation loc;
    DictionaryAttr attrs;
    uint64_t flags;
    unsigned numResults;
    unsigned numOperands;
    union {
      Type types[kPlainMaxResults];
    };
    union {
      Value operands[kPlainMaxOperands];
    };
  };

  /// Inlined into the loop over a block's ops.
  [[gnu::always_inline]] inline LogicalResult readOp(EncodingReader &reader, Block *block,
                                                     unsigned depth);
  /// Decodes the common op at `pos`, with kPlainOpMaxBytes readable there:
  /// its name, location, types and attributes decoded already, its operands
  /// defined and in scope, few results and operands, no properties nor
  /// regions. Changes nothing; false for any other op (or malformed data),
  /// which the checked path then reads with its diagnostics.
  [[gnu::always_inline]] inline bool decodePlainOp(const uint8_t *pos, PlainOp &op) const;
  /// Every op the fast path does not take, each field checked.
  [[gnu::noinline]] LogicalResult readCheckedOp(EncodingReader &reader, Block *block,
                                                unsigned depth);
  /// The rest of an op from its properties on; off the common path, which
  /// has no state to build.
  [[gnu::noinline]] LogicalResult readWithProperties(EncodingReader &reader, Block *block,
                                                     unsigned depth, OpLocation loc,
                                                     OperationName name, DictionaryAttr attrs,
                                                     uint64_t flags);
  /// Creates the op read so far, then reads its regions. Inlined into its
  /// callers: it is most of an op's work.
  [[gnu::always_inline]] inline LogicalResult
  finishOp(EncodingReader &reader, Block *block, unsigned depth, OpLocation loc, OperationName name,
           DictionaryAttr attrs, uint64_t flags, ArrayRef<Type> types,
           ArrayRef<Value> operandValues, OpaqueProperties properties, Attribute propertiesAttr);
  /// A region of an op, `isolated` from above or not.
  LogicalResult readRegion(EncodingReader &reader, Region &region, unsigned depth, bool isolated);
  LogicalResult readRegionBlocks(EncodingReader &reader, Region &region, unsigned depth);
  LogicalResult readLocation(EncodingReader &reader, OpLocation &result) {
    uint64_t index;
    return failure(failed(reader.readVarInt(index)) ||
                   failed(tables.getLocation(reader, index, result)));
  }
  /// An operand of an op with `pendingResults` results (defined after it).
  LogicalResult readValue(EncodingReader &reader, size_t pendingResults, Value &result) {
    uint64_t id;
    if (failed(reader.readVarInt(id)))
      return failure();
    if (id < values.size()) {
      // The text form names a value defined earlier only while its region
      // is open (the values of ended regions are cleared from the table),
      // and never across an isolated region.
      result = values[id];
      if (!result || id < scopeFirstValue)
        return reportOutOfScope(reader, id);
      return success();
    }
    return readForwardRef(reader, id, pendingResults, result);
  }
  LogicalResult reportOutOfScope(EncodingReader &reader, uint64_t id);
  LogicalResult readForwardRef(EncodingReader &reader, uint64_t id, size_t pendingResults,
                               Value &result);
  /// Whether an op at `depth` could pass the nesting cap through its types
  /// and attributes (vextal/ir/nesting.h); most files never come near, and
  /// skip measuring.
  bool mayNestTooDeep(unsigned depth) const {
    return depth + 1 + tables.getMaxEntryLevels() > kMaxNestingDepth;
  }
  LogicalResult checkNesting(EncodingReader &reader, Operation *op, unsigned depth);
  LogicalResult readProperties(EncodingReader &reader, OperationName name, OperationState &state);
  [[gnu::always_inline]] LogicalResult defineValue(EncodingReader &reader, Value value) {
    if (!forwardRefs.empty() && failed(resolveForwardRef(reader, value)))
      return failure();
    values.push_back(value);
    return success();
  }
  LogicalResult resolveForwardRef(EncodingReader &reader, Value value) {
    auto it = forwardRefs.find(values.size());
    if (it == forwardRefs.end())
      return success();
    // A later definition is named from anywhere in the same isolated region,
    // except inside the regions of an op that has it as an operand.
    if (it->second.scope != scope || isBlockedByOpenOp(it->second))
      return reportOutOfScope(reader, values.size());
    // Its users were measured with the placeholder's type.
    recheckForwardRefs |= mayNestTooDeep(maxOpDepth);
    it->second.placeholder.replaceAllUsesWith(value);
    forwardRefs.erase(it);
    return success();
  }

  ReaderTables &tables;
  const DiagnosticSink &sink;
  /// The values by id; null once their region has ended.
  std::vector<Value> values;
  /// The innermost region of an op isolated from above (0: none), numbered
  /// in reading order; what was defined before it is out of sight in it.
  uint32_t scope = 0, lastScope = 0;
  size_t scopeFirstValue = 0;
  struct ForwardRef {
    Value placeholder;
    /// Where it was first used.
    uint32_t scope;
    /// The outermost op with it as an operand whose regions are still open
    /// (its serial and place in openOps; serial 0: none). The text form
    /// resolves an op's operands after its regions, where the names those
    /// regions define have ended.
    uint64_t blockingOp = 0;
    size_t blockingDepth = 0;
  };
  bool isBlockedByOpenOp(const ForwardRef &ref) const {
    return ref.blockingOp && ref.blockingDepth < openOps.size() &&
           openOps[ref.blockingDepth] == ref.blockingOp;
  }
  /// The ops whose regions are being read, outermost first, by serial; the
  /// op whose operands are being read has serial `readingOp`.
  SmallVector<uint64_t, 8> openOps;
  uint64_t readingOp = 0;
  DenseMap<uint64_t, ForwardRef> forwardRefs;
  std::unique_ptr<Block> placeholders;
  DictionaryAttr emptyDictionary;
  // Consecutive ops often share their name. No index is reserved for
  // "none yet" (any can be read), so the first op always looks its name up.
  bool hasLastName = false;
  uint64_t lastNameIndex = 0;
  OperationName lastName = OperationName(nullptr);
  // The op being read by the checked path; free again once it is created
  // (before its regions).
  SmallVector<Type, 4> resultTypes;
  SmallVector<Value, 8> operands;
  /// Whether the file's operations go into a module made for them, so that
  /// they sit a level down (they do unless the file is one module).
  bool wrapTopLevel = true;
  /// The deepest level an op was read at.
  unsigned maxOpDepth = 1;
  bool recheckForwardRefs = false;
  /// Hands back the pages of a mapped input file behind the ops read.
  // binary -> binary of 1e6 ops: peak 257 -> 235 MiB (vs-llvm)
  PassedPageReleaser passedPages;
};

LogicalResult OpReader::readForwardRef(EncodingReader &reader, uint64_t id, size_t pendingResults,
                                       Value &result) {
  // Past the results of the op being read, each value defined later takes
  // at least a byte of what is left.
  if (id - values.size() >= pendingResults + reader.remaining())
    return reader.emitError() << "value #" << id << " cannot be defined by the rest of the data";
  auto [it, inserted] = forwardRefs.try_emplace(id);
  if (inserted)
    it->second = {placeholders->addArgument(NoneType::get(tables.getContext()),
                                            UnknownLoc::get(tables.getContext())),
                  scope};
  else if (it->second.scope != scope)
    return reportOutOfScope(reader, id);
  if (!isBlockedByOpenOp(it->second)) {
    it->second.blockingOp = readingOp;
    it->second.blockingDepth = openOps.size();
  }
  result = it->second.placeholder;
  return success();
}

LogicalResult OpReader::reportOutOfScope(EncodingReader &reader, uint64_t id) {
  return reader.emitError() << "value #" << id
                            << " is used out of its scope (after its region ended, across an op "
                               "isolated from above, or by an op whose regions define it)";
}

// Meaningful only after the last top-level op, since until then a missing definition may still
// follow.
LogicalResult OpReader::checkForwardRefs(EncodingReader &reader) {
  if (forwardRefs.empty())
    return success();
  // The map has no useful order, so the smallest number is searched for to make the message the
  // same on every run.
  uint64_t smallest = ~uint64_t(0);
  for (auto &entry : forwardRefs)
    smallest = std::min(smallest, entry.first);
  return reader.emitError() << "value #" << smallest << " is used but never defined ("
                            << uint64_t(values.size()) << " values are defined)";
}

LogicalResult OpReader::readProperties(EncodingReader &reader, OperationName name,
                                       OperationState &state) {
  const uint8_t *data;
  size_t size;
  if (failed(reader.readBlob(data, size)))
    return failure();
  if (!name.hasProperties())
    return reader.emitError() << "properties given for '" << name.getStringRef()
                              << "', which has none";
  // A separate reader limited to the blob keeps a properties decoder from running into the op's
  // next fields.
  EncodingReader blob(sink, data, data + size);
  TableReader blobReader(tables, blob);
  if (auto *model = name.getInterface<BytecodeOpInterface>()) {
    if (failed(BytecodeOpInterface::readProperties(model, blobReader, state)))
      return failure();
  } else {
    Attribute attr;
    if (failed(blobReader.readOptionalAttribute(attr)))
      return failure();
    // The op does not exist yet, so the attribute is parked in the state and readOp applies it
    // after creation. If it is null, readOp skips that step.
    state.propertiesAttr = attr;
  }
  // Leftover bytes mean that the decoder and the stored record disagree on the layout.
  if (!blob.atEnd())
    return blob.emitError() << "unexpected bytes after the properties of '" << name.getStringRef()
                            << "'";
  return success();
}

LogicalResult OpReader::readOp(EncodingReader &reader, Block *block, unsigned depth) {
  // Top-level ops go the checked way, which decides where they sit.
  // read 1e3 / 1e4 / 1e5 / 1e6 ops: 34.4 / 34.2 / 33.3 / 32.4 -> 38.2 / 40.2 / 35.4 / 34.8 M ops/s
  PlainOp plain;
  if (depth != 0 && reader.remaining() >= kPlainOpMaxBytes &&
      decodePlainOp(reader.getPosition(), plain)) {
    reader.reset(plain.end);
    hasLastName = true;
    lastNameIndex = plain.nameIndex;
    lastName = plain.name;
    ++readingOp;
    return finishOp(reader, block, depth, plain.loc, plain.name, plain.attrs, plain.flags,
                    ArrayRef<Type>(plain.types, plain.numResults),
                    ArrayRef<Value>(plain.operands, plain.numOperands), OpaqueProperties(),
                    Attribute());
  }
  return readCheckedOp(reader, block, depth);
}

bool OpReader::decodePlainOp(const uint8_t *pos, PlainOp &op) const {
  auto decode = [&](uint64_t &result) { return EncodingReader::decodeVarIntWithRoom(pos, result); };
  uint64_t locIndex, flags;
  if (!decode(op.nameIndex) || !decode(locIndex) || !decode(flags) ||
      (flags & ~(OpFlag::kHasAttrs | OpFlag::kHasResults | OpFlag::kHasOperands)))
    return false;
  if (hasLastName && op.nameIndex == lastNameIndex)
    op.name = lastName;
  else if (const OperationName *known = tables.peekOpName(op.nameIndex))
    op.name = *known;
  else
    return false;
  if (!(op.loc = tables.peekLocation(locIndex)))
    return false;
  op.attrs = emptyDictionary;
  if (flags & OpFlag::kHasAttrs) {
    uint64_t index;
    if (!decode(index) ||
        !(op.attrs = dyn_cast_or_null<DictionaryAttr>(tables.peekAttribute(index))))
      return false;
  }
  // A count when `flag` is set, then as many refs, each known.
  auto decodeRefs = [&](uint64_t flag, uint64_t maxCount, auto *refs, unsigned &count,
                        auto lookup) {
    uint64_t numRefs = 0;
    if ((flags & flag) && (!decode(numRefs) || numRefs > maxCount))
      return false;
    for (uint64_t i = 0; i != numRefs; ++i) {
      uint64_t ref;
      if (!decode(ref) || !(refs[i] = lookup(ref)))
        return false;
    }
    count = static_cast<unsigned>(numRefs);
    return true;
  };
  if (!decodeRefs(OpFlag::kHasResults, kPlainMaxResults, op.types, op.numResults,
                  [&](uint64_t index) { return tables.peekType(index); }) ||
      !decodeRefs(OpFlag::kHasOperands, kPlainMaxOperands, op.operands, op.numOperands,
                  [&](uint64_t id) {
                    // Uses before the definition take the checked path.
                    return id < values.size() && id >= scopeFirstValue ? values[id] : Value();
                  }))
    return false;
  op.end = pos;
  op.flags = flags;
  return true;
}

LogicalResult OpReader::readCheckedOp(EncodingReader &reader, Block *block, unsigned depth) {
  uint64_t nameIndex;
  if (failed(reader.readVarInt(nameIndex)))
    return failure();
  if (nameIndex != lastNameIndex || !hasLastName) {
    if (failed(tables.getOpName(reader, nameIndex, lastName)))
      return failure();
    lastNameIndex = nameIndex;
    hasLastName = true;
  }
  OperationName name = lastName;
  ++readingOp;
  if (depth == 0 && (wrapTopLevel || name.getStringRef() != "builtin.module"))
    depth = 1;
  OpLocation loc;
  if (failed(readLocation(reader, loc)))
    return failure();
  uint64_t flags;
  if (failed(reader.readVarInt(flags)))
    return failure();
  if (flags & ~uint64_t(OpFlag::kAll))
    return reader.emitError() << "unknown op flags " << flags;

  DictionaryAttr attrs = emptyDictionary;
  if (flags & OpFlag::kHasAttrs) {
    uint64_t index;
    Attribute attr;
    if (failed(reader.readVarInt(index)) || failed(tables.getAttribute(reader, index, attr)))
      return failure();
    attrs = dyn_cast<DictionaryAttr>(attr);
    if (!attrs)
      return reader.emitError() << "expected an attribute dictionary, but got " << attr;
  }
  uint64_t numResults = 0;
  if ((flags & OpFlag::kHasResults) && failed(reader.readCount(numResults)))
    return failure();
  resultTypes.resize(numResults);
  for (Type &type : resultTypes) {
    uint64_t index;
    if (failed(reader.readVarInt(index)) || failed(tables.getType(reader, index, type)))
      return failure();
  }
  uint64_t numOperands = 0;
  if ((flags & OpFlag::kHasOperands) && failed(reader.readCount(numOperands)))
    return failure();
  operands.resize(numOperands);
  for (Value &value : operands)
    if (failed(readValue(reader, numResults, value)))
      return failure();
  if (flags & OpFlag::kHasProperties)
    return readWithProperties(reader, block, depth, loc, name, attrs, flags);
  return finishOp(reader, block, depth, loc, name, attrs, flags, resultTypes, operands,
                  OpaqueProperties(), Attribute());
}

LogicalResult OpReader::readWithProperties(EncodingReader &reader, Block *block, unsigned depth,
                                           OpLocation loc, OperationName name, DictionaryAttr attrs,
                                           uint64_t flags) {
  // What the properties readers fill in; it also owns the record until the
  // op has copied it.
  OperationState state(DeferredLocation(tables.getContext(), loc), name);
  state.types.append(resultTypes.begin(), resultTypes.end());
  state.operands.append(operands.begin(), operands.end());
  if (failed(readProperties(reader, name, state)))
    return failure();
  return finishOp(reader, block, depth, loc, name, attrs, flags, resultTypes, operands,
                  state.getRawProperties(), state.propertiesAttr);
}

LogicalResult OpReader::finishOp(EncodingReader &reader, Block *block, unsigned depth,
                                 OpLocation loc, OperationName name, DictionaryAttr attrs,
                                 uint64_t flags, ArrayRef<Type> types,
                                 ArrayRef<Value> operandValues, OpaqueProperties properties,
                                 Attribute propertiesAttr) {
  uint64_t numRegions = 0;
  if (flags & OpFlag::kHasRegions) {
    // Each region takes at least its block count.
    if (failed(reader.readCount(numRegions)))
      return failure();
    if (numRegions > 0xFFFF)
      return reader.emitError() << "too many regions: " << numRegions;
    if (depth >= kMaxNestingDepth)
      return reader.emitError() << "regions nest deeper than " << kMaxNestingDepth;
  }

  // Inherent attributes given in the dictionary move into the properties;
  // the text parser refuses one of the wrong kind there, and so does this.
  if (attrs && !attrs.empty() && name.isRegistered()) {
    NamedAttrList entries(attrs);
    auto emitError = [&] { return reader.emitError(); };
    if (failed(name.verifyInherentAttrs(entries, emitError)))
      return failure();
  }
  // The dictionary is used as read (a state's list would be rebuilt into the
  // same dictionary).
  Operation *op = Operation::createFromArrays(loc, name, types, operandValues, attrs, properties,
                                              static_cast<unsigned>(numRegions));
  block->push_back(op);
  if (propertiesAttr) {
    auto emitError = [&] { return reader.emitError(); };
    if (failed(op->setPropertiesFromAttribute(propertiesAttr, emitError)))
      return failure();
  }
  if (mayNestTooDeep(depth) && failed(checkNesting(reader, op, depth)))
    return failure();
  for (Value result : op->getResults())
    if (failed(defineValue(reader, result)))
      return failure();
  // Finding the regions is a call; most ops have none.
  if (numRegions) {
    bool isolated = name.hasTrait<OpTrait::IsIsolatedFromAbove>();
    openOps.push_back(readingOp);
    for (Region &region : op->getRegions())
      if (failed(readRegion(reader, region, depth + 1, isolated)))
        return failure();
    openOps.pop_back();
  }
  return success();
}

LogicalResult OpReader::checkNesting(EncodingReader &reader, Operation *op, unsigned depth) {
  if (depth + tables.getMeter().getOperationLevels(op) <= kMaxNestingDepth)
    return success();
  return reader.emitError() << "operation '" << op->getName().getStringRef()
                            << "' nests deeper than " << kMaxNestingDepth
                            << " levels of regions, types or attributes";
}

LogicalResult OpReader::checkForwardRefNesting(EncodingReader &reader, Block &block) {
  if (!recheckForwardRefs)
    return success();
  // Walks the ops with their levels: depth-first, each region a level down.
  struct Visit {
    Block *block;
    unsigned depth;
  };
  SmallVector<Visit, 8> stack;
  bool inModule = block.getOperations().size() == 1 &&
                  block.front().getName().getStringRef() == "builtin.module";
  stack.push_back({&block, inModule ? 0u : 1u});
  while (!stack.empty()) {
    Visit visit = stack.pop_back_val();
    for (Operation &op : *visit.block) {
      if (failed(checkNesting(reader, &op, visit.depth)))
        return failure();
      for (Region &region : op.getRegions())
        for (Block &nested : region)
          stack.push_back({&nested, visit.depth + 1});
    }
  }
  return success();
}

LogicalResult OpReader::readRegion(EncodingReader &reader, Region &region, unsigned depth,
                                   bool isolated) {
  maxOpDepth = std::max(maxOpDepth, depth);
  size_t firstValue = values.size();
  uint32_t outerScope = scope;
  size_t outerScopeFirstValue = scopeFirstValue;
  if (isolated) {
    scope = ++lastScope;
    scopeFirstValue = firstValue;
  }
  if (failed(readRegionBlocks(reader, region, depth)))
    return failure();
  // Out of sight from here on: the values of nested regions are cleared
  // already, so this touches each value once per region around it.
  std::fill(values.begin() + static_cast<ptrdiff_t>(firstValue), values.end(), Value());
  scope = outerScope;
  scopeFirstValue = outerScopeFirstValue;
  return success();
}

LogicalResult OpReader::readRegionBlocks(EncodingReader &reader, Region &region, unsigned depth) {
  uint64_t numBlocks;
  if (failed(reader.readCount(numBlocks)))
    return failure();
  for (uint64_t i = 0; i != numBlocks; ++i) {
    auto *block = new Block();
    // The order of a block's ops is computed when first asked for, not
    // kept up to date while the block is filled.
    block->invalidateOpOrder();
    region.push_back(block);
    uint64_t header;
    if (failed(reader.readVarInt(header)))
      return failure();
    uint64_t numArgs = header >> 1;
    // Each argument takes a type and a location.
    if (numArgs > reader.remaining() / 2)
      return reader.emitError() << "count " << numArgs << " runs past the end of the data";
    for (uint64_t a = 0; a != numArgs; ++a) {
      uint64_t typeIndex;
      Type type;
      OpLocation loc;
      if (failed(reader.readVarInt(typeIndex)) || failed(tables.getType(reader, typeIndex, type)) ||
          failed(readLocation(reader, loc)))
        return failure();
      // The arguments sit inside the region.
      if (mayNestTooDeep(depth) && depth + tables.getMeter().getLevels(type) > kMaxNestingDepth)
        return reader.emitError() << "a block argument nests deeper than " << kMaxNestingDepth
                                  << " levels of regions, types or attributes";
      if (failed(
              defineValue(reader, block->addArgument(type, loc.getLocation(tables.getContext())))))
        return failure();
    }
    if ((header & 1) && failed(readBlockBody(reader, block, depth)))
      return failure();
  }
  return success();
}

LogicalResult OpReader::readBlockBody(EncodingReader &reader, Block *block, unsigned depth) {
  uint64_t numOps;
  if (failed(reader.readCount(numOps)))
    return failure();
  if (depth == 0)
    wrapTopLevel = numOps != 1;
  // Most ops define a value. Each op takes at least three bytes, which bounds
  // the room made; it grows geometrically, so that many small blocks do not
  // each reallocate.
  size_t expected = values.size() + std::min<size_t>(numOps, reader.remaining() / 3);
  if (expected > values.capacity())
    values.reserve(std::max(expected, values.capacity() * 2));
  for (uint64_t i = 0; i != numOps; ++i) {
    if (reinterpret_cast<uintptr_t>(reader.getPosition()) >= passedPages.getNextMark()) [[unlikely]]
      passedPages.advance(reinterpret_cast<const char *>(reader.getPosition()));
    if (failed(readOp(reader, block, depth)))
      return failure();
  }
  return success();
}

/// Destroys ops whose values may still be used across them.
void destroyBlockContents(Block &block) {
  // Ops may use values defined before or after them, or placeholders, so no order of erasing would
  // do by itself. All links are cut first, and only then are ops freed.
  for (Operation &op : block)
    op.dropAllReferences();
  for (Operation &op : block)
    op.dropAllDefinedValueUses();
  while (!block.empty())
    block.back().erase();
}

LogicalResult readFile(StringRef buffer, Block *dest, const ParserConfig &config,
                       StringRef sourceName) {
  VextalContext *ctx = config.getContext();
  const auto *begin = reinterpret_cast<const uint8_t *>(buffer.data());
  const uint8_t *end = begin + buffer.size();
  DiagnosticSink sink{Location(FileLineColLoc::get(ctx, sourceName, 0, 0)), begin};
  EncodingReader reader(sink, begin, end);

  const uint8_t *magic;
  if (buffer.size() < sizeof(kMagic) || std::memcmp(buffer.data(), kMagic, sizeof(kMagic)) != 0)
    return reader.emitError() << "not a bytecode file (wrong magic number)";
  (void)reader.readBytes(sizeof(kMagic), magic);

  uint64_t version;
  if (failed(reader.readVarInt(version)))
    return failure();
  if (version < static_cast<uint64_t>(kMinVersion) ||
      version > static_cast<uint64_t>(kCurrentVersion))
    return sink.emitError(magic + sizeof(kMagic))
           << "unsupported bytecode version " << version << " (this reader reads versions "
           << kMinVersion << " to " << kCurrentVersion << ")";
  const uint8_t *producer;
  size_t producerSize;
  if (failed(reader.readBlob(producer, producerSize)))
    return failure();

  ReaderTables tables(ctx, sink, static_cast<int64_t>(version));
  if (failed(tables.readTables(reader)))
    return failure();

  Block staging;
  staging.invalidateOpOrder();
  // read 1e4 / 1e6 ops: 34.7 / 32.2 -> 39.7 / 33.1 M ops/s (bench_bytecode BM_ReadBytecode)
  detail::OperationAllocator::BatchScope batch(ctx->getImpl().operationAllocator);
  const FileBuffer *file = config.getInputFile();
  OpReader ops(tables, sink,
               file ? PassedPageReleaser(*file, buffer.begin(), buffer.end())
                    : PassedPageReleaser());
  LogicalResult result = ops.readBlockBody(reader, &staging, 0);
  if (succeeded(result))
    result = ops.checkForwardRefs(reader);
  if (succeeded(result))
    result = ops.checkForwardRefNesting(reader, staging);
  if (succeeded(result) && !reader.atEnd())
    result = reader.emitError() << "unexpected bytes after the last operation";
  if (failed(result)) {
    destroyBlockContents(staging);
    return failure();
  }
  dest->getOperations().splice(dest->end(), staging.getOperations());
  return success();
}

} // namespace
} // namespace bytecode

LogicalResult readBytecodeFile(StringRef buffer, Block *block, const ParserConfig &config,
                               StringRef sourceName) {
  return bytecode::readFile(buffer, block, config, sourceName);
}

OwningOpRef<Operation *> readBytecodeFile(StringRef buffer, const ParserConfig &config,
                                          StringRef sourceName) {
  VextalContext *ctx = config.getContext();
  Block block;
  if (failed(readBytecodeFile(buffer, &block, config, sourceName)))
    return nullptr;
  if (block.getOperations().size() == 1) {
    Operation *op = &block.front();
    // Unlinks the op without destroying it. Otherwise the local block would still own it and
    // delete it on return.
    op->remove();
    return OwningOpRef<Operation *>(op);
  }
  // Reached with no ops as well as with several, so an empty file gives an empty module. The
  // lookup fails if the context has no such op registered.
  auto moduleName = RegisteredOperationName::lookup("builtin.module", ctx);
  if (!moduleName) {
    bytecode::destroyBlockContents(block);
    (void)(emitError(FileLineColLoc::get(ctx, sourceName, 0, 0))
           << "several top-level operations and no builtin.module to hold them");
    return nullptr;
  }
  OperationState state(FileLineColLoc::get(ctx, sourceName, 0, 0), OperationName(*moduleName));
  // The region has to be requested before creation, as getRegion(0) below relies on it.
  state.addRegion();
  Operation *module = Operation::create(state);
  auto *body = new Block();
  module->getRegion(0).push_back(body);
  body->getOperations().splice(body->end(), block.getOperations());
  return OwningOpRef<Operation *>(module);
}

} // namespace vextal

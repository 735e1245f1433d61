//===- bytecode_writer.cpp - Writing operations as bytecode ---------------===//
//
// Two passes over the IR: the first numbers every value in definition order
// (so a use that comes before its definition still knows its id), the second
// writes the ops while interning names, types and attributes. The table
// entries are encoded last and the file is assembled as format.h lays out.

#include "vextal/bytecode/bytecode_writer.h"

#include "vextal/bytecode/bytecode_op_interface.h"
#include "vextal/bytecode/encoding_writer.h"
#include "vextal/bytecode/format.h"
#include "vextal/bytecode/pointer_id_map.h"
#include "vextal/bytecode/writer_tables.h"
#include "vextal/ir/block.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/region.h"

#include <cstring>
#include <vector>

namespace vextal::bytecode {

//===----------------------------------------------------------------------===//
// Tables
//===----------------------------------------------------------------------===//

uint64_t WriterTables::internStringSlow(StringRef string) {
  auto [it, inserted] = stringIds.try_emplace(string, strings.size());
  if (inserted)
    strings.push_back(string);
  return it->second;
}

uint64_t WriterTables::internOwnedString(StringRef string) {
  auto it = stringIds.find(string);
  if (it != stringIds.end())
    return it->second;
  ownedStrings.emplace_back(string.str());
  return internStringSlow(ownedStrings.back());
}

uint64_t WriterTables::internLocation(OpLocation loc) {
  if (!loc.isPacked()) {
    Location attr = loc.getLocation(context);
    if (isa<FileLineColLoc>(attr))
      loc = OpLocation::getCanonical(attr);
    if (!loc.isPacked())
      return attrIds.insert(attr.getAsOpaquePointer()).first;
  }
  return internPackedLocation(loc);
}

uint64_t WriterTables::internPackedLocation(OpLocation loc) {
  uint32_t file = loc.getFileIndex();
  if (file != lineLocationsFile) {
    std::unique_ptr<std::vector<uint32_t>> &lines = lineLocationsByFile[file];
    if (!lines)
      lines = std::make_unique<std::vector<uint32_t>>();
    lineLocationsFile = file;
    lineLocations = lines.get();
  }
  auto *key = reinterpret_cast<const void *>(static_cast<uintptr_t>(loc.getAsInteger()));
  auto lookupOther = [&]() -> uint32_t & {
    return otherPackedLocations.try_emplace(loc.getAsInteger() >> 1, 0).first->second;
  };
  // Lines far beyond those seen so far would leave the table mostly empty.
  constexpr size_t kMaxLineJump = size_t(1) << 16;
  size_t line = loc.getLine();
  uint32_t *slot = nullptr;
  if (line < lineLocations->size() + kMaxLineJump) {
    if (line >= lineLocations->size())
      lineLocations->resize(line + 1);
    slot = &(*lineLocations)[line];
    if (*slot && attrIds.getKey(*slot - 1) == key)
      return *slot - 1;
    if (*slot) {
      // Another column of the line.
      slot = &lookupOther();
    } else if (hasFarLocations) {
      // It may have been numbered before the table reached its line.
      auto it = otherPackedLocations.find(loc.getAsInteger() >> 1);
      if (it != otherPackedLocations.end()) {
        *slot = it->second;
        return *slot - 1;
      }
    }
  } else {
    hasFarLocations = true;
    slot = &lookupOther();
  }
  if (!*slot)
    // Ids stay below UINT32_MAX (PointerIdMap).
    *slot = static_cast<uint32_t>(attrIds.append(key) + 1);
  return *slot - 1;
}

uint64_t WriterTables::internOpName(OperationName name) {
  auto [it, inserted] = opNameIds.try_emplace(name.getAsOpaquePointer(), opNameStrings.size());
  if (inserted)
    opNameStrings.push_back(internString(name.getStringRef()));
  return it->second;
}

void WriterTables::encodeEntries() {
  // Each entry is encoded in place, its length put in front afterwards.
  TableWriter typeWriter(*this, typeTable);
  TableWriter attrWriter(*this, attrTable);
  // Encoding an entry may intern further entries of either table.
  // Packed locations mostly share their file.
  uint32_t lastFileIndex = OpLocation::kNoFileIndex;
  StringAttr lastFilename;
  while (numTypesEncoded < typeIds.size() || numAttrsEncoded < attrIds.size()) {
    while (numTypesEncoded < typeIds.size()) {
      size_t offset = typeTable.beginBlob();
      writeTypeEntry(Type::getFromOpaquePointer(typeIds.getKey(numTypesEncoded++)), typeWriter);
      typeTable.endBlob(offset);
    }
    while (numAttrsEncoded < attrIds.size()) {
      size_t offset = attrTable.beginBlob();
      const void *key = attrIds.getKey(numAttrsEncoded++);
      OpLocation loc = OpLocation::getFromInteger(reinterpret_cast<uintptr_t>(key));
      if (loc.isPacked()) {
        if (loc.getFileIndex() != lastFileIndex) {
          lastFileIndex = loc.getFileIndex();
          lastFilename = loc.getFilename(context);
        }
        writeFileLocationEntry(lastFilename, loc.getLine(), loc.getColumn(), attrWriter);
      } else {
        writeAttributeEntry(Attribute::getFromOpaquePointer(key), attrWriter);
      }
      attrTable.endBlob(offset);
    }
  }
}

void WriterTables::emitTables(EncodingWriter &scratch, raw_ostream &os) const {
  scratch.writeVarInt(strings.size());
  for (StringRef string : strings)
    scratch.writeBlob(string.data(), string.size());
  scratch.writeVarInt(opNameStrings.size());
  for (uint64_t index : opNameStrings)
    scratch.writeVarInt(index);
  scratch.writeVarInt(typeIds.size());
  scratch.writeBytes(typeTable.data(), typeTable.size());
  scratch.writeVarInt(attrIds.size());
  os.write(reinterpret_cast<const char *>(scratch.data()), scratch.size());
  os.write(reinterpret_cast<const char *>(attrTable.data()), attrTable.size());
}

//===----------------------------------------------------------------------===//
// Ops
//===----------------------------------------------------------------------===//

namespace {
class OpWriter {
public:
  OpWriter(WriterTables &tables, Operation *root) : tables(tables), root(root) {}

  void writeOp(Operation *op);
  EncodingWriter &getBody() { return body; }

private:
  /// Ids of every value in the tree, for uses the recent ones do not cover.
  void numberValues(Operation *op) {
    for (Value result : op->getResults())
      valueIds.insert(result.getAsOpaquePointer());
    for (Region &region : op->getRegions())
      for (Block &block : region) {
        for (BlockArgument arg : block.getArguments())
          valueIds.insert(arg.getAsOpaquePointer());
        for (Operation &nested : block)
          numberValues(&nested);
      }
  }

  void writeRegion(Region &region);
  /// Values get their ids as they are written, in the order numberValues
  /// gives them; most uses follow their definition closely.
  void define(Value value) {
    const void *key = value.getAsOpaquePointer();
    uint64_t id = nextDefinedId++;
    recent[nearIndex(key)] = {key, id};
    recent[kNumRecent + hashedIndex(key)] = {key, id};
  }
  /// Two places per value: neighbours never collide in the first, and values
  /// that happen to collide there almost never do in the second.
  static size_t nearIndex(const void *key) {
    // Value storage is at least 16 bytes apart.
    return (reinterpret_cast<uintptr_t>(key) >> 4) & (kNumRecent - 1);
  }
  static size_t hashedIndex(const void *key) {
    uint64_t bits = reinterpret_cast<uintptr_t>(key);
    return static_cast<size_t>((bits * 0x9E3779B97F4A7C15ull) >> 54) & (kNumRecent - 1);
  }
  void writeValue(Value value) {
    const void *key = value.getAsOpaquePointer();
    if (key) {
      if (const RecentValue &slot = recent[nearIndex(key)]; slot.key == key) {
        body.writeVarInt(slot.id);
        return;
      }
      if (const RecentValue &slot = recent[kNumRecent + hashedIndex(key)]; slot.key == key) {
        body.writeVarInt(slot.id);
        return;
      }
    }
    if (!numbered) {
      numberValues(root);
      numbered = true;
    }
    uint64_t id = valueIds.lookup(value.getAsOpaquePointer());
    if (id == PointerIdMap::kNotFound) {
      // A value defined outside the written tree.
      tables.setError("an operand is defined outside the operation being written");
      body.writeVarInt(0);
      return;
    }
    body.writeVarInt(id);
  }
  void writeProperties(Operation *op);

  WriterTables &tables;
  EncodingWriter body;
  Operation *root;
  PointerIdMap valueIds;
  bool numbered = false;
  struct RecentValue {
    const void *key = nullptr;
    uint64_t id = 0;
  };
  static constexpr size_t kNumRecent = 1024;
  // write 1e4 / 1e6 ops: 19.9 / 6.3 -> 41.5 / 29.9 M ops/s (bench_bytecode BM_WriteBytecode)
  std::vector<RecentValue> recent = std::vector<RecentValue>(2 * kNumRecent);
  uint64_t nextDefinedId = 0;
  // Consecutive ops often share their name.
  // write 1e4 / 1e6 ops: 39.6 / 27.1 -> 43.1 / 28.7 M ops/s (bench_bytecode BM_WriteBytecode)
  const void *lastName = nullptr;
  uint64_t lastNameId = 0;
};

void OpWriter::writeOp(Operation *op) {
  OperationName name = op->getName();
  if (name.getAsOpaquePointer() != lastName) {
    lastName = name.getAsOpaquePointer();
    lastNameId = tables.internOpName(name);
  }
  body.writeVarInt(lastNameId);
  body.writeVarInt(tables.internLocation(op->getOpLocation()));

  DictionaryAttr attrs = op->getDiscardableAttrDictionary();
  bool hasAttrs = attrs && !attrs.getValue().empty();
  bool hasProperties = static_cast<bool>(op->getPropertiesStorage());
  uint64_t flags = (hasAttrs ? OpFlag::kHasAttrs : 0) |
                   (op->getNumResults() ? OpFlag::kHasResults : 0) |
                   (op->getNumOperands() ? OpFlag::kHasOperands : 0) |
                   (hasProperties ? OpFlag::kHasProperties : 0) |
                   (op->getNumRegions() ? OpFlag::kHasRegions : 0);
  body.writeVarInt(flags);
  if (hasAttrs)
    body.writeVarInt(tables.internAttribute(attrs));
  if (op->getNumResults()) {
    body.writeVarInt(op->getNumResults());
    for (Value result : op->getResults()) {
      define(result);
      body.writeVarInt(tables.internType(result.getType()));
    }
  }
  if (op->getNumOperands()) {
    body.writeVarInt(op->getNumOperands());
    for (Value operand : op->getOperands())
      writeValue(operand);
  }
  if (hasProperties)
    writeProperties(op);
  if (op->getNumRegions()) {
    body.writeVarInt(op->getNumRegions());
    for (Region &region : op->getRegions())
      writeRegion(region);
  }
}

void OpWriter::writeProperties(Operation *op) {
  // Written in place: the blob's length is put in front afterwards. Nested
  // ops never interleave here (properties hold no regions).
  size_t offset = body.beginBlob();
  TableWriter propertyWriter(tables, body);
  if (auto *model = op->getName().getInterface<BytecodeOpInterface>())
    model->writeProperties(model, op, propertyWriter);
  else
    propertyWriter.writeOptionalAttribute(op->getPropertiesAsAttribute());
  body.endBlob(offset);
}

void OpWriter::writeRegion(Region &region) {
  body.writeVarInt(region.getNumBlocks());
  for (Block &block : region) {
    bool hasOps = !block.empty();
    body.writeVarInt(uint64_t(block.getNumArguments()) << 1 | (hasOps ? 1 : 0));
    for (BlockArgument arg : block.getArguments()) {
      define(arg);
      body.writeVarInt(tables.internType(arg.getType()));
      body.writeVarInt(tables.internAttribute(arg.getLoc()));
    }
    if (!hasOps)
      continue;
    size_t numOps = block.getOperations().size();
    // Ops mostly have a location of their own.
    tables.reserveAttributes(numOps);
    body.writeVarInt(numOps);
    for (Operation &nested : block)
      writeOp(&nested);
  }
}
} // namespace

} // namespace vextal::bytecode

namespace vextal {

LogicalResult writeBytecodeToFile(Operation *op, raw_ostream &os,
                                  const BytecodeWriterConfig &config) {
  using namespace bytecode;
  int64_t version = config.getDesiredBytecodeVersion();
  if (version < kMinVersion || version > kCurrentVersion)
    return op->emitError() << "cannot write bytecode version " << version << " (versions "
                           << kMinVersion << " to " << kCurrentVersion << " are supported)";

  WriterTables tables(version, op->getContext());
  OpWriter writer(tables, op);
  writer.getBody().writeVarInt(1);
  writer.writeOp(op);
  tables.encodeEntries();
  if (!tables.getError().empty())
    return op->emitError() << "cannot write bytecode: " << tables.getError();

  EncodingWriter header;
  header.writeBytes(kMagic, sizeof(kMagic));
  header.writeVarInt(static_cast<uint64_t>(version));
  header.writeBlob(config.getProducer().data(), config.getProducer().size());
  tables.emitTables(header, os);
  os.write(reinterpret_cast<const char *>(writer.getBody().data()), writer.getBody().size());
  return success();
}

} // namespace vextal

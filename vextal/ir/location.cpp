//===- location.cpp - Source locations ------------------------------------===//

#include "vextal/ir/location.h"

#include "vextal/ir/context_impl.h"

#include <array>
#include <atomic>
#include <mutex>
#include <vector>

namespace vextal {

// Makes and finds file locations through one table per context, and turns the packed words of
// OpLocation back into attributes. A file name leads to its entry, the entry's directory to a
// chunk of 1024 lines, and the chunk to the first location made on a line. A lookup tries this
// path without a lock and falls back to the file's mutex, which covers creation and the other
// columns of a line. Lines of 16777216 and up go to the attribute uniquer instead. Each route to a
// location must pick the same one of these stores, or equal locations would get different
// storages.
bool LocationAttr::classof(Attribute attr) { return isa<FileLineColLoc, UnknownLoc>(attr); }

//===----------------------------------------------------------------------===//
// The table of file locations
//===----------------------------------------------------------------------===//

namespace detail {
namespace {
constexpr unsigned kChunkBits = kFileLocationChunkBits;
constexpr unsigned kChunkLines = kFileLocationChunkLines;
/// Lines from here on are uniqued by hashing: a table indexed by them would
/// be mostly empty.
constexpr unsigned kMaxTableLine = 1u << 24;
} // namespace

/// Chunk pointers by line / kChunkLines. Replaced by a larger copy when a
/// line beyond it appears; readers may still hold an old one, so old ones
/// stay until the context dies.
struct Directory {
  explicit Directory(size_t size) : size(size), chunks(new std::atomic<FileLocationChunk *>[size]) {
    // Null marks a chunk not made yet, so each slot needs it before the directory is published.
    // Relaxed stores are enough because no other thread can see the directory during construction.
    for (size_t i = 0; i < size; ++i)
      chunks[i].store(nullptr, std::memory_order_relaxed);
  }
  size_t size;
  std::unique_ptr<std::atomic<FileLocationChunk *>[]> chunks;
};

/// The locations of one file name. Lookups read without locking: chunks,
/// directories and chain heads are published by release stores after
/// everything they point to is written.
struct FileLocationEntry {
  FileLocationEntry(StringAttr filename, uint32_t index) : filename(filename), index(index) {}

  /// The location when it is its line's head; null sends the caller to the
  /// locked path (which also sees the overflow map).
  const FileLineColLocStorage *find(unsigned line, unsigned column) const {
    FileLocationChunk *chunk = getChunk(line);
    return chunk ? findInChunk(*chunk, line, column) : nullptr;
  }
  static const FileLineColLocStorage *findInChunk(const FileLocationChunk &chunk, unsigned line,
                                                  unsigned column) {
    return chunk.findHead(line & (kChunkLines - 1), column);
  }

  /// The chunk of `line` when it exists.
  FileLocationChunk *getChunk(unsigned line) const {
    // Acquire pairs with the release store in getOrCreateChunk, so a reader that sees the pointer
    // also sees the slots copied into that directory.
    Directory *dir = directory.load(std::memory_order_acquire);
    size_t chunkIndex = line >> kChunkBits;
    // An outdated directory can be too small or lack a newer chunk. Null is then no proof that the
    // chunk is missing; it only leads the caller to the locked path, which reads the current
    // directory.
    if (!dir || chunkIndex >= dir->size)
      return nullptr;
    return dir->chunks[chunkIndex].load(std::memory_order_acquire);
  }

  /// Requires `mutex`. The chunk of `line`, made when missing.
  FileLocationChunk &getOrCreateChunk(unsigned line) {
    size_t chunkIndex = line >> kChunkBits;
    Directory *dir = directory.load(std::memory_order_relaxed);
    if (!dir || chunkIndex >= dir->size) {
      size_t size = std::max<size_t>(chunkIndex + 1, dir ? dir->size * 2 : 4);
      // Cuts the doubling off at 16384 slots. This cannot drop the slot needed now, because
      // callers send only lines below kMaxTableLine here.
      size = std::min<size_t>(size, kMaxTableLine >> kChunkBits);
      auto bigger = std::make_unique<Directory>(size);
      if (dir)
        for (size_t i = 0; i < dir->size; ++i)
          bigger->chunks[i].store(dir->chunks[i].load(std::memory_order_relaxed),
                                  std::memory_order_relaxed);
      dir = bigger.get();
      // Ownership is recorded before the pointer is published, and nothing is erased from the
      // vector, so a reader's older directory remains readable.
      directories.push_back(std::move(bigger));
      directory.store(dir, std::memory_order_release);
    }
    FileLocationChunk *chunk = dir->chunks[chunkIndex].load(std::memory_order_relaxed);
    if (!chunk) {
      chunks.push_back(std::make_unique<FileLocationChunk>());
      chunk = chunks.back().get();
      dir->chunks[chunkIndex].store(chunk, std::memory_order_release);
    }
    return *chunk;
  }

  // Makes the location, or returns the one another thread made between the caller's unlocked
  // lookup and this lock. The first column to arrive on a line becomes its head for good; later
  // columns go to the overflow map and take this locked path on each lookup.
  FileLineColLocStorage *getOrCreate(StorageUniquer &uniquer, unsigned line, unsigned column) {
    std::lock_guard<std::mutex> lock(mutex);
    FileLocationChunk &chunk = getOrCreateChunk(line);
    unsigned slot = line & (kChunkLines - 1);
    if (!chunk.hasHead[slot].load(std::memory_order_relaxed)) {
      auto *head = uniquer.constructUnuniquedAt<FileLineColLocStorage>(
          chunk.getHeadMemory(slot), FileLineColLoc::getTypeID(), filename, line, column);
      // Must follow the construction: findHead reads the head's column without a lock as soon as
      // it sees this flag.
      chunk.hasHead[slot].store(true, std::memory_order_release);
      return head;
    }
    const FileLineColLocStorage *head = chunk.getHead(slot);
    if (head->column == column)
      return const_cast<FileLineColLocStorage *>(head);
    // Line in the high half, column in the low half, so that no two pairs share a key: 3:7 gives
    // (3 << 32) | 7.
    uint64_t key = (uint64_t(line) << 32) | column;
    if (auto it = overflow.find(key); it != overflow.end())
      return it->second;
    auto *storage = uniquer.createUnuniqued<FileLineColLocStorage>(FileLineColLoc::getTypeID(),
                                                                   filename, line, column);
    overflow.try_emplace(key, storage);
    return storage;
  }

  StringAttr filename;
  /// For packing (OpLocation); kNoFileIndex when none was left.
  const uint32_t index;
  std::atomic<Directory *> directory{nullptr};
  std::mutex mutex;
  std::vector<std::unique_ptr<Directory>> directories;
  std::vector<std::unique_ptr<FileLocationChunk>> chunks;
  DenseMap<uint64_t, FileLineColLocStorage *> overflow;

  // Chunks are counted whole, with their inline heads, even where few slots are used. For overflow
  // locations only the map is counted, not the storages made through the uniquer.
  size_t getBytes() {
    std::lock_guard<std::mutex> lock(mutex);
    size_t total =
        sizeof(*this) + chunks.size() * sizeof(FileLocationChunk) + overflow.getMemorySize();
    for (const std::unique_ptr<Directory> &dir : directories)
      total += dir->size * sizeof(dir->chunks[0]);
    return total;
  }
};

// Finds a file's entry by name, or by the index that packed locations carry. Entries are held by
// pointer, so growth of the map does not move them, and none is removed while the table lives;
// lastFile, the index blocks and cursors rely on this.
class FileLocationTable {
public:
  FileLocationTable() {
    for (std::atomic<IndexBlock *> &block : byIndex)
      block.store(nullptr, std::memory_order_relaxed);
  }

  FileLocationEntry &getFile(StringAttr filename) {
    // Parsing asks for one file over and over.
    FileLocationEntry *last = lastFile.load(std::memory_order_acquire);
    if (last && last->filename == filename)
      return *last;
    std::lock_guard<std::mutex> lock(mutex);
    // The reference stays valid across createEntry because that method does not touch the map.
    std::unique_ptr<FileLocationEntry> &entry = files[filename];
    if (!entry)
      entry = createEntry(filename);
    lastFile.store(entry.get(), std::memory_order_release);
    return *entry;
  }

  /// The file of a valid index (one getFile gave out).
  FileLocationEntry &getFile(uint32_t index) const {
    // No bounds or null check is made, so the index must come from an entry and not be
    // kNoFileIndex. Index 300 is block 1, slot 44.
    IndexBlock *block = byIndex[index >> kIndexBlockBits].load(std::memory_order_acquire);
    return *(*block)[index & (kIndexBlockSize - 1)].load(std::memory_order_acquire);
  }

  // Takes each file's mutex while holding the table's. Code that holds a file's mutex must not
  // lock the table, or the two could deadlock.
  size_t getBytes() {
    std::lock_guard<std::mutex> lock(mutex);
    size_t total = files.getMemorySize() + indexBlocks.size() * sizeof(IndexBlock);
    for (auto &file : files)
      total += file.second->getBytes();
    return total;
  }

private:
  static constexpr unsigned kIndexBlockBits = 8;
  static constexpr size_t kIndexBlockSize = size_t(1) << kIndexBlockBits;
  static constexpr size_t kMaxIndexedFiles = OpLocation::getNumFileIndices();
  static_assert(kMaxIndexedFiles % kIndexBlockSize == 0, "whole blocks");
  using IndexBlock = std::array<std::atomic<FileLocationEntry *>, kIndexBlockSize>;

  /// Requires `mutex`.
  std::unique_ptr<FileLocationEntry> createEntry(StringAttr filename) {
    // With the 65536 indices used up, a file still gets a working entry; its locations just cannot
    // be packed.
    if (numIndexed == kMaxIndexedFiles)
      return std::make_unique<FileLocationEntry>(filename, OpLocation::kNoFileIndex);
    uint32_t index = numIndexed++;
    auto entry = std::make_unique<FileLocationEntry>(filename, index);
    std::atomic<IndexBlock *> &blockSlot = byIndex[index >> kIndexBlockBits];
    IndexBlock *block = blockSlot.load(std::memory_order_relaxed);
    if (!block) {
      indexBlocks.push_back(std::make_unique<IndexBlock>());
      block = indexBlocks.back().get();
      for (std::atomic<FileLocationEntry *> &slot : *block)
        slot.store(nullptr, std::memory_order_relaxed);
      // The block's slots are nulled before this store, so a reader never sees uninitialised
      // pointers.
      blockSlot.store(block, std::memory_order_release);
    }
    (*block)[index & (kIndexBlockSize - 1)].store(entry.get(), std::memory_order_release);
    return entry;
  }

  std::atomic<FileLocationEntry *> lastFile{nullptr};
  std::mutex mutex;
  DenseMap<StringAttr, std::unique_ptr<FileLocationEntry>> files;
  /// The files by index, for unpacking: blocks published by release stores.
  std::atomic<IndexBlock *> byIndex[kMaxIndexedFiles / kIndexBlockSize];
  uint32_t numIndexed = 0;
  std::vector<std::unique_ptr<IndexBlock>> indexBlocks;
};

// Defined here because the table's class is complete only in this source file, while the context's
// owning pointer is declared elsewhere.
void FileLocationTableDeleter::operator()(FileLocationTable *table) const { delete table; }

std::unique_ptr<FileLocationTable, FileLocationTableDeleter> createFileLocationTable() {
  return std::unique_ptr<FileLocationTable, FileLocationTableDeleter>(new FileLocationTable());
}

size_t getFileLocationTableBytes(FileLocationTable &table) { return table.getBytes(); }

static FileLineColLocStorage *lookupOrCreateFileLoc(FileLocationEntry &file,
                                                    StorageUniquer &uniquer, unsigned line,
                                                    unsigned column) {
  if (line >= kMaxTableLine)
    return uniquer.get<FileLineColLocStorage>(
        FileLineColLoc::getTypeID(), FileLineColLocStorage::KeyTy(file.filename, line, column));
  if (const FileLineColLocStorage *found = file.find(line, column))
    return const_cast<FileLineColLocStorage *>(found);
  return file.getOrCreate(uniquer, line, column);
}

FileLineColLocStorage *lookupOrCreateFileLoc(FileLocationTable &table, StorageUniquer &uniquer,
                                             StringAttr filename, unsigned line, unsigned column) {
  // Tested before getFile so that a line beyond the table neither creates an entry nor uses up a
  // file index.
  if (line >= kMaxTableLine)
    return uniquer.get<FileLineColLocStorage>(FileLineColLoc::getTypeID(),
                                              FileLineColLocStorage::KeyTy(filename, line, column));
  return lookupOrCreateFileLoc(table.getFile(filename), uniquer, line, column);
}
} // namespace detail

// The context comes from the file name, which therefore must not be null.
FileLineColLoc FileLineColLoc::get(StringAttr filename, unsigned line, unsigned column) {
  detail::VextalContextImpl &impl = filename.getContext()->getImpl();
  return detail::lookupOrCreateFileLoc(*impl.fileLocations, impl.attributeUniquer, filename, line,
                                       column);
}

FileLineColLoc FileLineColLoc::get(VextalContext *ctx, StringRef filename, unsigned line,
                                   unsigned column) {
  return get(StringAttr::get(ctx, filename), line, column);
}

FileLineColLoc FileLocationCursor::getSlow(StringAttr filename, unsigned line, unsigned column) {
  detail::VextalContextImpl &impl = filename.getContext()->getImpl();
  // Returns before any member changes, so the cursor keeps a consistent file and range for the
  // next call.
  if (line >= detail::kMaxTableLine)
    return detail::lookupOrCreateFileLoc(*impl.fileLocations, impl.attributeUniquer, filename, line,
                                         column);
  if (filename != cachedFilename) {
    file = &impl.fileLocations->getFile(filename);
    cachedFilename = filename;
  }
  chunk = file->getChunk(line);
  // Rounds down to the chunk's first line, 5000 to 4096. In get, a line below it wraps to a huge
  // unsigned slot and fails the range test there.
  firstLine = line & ~(detail::kChunkLines - 1);
  if (chunk)
    if (const detail::FileLineColLocStorage *found =
            detail::FileLocationEntry::findInChunk(*chunk, line, column))
      return const_cast<detail::FileLineColLocStorage *>(found);
  // The chunk may be made now; it is looked up again next time.
  chunk = nullptr;
  // Reached when the line has no head yet or its head has another column; the locked path settles
  // which.
  return file->getOrCreate(impl.attributeUniquer, line, column);
}

UnknownLoc UnknownLoc::get(VextalContext *ctx) { return ctx->getImpl().unknownLoc; }

//===----------------------------------------------------------------------===//
// OpLocation
//===----------------------------------------------------------------------===//

uint32_t OpLocation::getFileIndex(StringAttr filename) {
  // Asking for an index adds the file to the table, even if no location in it is ever made.
  return filename.getContext()->getImpl().fileLocations->getFile(filename).index;
}

// A null or unknown location comes back unchanged. A file location is packed if its file has an
// index, its line is at most 67108863 and its column at most 2097151; file index 2 at 3:7 becomes
// 7 << 43 | 3 << 17 | 2 << 1 | 1.
OpLocation OpLocation::getCanonical(Location loc) {
  auto fileLoc = dyn_cast_or_null<FileLineColLoc>(loc);
  if (!fileLoc)
    return loc;
  OpLocation packed =
      getPacked(getFileIndex(fileLoc.getFilename()), fileLoc.getLine(), fileLoc.getColumn());
  return packed ? packed : OpLocation(loc);
}

// Valid only for a packed location, since other words hold a pointer where the file index would be
// read.
StringAttr OpLocation::getFilename(VextalContext *ctx) const {
  return ctx->getImpl().fileLocations->getFile(getFileIndex()).filename;
}

// Goes through the same lookup as FileLineColLoc::get, including the uniquer for lines that fit
// the packed word but not the table, so both give the same storage.
Location OpLocation::materialize(VextalContext *ctx) const {
  detail::VextalContextImpl &impl = ctx->getImpl();
  return FileLineColLoc(detail::lookupOrCreateFileLoc(
      impl.fileLocations->getFile(getFileIndex()), impl.attributeUniquer, getLine(), getColumn()));
}

} // namespace vextal

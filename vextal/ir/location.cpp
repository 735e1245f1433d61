//===- location.cpp - Source locations ------------------------------------===//

#include "vextal/ir/location.h"

#include "vextal/ir/context_impl.h"

#include <atomic>
#include <mutex>
#include <vector>

namespace vextal {

bool LocationAttr::classof(Attribute attr) { return isa<FileLineColLoc, UnknownLoc>(attr); }

//===----------------------------------------------------------------------===//
// The table of file locations
//===----------------------------------------------------------------------===//

namespace detail {
namespace {
constexpr unsigned kChunkBits = 10;
constexpr unsigned kChunkLines = 1u << kChunkBits;
/// Lines from here on are uniqued by hashing: a table indexed by them would
/// be mostly empty.
constexpr unsigned kMaxTableLine = 1u << 24;
/// Columns kept in one line's chain; a line with more (minified input) keeps
/// the rest in its file's overflow map.
constexpr unsigned kMaxChainLength = 16;

struct LineChunk {
  LineChunk() {
    for (auto &head : heads)
      head.store(nullptr, std::memory_order_relaxed);
  }
  std::atomic<const FileLineColLocStorage *> heads[kChunkLines];
};

/// Chunk pointers by line / kChunkLines. Replaced by a larger copy when a
/// line beyond it appears; readers may still hold an old one, so old ones
/// stay until the context dies.
struct Directory {
  explicit Directory(size_t size) : size(size), chunks(new std::atomic<LineChunk *>[size]) {
    for (size_t i = 0; i < size; ++i)
      chunks[i].store(nullptr, std::memory_order_relaxed);
  }
  size_t size;
  std::unique_ptr<std::atomic<LineChunk *>[]> chunks;
};

/// The locations of one file name. Lookups read without locking: chunks,
/// directories and chain heads are published by release stores after
/// everything they point to is written.
struct FileEntry {
  explicit FileEntry(StringAttr filename) : filename(filename) {}

  /// The location when its line's chain holds it; null sends the caller to
  /// the locked path (which also sees the overflow map).
  const FileLineColLocStorage *find(unsigned line, unsigned column) const {
    Directory *dir = directory.load(std::memory_order_acquire);
    size_t chunkIndex = line >> kChunkBits;
    if (!dir || chunkIndex >= dir->size)
      return nullptr;
    LineChunk *chunk = dir->chunks[chunkIndex].load(std::memory_order_acquire);
    if (!chunk)
      return nullptr;
    for (const FileLineColLocStorage *storage =
             chunk->heads[line & (kChunkLines - 1)].load(std::memory_order_acquire);
         storage; storage = storage->nextOnLine)
      if (storage->column == column)
        return storage;
    return nullptr;
  }

  /// Requires `mutex`.
  std::atomic<const FileLineColLocStorage *> &getHeadSlot(unsigned line) {
    size_t chunkIndex = line >> kChunkBits;
    Directory *dir = directory.load(std::memory_order_relaxed);
    if (!dir || chunkIndex >= dir->size) {
      size_t size = std::max<size_t>(chunkIndex + 1, dir ? dir->size * 2 : 4);
      size = std::min<size_t>(size, kMaxTableLine >> kChunkBits);
      auto bigger = std::make_unique<Directory>(size);
      if (dir)
        for (size_t i = 0; i < dir->size; ++i)
          bigger->chunks[i].store(dir->chunks[i].load(std::memory_order_relaxed),
                                  std::memory_order_relaxed);
      dir = bigger.get();
      directories.push_back(std::move(bigger));
      directory.store(dir, std::memory_order_release);
    }
    LineChunk *chunk = dir->chunks[chunkIndex].load(std::memory_order_relaxed);
    if (!chunk) {
      chunks.push_back(std::make_unique<LineChunk>());
      chunk = chunks.back().get();
      dir->chunks[chunkIndex].store(chunk, std::memory_order_release);
    }
    return chunk->heads[line & (kChunkLines - 1)];
  }

  FileLineColLocStorage *getOrCreate(StorageUniquer &uniquer, unsigned line, unsigned column) {
    std::lock_guard<std::mutex> lock(mutex);
    std::atomic<const FileLineColLocStorage *> &head = getHeadSlot(line);
    unsigned length = 0;
    const FileLineColLocStorage *first = head.load(std::memory_order_relaxed);
    for (const FileLineColLocStorage *storage = first; storage;
         storage = storage->nextOnLine, ++length)
      if (storage->column == column)
        return const_cast<FileLineColLocStorage *>(storage);
    uint64_t key = (uint64_t(line) << 32) | column;
    if (length >= kMaxChainLength) {
      if (auto it = overflow.find(key); it != overflow.end())
        return it->second;
    }
    auto *storage = uniquer.createUnuniqued<FileLineColLocStorage>(FileLineColLoc::getTypeID(),
                                                                   filename, line, column);
    if (length >= kMaxChainLength) {
      overflow.try_emplace(key, storage);
    } else {
      storage->nextOnLine = first;
      head.store(storage, std::memory_order_release);
    }
    return storage;
  }

  StringAttr filename;
  std::atomic<Directory *> directory{nullptr};
  std::mutex mutex;
  std::vector<std::unique_ptr<Directory>> directories;
  std::vector<std::unique_ptr<LineChunk>> chunks;
  DenseMap<uint64_t, FileLineColLocStorage *> overflow;
};
} // namespace

class FileLocationTable {
public:
  FileEntry &getFile(StringAttr filename) {
    // Parsing asks for one file over and over.
    FileEntry *last = lastFile.load(std::memory_order_acquire);
    if (last && last->filename == filename)
      return *last;
    std::lock_guard<std::mutex> lock(mutex);
    std::unique_ptr<FileEntry> &entry = files[filename];
    if (!entry)
      entry = std::make_unique<FileEntry>(filename);
    lastFile.store(entry.get(), std::memory_order_release);
    return *entry;
  }

private:
  std::atomic<FileEntry *> lastFile{nullptr};
  std::mutex mutex;
  DenseMap<StringAttr, std::unique_ptr<FileEntry>> files;
};

void FileLocationTableDeleter::operator()(FileLocationTable *table) const { delete table; }

std::unique_ptr<FileLocationTable, FileLocationTableDeleter> createFileLocationTable() {
  return std::unique_ptr<FileLocationTable, FileLocationTableDeleter>(new FileLocationTable());
}

FileLineColLocStorage *lookupOrCreateFileLoc(FileLocationTable &table, StorageUniquer &uniquer,
                                             StringAttr filename, unsigned line, unsigned column) {
  if (line >= kMaxTableLine)
    return uniquer.get<FileLineColLocStorage>(FileLineColLoc::getTypeID(),
                                              FileLineColLocStorage::KeyTy(filename, line, column));
  FileEntry &file = table.getFile(filename);
  if (const FileLineColLocStorage *found = file.find(line, column))
    return const_cast<FileLineColLocStorage *>(found);
  return file.getOrCreate(uniquer, line, column);
}
} // namespace detail

FileLineColLoc FileLineColLoc::get(StringAttr filename, unsigned line, unsigned column) {
  detail::VextalContextImpl &impl = filename.getContext()->getImpl();
  return detail::lookupOrCreateFileLoc(*impl.fileLocations, impl.attributeUniquer, filename, line,
                                       column);
}

FileLineColLoc FileLineColLoc::get(VextalContext *ctx, StringRef filename, unsigned line,
                                   unsigned column) {
  return get(StringAttr::get(ctx, filename), line, column);
}

UnknownLoc UnknownLoc::get(VextalContext *ctx) { return ctx->getImpl().unknownLoc; }

} // namespace vextal

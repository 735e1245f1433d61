//===- file_buffer.cpp - The bytes of an input file -----------------------===//

#include "vextal/support/file_buffer.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstring>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace rimbor {

namespace {
/// Reads what is left of `fd` onto the end of `contents`; false on an error.
bool readRest(int fd, std::string &contents) {
  char chunk[65536];
  while (true) {
    ssize_t got = ::read(fd, chunk, sizeof(chunk));
    if (got == 0)
      return true;
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return false;
    }
    contents.append(chunk, static_cast<size_t>(got));
  }
}

/// Closes the file it holds unless that is standard input.
struct FileCloser {
  int fd;
  ~FileCloser() {
    if (fd != STDIN_FILENO)
      ::close(fd);
  }
};
} // namespace

std::shared_ptr<const FileBuffer> FileBuffer::read(StringRef path, std::string &error) {
  bool useStdin = path == "-";
  int fd = useStdin ? STDIN_FILENO : ::open(path.str().c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    error = "cannot open input file '" + path.str() + "': " + std::strerror(errno);
    return nullptr;
  }
  FileCloser closer{fd};
  std::shared_ptr<FileBuffer> buffer(new FileBuffer());
  struct stat status;
  bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode) && status.st_size > 0;
  // Standard input redirected from a file may have been read from already:
  // only a file read from its start is mapped.
  if (regular && ::lseek(fd, 0, SEEK_CUR) == 0 && uint64_t(status.st_size) <= uint64_t(SIZE_MAX)) {
    size_t size = static_cast<size_t>(status.st_size);
    void *mapping = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapping != MAP_FAILED) {
      buffer->mapping = mapping;
      buffer->mappedSize = size;
      buffer->text = StringRef(static_cast<const char *>(mapping), size);
      return buffer;
    }
  }
  // A regular file that is not mapped is read in one piece of its size:
  // growing a buffer by doubling would touch up to twice the memory.
  if (regular) {
    off_t at = ::lseek(fd, 0, SEEK_CUR);
    if (at >= 0 && at < status.st_size)
      buffer->contents.reserve(static_cast<size_t>(status.st_size - at));
  }
  if (!readRest(fd, buffer->contents)) {
    error = "cannot read input file '" + path.str() + "'";
    return nullptr;
  }
  buffer->text = buffer->contents;
  return buffer;
}

std::shared_ptr<const FileBuffer> FileBuffer::fromString(std::string text) {
  std::shared_ptr<FileBuffer> buffer(new FileBuffer());
  buffer->contents = std::move(text);
  buffer->text = buffer->contents;
  return buffer;
}

FileBuffer::~FileBuffer() {
  if (mapping)
    ::munmap(mapping, mappedSize);
}

void FileBuffer::releasePages(const char *begin, const char *end) const {
  if (!mapping)
    return;
  static const uintptr_t pageSize = static_cast<uintptr_t>(::sysconf(_SC_PAGESIZE));
  uintptr_t first = reinterpret_cast<uintptr_t>(mapping);
  uintptr_t last = first + mappedSize;
  uintptr_t from = std::max(reinterpret_cast<uintptr_t>(begin), first);
  uintptr_t to = std::min(reinterpret_cast<uintptr_t>(end), last);
  // The page that holds `end` may still be read, unless the file ends in it.
  from &= ~(pageSize - 1);
  to = to == last ? (to + pageSize - 1) & ~(pageSize - 1) : to & ~(pageSize - 1);
  if (from < to)
    ::madvise(reinterpret_cast<void *>(from), to - from, MADV_DONTNEED);
}

/// Readers keep pointers to recent names and spellings; pages this far
/// behind them are rarely read again. Released in steps, so calls are few.
// text -> text of 1e6 ops: peak 281 -> 232 MiB (vs-llvm)
static constexpr size_t kReleaseDistance = size_t(1) << 20;
static constexpr size_t kReleaseStep = size_t(1) << 20;

PassedPageReleaser::PassedPageReleaser(const FileBuffer &file, const char *begin, const char *end) {
  if (!file.isMapped())
    return;
  this->file = &file;
  releasedUpTo = begin;
  this->end = end;
  advance(begin);
}

void PassedPageReleaser::advance(const char *ptr) {
  if (!file)
    return;
  size_t passed = ptr > releasedUpTo ? static_cast<size_t>(ptr - releasedUpTo) : 0;
  if (passed >= kReleaseDistance + kReleaseStep) {
    const char *upTo = ptr - kReleaseDistance;
    file->releasePages(releasedUpTo, upTo);
    releasedUpTo = upTo;
  }
  size_t left = static_cast<size_t>(end - releasedUpTo);
  nextMark = left > kReleaseDistance + kReleaseStep
                 ? reinterpret_cast<uintptr_t>(releasedUpTo + kReleaseDistance + kReleaseStep)
                 : UINTPTR_MAX;
}

} // namespace rimbor

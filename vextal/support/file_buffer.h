//===- file_buffer.h - The bytes of an input file ---------------*- C++ -*-===//
//
// FileBuffer holds the whole of an input file for a reader that walks it.
// A regular file is mapped read-only and private: nothing is copied nor
// zero-filled, and the pages the reader has passed can go back to the
// kernel. Standard input, pipes and whatever cannot be mapped are read into
// memory. The text of a mapping has no terminator after it: readers stop at
// its end.
//
// As with any mapping, a file that another process truncates while it is
// read makes the pages past its new end fault.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_FILE_BUFFER_H
#define VEXTAL_SUPPORT_FILE_BUFFER_H

#include "vextal/support/string_ref.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace rimbor {

class FileBuffer {
public:
  /// The contents of `path` ("-" is standard input), or null with `error`
  /// set to a message naming the file.
  static std::shared_ptr<const FileBuffer> read(StringRef path, std::string &error);
  /// Text already in memory, taken over.
  static std::shared_ptr<const FileBuffer> fromString(std::string text);

  FileBuffer(const FileBuffer &) = delete;
  FileBuffer &operator=(const FileBuffer &) = delete;
  ~FileBuffer();

  StringRef getText() const { return text; }
  /// Whether the text is a mapping of the file (else it is in memory).
  bool isMapped() const { return mapping != nullptr; }

  /// Hands the pages of a mapping from the one that holds `begin` to the one
  /// before that holding `end` (to the last, at the end of the file) back to
  /// the kernel: they leave the process's memory, and touching them again
  /// maps them back from the file, so pointers into them stay valid. Text in
  /// memory is left alone.
  void releasePages(const char *begin, const char *end) const;

private:
  FileBuffer() = default;

  void *mapping = nullptr;
  size_t mappedSize = 0;
  std::string contents;
  StringRef text;
};

/// Goes along with a reader that walks text of a file in order and hands
/// back the pages it has left some distance behind (FileBuffer::
/// releasePages). The reader checks its position against getNextMark(), a
/// single compare, and calls advance() past it.
class PassedPageReleaser {
public:
  /// Releases nothing.
  PassedPageReleaser() = default;
  /// Follows a reader of [begin, end) in `file`; releases nothing when the
  /// file is not mapped.
  PassedPageReleaser(const FileBuffer &file, const char *begin, const char *end);

  /// The address (as an integer) from which advance() gives back more;
  /// UINTPTR_MAX when it never will.
  uintptr_t getNextMark() const { return nextMark; }
  /// The reader is at `ptr`.
  void advance(const char *ptr);

private:
  const FileBuffer *file = nullptr;
  const char *releasedUpTo = nullptr;
  const char *end = nullptr;
  uintptr_t nextMark = UINTPTR_MAX;
};

} // namespace rimbor

#endif // VEXTAL_SUPPORT_FILE_BUFFER_H

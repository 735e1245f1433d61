//===- source_buffer.h - A named text buffer with positions -----*- C++ -*-===//
//
// SourceBuffer owns the text being parsed under a name (the file name that
// locations carry) and maps positions in it to 1-based line and column. The
// line table is built on first use; lookups that move forward through the
// text, as the parser's do, are O(1) amortised.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_ASM_SOURCE_BUFFER_H
#define VEXTAL_ASM_SOURCE_BUFFER_H

#include "vextal/support/file_buffer.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace vextal {
class DiagnosticEngine;

/// An opaque position in a source buffer (a pointer into its text).
class SMLoc {
public:
  SMLoc() = default;
  static SMLoc getFromPointer(const char *ptr) {
    SMLoc loc;
    loc.ptr = ptr;
    return loc;
  }
  const char *getPointer() const { return ptr; }
  bool isValid() const { return ptr != nullptr; }
  friend bool operator==(SMLoc a, SMLoc b) { return a.ptr == b.ptr; }
  friend bool operator!=(SMLoc a, SMLoc b) { return a.ptr != b.ptr; }

private:
  const char *ptr = nullptr;
};

class SourceBuffer {
public:
  /// Copies `text`, less a UTF-8 byte-order mark that starts a file (a text
  /// whose first line is 1). Lines are numbered from `firstLine` (a chunk of
  /// a larger file keeps the file's line numbers).
  SourceBuffer(std::string name, StringRef text, unsigned firstLine = 1);
  /// Takes `text` over without copying it (a whole file read by its caller).
  struct TakeText {};
  SourceBuffer(TakeText, std::string name, std::string &&text, unsigned firstLine = 1);
  /// Uses `text`, which lies in `file`, in place and keeps `file` alive.
  SourceBuffer(std::string name, std::shared_ptr<const FileBuffer> file, StringRef text,
               unsigned firstLine = 1);
  SourceBuffer(const SourceBuffer &) = delete;
  SourceBuffer &operator=(const SourceBuffer &) = delete;

  StringRef getName() const { return name; }
  StringRef getText() const { return text; }
  bool contains(const char *ptr) const { return ptr >= text.begin() && ptr <= text.end(); }

  /// 1-based line and column of `ptr` (a pointer into the text or its end).
  std::pair<unsigned, unsigned> getLineAndColumn(const char *ptr) const;
  /// The text of `line` (numbered as getLineAndColumn does) without its
  /// line break, or nullopt when there is no such line.
  std::optional<StringRef> getLineText(unsigned line) const;

  /// The file the text lies in when it is used in place, else null.
  const FileBuffer *getFile() const { return file.get(); }

  /// Makes `engine` show the lines of this buffer under diagnostics that name
  /// it. The engine keeps the buffer alive; buffers of the same name holding
  /// other lines (chunks of one file) keep theirs, one holding the same
  /// lines is replaced.
  static void registerSourceLines(const std::shared_ptr<SourceBuffer> &buffer,
                                  DiagnosticEngine &engine);

private:
  void buildLineTable() const;
  unsigned findLineIndex(size_t offset) const;
  size_t getLineStart(unsigned index) const {
    return narrowLineStarts.empty() ? wideLineStarts[index] : narrowLineStarts[index];
  }
  size_t getNumLines() const {
    return narrowLineStarts.empty() ? wideLineStarts.size() : narrowLineStarts.size();
  }

  std::string name;
  /// The text when it was copied or taken over.
  std::string ownedText;
  /// The file the text lies in when it is used in place.
  std::shared_ptr<const FileBuffer> file;
  StringRef text;
  unsigned firstLine;
  /// Offsets of line starts, built lazily: 4 bytes each when the text is
  /// under 4 GiB (narrow), else 8 (wide). Exactly one of them is filled.
  mutable std::vector<uint32_t> narrowLineStarts;
  mutable std::vector<uint64_t> wideLineStarts;
  mutable bool lineTableBuilt = false;
  /// The line index of the last lookup (the parser asks in text order).
  // parse 1e4 / 1e6 ops: 6.7 / 4.7 -> 7.7 / 5.3 M ops/s (bench_text BM_Parse)
  mutable unsigned lastLineIndex = 0;
};

} // namespace vextal

#endif // VEXTAL_ASM_SOURCE_BUFFER_H

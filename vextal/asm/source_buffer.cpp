//===- source_buffer.cpp - A named text buffer with positions -------------===//

#include "vextal/asm/source_buffer.h"

#include "vextal/ir/diagnostics.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace vextal {

/// Editors may put a UTF-8 byte-order mark before the first line of a file;
/// it is not part of the text (nor of its columns).
static StringRef dropByteOrderMark(StringRef text, unsigned firstLine) {
  if (firstLine == 1 && text.starts_with("\xEF\xBB\xBF"))
    return text.drop_front(3);
  return text;
}

SourceBuffer::SourceBuffer(std::string name, StringRef text, unsigned firstLine)
    : name(std::move(name)), firstLine(firstLine) {
  StringRef kept = dropByteOrderMark(text, firstLine);
  ownedText.assign(kept.data(), kept.size());
  this->text = ownedText;
}

SourceBuffer::SourceBuffer(TakeText, std::string name, std::string &&text, unsigned firstLine)
    : name(std::move(name)), ownedText(std::move(text)), firstLine(firstLine) {
  if (dropByteOrderMark(ownedText, firstLine).size() != ownedText.size())
    ownedText.erase(0, 3);
  this->text = ownedText;
}

SourceBuffer::SourceBuffer(std::string name, std::shared_ptr<const FileBuffer> file, StringRef text,
                           unsigned firstLine)
    : name(std::move(name)), file(std::move(file)), text(dropByteOrderMark(text, firstLine)),
      firstLine(firstLine) {}

namespace {
/// Fills `starts` with the offsets of the line starts of `text`. Room is
/// made for lines of 16 bytes on average: what is not filled is never
/// touched, and a file of shorter lines grows the table once or twice.
// vs counting the lines first, parse 1e4 ops: 7.3 -> 8.1 M ops/s (bench_text BM_Parse)
template <typename Offset> void fillLineStarts(StringRef text, std::vector<Offset> &starts) {
  const char *begin = text.data();
  const char *end = begin + text.size();
  starts.clear();
  starts.reserve(text.size() / 16 + 1);
  starts.push_back(0);
  for (const char *p = begin; p < end;) {
    const void *hit = std::memchr(p, '\n', static_cast<size_t>(end - p));
    if (!hit)
      break;
    p = static_cast<const char *>(hit) + 1;
    starts.push_back(static_cast<Offset>(p - begin));
  }
}

/// The index of the line holding `offset`; `last` is the answer of the
/// previous lookup, where the next one mostly is.
template <typename Offset>
unsigned findLineIn(const std::vector<Offset> &starts, size_t offset, unsigned &last) {
  size_t n = starts.size();
  // Fast path: the same line as last time or one of the next few.
  for (size_t i = last, e = std::min(n, size_t(last) + 4); i < e; ++i) {
    if (starts[i] > offset)
      break;
    if (i + 1 == n || starts[i + 1] > offset) {
      last = static_cast<unsigned>(i);
      return last;
    }
  }
  auto it = std::upper_bound(starts.begin(), starts.end(), offset);
  last = static_cast<unsigned>(it - starts.begin() - 1);
  return last;
}
} // namespace

void SourceBuffer::buildLineTable() const {
  // line table of 1e6 lines: 8 -> 4 MB
  if (text.size() <= std::numeric_limits<uint32_t>::max())
    fillLineStarts(text, narrowLineStarts);
  else
    fillLineStarts(text, wideLineStarts);
  lineTableBuilt = true;
}

unsigned SourceBuffer::findLineIndex(size_t offset) const {
  if (!lineTableBuilt)
    buildLineTable();
  if (!narrowLineStarts.empty())
    return findLineIn(narrowLineStarts, offset, lastLineIndex);
  return findLineIn(wideLineStarts, offset, lastLineIndex);
}

std::pair<unsigned, unsigned> SourceBuffer::getLineAndColumn(const char *ptr) const {
  size_t offset = contains(ptr) ? static_cast<size_t>(ptr - text.data()) : text.size();
  unsigned index = findLineIndex(offset);
  size_t column = offset - getLineStart(index) + 1;
  return {firstLine + index,
          static_cast<unsigned>(std::min<size_t>(column, std::numeric_limits<unsigned>::max()))};
}

std::optional<StringRef> SourceBuffer::getLineText(unsigned line) const {
  if (!lineTableBuilt)
    buildLineTable();
  if (line < firstLine || line - firstLine >= getNumLines())
    return std::nullopt;
  size_t start = getLineStart(line - firstLine);
  StringRef rest = getText().substr(start);
  StringRef lineText = rest.substr(0, rest.find('\n'));
  if (lineText.ends_with('\r'))
    lineText = lineText.drop_back();
  return lineText;
}

void SourceBuffer::registerSourceLines(const std::shared_ptr<SourceBuffer> &buffer,
                                       DiagnosticEngine &engine) {
  if (!buffer->lineTableBuilt)
    buffer->buildLineTable();
  unsigned lastLine = static_cast<unsigned>(
      std::min<uint64_t>(uint64_t(buffer->firstLine) + buffer->getNumLines() - 1,
                         std::numeric_limits<unsigned>::max()));
  engine.setSourceLineProvider(buffer->getName(), buffer->firstLine, lastLine,
                               [buffer](StringRef, unsigned line) -> std::optional<std::string> {
                                 if (std::optional<StringRef> text = buffer->getLineText(line))
                                   return text->str();
                                 return std::nullopt;
                               });
}

} // namespace vextal

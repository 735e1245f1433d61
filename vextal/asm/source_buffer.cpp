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
  this->text.assign(kept.data(), kept.size());
}

SourceBuffer::SourceBuffer(TakeText, std::string name, std::string &&text, unsigned firstLine)
    : name(std::move(name)), text(std::move(text)), firstLine(firstLine) {
  if (dropByteOrderMark(this->text, firstLine).size() != this->text.size())
    this->text.erase(0, 3);
}

void SourceBuffer::buildLineTable() const {
  lineStarts.clear();
  lineStarts.push_back(0);
  const char *begin = text.data();
  const char *end = begin + text.size();
  for (const char *p = begin; p < end;) {
    const void *hit = std::memchr(p, '\n', static_cast<size_t>(end - p));
    if (!hit)
      break;
    p = static_cast<const char *>(hit) + 1;
    lineStarts.push_back(static_cast<size_t>(p - begin));
  }
  lineTableBuilt = true;
}

unsigned SourceBuffer::findLineIndex(size_t offset) const {
  if (!lineTableBuilt)
    buildLineTable();
  size_t n = lineStarts.size();
  // Fast path: the same line as last time or one of the next few.
  for (size_t i = lastLineIndex, e = std::min(n, size_t(lastLineIndex) + 4); i < e; ++i) {
    if (lineStarts[i] > offset)
      break;
    if (i + 1 == n || lineStarts[i + 1] > offset) {
      lastLineIndex = static_cast<unsigned>(i);
      return lastLineIndex;
    }
  }
  auto it = std::upper_bound(lineStarts.begin(), lineStarts.end(), offset);
  lastLineIndex = static_cast<unsigned>(it - lineStarts.begin() - 1);
  return lastLineIndex;
}

std::pair<unsigned, unsigned> SourceBuffer::getLineAndColumn(const char *ptr) const {
  size_t offset = contains(ptr) ? static_cast<size_t>(ptr - text.data()) : text.size();
  unsigned index = findLineIndex(offset);
  size_t column = offset - lineStarts[index] + 1;
  return {firstLine + index,
          static_cast<unsigned>(std::min<size_t>(column, std::numeric_limits<unsigned>::max()))};
}

std::optional<StringRef> SourceBuffer::getLineText(unsigned line) const {
  if (!lineTableBuilt)
    buildLineTable();
  if (line < firstLine || line - firstLine >= lineStarts.size())
    return std::nullopt;
  size_t start = lineStarts[line - firstLine];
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
      std::min<uint64_t>(uint64_t(buffer->firstLine) + buffer->lineStarts.size() - 1,
                         std::numeric_limits<unsigned>::max()));
  engine.setSourceLineProvider(buffer->getName(), buffer->firstLine, lastLine,
                               [buffer](StringRef, unsigned line) -> std::optional<std::string> {
                                 if (std::optional<StringRef> text = buffer->getLineText(line))
                                   return text->str();
                                 return std::nullopt;
                               });
}

} // namespace vextal

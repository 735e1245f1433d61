//===- split_input.cpp - Cutting a file at `// -----` lines ---------------===//

#include "tools/vextal-opt/split_input.h"

namespace vextal {

std::vector<InputChunk> splitInputFile(StringRef text) {
  std::vector<InputChunk> chunks;
  size_t chunkStart = 0;
  unsigned chunkLine = 1;
  size_t lineStart = 0;
  unsigned line = 1;
  while (lineStart < text.size()) {
    size_t newline = text.find('\n', lineStart);
    size_t lineEnd = newline == StringRef::npos ? text.size() : newline;
    size_t next = newline == StringRef::npos ? text.size() : newline + 1;
    StringRef lineText = text.slice(lineStart, lineEnd);
    if (lineText.starts_with(kSplitMarker)) {
      chunks.push_back({text.slice(chunkStart, lineStart), chunkLine});
      chunkStart = next;
      chunkLine = line + 1;
    }
    lineStart = next;
    ++line;
  }
  // The rest is added even when empty, so empty input gives one chunk and a marker on the last
  // line leaves an empty one after it.
  chunks.push_back({text.slice(chunkStart, text.size()), chunkLine});
  return chunks;
}

} // namespace vextal

//===- split_input.h - Cutting a file at `// -----` lines -------*- C++ -*-===//
//
// With --split-input-file each chunk of the input is processed as its own
// file. A chunk keeps the line number its first line has in the whole file,
// so diagnostics point at the original lines.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_TOOLS_VEXTAL_OPT_SPLIT_INPUT_H
#define VEXTAL_TOOLS_VEXTAL_OPT_SPLIT_INPUT_H

#include "vextal/support/imports.h"

#include <vector>

namespace vextal {

struct InputChunk {
  /// A slice of the whole text, without the separator line.
  StringRef text;
  /// The 1-based line number of the chunk's first line in the whole text.
  unsigned firstLine = 1;
};

/// The line that separates two chunks, and the line printed between outputs.
inline constexpr StringRef kSplitMarker = "// -----";

/// Cuts `text` at every line that starts with `// -----`. Always returns at
/// least one chunk (possibly empty).
std::vector<InputChunk> splitInputFile(StringRef text);

} // namespace vextal

#endif // VEXTAL_TOOLS_VEXTAL_OPT_SPLIT_INPUT_H

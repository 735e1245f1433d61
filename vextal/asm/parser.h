//===- parser.h - Entry points of the text parser ---------------*- C++ -*-===//
//
// Parses the textual form into operations, and single types or attributes
// from strings. Every refusal is a located diagnostic reported through the
// context; parsing stops at the first one.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_ASM_PARSER_H
#define VEXTAL_ASM_PARSER_H

#include "vextal/ir/attribute.h"
#include "vextal/ir/type.h"
#include "vextal/support/imports.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace vextal {
class AsmParser;
class Block;
class Operation;
class VextalContext;

class ParserConfig {
public:
  explicit ParserConfig(VextalContext *context, bool registerSourceLines = true,
                        unsigned firstLine = 1)
      : context(context), registerSourceLines(registerSourceLines), firstLine(firstLine) {}

  VextalContext *getContext() const { return context; }
  /// Whether the diagnostic engine is given the parsed text, so diagnostics
  /// show the source line and a caret.
  bool shouldRegisterSourceLines() const { return registerSourceLines; }
  /// The line number of the first line of the text (a chunk of a larger file
  /// keeps the file's numbering).
  unsigned getFirstLine() const { return firstLine; }
  /// The file the bytecode being read lies in: the reader hands back the
  /// pages of a mapped one as it passes them. (The text parser learns the
  /// file from its SourceBuffer.)
  const FileBuffer *getInputFile() const { return inputFile; }
  ParserConfig &setInputFile(const FileBuffer *file) {
    inputFile = file;
    return *this;
  }

private:
  VextalContext *context;
  bool registerSourceLines;
  unsigned firstLine;
  const FileBuffer *inputFile = nullptr;
};

/// Owns an operation that is not in a block; erases it on destruction.
template <typename OpTy = Operation *> class OwningOpRef {
public:
  OwningOpRef(std::nullptr_t = nullptr) {}
  OwningOpRef(OpTy op) : op(op) {}
  OwningOpRef(OwningOpRef &&other) noexcept : op(other.release()) {}
  OwningOpRef &operator=(OwningOpRef &&other) noexcept {
    if (this != &other) {
      destroy();
      op = other.release();
    }
    return *this;
  }
  OwningOpRef(const OwningOpRef &) = delete;
  OwningOpRef &operator=(const OwningOpRef &) = delete;
  ~OwningOpRef() { destroy(); }

  OpTy get() const { return op; }
  OpTy operator->() const { return op; }
  auto &operator*() const { return *op; }
  explicit operator bool() const { return static_cast<bool>(op); }
  OpTy release() { return std::exchange(op, OpTy()); }

private:
  void destroy();
  OpTy op = OpTy();
};

/// Parses the operations of `text` and appends them to `block`, without
/// wrapping. `sourceName` is the file name locations carry.
LogicalResult parseSourceString(StringRef text, Block *block, const ParserConfig &config,
                                StringRef sourceName = "<string>");

/// Parses `text` into one top-level operation: the file's single
/// builtin.module, or a new builtin.module holding every operation of the
/// file. Null on error.
OwningOpRef<Operation *> parseSourceString(StringRef text, const ParserConfig &config,
                                           StringRef sourceName = "<string>");

/// The same, taking the text over instead of copying it.
OwningOpRef<Operation *> parseOwnedSourceString(std::string &&text, const ParserConfig &config,
                                                StringRef sourceName = "<string>");

/// The same, parsing `text`, which lies in `file`, in place. The pages of
/// a mapped file go back to the kernel as the parser passes them; the
/// diagnostic engine keeps `file` alive to show its lines.
OwningOpRef<Operation *> parseFileBuffer(std::shared_ptr<const FileBuffer> file, StringRef text,
                                         const ParserConfig &config,
                                         StringRef sourceName = "<string>");

/// Reads and parses a file ("-" is standard input).
OwningOpRef<Operation *> parseSourceFile(StringRef path, const ParserConfig &config);

/// Parses the whole of `text` as one type or attribute; null (with a
/// diagnostic) on error.
Type parseType(StringRef text, VextalContext *context);
Attribute parseAttribute(StringRef text, VextalContext *context);

namespace detail {
void eraseOwnedOperation(Operation *op);
} // namespace detail

template <typename OpTy> void OwningOpRef<OpTy>::destroy() {
  if (!op)
    return;
  if constexpr (std::is_pointer_v<OpTy>)
    detail::eraseOwnedOperation(op);
  else
    detail::eraseOwnedOperation(op.getOperation());
  op = OpTy();
}

} // namespace vextal

#endif // VEXTAL_ASM_PARSER_H

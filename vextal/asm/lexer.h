//===- lexer.h - Splits the textual form into tokens ------------*- C++ -*-===//
//
// The lexer walks a SourceBuffer and hands out tokens that are slices of its
// text. A malformed token comes back as Token::error with a message the
// parser reports at its position. The type parser re-lexes inside dimension
// lists (`4x?xf32`) through resetPointer.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_ASM_LEXER_H
#define VEXTAL_ASM_LEXER_H

#include "vextal/asm/source_buffer.h"
#include "vextal/asm/token.h"
#include "vextal/support/file_buffer.h"

#include <cstdint>

namespace vextal {

class Lexer {
public:
  explicit Lexer(StringRef text)
      : bufferStart(text.data()), curPtr(text.data()), bufferEnd(text.data() + text.size()) {}

  Token lexToken();
  /// The same, written straight into `result`: the parser's current token
  /// is refreshed on every step, and copying a returned token back out of
  /// memory right after it was stored stalls the CPU.
  void lexToken(Token &result);

  /// Hands back the pages of `file`, which holds the text, that the lexer
  /// has passed, as it goes (see PassedPageReleaser).
  void releasePassedPages(const FileBuffer &file) {
    releaser = PassedPageReleaser(file, curPtr, bufferEnd);
  }

  /// Continues lexing at `ptr`, which must lie in the text.
  void resetPointer(const char *ptr) { curPtr = ptr; }
  const char *getBufferBegin() const { return bufferStart; }
  const char *getBufferEnd() const { return bufferEnd; }

  /// The reason of the last Token::error.
  StringRef getErrorMessage() const { return errorMessage; }
  /// The `#` of the last `%name#N` lexed, null when the last `%` name had
  /// no result number.
  const char *getResultNumberMark() const { return resultNumberMark; }

private:
  Token formToken(Token::Kind kind, const char *start) {
    return Token(kind, StringRef(start, static_cast<size_t>(curPtr - start)));
  }
  Token emitError(const char *loc, const char *message);

  Token lexIdentifier(const char *start);
  Token lexPrefixedIdentifier(const char *start, Token::Kind kind);
  Token lexAtIdentifier(const char *start);
  Token lexNumber(const char *start);
  Token lexString(const char *start);
  /// Consumes a quoted string body after its opening quote; null on success,
  /// else the error message (curPtr then points at the fault).
  const char *skipStringBody();

  const char *bufferStart;
  const char *curPtr;
  const char *bufferEnd;
  StringRef errorMessage;
  const char *resultNumberMark = nullptr;
  PassedPageReleaser releaser;
};

} // namespace vextal

#endif // VEXTAL_ASM_LEXER_H

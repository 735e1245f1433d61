//===- input_end_test.cpp - Text that ends where readable memory ends ----===//
//
// A mapped file has no terminator after its text, and a file whose size is a
// multiple of the page size ends exactly where the mapping does. Each case
// puts its text against a page that may not be read, so a lexer or parser
// step that looks one byte too far faults instead of passing.
//
//===----------------------------------------------------------------------===//

#include "parser_test_utils.h"

#include "vextal/support/file_buffer.h"

#include <cstring>

#include <sys/mman.h>
#include <unistd.h>

namespace vextal::testing {
namespace {

/// `text` copied to the end of readable pages followed by a page that may
/// not be touched.
class GuardedText {
public:
  explicit GuardedText(const std::string &text) {
    size_t page = static_cast<size_t>(::sysconf(_SC_PAGESIZE));
    size_t textPages = (text.size() + page - 1) / page;
    size = (textPages + 1) * page;
    base = static_cast<char *>(
        ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    char *guard = base + textPages * page;
    std::memcpy(guard - text.size(), text.data(), text.size());
    ::mprotect(guard, page, PROT_NONE);
    this->text = StringRef(guard - text.size(), text.size());
  }
  ~GuardedText() { ::munmap(base, size); }
  GuardedText(const GuardedText &) = delete;
  GuardedText &operator=(const GuardedText &) = delete;

  StringRef text;

private:
  char *base = nullptr;
  size_t size = 0;
};

class InputEnd : public ParserTest {
protected:
  /// "<parsed>" or the single error as "line:col: message".
  std::string parseGuarded(const std::string &text) {
    capture.clear();
    GuardedText guarded(text);
    OwningOpRef<Operation *> op = parseFileBuffer(FileBuffer::fromString(""), guarded.text,
                                                  ParserConfig(&ctx, false), "input.vx");
    if (op)
      return "<parsed>";
    if (capture.size() != 1)
      return "<" + std::to_string(capture.size()) + " diagnostics>";
    const CapturedDiagnostic &diag = capture.getDiagnostics()[0];
    auto loc = dyn_cast<FileLineColLoc>(diag.loc);
    return std::to_string(loc.getLine()) + ":" + std::to_string(loc.getColumn()) + ": " +
           diag.message;
  }
};

TEST_F(InputEnd, EveryTokenKindMayEndTheText) {
  struct Case {
    const char *text;
    const char *expected;
  };
  const Case cases[] = {
      {"\"test.op\"() : () -> ()", "<parsed>"},
      {"// a comment without a line break", "<parsed>"},
      {"\"test.op\"() : () -> () loc(\"f\":1",
       "1:33: expected ':' in file location, but reached the end of the input"},
      {"\"abc", "1:1: expected '\"' in string literal"},
      {"\"ab\\", "1:4: unknown escape in string literal"},
      {"\"ab\\4", "1:4: unknown escape in string literal"},
      {"%", "1:1: invalid SSA name"},
      {"%v#", "1:3: invalid identifier"},
      {"%v#1", "1:1: expected a result name without '#'"},
      {"0x", "1:1: expected operation name"},
      {"1.0e", "1:1: expected operation name"},
      {"@", "1:1: expected symbol name after '@'"},
      {"^", "1:1: invalid block name"},
      {"#", "1:1: invalid identifier"},
      {"-", "1:1: expected operation name"},
      {"\"test.op\"() :", "1:14: expected function type, but reached the end of the input"},
      {"\"test.op\"() {a = 4x", "1:19: expected '}' in attribute dictionary"},
      {"\"test.op\"() : () -> tensor<4x", "1:30: expected type, but reached the end of the input"},
  };
  for (const Case &c : cases) {
    EXPECT_EQ(parseGuarded(c.text), c.expected) << c.text;
    // The same text ending a whole page, as a file of 4096 bytes does.
    std::string padded = std::string(4096 - std::strlen(c.text), ' ') + c.text;
    std::string expected = c.expected;
    if (expected != "<parsed>") {
      size_t colon = expected.find(':');
      size_t column = std::stoul(expected.substr(colon + 1));
      expected = "1:" + std::to_string(column + padded.size() - std::strlen(c.text)) +
                 expected.substr(expected.find(':', colon + 1));
    }
    EXPECT_EQ(parseGuarded(padded), expected) << "page-sized: " << c.text;
  }
}

TEST_F(InputEnd, EmptyText) { EXPECT_EQ(parseGuarded(""), "<parsed>"); }

} // namespace
} // namespace vextal::testing

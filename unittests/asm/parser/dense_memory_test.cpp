//===- dense_memory_test.cpp - The memory a dense literal takes to read ---===//
//
// A dense literal is read into the attribute's storage: besides the parser's
// copy of the text, a 10^7-character literal of i8 elements may take about
// the storage (a third of the text) and no more. Measured as the growth of
// the resident set in a child process (Linux), where the peak can be reset.
//
//===----------------------------------------------------------------------===//

#include "vextal/asm/parser.h"
#include "vextal/ir/context.h"
#include "vextal/ir/diagnostics.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace vextal {
namespace {

/// A `Vm...:` line of /proc/self/status in KiB, or -1.
long readStatusKiB(const std::string &field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line))
    if (line.rfind(field + ":", 0) == 0)
      return std::strtol(line.c_str() + field.size() + 1, nullptr, 10);
  return -1;
}

/// Resets the peak resident set to the current one; false where that is
/// not possible.
bool resetPeak() {
  std::ofstream clear("/proc/self/clear_refs");
  clear << "5";
  clear.flush();
  return clear.good();
}

/// AddressSanitizer's shadow memory and quarantine change what is measured.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kUnderAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kUnderAddressSanitizer = true;
#else
constexpr bool kUnderAddressSanitizer = false;
#endif
#else
constexpr bool kUnderAddressSanitizer = false;
#endif

TEST(DenseLiteralMemory, TakesTheTextAndTheStorage) {
  if (kUnderAddressSanitizer)
    GTEST_SKIP() << "AddressSanitizer changes the memory a parse takes";
  if (readStatusKiB("VmHWM") < 0 || !resetPeak())
    GTEST_SKIP() << "no /proc/self/status or clear_refs";
  // "d, " per i8 element: 3 bytes of text for 1 byte of storage.
  size_t count = 10000000 / 3;
  std::string text = "dense<[";
  text.reserve(count * 3 + 64);
  for (size_t i = 0; i < count; ++i) {
    text += static_cast<char>('0' + i % 10);
    text += ", ";
  }
  text.resize(text.size() - 2);
  text += "]> : tensor<" + std::to_string(count) + "xi8>";

  EXPECT_EXIT(
      {
        VextalContext context;
        ScopedDiagnosticHandler quiet(&context, [](Diagnostic &) {});
        resetPeak();
        long before = readStatusKiB("VmRSS");
        Attribute attr = parseAttribute(text, &context);
        long grown = (readStatusKiB("VmHWM") - before) * 1024;
        // The copy of the text, the storage, and a little slack.
        std::exit(attr && grown < long(text.size() + count + text.size() / 2) ? 0 : 1);
      },
      ::testing::ExitedWithCode(0), "");
}

} // namespace
} // namespace vextal

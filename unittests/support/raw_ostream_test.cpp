//===- raw_ostream_test.cpp - raw_ostream formatting and sinks ------------===//

#include "vextal/support/raw_ostream.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>
#include <unistd.h>

using namespace rimbor;

namespace {

// Runs fn against a string stream and returns what it wrote. There is no flush, so this relies on
// the stream writing straight through to the string, which StringAndVectorStreamsAreAlwaysCurrent
// checks.
std::string print(const std::function<void(raw_ostream &)> &fn) {
  std::string out;
  raw_string_ostream os(out);
  fn(os);
  return out;
}

struct FormatCase {
  const char *name;
  // Stored as a callable so that one table can cover both operator<< and the named calls such as
  // write_hex and indent.
  std::function<void(raw_ostream &)> write;
  const char *expected;
};

class RawOstreamFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(RawOstreamFormat, Prints) { EXPECT_EQ(print(GetParam().write), GetParam().expected); }

// The int8 case casts to int because int8_t is normally a character type and would select a
// character overload. In the escaped case, quotes and backslashes get a backslash, while
// unprintable bytes become a backslash and two uppercase hex digits, so a newline gives \0A.
INSTANTIATE_TEST_SUITE_P(
    Cases, RawOstreamFormat,
    ::testing::Values(
        FormatCase{"zero", [](raw_ostream &os) { os << 0; }, "0"},
        FormatCase{"int64Min", [](raw_ostream &os) { os << INT64_MIN; }, "-9223372036854775808"},
        FormatCase{"uint64Max", [](raw_ostream &os) { os << UINT64_MAX; }, "18446744073709551615"},
        FormatCase{"int8", [](raw_ostream &os) { os << int(int8_t(-128)); }, "-128"},
        FormatCase{"mixed", [](raw_ostream &os) { os << "a" << 'b' << std::string("c") << 1u; },
                   "abc1"},
        FormatCase{"double", [](raw_ostream &os) { os << 1.5 << ' ' << -0.25; }, "1.5 -0.25"},
        FormatCase{"doubleExact", [](raw_ostream &os) { os << 0.1; }, "0.1"},
        FormatCase{"doubleLarge", [](raw_ostream &os) { os << 1e100; }, "1e+100"},
        FormatCase{"doubleSpecial",
                   [](raw_ostream &os) {
                     os << std::numeric_limits<double>::infinity() << ' '
                        << -std::numeric_limits<double>::infinity() << ' '
                        << std::numeric_limits<double>::quiet_NaN();
                   },
                   "inf -inf nan"},
        FormatCase{"hex", [](raw_ostream &os) { os.write_hex(0xdeadbeef); }, "deadbeef"},
        FormatCase{"hexUpperPadded", [](raw_ostream &os) { os.write_hex(0xA, true, 4); }, "000A"},
        FormatCase{"hexZero", [](raw_ostream &os) { os.write_hex(0); }, "0"},
        FormatCase{"pointer",
                   [](raw_ostream &os) { os << reinterpret_cast<const void *>(uintptr_t(0x1234)); },
                   "0x1234"},
        FormatCase{"indent",
                   [](raw_ostream &os) {
                     os << '[';
                     // indent() returns the stream, so the closing bracket can be chained and
                     // shows exactly where the padding ends.
                     os.indent(3) << ']';
                   },
                   "[   ]"},
        FormatCase{"indentLong", [](raw_ostream &os) { os.indent(100); },
                   "                                                                            "
                   "                        "},
        FormatCase{"escaped", [](raw_ostream &os) { os.write_escaped("a\"b\\c\n\x01\x7f"); },
                   "a\\\"b\\\\c\\0A\\01\\7F"}),
    [](const auto &info) { return std::string(info.param.name); });

/// Records every chunk handed to the sink.
class ChunkStream : public raw_ostream {
public:
  explicit ChunkStream(size_t bufferSize) { SetBufferSize(bufferSize); }
  // The flush has to happen here. Once the base destructor runs, the write_impl override can no
  // longer be reached, and buffered bytes would have nowhere to go.
  ~ChunkStream() override { flush(); }

  std::string data;
  int writes = 0;

private:
  void write_impl(const char *ptr, size_t size) override {
    data.append(ptr, size);
    ++writes;
  }
  // Counts only the bytes that have reached the sink. tell() must add what is still buffered, as
  // the next test checks with 10 bytes written and none passed on.
  uint64_t current_pos() const override { return data.size(); }
};

TEST(RawOstream, BuffersSmallWritesAndPassesLargeOnes) {
  ChunkStream os(16);
  for (int i = 0; i < 10; ++i)
    os << 'x';
  EXPECT_EQ(os.writes, 0) << "small writes stay in the buffer";
  EXPECT_EQ(os.tell(), 10u);
  std::string big(100, 'y');
  os << big;
  EXPECT_EQ(os.data, std::string(10, 'x') + big);
  // One write can empty the 10 buffered bytes and another can hand over the large string whole.
  // Feeding 100 bytes through a 16-byte buffer would take more.
  EXPECT_LE(os.writes, 2);
  os << "tail";
  os.flush();
  EXPECT_EQ(os.data, std::string(10, 'x') + big + "tail");
  // After the flush nothing is pending, so the reported position equals the size of the sink.
  EXPECT_EQ(os.tell(), os.data.size());
}

TEST(RawOstream, StringAndVectorStreamsAreAlwaysCurrent) {
  std::string out;
  raw_string_ostream os(out);
  os << "abc";
  // The string is read with no flush and while the stream is still alive.
  EXPECT_EQ(out, "abc");
  SmallVector<char, 8> vec;
  raw_svector_ostream vos(vec);
  vos << "hello, " << 42;
  EXPECT_EQ(vos.str(), "hello, 42");
}

TEST(RawOstream, FileStreamWritesAndReportsErrors) {
  // This must be a writable array, because mkstemp replaces the trailing X characters in place.
  // The test closes the descriptor it gets back and opens the file again by name.
  char path[] = "/tmp/raw_ostream_testXXXXXX";
  int fd = mkstemp(path);
  ASSERT_GE(fd, 0);
  ::close(fd);
  {
    // The inner scope ends the stream's life before the file is read back, so its destructor has
    // written out whatever was still buffered.
    std::error_code ec;
    raw_fd_ostream os(path, ec);
    ASSERT_FALSE(ec);
    // The output runs to tens of thousands of bytes, enough to expect several flushes rather than
    // a single one.
    for (int i = 0; i < 10000; ++i)
      os << i << '\n';
    EXPECT_FALSE(os.has_error());
  }
  std::ifstream in(path);
  std::stringstream contents;
  contents << in.rdbuf();
  std::string expected;
  for (int i = 0; i < 10000; ++i)
    expected += std::to_string(i) + "\n";
  EXPECT_EQ(contents.str(), expected);
  std::remove(path);

  std::error_code ec;
  // The parent directory does not exist, so opening fails and ec is set. Writing to the stream
  // afterwards, and destroying it, must still do no harm.
  raw_fd_ostream bad("/nonexistent-dir/x/y", ec);
  EXPECT_TRUE(ec);
  bad << "discarded";
}

} // namespace

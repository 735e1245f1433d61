//===- file_buffer_test.cpp - Reading, mapping and releasing input files --===//

#include "vextal/support/file_buffer.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include <unistd.h>

using namespace rimbor;

namespace {

/// A file in the test's temporary directory, removed at the end.
class TempFile {
public:
  TempFile(const std::string &name, const std::string &contents)
      : path(::testing::TempDir() + "file_buffer_test_" + std::to_string(::getpid()) + "_" + name) {
    std::ofstream(path, std::ios::binary) << contents;
  }
  ~TempFile() { std::remove(path.c_str()); }

  std::string path;
};

/// The resident kilobytes of the mapping that starts at `start`, from
/// /proc/self/smaps; -1 when there is none.
long residentKiB(const void *start) {
  std::ifstream smaps("/proc/self/smaps");
  std::ostringstream prefix;
  prefix << std::hex << reinterpret_cast<uintptr_t>(start) << "-";
  std::string line;
  bool inMapping = false;
  while (std::getline(smaps, line)) {
    if (line.rfind(prefix.str(), 0) == 0)
      inMapping = true;
    else if (inMapping && line.rfind("Rss:", 0) == 0)
      return std::stol(line.substr(4));
  }
  return -1;
}

/// Reads every page of `text`, so that all of it is resident; returns the
/// sum of the bytes read (used, so that the reads are not optimised away).
unsigned touchAll(StringRef text) {
  unsigned sum = 0;
  for (size_t i = 0; i < text.size(); i += 512)
    sum += static_cast<unsigned char>(text[i]);
  return sum;
}

/// `file` mapped with all its pages resident; null (with a failure) when it
/// cannot be mapped.
std::shared_ptr<const FileBuffer> readResident(const TempFile &file) {
  std::string error;
  std::shared_ptr<const FileBuffer> buffer = FileBuffer::read(file.path, error);
  if (!buffer || !buffer->isMapped()) {
    ADD_FAILURE() << "not mapped: " << error;
    return nullptr;
  }
  if (touchAll(buffer->getText()) == 0)
    ADD_FAILURE() << "nothing read";
  return buffer;
}

std::string patterned(size_t size) {
  std::string text(size, 'x');
  for (size_t i = 0; i < size; ++i)
    text[i] = static_cast<char>('a' + (i * 7 + i / 4096) % 26);
  return text;
}

TEST(FileBuffer, MapsARegularFileAndKeepsTheTextInMemoryOtherwise) {
  TempFile file("regular", "some text\nand more");
  std::string error;
  std::shared_ptr<const FileBuffer> mapped = FileBuffer::read(file.path, error);
  ASSERT_TRUE(mapped) << error;
  EXPECT_TRUE(mapped->isMapped());
  EXPECT_EQ(mapped->getText(), "some text\nand more");

  // An empty file cannot be mapped; it reads as empty text.
  TempFile empty("empty", "");
  std::shared_ptr<const FileBuffer> none = FileBuffer::read(empty.path, error);
  ASSERT_TRUE(none) << error;
  EXPECT_FALSE(none->isMapped());
  EXPECT_EQ(none->getText(), "");

  std::shared_ptr<const FileBuffer> owned = FileBuffer::fromString("held");
  EXPECT_FALSE(owned->isMapped());
  EXPECT_EQ(owned->getText(), "held");
  // Releasing text in memory changes nothing.
  owned->releasePages(owned->getText().begin(), owned->getText().end());
  EXPECT_EQ(owned->getText(), "held");
}

TEST(FileBuffer, ReportsFilesThatCannotBeRead) {
  struct Case {
    std::string path;
    std::string expected;
  };
  std::string missing = ::testing::TempDir() + "file_buffer_test_does_not_exist";
  std::string directory = ::testing::TempDir();
  const Case cases[] = {
      {missing, "cannot open input file '" + missing + "': No such file or directory"},
      {directory, "cannot read input file '" + directory + "'"},
  };
  for (const Case &c : cases) {
    std::string error;
    EXPECT_FALSE(FileBuffer::read(c.path, error)) << c.path;
    EXPECT_EQ(error, c.expected);
  }
}

TEST(FileBuffer, ReleasedPagesLeaveMemoryAndReadBackTheSame) {
  // Not a multiple of the page size: the last, partial page goes too.
  std::string contents = patterned(64 * 4096 + 100);
  TempFile file("release", contents);
  std::shared_ptr<const FileBuffer> buffer = readResident(file);
  ASSERT_TRUE(buffer);
  StringRef text = buffer->getText();
  EXPECT_GE(residentKiB(text.data()), 256);

  // The page holding the end of the range stays.
  buffer->releasePages(text.begin(), text.begin() + 32 * 4096 + 10);
  long half = residentKiB(text.data());
  EXPECT_GE(half, 4 * 32);
  EXPECT_LE(half, 4 * 33 + 4);
  buffer->releasePages(text.begin(), text.end());
  EXPECT_EQ(residentKiB(text.data()), 0);

  EXPECT_EQ(text, contents);
}

TEST(FileBuffer, ReleaserFollowsAReaderAtADistance) {
  const size_t kMiB = size_t(1) << 20;
  std::string contents = patterned(6 * kMiB);
  TempFile file("releaser", contents);
  std::shared_ptr<const FileBuffer> buffer = readResident(file);
  ASSERT_TRUE(buffer);
  StringRef text = buffer->getText();

  PassedPageReleaser releaser(*buffer, text.begin(), text.end());
  // Walk as a reader does, calling only past the mark.
  size_t calls = 0;
  for (const char *p = text.begin(); p < text.begin() + 5 * kMiB; p += 64) {
    if (reinterpret_cast<uintptr_t>(p) >= releaser.getNextMark()) {
      releaser.advance(p);
      ++calls;
    }
  }
  // At 2, 3 and 4 MiB, each giving back what lies more than 1 MiB behind:
  // the first 3 MiB. (The kernel may map a file in huge pages and drop a
  // whole one, so more may go; never what lies ahead of the reader.)
  EXPECT_EQ(calls, 3u);
  long resident = residentKiB(text.data());
  EXPECT_LE(resident, 3 * 1024);
  EXPECT_GE(resident, 2 * 1024);
  EXPECT_EQ(text, contents);

  // Text in memory has nothing to release and never asks to be called.
  std::shared_ptr<const FileBuffer> owned = FileBuffer::fromString(contents);
  PassedPageReleaser idle(*owned, owned->getText().begin(), owned->getText().end());
  EXPECT_EQ(idle.getNextMark(), UINTPTR_MAX);
  EXPECT_EQ(PassedPageReleaser().getNextMark(), UINTPTR_MAX);
}

} // namespace

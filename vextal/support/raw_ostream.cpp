//===- raw_ostream.cpp - Fast output streams ------------------------------===//

#include "vextal/support/raw_ostream.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace rimbor {

// Formats values as text, buffers the bytes and passes them to a sink. The formatters build their
// text in small stack arrays and send it through write(); writeSlow() settles the buffering mode,
// fills the buffer and calls write_impl(), which each stream class implements for a string, a
// vector or a file descriptor. Derived destructors flush themselves, because their write_impl()
// can no longer be reached once the base destructor runs. File errors are stored in errorCode, not
// thrown.
raw_ostream::~raw_ostream() {
  // A subclass that forgot to flush would silently lose data.
  assert(bufferCur == bufferStart && "raw_ostream destroyed with buffered output");
  if (bufferMode == Mode::Buffered)
    delete[] bufferStart;
}

// Pending bytes go out before the old buffer is freed. A size of 0 switches to unbuffered mode.
void raw_ostream::SetBufferSize(size_t size) {
  flush();
  if (bufferMode == Mode::Buffered)
    delete[] bufferStart;
  if (size == 0) {
    bufferStart = bufferCur = bufferEnd = nullptr;
    bufferMode = Mode::Unbuffered;
    return;
  }
  bufferStart = bufferCur = new char[size];
  bufferEnd = bufferStart + size;
  bufferMode = Mode::Buffered;
}

void raw_ostream::SetUnbuffered() { SetBufferSize(0); }

void raw_ostream::flushBuffer() {
  size_t pending = size_t(bufferCur - bufferStart);
  // The cursor is reset before the sink runs, so the buffer already counts as empty during
  // write_impl().
  bufferCur = bufferStart;
  write_impl(bufferStart, pending);
}

raw_ostream &raw_ostream::writeSlow(const char *data, size_t size) {
  if (size == 0)
    return *this;
  // The tied stream is flushed before any of these bytes are stored or written, which keeps its
  // earlier output ahead of them.
  if (tiedTo)
    tiedTo->flush();
  // The buffer is allocated at the first non-empty write that gets here; a preferred size of 0
  // means the stream stays unbuffered.
  if (bufferMode == Mode::LazyBuffer) {
    size_t wanted = preferred_buffer_size();
    if (wanted)
      SetBufferSize(wanted);
    else
      bufferMode = Mode::Unbuffered;
  }
  if (bufferMode == Mode::Unbuffered) {
    write_impl(data, size);
    return *this;
  }
  // With a capacity of 8 and 5 bytes pending, room is 3. A write of 3 just fits and stays pending;
  // a write of 4 fills the buffer, flushes 8 bytes and keeps 1; a write of 20 flushes 8 and sends
  // the other 17 straight to the sink.
  size_t room = size_t(bufferEnd - bufferCur);
  if (size <= room) {
    std::memcpy(bufferCur, data, size);
    bufferCur += size;
    return *this;
  }
  // Fill the buffer, flush, then either buffer the rest or, if it is large,
  // hand it over directly.
  std::memcpy(bufferCur, data, room);
  bufferCur += room;
  data += room;
  size -= room;
  flushBuffer();
  size_t capacity = GetBufferSize();
  if (size >= capacity) {
    write_impl(data, size);
    return *this;
  }
  std::memcpy(bufferCur, data, size);
  bufferCur += size;
  return *this;
}

// Digits are produced from the lowest up, so they are stored backwards from the end of the array.
// The largest 64-bit value has 20 digits, which leaves room for the sign. The do-while makes 0
// print as "0".
raw_ostream &raw_ostream::writeUnsigned(unsigned long long value, bool negative) {
  char digits[24];
  char *end = digits + sizeof(digits);
  char *pos = end;
  do {
    *--pos = char('0' + value % 10);
    value /= 10;
  } while (value);
  if (negative)
    *--pos = '-';
  return write(pos, size_t(end - pos));
}

raw_ostream &raw_ostream::operator<<(double value) {
  if (std::isnan(value))
    return *this << (std::signbit(value) ? "-nan" : "nan");
  if (std::isinf(value))
    return *this << (value < 0 ? "-inf" : "inf");
  char text[64];
  // Without a format argument, to_chars gives the shortest text that reads back as the same
  // double, which fits easily in 64 bytes.
  auto result = std::to_chars(text, text + sizeof(text), value);
  return write(text, size_t(result.ptr - text));
}

raw_ostream &raw_ostream::operator<<(const void *ptr) {
  *this << "0x";
  return write_hex(reinterpret_cast<uintptr_t>(ptr));
}

// minWidth pads with zeros but never truncates: with a width of 2, 10 gives "0a" and 0xabc still
// gives "abc".
raw_ostream &raw_ostream::write_hex(uint64_t value, bool upperCase, unsigned minWidth) {
  const char *alphabet = upperCase ? "0123456789ABCDEF" : "0123456789abcdef";
  char digits[16];
  char *end = digits + sizeof(digits);
  char *pos = end;
  do {
    *--pos = alphabet[value & 15];
    value >>= 4;
  } while (value);
  for (size_t width = size_t(end - pos); width < minWidth; ++width)
    *this << '0';
  return write(pos, size_t(end - pos));
}

raw_ostream &raw_ostream::write_escaped(StringRef str) {
  for (char c : str) {
    // char may be signed, so the range tests and the hex output need the unsigned value.
    auto byte = static_cast<unsigned char>(c);
    if (c == '\\' || c == '"') {
      *this << '\\' << c;
    } else if (byte >= 0x20 && byte < 0x7f) {
      *this << c;
    } else {
      *this << '\\';
      // Two digits are needed even for small bytes: a newline becomes \0A.
      write_hex(byte, /*upperCase=*/true, /*minWidth=*/2);
    }
  }
  return *this;
}

raw_ostream &raw_ostream::indent(unsigned count) {
  static const char spaces[] = "                                                                ";
  constexpr unsigned chunk = sizeof(spaces) - 1;
  while (count > chunk) {
    write(spaces, chunk);
    count -= chunk;
  }
  return write(spaces, count);
}

//===----------------------------------------------------------------------===//
// String and vector streams
//===----------------------------------------------------------------------===//

raw_string_ostream::~raw_string_ostream() { flush(); }

void raw_string_ostream::write_impl(const char *data, size_t size) { target.append(data, size); }

raw_svector_ostream::~raw_svector_ostream() { flush(); }

void raw_svector_ostream::write_impl(const char *data, size_t size) {
  target.append(data, data + size);
}

raw_null_ostream::~raw_null_ostream() { flush(); }

//===----------------------------------------------------------------------===//
// File streams
//===----------------------------------------------------------------------===//

raw_fd_ostream::raw_fd_ostream(StringRef path, std::error_code &ec) {
  ec = std::error_code();
  if (path == "-") {
    fd = STDOUT_FILENO;
    return;
  }
  std::string name = path.str();
  int opened;
  // An open interrupted by a signal is tried again; other failures are reported through ec and
  // kept in errorCode.
  do {
    opened = ::open(name.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  } while (opened < 0 && errno == EINTR);
  if (opened < 0) {
    ec = std::error_code(errno, std::generic_category());
    errorCode = ec;
    return;
  }
  fd = opened;
  shouldClose = true;
}

raw_fd_ostream::raw_fd_ostream(int fd, bool shouldClose, bool unbuffered)
    : raw_ostream(unbuffered ? BufferKind::Unbuffered : BufferKind::Buffered), fd(fd),
      shouldClose(shouldClose) {}

raw_fd_ostream::~raw_fd_ostream() {
  // Also after a failed open: buffered output must be dropped through the sink.
  flush();
  if (fd >= 0 && shouldClose)
    ::close(fd);
  fd = -1;
}

// The flush must come before fd is cleared, since write_impl() drops bytes once fd is negative. An
// error already recorded is not replaced by one from closing, and a second call does nothing.
void raw_fd_ostream::close() {
  if (fd < 0)
    return;
  flush();
  if (shouldClose && ::close(fd) < 0 && !errorCode)
    errorCode = std::error_code(errno, std::generic_category());
  fd = -1;
}

bool raw_fd_ostream::is_displayed() const { return fd >= 0 && ::isatty(fd); }

// position counts the bytes handed over, including those dropped for lack of a descriptor or after
// an error.
void raw_fd_ostream::write_impl(const char *data, size_t size) {
  position += size;
  if (fd < 0)
    return;
  while (size) {
    ssize_t written = ::write(fd, data, size);
    if (written < 0) {
      // These two errors are retried at once, so a full non-blocking descriptor keeps the caller
      // in this loop until it accepts data.
      if (errno == EINTR || errno == EAGAIN)
        continue;
      errorCode = std::error_code(errno, std::generic_category());
      return;
    }
    // A write may be partial: if 4 of 10 bytes are taken, the next round sends the remaining 6.
    data += written;
    size -= size_t(written);
  }
}

raw_ostream &outs() {
  static raw_fd_ostream stream(STDOUT_FILENO, false);
  return stream;
}

// Standard error is unbuffered, so its messages reach the descriptor without a flush. The static
// flag makes the tie to outs() happen once, on first use.
raw_ostream &errs() {
  static raw_fd_ostream stream(STDERR_FILENO, false, /*unbuffered=*/true);
  // Pending standard output goes first so the two keep their order.
  static const bool tied = (stream.tie(&outs()), true);
  (void)tied;
  return stream;
}

raw_ostream &nulls() {
  static raw_null_ostream stream;
  return stream;
}

} // namespace rimbor

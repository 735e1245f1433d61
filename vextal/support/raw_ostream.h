//===- raw_ostream.h - Fast output streams ----------------------*- C++ -*-===//
//
// raw_ostream is a small, fast output stream without locales or format state.
// Output is collected in a buffer and handed to the sink (write_impl) in
// large pieces. The string and vector streams write straight into their
// target, so the target is always up to date.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_RAW_OSTREAM_H
#define VEXTAL_SUPPORT_RAW_OSTREAM_H

#include "vextal/support/small_vector.h"
#include "vextal/support/string_ref.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <system_error>

namespace rimbor {

class raw_ostream {
public:
  enum class BufferKind { Unbuffered, Buffered };

  explicit raw_ostream(BufferKind kind = BufferKind::Buffered)
      : bufferMode(kind == BufferKind::Buffered ? Mode::LazyBuffer : Mode::Unbuffered) {}
  raw_ostream(const raw_ostream &) = delete;
  raw_ostream &operator=(const raw_ostream &) = delete;
  /// Subclasses must flush in their own destructor; by the time this runs the
  /// sink is gone.
  virtual ~raw_ostream();

  /// Bytes written so far, including those still buffered.
  uint64_t tell() const { return current_pos() + size_t(bufferCur - bufferStart); }

  void flush() {
    if (bufferCur != bufferStart)
      flushBuffer();
  }

  /// Replaces the buffer with one of `size` bytes (0 means unbuffered).
  void SetBufferSize(size_t size);
  void SetUnbuffered();
  size_t GetBufferSize() const { return size_t(bufferEnd - bufferStart); }

  /// Flushes `other` before every write to this stream (like stderr after
  /// stdout), so that interleaved output keeps its order.
  void tie(raw_ostream *other) { tiedTo = other; }

  raw_ostream &write(const char *data, size_t size) {
    if (size_t(bufferEnd - bufferCur) >= size && size) {
      std::memcpy(bufferCur, data, size);
      bufferCur += size;
      return *this;
    }
    return writeSlow(data, size);
  }
  raw_ostream &write(unsigned char c) {
    if (bufferCur < bufferEnd) {
      *bufferCur++ = char(c);
      return *this;
    }
    char ch = char(c);
    return writeSlow(&ch, 1);
  }

  raw_ostream &operator<<(char c) { return write(static_cast<unsigned char>(c)); }
  raw_ostream &operator<<(unsigned char c) { return write(c); }
  raw_ostream &operator<<(signed char c) { return write(static_cast<unsigned char>(c)); }
  raw_ostream &operator<<(StringRef str) { return write(str.data(), str.size()); }
  raw_ostream &operator<<(const char *str) { return *this << StringRef(str); }
  raw_ostream &operator<<(const std::string &str) { return write(str.data(), str.size()); }
  raw_ostream &operator<<(std::string_view str) { return write(str.data(), str.size()); }
  raw_ostream &operator<<(const SmallVectorImpl<char> &str) {
    return write(str.data(), str.size());
  }

  raw_ostream &operator<<(int value) { return writeSigned(value); }
  raw_ostream &operator<<(long value) { return writeSigned(value); }
  raw_ostream &operator<<(long long value) { return writeSigned(value); }
  raw_ostream &operator<<(unsigned value) { return writeUnsigned(value); }
  raw_ostream &operator<<(unsigned long value) { return writeUnsigned(value); }
  raw_ostream &operator<<(unsigned long long value) { return writeUnsigned(value); }
  raw_ostream &operator<<(short value) { return writeSigned(value); }
  raw_ostream &operator<<(unsigned short value) { return writeUnsigned(value); }
  /// Shortest text that reads back as the same double ("1.5", "1e+100",
  /// "inf", "nan").
  raw_ostream &operator<<(double value);
  raw_ostream &operator<<(float value) { return *this << double(value); }
  /// "0x" followed by the address in lower-case hex.
  raw_ostream &operator<<(const void *ptr);
  raw_ostream &operator<<(std::nullptr_t) { return *this << static_cast<const void *>(nullptr); }

  /// Lower-case (or upper-case) hex digits of `value`, no prefix, at least
  /// `minWidth` digits (zero padded).
  raw_ostream &write_hex(uint64_t value, bool upperCase = false, unsigned minWidth = 0);

  /// Writes `str` with '\\' and '"' escaped and every other byte outside
  /// printable ASCII as '\\' plus two upper-case hex digits, so that it can sit
  /// between double quotes.
  raw_ostream &write_escaped(StringRef str);

  /// `count` spaces.
  raw_ostream &indent(unsigned count);

  /// Whether this stream writes to a terminal (never, unless a file stream
  /// says so).
  virtual bool is_displayed() const { return false; }

protected:
  /// Writes `size` bytes to the sink.
  virtual void write_impl(const char *data, size_t size) = 0;
  /// Bytes handed to the sink so far.
  virtual uint64_t current_pos() const = 0;
  /// The buffer size to use when buffering starts.
  virtual size_t preferred_buffer_size() const { return 4096; }

private:
  enum class Mode { Unbuffered, LazyBuffer, Buffered };

  raw_ostream &writeSlow(const char *data, size_t size);
  void flushBuffer();
  raw_ostream &writeUnsigned(unsigned long long value, bool negative = false);
  template <typename T> raw_ostream &writeSigned(T value) {
    if (value < 0)
      // Negate without signed overflow, also at the minimum.
      return writeUnsigned(0ULL - static_cast<unsigned long long>(value), true);
    return writeUnsigned(static_cast<unsigned long long>(value));
  }

  char *bufferStart = nullptr;
  char *bufferCur = nullptr;
  char *bufferEnd = nullptr;
  Mode bufferMode;
  raw_ostream *tiedTo = nullptr;
};

/// Appends to a std::string.
class raw_string_ostream : public raw_ostream {
public:
  explicit raw_string_ostream(std::string &target)
      : raw_ostream(BufferKind::Unbuffered), target(target) {}
  ~raw_string_ostream() override;

  /// The target string (always current: this stream does not buffer).
  std::string &str() { return target; }
  void reserveExtraSpace(size_t extra) { target.reserve(target.size() + extra); }

private:
  void write_impl(const char *data, size_t size) override;
  uint64_t current_pos() const override { return target.size(); }

  std::string &target;
};

/// Appends to a SmallVector<char>.
class raw_svector_ostream : public raw_ostream {
public:
  explicit raw_svector_ostream(SmallVectorImpl<char> &target)
      : raw_ostream(BufferKind::Unbuffered), target(target) {}
  ~raw_svector_ostream() override;

  StringRef str() const { return StringRef(target.data(), target.size()); }

private:
  void write_impl(const char *data, size_t size) override;
  uint64_t current_pos() const override { return target.size(); }

  SmallVectorImpl<char> &target;
};

/// Writes to a file descriptor.
class raw_fd_ostream : public raw_ostream {
public:
  /// Opens (creating or truncating) `path` for writing; "-" means stdout. On
  /// failure `ec` is set and output is discarded.
  raw_fd_ostream(StringRef path, std::error_code &ec);
  /// Writes to an open descriptor, closing it on destruction if asked to.
  raw_fd_ostream(int fd, bool shouldClose, bool unbuffered = false);
  ~raw_fd_ostream() override;

  /// Flushes and closes the descriptor.
  void close();
  bool has_error() const { return static_cast<bool>(errorCode); }
  std::error_code error() const { return errorCode; }
  void clear_error() { errorCode = std::error_code(); }
  int get_fd() const { return fd; }
  bool is_displayed() const override;

private:
  void write_impl(const char *data, size_t size) override;
  uint64_t current_pos() const override { return position; }
  size_t preferred_buffer_size() const override { return 16384; }

  int fd = -1;
  bool shouldClose = false;
  uint64_t position = 0;
  std::error_code errorCode;
};

/// Discards everything.
class raw_null_ostream : public raw_ostream {
public:
  raw_null_ostream() : raw_ostream(BufferKind::Unbuffered) {}
  ~raw_null_ostream() override;

private:
  void write_impl(const char *, size_t size) override { position += size; }
  uint64_t current_pos() const override { return position; }

  uint64_t position = 0;
};

/// Standard output (buffered).
raw_ostream &outs();
/// Standard error (unbuffered, tied to outs()).
raw_ostream &errs();
/// A stream that discards its output.
raw_ostream &nulls();

} // namespace rimbor

#endif // VEXTAL_SUPPORT_RAW_OSTREAM_H

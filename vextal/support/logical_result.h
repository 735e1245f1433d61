//===- logical_result.h - Success/failure results ---------------*- C++ -*-===//
//
// LogicalResult is a success/failure flag that must not be mistaken for a
// bool (whose "true" would be ambiguous). FailureOr<T> carries a value on
// success. ParseResult converts to true on failure so that parser code can
// chain `if (parseA() || parseB()) return failure();`.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_SUPPORT_LOGICAL_RESULT_H
#define VEXTAL_SUPPORT_LOGICAL_RESULT_H

#include <cassert>
#include <optional>
#include <type_traits>
#include <utility>

namespace rimbor {

class [[nodiscard]] LogicalResult {
public:
  static LogicalResult success(bool isSuccess = true) { return LogicalResult(isSuccess); }
  static LogicalResult failure(bool isFailure = true) { return LogicalResult(!isFailure); }

  bool succeeded() const { return isSuccess; }
  bool failed() const { return !isSuccess; }

  friend bool operator==(LogicalResult lhs, LogicalResult rhs) {
    return lhs.isSuccess == rhs.isSuccess;
  }

private:
  explicit LogicalResult(bool isSuccess) : isSuccess(isSuccess) {}

  bool isSuccess;
};

inline LogicalResult success(bool isSuccess = true) { return LogicalResult::success(isSuccess); }
inline LogicalResult failure(bool isFailure = true) { return LogicalResult::failure(isFailure); }
inline bool succeeded(LogicalResult result) { return result.succeeded(); }
inline bool failed(LogicalResult result) { return result.failed(); }

/// A value of type T on success, nothing on failure.
template <typename T> class [[nodiscard]] FailureOr : public std::optional<T> {
public:
  FailureOr() : FailureOr(failure()) {}
  FailureOr(LogicalResult result) {
    assert(failed(result) && "success must be given a value");
    (void)result;
  }
  FailureOr(T &&value) : std::optional<T>(std::move(value)) {}
  FailureOr(const T &value) : std::optional<T>(value) {}
  template <typename U>
  requires(std::is_constructible_v<T, U> && !std::is_same_v<std::remove_cvref_t<U>, T>)
      FailureOr(const FailureOr<U> &other)
      : std::optional<T>(failed(other) ? std::optional<T>() : std::optional<T>(T(*other))) {}

  operator LogicalResult() const { return success(this->has_value()); }

private:
  // Testing the value as a bool would read as success/failure ambiguously;
  // callers use succeeded()/failed().
  using std::optional<T>::operator bool;
};

/// A LogicalResult that converts to true on failure.
class [[nodiscard]] ParseResult : public LogicalResult {
public:
  ParseResult(LogicalResult result = success()) : LogicalResult(result) {}

  explicit operator bool() const { return failed(); }
};

} // namespace rimbor

#endif // VEXTAL_SUPPORT_LOGICAL_RESULT_H

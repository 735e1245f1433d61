//===- diagnostics.h - Located error, warning and note reporting -*- C++ -*-===//
//
// A Diagnostic holds a severity, a location, its message text and attached
// notes. It is built through an InFlightDiagnostic, which reports it to the
// context's DiagnosticEngine when it goes out of scope. Handlers registered
// on the engine see diagnostics newest first; without one that accepts a
// diagnostic, it is printed to stderr.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_IR_DIAGNOSTICS_H
#define VEXTAL_IR_DIAGNOSTICS_H

#include "vextal/ir/attribute.h"
#include "vextal/ir/context.h"
#include "vextal/ir/location.h"
#include "vextal/ir/type.h"
#include "vextal/ir/value.h"
#include "vextal/support/imports.h"

#include <concepts>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>

namespace vextal {
class VextalContext;
class DiagnosticEngine;
class Operation;

enum class DiagnosticSeverity { Note, Warning, Error, Remark };

/// "error", "warning", "note" or "remark".
StringRef getSeverityName(DiagnosticSeverity severity);

class Diagnostic {
public:
  Diagnostic(Location loc, DiagnosticSeverity severity) : loc(loc), severity(severity) {}
  Diagnostic(Diagnostic &&) = default;
  Diagnostic &operator=(Diagnostic &&) = default;

  Location getLocation() const { return loc; }
  DiagnosticSeverity getSeverity() const { return severity; }
  /// The message text (without location or severity).
  const std::string &str() const { return message; }

  Diagnostic &operator<<(StringRef text) {
    message.append(text.data(), text.size());
    return *this;
  }
  Diagnostic &operator<<(const char *text) { return *this << StringRef(text); }
  Diagnostic &operator<<(const std::string &text) { return *this << StringRef(text); }
  Diagnostic &operator<<(char c) {
    message.push_back(c);
    return *this;
  }
  template <typename T>
  requires(std::is_integral_v<T> && !std::is_same_v<T, char> &&
           !std::is_same_v<T, bool>) Diagnostic &
  operator<<(T value) {
    message += std::to_string(value);
    return *this;
  }
  Diagnostic &operator<<(bool value) { return *this << (value ? "true" : "false"); }
  Diagnostic &operator<<(double value);
  /// Types and attributes print bare, in their textual form.
  Diagnostic &operator<<(Type type);
  Diagnostic &operator<<(Attribute attr);
  /// A value prints as its SSA name (`%0`, `%arg1`) once the text printer is
  /// installed in its context (asm_hooks.h), else as Value::print describes
  /// it.
  Diagnostic &operator<<(Value value);
  /// An operation prints in its generic form on one line, regions elided
  /// (`%r = "test.loop"(%a) ({...}) : (index) -> index`), once the text
  /// printer is installed in its context; else as its quoted name.
  Diagnostic &operator<<(Operation &op);
  Diagnostic &operator<<(Operation *op);
  /// An op class prints as its operation.
  template <typename OpT>
  requires requires(const OpT &op) {
    { op.getOperation() } -> std::convertible_to<Operation *>;
  }
  Diagnostic &operator<<(const OpT &op) { return *this << op.getOperation(); }
  /// A list prints its elements separated by ", ".
  template <typename T> Diagnostic &operator<<(ArrayRef<T> values) {
    for (size_t i = 0; i < values.size(); ++i) {
      if (i)
        *this << ", ";
      *this << values[i];
    }
    return *this;
  }
  /// Anything else with `void print(raw_ostream &) const`.
  template <typename T>
  requires(!std::is_convertible_v<const T &, Type> &&
           !std::is_convertible_v<const T &, Attribute> &&
           !std::is_convertible_v<const T &, Value> &&
           !std::is_convertible_v<const T &, StringRef> &&
           !std::is_convertible_v<const T &, Operation *> &&
           requires(const T &v, raw_ostream &os) { v.print(os); }) Diagnostic &
  operator<<(const T &value) {
    std::string text;
    {
      raw_string_ostream os(text);
      value.print(os);
    }
    return *this << StringRef(text);
  }

  /// Attaches a note, at `noteLoc` or else at this diagnostic's location.
  Diagnostic &attachNote(std::optional<Location> noteLoc = std::nullopt);
  ArrayRef<std::unique_ptr<Diagnostic>> getNotes() const { return notes; }

  /// Prints the message text.
  void print(raw_ostream &os) const;

private:
  Location loc;
  DiagnosticSeverity severity;
  std::string message;
  std::vector<std::unique_ptr<Diagnostic>> notes;
};

/// A diagnostic being built; reported when destroyed (or on `report`).
/// Converts to a failed LogicalResult so `return emitError(loc) << ...;` works.
class InFlightDiagnostic {
public:
  InFlightDiagnostic() = default;
  InFlightDiagnostic(DiagnosticEngine *engine, Diagnostic &&diag)
      : engine(engine), diag(std::move(diag)) {}
  InFlightDiagnostic(InFlightDiagnostic &&other) noexcept
      : engine(other.engine), diag(std::move(other.diag)) {
    other.engine = nullptr;
    other.diag.reset();
  }
  InFlightDiagnostic &operator=(InFlightDiagnostic &&other) noexcept;
  InFlightDiagnostic(const InFlightDiagnostic &) = delete;
  InFlightDiagnostic &operator=(const InFlightDiagnostic &) = delete;
  ~InFlightDiagnostic();

  template <typename T> InFlightDiagnostic &operator<<(T &&value) & {
    if (isActive())
      *diag << std::forward<T>(value);
    return *this;
  }
  template <typename T> InFlightDiagnostic &&operator<<(T &&value) && {
    if (isActive())
      *diag << std::forward<T>(value);
    return std::move(*this);
  }

  /// Attaches a note; only valid on an active diagnostic.
  Diagnostic &attachNote(std::optional<Location> noteLoc = std::nullopt);

  /// Reports now; later streaming is ignored.
  void report();
  /// Drops the diagnostic without reporting it.
  void abandon();
  bool isActive() const { return diag.has_value(); }
  Diagnostic *getUnderlyingDiagnostic() { return diag ? &*diag : nullptr; }

  operator LogicalResult() const { return failure(); }
  operator ParseResult() const { return ParseResult(failure()); }
  template <typename T> operator FailureOr<T>() const { return failure(); }

private:
  DiagnosticEngine *engine = nullptr;
  std::optional<Diagnostic> diag;
};

class DiagnosticEngine {
public:
  using HandlerID = uint64_t;
  /// Returns success when it handled the diagnostic; failure passes it on to
  /// the next (older) handler.
  using HandlerTy = std::function<LogicalResult(Diagnostic &)>;
  /// Maps (file name, 1-based line) to that line's text, when known.
  using SourceLineProvider = std::function<std::optional<std::string>(StringRef, unsigned)>;

  DiagnosticEngine();
  ~DiagnosticEngine();
  DiagnosticEngine(const DiagnosticEngine &) = delete;
  DiagnosticEngine &operator=(const DiagnosticEngine &) = delete;

  HandlerID registerHandler(HandlerTy handler);
  /// A handler that returns nothing handles every diagnostic.
  template <typename F>
  requires(std::is_invocable_r_v<void, F, Diagnostic &> &&
           !std::is_invocable_r_v<LogicalResult, F, Diagnostic &>) HandlerID
      registerHandler(F &&handler) {
    return registerHandler(HandlerTy([fn = std::forward<F>(handler)](Diagnostic &diag) mutable {
      fn(diag);
      return success();
    }));
  }
  void eraseHandler(HandlerID id);

  InFlightDiagnostic emit(Location loc, DiagnosticSeverity severity) {
    return InFlightDiagnostic(this, Diagnostic(loc, severity));
  }
  /// Runs the handlers, newest first; prints to stderr when none handles it.
  void emit(Diagnostic &&diag);

  /// The provider asked for files that have no provider of their own.
  void setSourceLineProvider(SourceLineProvider provider);
  /// The provider of buffer `name`, lines `firstLine` to `lastLine`. Several
  /// buffers may share a name when they hold different lines (chunks of one
  /// file); one whose lines overlap an earlier one's replaces it.
  void setSourceLineProvider(StringRef name, unsigned firstLine, unsigned lastLine,
                             SourceLineProvider provider);
  /// Renders `file:line:col: error: message`, the source line with a caret
  /// when a provider knows it, then the notes the same way.
  void render(raw_ostream &os, const Diagnostic &diag) const;

private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

/// Registers a handler for the lifetime of this object.
class ScopedDiagnosticHandler {
public:
  template <typename F>
  ScopedDiagnosticHandler(VextalContext *ctx, F &&handler)
      : ctx(ctx), id(registerOn(ctx, std::forward<F>(handler))) {}
  ~ScopedDiagnosticHandler();
  ScopedDiagnosticHandler(const ScopedDiagnosticHandler &) = delete;
  ScopedDiagnosticHandler &operator=(const ScopedDiagnosticHandler &) = delete;

protected:
  explicit ScopedDiagnosticHandler(VextalContext *ctx) : ctx(ctx) {}
  template <typename F> void setHandler(F &&handler) {
    id = registerOn(ctx, std::forward<F>(handler));
  }

private:
  template <typename F> static DiagnosticEngine::HandlerID registerOn(VextalContext *ctx, F &&h);

  VextalContext *ctx;
  DiagnosticEngine::HandlerID id = 0;
};

/// One captured diagnostic with its notes.
struct CapturedDiagnostic {
  DiagnosticSeverity severity;
  Location loc;
  std::string message;
  std::vector<CapturedDiagnostic> notes;
};

/// Captures every diagnostic reported while it lives (for tests and clients).
class DiagnosticCapture : public ScopedDiagnosticHandler {
public:
  explicit DiagnosticCapture(VextalContext *ctx);

  const std::vector<CapturedDiagnostic> &getDiagnostics() const { return captured; }
  size_t size() const { return captured.size(); }
  bool empty() const { return captured.empty(); }
  /// Messages of the captured diagnostics (not notes), in order.
  std::vector<std::string> getMessages() const;
  /// Each diagnostic rendered as "severity: message" lines, notes included,
  /// each line led by its location when asked.
  std::string str(bool withLocations = false) const;
  void clear() { captured.clear(); }

private:
  std::vector<CapturedDiagnostic> captured;
};

InFlightDiagnostic emitError(Location loc);
InFlightDiagnostic emitError(Location loc, StringRef message);
InFlightDiagnostic emitWarning(Location loc);
InFlightDiagnostic emitWarning(Location loc, StringRef message);
InFlightDiagnostic emitRemark(Location loc);
InFlightDiagnostic emitRemark(Location loc, StringRef message);

/// Streams `args` into a diagnostic from `emitError` when one is given, and
/// fails either way: the form checked constructors report through.
template <typename... Args> LogicalResult emitOptionalError(EmitErrorFn emitError, Args &&...args) {
  if (emitError) {
    InFlightDiagnostic diag = emitError();
    (diag << ... << std::forward<Args>(args));
  }
  return failure();
}

template <typename F>
DiagnosticEngine::HandlerID ScopedDiagnosticHandler::registerOn(VextalContext *ctx, F &&h) {
  return ctx->getDiagEngine().registerHandler(std::forward<F>(h));
}
} // namespace vextal

#endif // VEXTAL_IR_DIAGNOSTICS_H

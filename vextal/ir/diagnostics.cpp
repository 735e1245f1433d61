//===- diagnostics.cpp - Located error, warning and note reporting --------===//

#include "vextal/ir/diagnostics.h"

#include "vextal/ir/asm_hooks.h"
#include "vextal/ir/context.h"
#include "vextal/ir/operation.h"

#include <algorithm>
#include <mutex>

namespace vextal {

// Builds diagnostic messages, delivers them to handlers and renders them as text. The emit helpers
// find the engine through the location's context and return an in-flight object that owns the
// diagnostic while text is streamed in. Reporting or destroying that object moves the diagnostic
// into the engine, which offers it to its handlers, newest first, and prints to stderr if none
// succeeds. Handlers and source-line providers share one recursive mutex, which stays held while
// handlers run. Scoped handlers register with the same engine, and the capturing one copies what
// it receives into plain values.
StringRef getSeverityName(DiagnosticSeverity severity) {
  switch (severity) {
  case DiagnosticSeverity::Note:
    return "note";
  case DiagnosticSeverity::Warning:
    return "warning";
  case DiagnosticSeverity::Error:
    return "error";
  case DiagnosticSeverity::Remark:
    return "remark";
  }
  // Reached only for a value outside the enumerators, which is then labelled as an error.
  return "error";
}

//===----------------------------------------------------------------------===//
// Diagnostic
//===----------------------------------------------------------------------===//

Diagnostic &Diagnostic::operator<<(double value) {
  std::string text;
  {
    // The inner scope ends the stream before the text is read, so nothing can still sit in its
    // buffer.
    raw_string_ostream os(text);
    os << value;
  }
  return *this << StringRef(text);
}

Diagnostic &Diagnostic::operator<<(Type type) {
  raw_string_ostream os(message);
  type.print(os);
  return *this;
}

Diagnostic &Diagnostic::operator<<(Attribute attr) {
  raw_string_ostream os(message);
  attr.print(os);
  return *this;
}

namespace {
const OpPrintHooks *getOpPrintHooks(VextalContext *context) {
  return context->getAsmHooks().getOpPrintHooks();
}
} // namespace

Diagnostic &Diagnostic::operator<<(Value value) {
  raw_string_ostream os(message);
  // A null value has no context to ask for hooks, so it skips the lookup and goes to its own
  // print.
  const OpPrintHooks *hooks = value ? getOpPrintHooks(value.getContext()) : nullptr;
  if (hooks)
    hooks->printValue(value, os);
  else
    value.print(os);
  return *this;
}

Diagnostic &Diagnostic::operator<<(Operation &op) {
  raw_string_ostream os(message);
  if (const OpPrintHooks *hooks = getOpPrintHooks(op.getContext()))
    hooks->printOperationLine(&op, os);
  else
    os << '"' << op.getName().getStringRef() << '"';
  return *this;
}

Diagnostic &Diagnostic::operator<<(Operation *op) {
  if (!op)
    return *this << "<<NULL OPERATION>>";
  return *this << *op;
}

// Notes live on the heap, so the returned reference stays valid when a later note makes the vector
// reallocate or when the parent diagnostic is moved.
Diagnostic &Diagnostic::attachNote(std::optional<Location> noteLoc) {
  notes.push_back(std::make_unique<Diagnostic>(noteLoc.value_or(loc), DiagnosticSeverity::Note));
  return *notes.back();
}

void Diagnostic::print(raw_ostream &os) const { os << message; }

//===----------------------------------------------------------------------===//
// InFlightDiagnostic
//===----------------------------------------------------------------------===//

InFlightDiagnostic &InFlightDiagnostic::operator=(InFlightDiagnostic &&other) noexcept {
  // Without this test a self-move would report the diagnostic and then clear it.
  if (this != &other) {
    // The diagnostic held so far is reported before it is overwritten; otherwise it would be lost
    // silently.
    report();
    engine = other.engine;
    diag = std::move(other.diag);
    other.engine = nullptr;
    // A moved-from optional still holds a value, so without the reset the source would go on
    // counting as active.
    other.diag.reset();
  }
  return *this;
}

// A bare statement such as emitError(loc) << "x"; therefore reports at its semicolon, when the
// temporary dies.
InFlightDiagnostic::~InFlightDiagnostic() { report(); }

Diagnostic &InFlightDiagnostic::attachNote(std::optional<Location> noteLoc) {
  assert(isActive() && "attaching a note to a reported diagnostic");
  return diag->attachNote(noteLoc);
}

// Clearing both members afterwards makes a second call, or the destructor after an explicit
// report, do nothing. A default-constructed object has no engine and reports nothing.
void InFlightDiagnostic::report() {
  if (diag && engine)
    engine->emit(std::move(*diag));
  diag.reset();
  engine = nullptr;
}

void InFlightDiagnostic::abandon() {
  diag.reset();
  engine = nullptr;
}

//===----------------------------------------------------------------------===//
// DiagnosticEngine
//===----------------------------------------------------------------------===//

struct DiagnosticEngine::Impl {
  // Recursive: a handler may itself report (e.g. a note about a failure).
  std::recursive_mutex mutex;
  // Kept in registration order, oldest first; emit walks it backwards.
  std::vector<std::pair<HandlerID, HandlerTy>> handlers;
  // Starts at 1 because ScopedDiagnosticHandler uses 0 for "nothing registered".
  HandlerID nextID = 1;
  SourceLineProvider sourceLines;
  // Both line bounds are inclusive.
  struct BufferLines {
    std::string name;
    unsigned firstLine, lastLine;
    SourceLineProvider provider;
  };
  std::vector<BufferLines> buffers;

  /// The line's text from the buffer of that name holding it, else from the
  /// fallback provider. Requires `mutex`.
  std::optional<std::string> getLine(StringRef file, unsigned line) const {
    // A matching buffer whose provider returns nothing does not end the search; the fallback is
    // still asked.
    for (auto it = buffers.rbegin(); it != buffers.rend(); ++it)
      if (it->name == std::string_view(file) && it->firstLine <= line && line <= it->lastLine)
        if (std::optional<std::string> text = it->provider(file, line))
          return text;
    if (sourceLines)
      return sourceLines(file, line);
    return std::nullopt;
  }
};

// Constructor and destructor are defined here because Impl is an incomplete type in the header.
DiagnosticEngine::DiagnosticEngine() : impl(std::make_unique<Impl>()) {}
DiagnosticEngine::~DiagnosticEngine() = default;

DiagnosticEngine::HandlerID DiagnosticEngine::registerHandler(HandlerTy handler) {
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  HandlerID id = impl->nextID++;
  impl->handlers.emplace_back(id, std::move(handler));
  return id;
}

// An unknown id is ignored.
void DiagnosticEngine::eraseHandler(HandlerID id) {
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  for (auto it = impl->handlers.begin(); it != impl->handlers.end(); ++it) {
    if (it->first == id) {
      impl->handlers.erase(it);
      return;
    }
  }
}

// The lock is held through the handlers and the printing, so diagnostics from several threads are
// dealt with one at a time. Handlers get a mutable reference, so one that declines can still
// change what the next one sees.
void DiagnosticEngine::emit(Diagnostic &&diag) {
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  // Newest first. Indexing (not iterators) tolerates a handler that
  // registers or erases handlers.
  for (size_t i = impl->handlers.size(); i > 0; --i) {
    // The list may have shrunk: if the newest of three handlers erases two and declines, index 2
    // is skipped and index 1 still runs.
    if (i > impl->handlers.size())
      continue;
    // Runs a copy, so a handler that erases itself or makes the vector grow does not destroy the
    // callable being executed.
    HandlerTy handler = impl->handlers[i - 1].second;
    if (succeeded(handler(diag)))
      return;
  }
  raw_ostream &os = errs();
  render(os, diag);
  os.flush();
}

void DiagnosticEngine::setSourceLineProvider(SourceLineProvider provider) {
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  impl->sourceLines = std::move(provider);
}

void DiagnosticEngine::setSourceLineProvider(StringRef name, unsigned firstLine, unsigned lastLine,
                                             SourceLineProvider provider) {
  std::lock_guard<std::recursive_mutex> lock(impl->mutex);
  std::vector<Impl::BufferLines> &buffers = impl->buffers;
  // A buffer read again (the same file parsed twice) replaces the old one,
  // so the engine does not keep every text it ever saw.
  std::erase_if(buffers, [&](const Impl::BufferLines &old) {
    return old.name == std::string_view(name) && old.firstLine <= lastLine &&
           firstLine <= old.lastLine;
  });
  // An empty provider only removes the overlapping buffers.
  if (provider)
    buffers.push_back({name.str(), firstLine, lastLine, std::move(provider)});
}

namespace {
using LineLookup = function_ref<std::optional<std::string>(StringRef, unsigned)>;

/// The most of a source line shown under a diagnostic: a longer line is cut
/// to this many bytes around the column, with "..." where it was cut, so an
/// error in a huge one-line file does not echo all of it.
constexpr size_t kSourceWindow = 100;

// UTF-8 bytes after a character's first have 10 as their top bits: of 0xC3 0xA9, only the second
// matches.
bool isUTF8Continuation(char c) { return (static_cast<unsigned char>(c) & 0xC0) == 0x80; }

/// The line (or the window of it around 1-based `column`) and a caret under
/// the column; a column past the end points just after the line.
void renderSourceLine(raw_ostream &os, StringRef line, unsigned column) {
  // Column 0 is treated like column 1.
  size_t caret = std::min<size_t>(column ? column - 1 : 0, line.size());
  size_t begin = 0, end = line.size();
  if (line.size() > kSourceWindow) {
    // Centres the window on the caret, then keeps it inside the line. For 300 bytes, column 151
    // gives caret 150 and bytes 100 to 200; column 291 would begin at 240 but is pulled back to
    // 200, so the last 100 bytes show.
    begin = caret > kSourceWindow / 2 ? caret - kSourceWindow / 2 : 0;
    begin = std::min(begin, line.size() - kSourceWindow);
    end = begin + kSourceWindow;
    // Cut between characters, not inside one.
    while (begin > 0 && isUTF8Continuation(line[begin]))
      --begin;
    // Moving the end forward, as the start moved back, can make the window a few bytes longer than
    // the limit.
    while (end < line.size() && isUTF8Continuation(line[end]))
      ++end;
  }
  StringRef ellipsis = "...";
  os << (begin ? ellipsis : StringRef()) << line.slice(begin, end)
     << (end < line.size() ? ellipsis : StringRef()) << '\n';
  // One blank per character before the column, tabs kept, so the caret
  // lines up under it.
  std::string padding(begin ? ellipsis.size() : 0, ' ');
  // Continuation bytes add no blank, so a multi-byte character counts once. For a tab followed by
  // "x = y", column 4 gives a tab and two blanks, putting the caret under the equals sign.
  for (size_t i = begin; i < caret; ++i)
    if (!isUTF8Continuation(line[i]))
      padding.push_back(line[i] == '\t' ? '\t' : ' ');
  os << padding << "^\n";
}

void renderOne(raw_ostream &os, const Diagnostic &diag, LineLookup getLine) {
  Location loc = diag.getLocation();
  // dyn_cast must not be given a null location, hence the test first; a null one prints as unknown
  // below.
  auto fileLoc = loc ? dyn_cast<FileLineColLoc>(loc) : FileLineColLoc();
  if (fileLoc)
    os << fileLoc.getFilename().getValue() << ':' << fileLoc.getLine() << ':' << fileLoc.getColumn()
       << ": ";
  else if (!loc || isa<UnknownLoc>(loc))
    os << "<unknown>:0:0: ";
  else
    os << loc << ": ";
  os << getSeverityName(diag.getSeverity()) << ": " << diag.str() << '\n';

  if (!fileLoc || fileLoc.getLine() == 0)
    return;
  std::optional<std::string> line = getLine(fileLoc.getFilename().getValue(), fileLoc.getLine());
  if (!line)
    return;
  renderSourceLine(os, *line, fileLoc.getColumn());
}
} // namespace

// When called from emit, this thread already holds the mutex, and each lookup locks it again.
void DiagnosticEngine::render(raw_ostream &os, const Diagnostic &diag) const {
  // Recursive: a provider may report diagnostics of its own.
  auto getLine = [&](StringRef file, unsigned line) {
    std::lock_guard<std::recursive_mutex> lock(impl->mutex);
    return impl->getLine(file, line);
  };
  renderOne(os, diag, getLine);
  for (const std::unique_ptr<Diagnostic> &note : diag.getNotes())
    renderOne(os, *note, getLine);
}

//===----------------------------------------------------------------------===//
// Handlers and emission helpers
//===----------------------------------------------------------------------===//

ScopedDiagnosticHandler::~ScopedDiagnosticHandler() {
  if (id)
    ctx->getDiagEngine().eraseHandler(id);
}

namespace {
// Diagnostic is move-only and the handler just borrows it, so the contents are copied out, with
// notes at any depth copied recursively.
CapturedDiagnostic capture(const Diagnostic &diag) {
  CapturedDiagnostic result{diag.getSeverity(), diag.getLocation(), diag.str(), {}};
  for (const std::unique_ptr<Diagnostic> &note : diag.getNotes())
    result.notes.push_back(capture(*note));
  return result;
}

void renderCaptured(raw_ostream &os, const CapturedDiagnostic &diag, bool withLocation) {
  if (withLocation)
    os << diag.loc << ": ";
  os << getSeverityName(diag.severity) << ": " << diag.message << '\n';
  for (const CapturedDiagnostic &note : diag.notes)
    renderCaptured(os, note, withLocation);
}
} // namespace

// The lambda returns nothing, so registration wraps it to report success: captured diagnostics
// reach neither older handlers nor stderr. Registering in the body, not through the base
// constructor, means the vector already exists when the handler can first run.
DiagnosticCapture::DiagnosticCapture(VextalContext *ctx) : ScopedDiagnosticHandler(ctx) {
  setHandler([this](Diagnostic &diag) { captured.push_back(capture(diag)); });
}

std::vector<std::string> DiagnosticCapture::getMessages() const {
  std::vector<std::string> messages;
  for (const CapturedDiagnostic &diag : captured)
    messages.push_back(diag.message);
  return messages;
}

std::string DiagnosticCapture::str(bool withLocations) const {
  std::string text;
  raw_string_ostream os(text);
  for (const CapturedDiagnostic &diag : captured)
    renderCaptured(os, diag, withLocations);
  return text;
}

namespace {
// The engine is reached through the location's context, so a null location cannot be reported. No
// handler runs here; that waits until the returned object is reported or destroyed.
InFlightDiagnostic emitAt(Location loc, DiagnosticSeverity severity) {
  assert(loc && "diagnostic without a location");
  return loc.getContext()->getDiagEngine().emit(loc, severity);
}
} // namespace

InFlightDiagnostic emitError(Location loc) { return emitAt(loc, DiagnosticSeverity::Error); }
// Streaming into a temporary yields an rvalue reference to it; moving from that into the result
// leaves the temporary inactive, so its destructor does not report early.
InFlightDiagnostic emitError(Location loc, StringRef message) {
  return std::move(emitError(loc) << message);
}
InFlightDiagnostic emitWarning(Location loc) { return emitAt(loc, DiagnosticSeverity::Warning); }
InFlightDiagnostic emitWarning(Location loc, StringRef message) {
  return std::move(emitWarning(loc) << message);
}
InFlightDiagnostic emitRemark(Location loc) { return emitAt(loc, DiagnosticSeverity::Remark); }
InFlightDiagnostic emitRemark(Location loc, StringRef message) {
  return std::move(emitRemark(loc) << message);
}

} // namespace vextal

//===- parser.cpp - Entry points and shared helpers of the text parser ----===//

#include "vextal/asm/parser.h"

#include "vextal/asm/parser_state.h"
#include "vextal/asm/printer.h"
#include "vextal/ir/block.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/region.h"

#include <optional>
#include <vector>

namespace vextal {

AsmParser::~AsmParser() = default;
OpAsmParser::~OpAsmParser() = default;

namespace detail {

const AttributeKeywordParseFn *Parser::lookupAttributeKeywordParser(StringRef keyword) const {
  return state.context->getAsmHooks().lookupAttributeKeywordParser(keyword);
}
const TypeKeywordParseFn *Parser::lookupTypeKeywordParser(StringRef keyword) const {
  return state.context->getAsmHooks().lookupTypeKeywordParser(keyword);
}

//===----------------------------------------------------------------------===//
// Parser helpers
//===----------------------------------------------------------------------===//

Location Parser::getEncodedSourceLocation(SMLoc loc) {
  auto [line, column] = state.buffer.getLineAndColumn(loc.getPointer());
  return FileLineColLoc::get(state.fileName, line, column);
}

// Building the packed form can fail, for instance when the position does not fit. The result then
// tests false and the full file, line and column location is used, so a caller gets a usable
// location either way.
OpLocation Parser::getPackedSourceLocation(SMLoc loc) {
  auto [line, column] = state.buffer.getLineAndColumn(loc.getPointer());
  if (OpLocation packed = OpLocation::getPacked(state.fileIndex, line, column))
    return packed;
  return FileLineColLoc::get(state.fileName, line, column);
}

// The flag lives in the shared state, so the first error silences those of every parser working on
// the same input. Later calls hand back a default-constructed diagnostic, which callers may still
// stream text into.
InFlightDiagnostic Parser::emitError(SMLoc loc, StringRef message) {
  if (state.hadError)
    return InFlightDiagnostic();
  state.hadError = true;
  InFlightDiagnostic diag = vextal::emitError(getEncodedSourceLocation(loc));
  diag << message;
  return diag;
}

InFlightDiagnostic Parser::emitWrongTokenError(StringRef expected) {
  const Token &tok = getToken();
  if (tok.is(Token::error))
    return emitError(tok.getLoc(), state.lex.getErrorMessage());
  InFlightDiagnostic diag = emitError(tok.getLoc(), "expected ");
  diag << expected;
  if (tok.is(Token::eof))
    diag << ", but reached the end of the input";
  return diag;
}

// On a mismatch nothing is consumed, so the offending token is still current when the error takes
// its position and text from it.
ParseResult Parser::parseToken(Token::Kind kind, StringRef what) {
  if (consumeIf(kind))
    return success();
  return emitWrongTokenError(what);
}

ParseResult Parser::checkNestingLevels(SMLoc loc, unsigned levels) {
  // Comparing against the remaining room avoids the sum of depth and levels, which could wrap for
  // a huge count. This needs depth to stay at or below the cap, which enterNesting ensures by
  // checking before it increments. If the cap were 100 and depth 98, two more levels would pass
  // and three would fail.
  if (levels > kMaxNestingDepth - state.depth)
    return emitError(loc, "nesting is too deep: more than ")
           << kMaxNestingDepth << " levels of regions, types or attributes";
  // Filling the last level is legal here, so it is only noted, and only for the first place that
  // does it. parseIntoModule turns the note into an error if it has to add a module around the
  // operations.
  if (levels == kMaxNestingDepth - state.depth && !state.limitReachedLoc.isValid())
    state.limitReachedLoc = loc;
  return success();
}

// Lives out of line because OwningOpRef is a template in a header where Operation is only forward
// declared. References are dropped before erasing so that nested operations using each other's
// results do not stand in the way of destruction.
void eraseOwnedOperation(Operation *op) {
  op->dropAllReferences();
  op->erase();
}

} // namespace detail

//===----------------------------------------------------------------------===//
// Entry points
//===----------------------------------------------------------------------===//

/// Parses the operations of `buffer` into `block`; `limitReached` is where
/// the nesting first reached the cap, if it did.
static LogicalResult parseBuffer(std::shared_ptr<SourceBuffer> buffer, Block *block,
                                 const ParserConfig &config,
                                 std::optional<Location> &limitReached) {
  // Registration comes before parsing so that an error raised during the parse can already show
  // its source line.
  if (config.shouldRegisterSourceLines())
    SourceBuffer::registerSourceLines(buffer, config.getContext()->getDiagEngine());
  // Diagnostics about what is parsed here show ops and values as text.
  registerAsmPrinterHooks(config.getContext());
  // The state keeps only a reference to the buffer, which this function's shared pointer holds
  // alive. Its constructor reads the first token, so parsing can begin at once.
  detail::ParserState state(*buffer, config.getContext());
  if (failed(detail::parseOperations(state, block)))
    return failure();
  // The recorded position is a pointer into the text, which may be gone once this function
  // returns. It is converted now into a location that carries file, line and column.
  if (state.limitReachedLoc.isValid())
    limitReached = detail::Parser(state).getEncodedSourceLocation(state.limitReachedLoc);
  return success();
}

LogicalResult parseSourceString(StringRef text, Block *block, const ParserConfig &config,
                                StringRef sourceName) {
  // Not looked at afterwards: no module is added on this path, so reaching the cap without passing
  // it is fine.
  std::optional<Location> limitReached;
  return parseBuffer(std::make_shared<SourceBuffer>(sourceName.str(), text, config.getFirstLine()),
                     block, config, limitReached);
}

/// Wraps the file's operations in a module unless the file is one module.
static OwningOpRef<Operation *> parseIntoModule(std::shared_ptr<SourceBuffer> buffer,
                                                const ParserConfig &config) {
  VextalContext *ctx = config.getContext();
  // Copied first, because the buffer is moved into parseBuffer and the name is needed again for
  // the new module's location.
  std::string sourceName = buffer->getName().str();
  Block block;
  std::optional<Location> limitReached;
  if (failed(parseBuffer(std::move(buffer), &block, config, limitReached)))
    return nullptr;
  // The size test also guards front() against an empty block. Empty input therefore gets a new
  // empty module, and two modules side by side get an outer one.
  if (block.getOperations().size() == 1 &&
      block.front().getName().getStringRef() == "builtin.module") {
    Operation *module = &block.front();
    // Unlinked from the local block first, since the returned reference must own an operation that
    // is in no block.
    module->remove();
    return module;
  }
  // The module made below is a level of its own: what reached the cap
  // without it would pass it, and print as text that does not parse.
  if (limitReached) {
    emitError(*limitReached, "nesting is too deep: more than ")
        << kMaxNestingDepth
        << " levels of regions, types or attributes, with the module that holds the file's "
           "operations";
    // Operations may use each other's results, so all references go before the first one is
    // erased.
    for (Operation &op : block)
      op.dropAllReferences();
    while (!block.empty())
      block.back().erase();
    return nullptr;
  }
  // Wrap the file's operations in a module (registered or not).
  Location loc = FileLineColLoc::get(ctx, sourceName, config.getFirstLine(), 1);
  Operation *module =
      Operation::create(loc, OperationName("builtin.module", ctx), TypeRange(), ValueRange(),
                        NamedAttrList(), OpaqueProperties(nullptr), 1);
  Region &body = module->getRegion(0);
  Block *moduleBlock = new Block();
  body.push_back(moduleBlock);
  // Moves the operations in order without copying them and leaves the local block empty before it
  // is destroyed.
  moduleBlock->getOperations().splice(moduleBlock->end(), block.getOperations());
  return module;
}

OwningOpRef<Operation *> parseSourceString(StringRef text, const ParserConfig &config,
                                           StringRef sourceName) {
  return parseIntoModule(
      std::make_shared<SourceBuffer>(sourceName.str(), text, config.getFirstLine()), config);
}

OwningOpRef<Operation *> parseOwnedSourceString(std::string &&text, const ParserConfig &config,
                                                StringRef sourceName) {
  return parseIntoModule(std::make_shared<SourceBuffer>(SourceBuffer::TakeText(), sourceName.str(),
                                                        std::move(text), config.getFirstLine()),
                         config);
}

OwningOpRef<Operation *> parseFileBuffer(std::shared_ptr<const FileBuffer> file, StringRef text,
                                         const ParserConfig &config, StringRef sourceName) {
  // The buffer shares ownership of the file, so the text view stays valid while parsing. Having a
  // file is also what makes ParserState let the lexer release pages it has passed.
  return parseIntoModule(std::make_shared<SourceBuffer>(sourceName.str(), std::move(file), text,
                                                        config.getFirstLine()),
                         config);
}

OwningOpRef<Operation *> parseSourceFile(StringRef path, const ParserConfig &config) {
  std::string error;
  std::shared_ptr<const FileBuffer> file = FileBuffer::read(path, error);
  if (!file) {
    emitError(UnknownLoc::get(config.getContext())) << error;
    return nullptr;
  }
  // Taken before the pointer is moved below, as argument evaluation order is unspecified. Moving
  // the pointer leaves the contents in place, so the view stays valid.
  StringRef text = file->getText();
  return parseFileBuffer(std::move(file), text, config, path == "-" ? "<stdin>" : path);
}

/// Parses one element with `parseFn` and requires the input to end there.
template <typename T, typename FnT>
static T parseSingle(StringRef text, VextalContext *context, FnT parseFn) {
  ParserConfig config(context, /*registerSourceLines=*/false);
  SourceBuffer buffer("<string>", text);
  detail::ParserState state(buffer, context);
  detail::Parser parser(state);
  T result = parseFn(parser);
  if (!result)
    return T();
  // A valid prefix is not enough: for "i32 f32" the type parser stops after i32, and the remaining
  // f32 is reported and the result discarded.
  if (parser.getToken().isNot(Token::eof)) {
    parser.emitWrongTokenError("end of input");
    return T();
  }
  return result;
}

Type parseType(StringRef text, VextalContext *context) {
  return parseSingle<Type>(text, context, [](detail::Parser &p) { return p.parseType(); });
}

Attribute parseAttribute(StringRef text, VextalContext *context) {
  return parseSingle<Attribute>(text, context,
                                [](detail::Parser &p) { return p.parseAttribute(); });
}

} // namespace vextal

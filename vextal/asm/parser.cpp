//===- parser.cpp - Entry points and shared helpers of the text parser ----===//

#include "vextal/asm/parser.h"

#include "vextal/asm/parser_state.h"
#include "vextal/ir/block.h"
#include "vextal/ir/context_impl.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/region.h"

#include "vextal/ir/dialect_table.h"

#include <atomic>
#include <fstream>
#include <iostream>
#include <iterator>
#include <mutex>
#include <optional>
#include <sstream>
#include <unordered_map>
#include <vector>

namespace vextal {

AsmParser::~AsmParser() = default;
OpAsmParser::~OpAsmParser() = default;

//===----------------------------------------------------------------------===//
// Keyword parsers of dialect kinds
//===----------------------------------------------------------------------===//

namespace {
template <typename FnT> struct KeywordRegistry {
  std::mutex mutex;
  std::unordered_map<std::string, std::unique_ptr<FnT>, detail::TransparentStringHash,
                     std::equal_to<>>
      parsers;
  /// Lock-free check for the common case of no registration at all.
  std::atomic<bool> any{false};

  void add(StringRef keyword, FnT fn) {
    std::lock_guard<std::mutex> lock(mutex);
    // Earlier functions stay alive: a parse may be running one.
    auto &slot = parsers[keyword.str()];
    if (slot)
      retired.push_back(std::move(slot));
    slot = std::make_unique<FnT>(std::move(fn));
    any.store(true, std::memory_order_release);
  }
  const FnT *lookup(StringRef keyword) {
    if (!any.load(std::memory_order_acquire))
      return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    auto it = parsers.find(std::string_view(keyword));
    return it == parsers.end() ? nullptr : it->second.get();
  }
  std::vector<std::unique_ptr<FnT>> retired;
};

KeywordRegistry<AttributeKeywordParseFn> &getAttributeRegistry() {
  static KeywordRegistry<AttributeKeywordParseFn> registry;
  return registry;
}
KeywordRegistry<TypeKeywordParseFn> &getTypeRegistry() {
  static KeywordRegistry<TypeKeywordParseFn> registry;
  return registry;
}
} // namespace

void registerAttributeKeywordParser(StringRef keyword, AttributeKeywordParseFn fn) {
  getAttributeRegistry().add(keyword, std::move(fn));
}
void registerTypeKeywordParser(StringRef keyword, TypeKeywordParseFn fn) {
  getTypeRegistry().add(keyword, std::move(fn));
}

namespace detail {

const AttributeKeywordParseFn *Parser::lookupAttributeKeywordParser(StringRef keyword) {
  return getAttributeRegistry().lookup(keyword);
}
const TypeKeywordParseFn *Parser::lookupTypeKeywordParser(StringRef keyword) {
  return getTypeRegistry().lookup(keyword);
}

//===----------------------------------------------------------------------===//
// Parser helpers
//===----------------------------------------------------------------------===//

Location Parser::getEncodedSourceLocation(SMLoc loc) {
  auto [line, column] = state.buffer.getLineAndColumn(loc.getPointer());
  return FileLineColLoc::get(state.fileName, line, column);
}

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

ParseResult Parser::parseToken(Token::Kind kind, StringRef what) {
  if (consumeIf(kind))
    return success();
  return emitWrongTokenError(what);
}

ParseResult Parser::checkNestingLevels(SMLoc loc, unsigned levels) {
  if (levels > kMaxNestingDepth - state.depth)
    return emitError(loc, "nesting is too deep: more than ")
           << kMaxNestingDepth << " levels of regions, types or attributes";
  if (levels == kMaxNestingDepth - state.depth && !state.limitReachedLoc.isValid())
    state.limitReachedLoc = loc;
  return success();
}

void eraseOwnedOperation(Operation *op) {
  op->dropAllReferences();
  op->erase();
}

} // namespace detail

//===----------------------------------------------------------------------===//
// Entry points
//===----------------------------------------------------------------------===//

static std::shared_ptr<SourceBuffer> makeBuffer(StringRef text, const ParserConfig &config,
                                                StringRef sourceName) {
  auto buffer = std::make_shared<SourceBuffer>(sourceName.str(), text, config.getFirstLine(),
                                               config.isTextBorrowed());
  if (config.shouldRegisterSourceLines())
    SourceBuffer::registerSourceLines(buffer, config.getContext()->getDiagEngine());
  return buffer;
}

/// Parses the operations of `text` into `block`; `limitReached` is where the
/// nesting first reached the cap, if it did.
static LogicalResult parseIntoBlock(StringRef text, Block *block, const ParserConfig &config,
                                    StringRef sourceName, std::optional<Location> &limitReached) {
  std::shared_ptr<SourceBuffer> buffer = makeBuffer(text, config, sourceName);
  detail::ParserState state(*buffer, config.getContext());
  detail::OperationAllocator::BatchScope batch(config.getContext()->getImpl().operationAllocator);
  if (failed(detail::parseOperations(state, block)))
    return failure();
  if (state.limitReachedLoc.isValid())
    limitReached = detail::Parser(state).getEncodedSourceLocation(state.limitReachedLoc);
  return success();
}

LogicalResult parseSourceString(StringRef text, Block *block, const ParserConfig &config,
                                StringRef sourceName) {
  std::optional<Location> limitReached;
  return parseIntoBlock(text, block, config, sourceName, limitReached);
}

OwningOpRef<Operation *> parseSourceString(StringRef text, const ParserConfig &config,
                                           StringRef sourceName) {
  VextalContext *ctx = config.getContext();
  Block block;
  std::optional<Location> limitReached;
  if (failed(parseIntoBlock(text, &block, config, sourceName, limitReached)))
    return nullptr;
  if (block.getOperations().size() == 1 &&
      block.front().getName().getStringRef() == "builtin.module") {
    Operation *module = &block.front();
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
  moduleBlock->getOperations().splice(moduleBlock->end(), block.getOperations());
  return module;
}

OwningOpRef<Operation *> parseSourceFile(StringRef path, const ParserConfig &config) {
  std::string text;
  std::string name = path.str();
  if (path == "-") {
    text.assign(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
    name = "<stdin>";
  } else {
    std::ifstream file(name, std::ios::binary);
    if (!file) {
      emitError(UnknownLoc::get(config.getContext()), "could not open input file '") << path << "'";
      return nullptr;
    }
    std::ostringstream contents;
    contents << file.rdbuf();
    text = std::move(contents).str();
  }
  return parseSourceString(text, config, name);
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

//===- operation_parser.cpp - The grammar of operations and regions -------===//
//
//   operation ::= (result (`,` result)* `=`)? (generic-op | custom-op) location?
//   result    ::= `%`name (`:` integer)?
//   generic-op ::= string `(` operands? `)` (`<` dictionary `>`)?
//                  (`(` region (`,` region)* `)`)? dictionary? `:` function-type
//   custom-op ::= bare-name <whatever the op's registered parser reads>
//   region    ::= `{` entry-ops? block* `}`
//   block     ::= `^`name (`(` `%`name `:` type location? (`,` ...)* `)`)? `:` operation*
//
// SSA names live in one namespace per op that is isolated from above (and
// one for the top level); names defined in a region go out of scope at its
// end. A use before the definition gets a placeholder value of the used type
// that the definition replaces; placeholders left over at the end of a
// namespace are errors.
//
//===----------------------------------------------------------------------===//

#include "vextal/asm/op_asm_interface.h"
#include "vextal/asm/parser_state.h"
#include "vextal/ir/dialect.h"
#include "vextal/ir/op_traits.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/operation_state.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace vextal::detail {
namespace {

using UnresolvedOperand = OpAsmParser::UnresolvedOperand;
using Argument = OpAsmParser::Argument;

/// `%r:2` in front of an operation.
struct ResultGroup {
  // The spelling of the result name with its leading `%` and without a `#`, which parseOperation
  // rejects here. It is the key under which defineValues files the results.
  StringRef name;
  // How many consecutive results the name covers: 1 when no `:n` is written. parseOperation
  // rejects 0 and counts above 1 << 24.
  unsigned count;
  SMLoc loc;
};

/// The values of one definition in 8 bytes: the value itself, or (low bit
/// set) a group (`%r:2`) in the parser's arena; 0 when there are none.
class DefinedValues {
public:
  DefinedValues() = default;
  /// Several `values` are copied to `arena`.
  DefinedValues(ArrayRef<Value> values, BumpPtrAllocator &arena) {
    if (values.size() == 1) {
      bits = reinterpret_cast<uintptr_t>(values[0].getAsOpaquePointer());
      return;
    }
    if (values.empty())
      return;
    void *memory = arena.Allocate(sizeof(Group) + values.size() * sizeof(Value), alignof(Group));
    auto *group = new (memory) Group{values.size()};
    std::uninitialized_copy(values.begin(), values.end(), group->values());
    bits = reinterpret_cast<uintptr_t>(group) | kGroupBit;
  }

  size_t size() const { return bits & kGroupBit ? getGroup()->count : size_t(bits != 0); }
  bool empty() const { return bits == 0; }
  Value operator[](size_t i) const {
    if (bits & kGroupBit)
      return getGroup()->values()[i];
    return Value::getFromOpaquePointer(reinterpret_cast<const void *>(bits));
  }

private:
  /// The count, then the values.
  struct Group {
    size_t count;
    Value *values() { return reinterpret_cast<Value *>(this + 1); }
  };
  static constexpr uintptr_t kGroupBit = 1;
  Group *getGroup() const { return reinterpret_cast<Group *>(bits & ~kGroupBit); }

  uintptr_t bits = 0;
};

class OperationParser : public Parser {
public:
  explicit OperationParser(ParserState &state);
  ~OperationParser();

  ParseResult parseTopLevel(Block *block);

  // SSA values.
  ParseResult parseSSAUse(UnresolvedOperand &result, bool allowResultNumber);
  /// The value of `operand`, with type `type`; null after an error.
  Value resolveSSAUse(const UnresolvedOperand &operand, Type type);
  // Binds `name` to `values` in the innermost namespace and patches earlier uses of it. A name
  // already visible there is an error unless `allowShadowing` is set; then the old definition is
  // put aside until the region ends.
  ParseResult defineValues(StringRef name, SMLoc loc, ArrayRef<Value> values,
                           bool allowShadowing = false);

  // Regions.
  ParseResult parseRegion(Region &region, ArrayRef<Argument> arguments, bool enableNameShadowing,
                          bool isIsolated, OperationName parentName);
  // An argument without a written location takes the place where its name stands in the text.
  Location getArgumentLoc(const Argument &arg) {
    return arg.sourceLoc ? *arg.sourceLoc : getEncodedSourceLocation(arg.ssaName.location);
  }

private:
  /// The values one name defines and where: 16 bytes, all zero when free.
  struct ValueDefinition {
    DefinedValues values;
    SMLoc loc;
  };
  struct ForwardRef {
    Value placeholder;
    SMLoc loc;
  };
  /// The names of one isolated-from-above namespace. Printed IR names values
  /// `%<number>` or `%<prefix><number>` (`%arg0`, `%c4`, `%extracted_slice_2`);
  /// such a name lives in a vector per prefix, indexed by the number (an
  /// empty definition is a free slot), so it is found without hashing the
  /// whole name. Other names, and numbers too sparse for a vector, live in a
  /// hash map.
  // vs one map of names, parse 1e4 / 1e6 ops: 3.7 / 1.3 -> 6.9 / 5.0 M ops/s (bench_text BM_Parse)
  struct ValueScope {
    /// The slots grow by chunks that never move: nothing is copied, and a
    /// chunk's pages are touched as it fills.
    // 32-byte slots in a vector growing by copies -> 16 in chunks, parse 1e6 ops: 5.6 / 4.9 ->
    // 6.1 / 5.6 M ops/s (bench_text BM_Parse / BM_ParseArith); text -> text peak 231 -> 216 MiB
    struct Numbered {
      StringRef prefix;
      ChunkedVector<ValueDefinition> slots;
    };
    /// Index 0 is the bare `%` prefix.
    SmallVector<Numbered, 4> tables;
    DenseMap<StringRef, unsigned> tableOfPrefix;
    /// A few recently used prefixes in front of tableOfPrefix.
    // parse 1e4 / 1e6 `%vN` ops: 5.3 / 4.2 -> 6.5 / 4.7 M ops/s (bench_bytecode BM_ParseText)
    unsigned recentTables[8] = {};
    DenseMap<StringRef, ValueDefinition> named;
    DenseMap<std::pair<StringRef, unsigned>, ForwardRef> forwardRefs;
    /// Names in `named` that have a number suffix: while there are none, a
    /// name with one needs no map lookup.
    size_t numbersInMap = 0;
    /// Slots in all tables, and definitions that went to a slot: the first
    /// may not outgrow twice the second by much, so odd numbers cannot
    /// blow up memory.
    size_t totalSlots = 0;
    size_t slotDefinitions = 0;

    ValueScope() { tables.push_back(Numbered{StringRef("%"), {}}); }

    /// A name as `prefix` and the number it ends with, written without
    /// leading zeros in at most 9 digits; -1 for any other name.
    static int64_t splitName(StringRef name, StringRef &prefix) {
      const char *begin = name.data();
      const char *end = begin + name.size();
      // Ten digits at most (then the number is too long), and not the sigil.
      const char *stop = name.size() > 11 ? end - 10 : begin + 1;
      const char *p = end;
      int64_t number = 0, scale = 1;
      while (p > stop) {
        unsigned digit = unsigned(static_cast<uint8_t>(p[-1])) - '0';
        if (digit > 9)
          break;
        number += digit * scale;
        scale *= 10;
        --p;
      }
      size_t digits = size_t(end - p);
      if (digits == 0 || digits > 9 || (digits > 1 && *p == '0'))
        return -1;
      prefix = StringRef(begin, size_t(p - begin));
      return number;
    }
    /// Prefixes are a few bytes long: a byte loop beats a call to memcmp.
    static bool samePrefix(StringRef a, StringRef b) {
      if (a.size() != b.size())
        return false;
      for (size_t i = 0, e = a.size(); i < e; ++i)
        if (a[i] != b[i])
          return false;
      return true;
    }
    static unsigned recentIndexOf(StringRef prefix) {
      return (unsigned(prefix.size()) * 7 + static_cast<uint8_t>(prefix.back()) +
              static_cast<uint8_t>(prefix[1]) * 3) &
             7;
    }
    /// The table of `prefix`, or null.
    Numbered *findTable(StringRef prefix) {
      if (prefix.size() == 1)
        return &tables[0];
      unsigned &recent = recentTables[recentIndexOf(prefix)];
      if (samePrefix(tables[recent].prefix, prefix))
        return &tables[recent];
      auto it = tableOfPrefix.find(prefix);
      if (it == tableOfPrefix.end())
        return nullptr;
      recent = it->second;
      return &tables[it->second];
    }
    /// The definition of `name`, split as `prefix` and `number`.
    ValueDefinition *lookup(StringRef name, StringRef prefix, int64_t number) {
      if (number >= 0) {
        if (Numbered *table = findTable(prefix)) {
          if (size_t(number) < table->slots.size() && !table->slots[size_t(number)].values.empty())
            return &table->slots[size_t(number)];
        }
        // A number too sparse when it was defined lives in the map.
        if (!numbersInMap)
          return nullptr;
      }
      if (named.empty())
        return nullptr;
      auto it = named.find(name);
      return it == named.end() ? nullptr : &it->second;
    }
    ValueDefinition *lookup(StringRef name) {
      StringRef prefix;
      int64_t number = splitName(name, prefix);
      return lookup(name, prefix, number);
    }
    /// The definition slot of `name` and whether it was free.
    std::pair<ValueDefinition *, bool> insert(StringRef name) {
      StringRef prefix;
      int64_t number = splitName(name, prefix);
      if (ValueDefinition *existing = lookup(name, prefix, number))
        return {existing, false};
      if (number >= 0) {
        Numbered *table = findTable(prefix);
        size_t size = table ? table->slots.size() : 0;
        size_t grow = size_t(number) < size ? 0 : size_t(number) + 1 - size;
        if (totalSlots + grow <= 2 * slotDefinitions + 4096) {
          if (!table) {
            unsigned index = static_cast<unsigned>(tables.size());
            tables.push_back(Numbered{prefix, {}});
            tableOfPrefix.try_emplace(prefix, index);
            recentTables[recentIndexOf(prefix)] = index;
            table = &tables.back();
          }
          if (grow) {
            table->slots.resize(size + grow);
            totalSlots += grow;
          }
          ++slotDefinitions;
          return {&table->slots[size_t(number)], true};
        }
        ++numbersInMap;
      }
      return {&named[name], true};
    }
    void erase(StringRef name) {
      StringRef prefix;
      int64_t number = splitName(name, prefix);
      if (number >= 0) {
        if (Numbered *table = findTable(prefix)) {
          if (size_t(number) < table->slots.size() &&
              !table->slots[size_t(number)].values.empty()) {
            table->slots[size_t(number)] = ValueDefinition();
            return;
          }
        }
      }
      if (named.erase(name) && number >= 0)
        --numbersInMap;
    }
  };
  /// What one region defined, to drop (or restore) when it ends.
  struct RegionScope {
    /// Whether this region's value scope is its own (isolated from above),
    /// dropped whole when the region ends.
    bool ownsValueScope = false;
    // Names to erase from the shared namespace at the end of the region. Stays empty when the
    // region owns its namespace.
    SmallVector<StringRef, 8> defined;
    // Outer definitions hidden by this region's names, put back by popRegionScope.
    SmallVector<std::pair<StringRef, ValueDefinition>, 0> shadowed;
    // Block labels of this region alone, kept to detect duplicates; the same label may be used
    // again in another region.
    DenseMap<StringRef, Block *> blocks;
  };

  ParseResult parseOperation(Block *block);
  Operation *parseGenericOperation(SMLoc opLoc);
  Operation *parseCustomOperation(SMLoc opLoc, ArrayRef<ResultGroup> groups);
  /// The operation named by the current token (the quoted name of the
  /// generic form, or a bare name), through the name caches; reported when
  /// there is none. The token is not consumed.
  std::optional<OperationName> parseOperationName(bool generic);
  /// `cacheable` tells whether the answer holds whatever the enclosing
  /// default dialect is.
  std::optional<OperationName> lookupOperationName(StringRef name, SMLoc loc, bool generic,
                                                   bool &cacheable);

  // The steps of the generic form, in the order of the text.
  ParseResult parseGenericOperands(SmallVectorImpl<UnresolvedOperand> &operands);
  /// The optional `<{...}>`; `properties` stays null without it.
  ParseResult parseGenericProperties(Attribute &properties, SMLoc &propertiesLoc);
  ParseResult parseGenericRegions(OperationName name,
                                  SmallVectorImpl<std::unique_ptr<Region>> &regions);
  /// The operation's `(inputs) -> results`, left in lastFunctionType.
  ParseResult parseGenericOperationType(SMLoc typeLoc);
  ParseResult resolveGenericOperands(ArrayRef<UnresolvedOperand> operands, ArrayRef<Type> types,
                                     SMLoc typeLoc, SmallVectorImpl<Value> &values);
  /// Checks the inherent attributes that the dictionary read at `loc`
  /// holds with the op's own checkers, as its custom parser would: a wrong
  /// kind is an error there, not an attribute silently dropped.
  ParseResult verifyInherentAttrs(OperationName name, NamedAttrList &attributes, SMLoc loc);
  /// The new operation, its properties converted from `properties` when
  /// given; null after an error.
  Operation *createGenericOperation(OperationName name, SMLoc opLoc, ArrayRef<Type> results,
                                    ArrayRef<Value> operands, NamedAttrList &&attributes,
                                    Attribute properties, SMLoc propertiesLoc, unsigned numRegions);
  ParseResult parseBlockLabel(Block *block);
  ParseResult parseBlockBody(Block *block);
  void popRegionScope();
  ParseResult finalizeValueScope(ValueScope &scope);
  /// Generic ops repeat their `(T, T) -> T` a lot: when the text at `start`
  /// spells the last one parsed, byte for byte, the lexer skips it and
  /// lastFunctionType holds its types.
  bool reuseFunctionType(const char *start);
  /// Notes the text from `start` to the current token as the spelling of
  /// the types just parsed into lastFunctionType.
  void rememberFunctionTypeText(const char *start);

  SmallVector<std::unique_ptr<ValueScope>, 2> valueScopes;
  /// Values of multi-value definitions.
  BumpPtrAllocator arena;
  // parse 1e4 / 1e6 ops: 5.5 / 4.2 -> 7.7 / 5.2 M ops/s (bench_text BM_Parse)
  struct {
    StringRef text;
    SmallVector<Type, 4> inputs, results;
    /// Its nesting depth; deeper, its types might pass the cap.
    unsigned depth = 0;
  } lastFunctionType;
  SmallVector<std::unique_ptr<RegionScope>, 4> regionScopes;
  /// Holds the placeholders of forward references as its arguments.
  std::unique_ptr<Block> placeholders;
  /// Operation names by their spelling in the text (quoted for the generic
  /// form), so each distinct name is looked up once.
  // parse 1e4 / 1e6 ops: 5.3 / 4.1 -> 7.8 / 5.5 M ops/s (bench_text BM_Parse)
  DenseMap<StringRef, OperationName::Impl *> opNameCache;
  // in front of the map, parse 1e4 / 1e6 ops: 6.9 / 5.0 -> 7.6 / 5.4 M ops/s (bench_text BM_Parse)
  SpellingCache<OperationName::Impl *> recentOpNames;
  /// The default dialect of each region being parsed, innermost last: a
  /// bare op name there may leave out that dialect's prefix.
  SmallVector<StringRef, 8> defaultDialects;

  friend class CustomOpAsmParser;
};

//===----------------------------------------------------------------------===//
// The parser custom op syntax sees.
//===----------------------------------------------------------------------===//

class CustomOpAsmParser : public AsmParserImpl<OpAsmParser> {
public:
  CustomOpAsmParser(OperationParser &parser, SMLoc nameLoc, OperationName opName,
                    ArrayRef<ResultGroup> groups)
      : AsmParserImpl<OpAsmParser>(parser, nameLoc), opParser(parser), opName(opName),
        groups(groups) {}

  // Counts the results named in the text, not those the op will have. The two are compared in
  // parseOperation once the op exists; an op written without result names gives 0.
  size_t getNumResults() const override {
    size_t total = 0;
    for (const ResultGroup &group : groups)
      total += group.count;
    return total;
  }
  // Walks the groups, taking off each one's size. For `%a:2, %b = ...`, result 1 gives {"a", 1};
  // result 2 passes `%a`, becomes 0 and gives {"b", 0}. A number past the named results gives an
  // empty name.
  std::pair<StringRef, unsigned> getResultName(unsigned resultNo) const override {
    for (const ResultGroup &group : groups) {
      if (resultNo < group.count)
        return {group.name.drop_front(), resultNo};
      resultNo -= group.count;
    }
    return {StringRef(), 0};
  }

  ParseResult parseOperand(UnresolvedOperand &result, bool allowResultNumber = true) override {
    if (parser.getToken().isNot(Token::percent_identifier))
      return parser.emitWrongTokenError("SSA operand");
    return opParser.parseSSAUse(result, allowResultNumber);
  }
  OptionalParseResult parseOptionalOperand(UnresolvedOperand &result,
                                           bool allowResultNumber = true) override {
    if (parser.getToken().isNot(Token::percent_identifier))
      return std::nullopt;
    return opParser.parseSSAUse(result, allowResultNumber);
  }
  ParseResult parseOperandList(SmallVectorImpl<UnresolvedOperand> &result,
                               Delimiter delimiter = Delimiter::None, bool allowResultNumber = true,
                               int requiredOperandCount = -1) override {
    SMLoc loc = getCurrentLocation();
    // The caller's vector may already hold operands from an earlier list, so only those added here
    // count towards `requiredOperandCount`.
    size_t before = result.size();
    auto parseOne = [&]() -> ParseResult {
      UnresolvedOperand operand;
      if (parseOperand(operand, allowResultNumber))
        return failure();
      result.push_back(operand);
      return success();
    };
    // Without a delimiter nothing marks an empty list except the absence of a `%` token, so that
    // is tested before parsing. An empty list still has to meet the required count below.
    if (delimiter == Delimiter::None) {
      if (parser.getToken().is(Token::percent_identifier) && parseCommaSeparatedList(parseOne))
        return failure();
    } else if (parseCommaSeparatedList(delimiter, parseOne)) {
      return failure();
    }
    size_t count = result.size() - before;
    if (requiredOperandCount >= 0 && count != size_t(requiredOperandCount))
      return emitError(loc, "expected ") << requiredOperandCount << " operands";
    return success();
  }
  ParseResult resolveOperand(const UnresolvedOperand &operand, Type type,
                             SmallVectorImpl<Value> &result) override {
    // A null value means that resolveSSAUse has already reported the problem, so no second message
    // is added.
    Value value = opParser.resolveSSAUse(operand, type);
    if (!value)
      return failure();
    result.push_back(value);
    return success();
  }

  ParseResult parseRegion(Region &region, ArrayRef<Argument> arguments = {},
                          bool enableNameShadowing = false) override {
    // Checked up front because the entry block's arguments are created with these types. A parser
    // that read its arguments with `allowType` false must fill in the types before it gets here.
    for (const Argument &arg : arguments)
      if (!arg.type)
        return emitError(arg.ssaName.location, "region argument '")
               << arg.ssaName.name << "' has no type";
    // Isolation follows from the op's trait and not from a parameter, so the custom form of an op
    // scopes names just as its generic form does.
    bool isolated = opName.hasTrait<OpTrait::IsIsolatedFromAbove>();
    return opParser.parseRegion(region, arguments, enableNameShadowing, isolated, opName);
  }
  OptionalParseResult parseOptionalRegion(Region &region, ArrayRef<Argument> arguments = {},
                                          bool enableNameShadowing = false) override {
    if (parser.getToken().isNot(Token::l_brace))
      return std::nullopt;
    return parseRegion(region, arguments, enableNameShadowing);
  }

  ParseResult parseArgument(Argument &result, bool allowType = false,
                            bool allowAttrs = false) override {
    if (parser.getToken().isNot(Token::percent_identifier))
      return parser.emitWrongTokenError("argument name");
    return parseArgumentTail(result, allowType, allowAttrs);
  }
  OptionalParseResult parseOptionalArgument(Argument &result, bool allowType = false,
                                            bool allowAttrs = false) override {
    if (parser.getToken().isNot(Token::percent_identifier))
      return std::nullopt;
    return parseArgumentTail(result, allowType, allowAttrs);
  }
  ParseResult parseArgumentList(SmallVectorImpl<Argument> &result,
                                Delimiter delimiter = Delimiter::None, bool allowType = false,
                                bool allowAttrs = false) override {
    auto parseOne = [&]() -> ParseResult {
      Argument arg;
      if (parseArgument(arg, allowType, allowAttrs))
        return failure();
      result.push_back(arg);
      return success();
    };
    // As for operands, an undelimited list is empty when the next token is not a `%` name.
    if (delimiter == Delimiter::None) {
      if (parser.getToken().isNot(Token::percent_identifier))
        return success();
      return parseCommaSeparatedList(parseOne);
    }
    return parseCommaSeparatedList(delimiter, parseOne);
  }

private:
  // Reads what may follow the name in a fixed order: type, attributes, location, as in `%arg0: i32
  // {a = 1} loc(...)`. With `allowType` the type is required, while the attributes and the
  // location may be absent.
  ParseResult parseArgumentTail(Argument &result, bool allowType, bool allowAttrs) {
    if (opParser.parseSSAUse(result.ssaName, /*allowResultNumber=*/false))
      return failure();
    if (allowType && (parseColon() || parseType(result.type)))
      return failure();
    if (allowAttrs && parser.getToken().is(Token::l_brace)) {
      NamedAttrList attrs;
      if (parser.parseAttributeDict(attrs))
        return failure();
      result.attrs = attrs.getDictionary(getContext());
    }
    return parser.parseOptionalTrailingLocation(result.sourceLoc);
  }

  OperationParser &opParser;
  OperationName opName;
  ArrayRef<ResultGroup> groups;
};

//===----------------------------------------------------------------------===//
// SSA values
//===----------------------------------------------------------------------===//

OperationParser::OperationParser(ParserState &state)
    : Parser(state), placeholders(std::make_unique<Block>()) {
  // The top level has no default dialect, so lookupOperationName skips the step that adds one.
  defaultDialects.push_back(StringRef());
  valueScopes.push_back(std::make_unique<ValueScope>());
  regionScopes.push_back(std::make_unique<RegionScope>());
  // The top level owns its namespace, so defineValues doesn't record its names one by one;
  // parseTopLevel checks the scope when the text ends.
  regionScopes.back()->ownsValueScope = true;
}

OperationParser::~OperationParser() = default;

ParseResult OperationParser::parseSSAUse(UnresolvedOperand &result, bool allowResultNumber) {
  const Token &tok = getToken();
  if (tok.isNot(Token::percent_identifier))
    return emitWrongTokenError("SSA value name");
  StringRef spelling = tok.getSpelling();
  result.location = tok.getLoc();
  result.number = 0;
  // The current token is the last one lexed.
  const char *mark = state.lex.getResultNumberMark();
  if (!mark || mark < spelling.begin() || mark >= spelling.end()) {
    result.name = spelling;
  } else {
    if (!allowResultNumber)
      return emitError("result number not allowed in argument list");
    size_t hash = static_cast<size_t>(mark - spelling.begin());
    result.name = spelling.substr(0, hash);
    if (spelling.substr(hash + 1).getAsInteger(10, result.number))
      return emitError("invalid SSA value result number");
  }
  consumeToken();
  return success();
}

// Gives the defined value if the name is known, else a placeholder shared by all pending uses of
// the same name and number. Either way the type must equal the one already on record, because the
// uses are joined into one value.
Value OperationParser::resolveSSAUse(const UnresolvedOperand &operand, Type type) {
  ValueScope &scope = *valueScopes.back();
  auto printName = [&](InFlightDiagnostic &diag) -> InFlightDiagnostic & {
    diag << operand.name;
    if (operand.number)
      diag << "#" << operand.number;
    return diag;
  };
  if (const ValueDefinition *found = scope.lookup(operand.name)) {
    const ValueDefinition &def = *found;
    // The name is defined, so a number past its end can't be settled by a later definition and is
    // reported at once. With `%r:2`, the numbers 0 and 1 are valid and `%r#2` ends here.
    if (operand.number >= def.values.size()) {
      InFlightDiagnostic diag = emitError(operand.location, "use of value '");
      printName(diag) << "' refers to a result that does not exist: '" << operand.name << "' has "
                      << static_cast<uint64_t>(def.values.size()) << " result"
                      << (def.values.size() == 1 ? "" : "s");
      return {};
    }
    Value value = def.values[operand.number];
    if (value.getType() != type) {
      InFlightDiagnostic diag = emitError(operand.location, "use of value '");
      printName(diag) << "' expects different type than prior uses: " << type << " vs "
                      << value.getType();
      if (diag.isActive())
        diag.attachNote(getEncodedSourceLocation(def.loc)) << "prior use here";
      return {};
    }
    return value;
  }
  auto key = std::make_pair(operand.name, operand.number);
  auto [it, inserted] = scope.forwardRefs.try_emplace(key);
  if (!inserted) {
    Value placeholder = it->second.placeholder;
    if (placeholder.getType() != type) {
      InFlightDiagnostic diag = emitError(operand.location, "use of value '");
      printName(diag) << "' expects different type than prior uses: " << type << " vs "
                      << placeholder.getType();
      if (diag.isActive())
        diag.attachNote(getEncodedSourceLocation(it->second.loc)) << "prior use here";
      return {};
    }
    return placeholder;
  }
  // The placeholder is an argument of a block that belongs to the parser and to no region, so the
  // op can be built now with an operand of the right type.
  it->second.placeholder = placeholders->addArgument(type, builder.getUnknownLoc());
  it->second.loc = operand.location;
  return it->second.placeholder;
}

ParseResult OperationParser::defineValues(StringRef name, SMLoc loc, ArrayRef<Value> values,
                                          bool allowShadowing) {
  ValueScope &scope = *valueScopes.back();
  RegionScope &region = *regionScopes.back();
  auto [def, inserted] = scope.insert(name);
  if (!inserted) {
    if (!allowShadowing) {
      InFlightDiagnostic diag = emitError(loc, "redefinition of SSA value '") << name << "'";
      if (diag.isActive())
        diag.attachNote(getEncodedSourceLocation(def->loc)) << "previously defined here";
      return failure();
    }
    region.shadowed.emplace_back(name, std::move(*def));
    *def = ValueDefinition();
  }
  def->values = DefinedValues(values, arena);
  def->loc = loc;
  // Names of a region that starts its own namespace die with it: no need
  // to remember them one by one.
  if (!region.ownsValueScope)
    region.defined.push_back(name);

  if (scope.forwardRefs.empty())
    return success();
  for (unsigned i = 0, e = static_cast<unsigned>(values.size()); i < e; ++i) {
    auto ref = scope.forwardRefs.find(std::make_pair(name, i));
    if (ref == scope.forwardRefs.end())
      continue;
    Value placeholder = ref->second.placeholder;
    if (placeholder.getType() != values[i].getType()) {
      InFlightDiagnostic diag = emitError(loc, "definition of SSA value '") << name;
      if (i)
        diag << "#" << i;
      diag << "' has type " << values[i].getType() << ", but it was used with type "
           << placeholder.getType();
      if (diag.isActive())
        diag.attachNote(getEncodedSourceLocation(ref->second.loc)) << "used here";
      return failure();
    }
    placeholder.replaceAllUsesWith(values[i]);
    scope.forwardRefs.erase(ref);
  }
  return success();
}

// Called once nothing more can be defined in `scope`, so whatever is still pending has no
// definition. One diagnostic is given even when several names are missing.
ParseResult OperationParser::finalizeValueScope(ValueScope &scope) {
  if (scope.forwardRefs.empty())
    return success();
  // Report the first undefined use in the text, whatever the map's order.
  std::pair<StringRef, unsigned> firstKey;
  SMLoc firstLoc;
  for (const auto &entry : scope.forwardRefs) {
    if (!firstLoc.isValid() || entry.second.loc.getPointer() < firstLoc.getPointer()) {
      firstKey = entry.first;
      firstLoc = entry.second.loc;
    }
  }
  InFlightDiagnostic diag = emitError(firstLoc, "use of undeclared SSA value name '")
                            << firstKey.first;
  if (firstKey.second)
    diag << "#" << firstKey.second;
  diag << "'";
  return failure();
}

// Undoes what the region did to the innermost namespace. Forward references are left alone: a use
// in a nested region that shares the namespace may still be met by a definition after the region.
void OperationParser::popRegionScope() {
  RegionScope &region = *regionScopes.back();
  ValueScope &scope = *valueScopes.back();
  // Erasing has to come before restoring. A shadowing name is in both lists, so erasing last would
  // delete the outer definition just put back.
  for (StringRef name : region.defined)
    scope.erase(name);
  for (auto &[name, def] : region.shadowed)
    *scope.insert(name).first = std::move(def);
  regionScopes.pop_back();
}

//===----------------------------------------------------------------------===//
// Regions and blocks
//===----------------------------------------------------------------------===//

ParseResult OperationParser::parseRegion(Region &region, ArrayRef<Argument> arguments,
                                         bool enableNameShadowing, bool isIsolated,
                                         OperationName parentName) {
  SMLoc loc = getToken().getLoc();
  NestingGuard guard(*this, loc);
  if (guard.failed())
    return failure();
  defaultDialects.push_back(getDefaultDialectOf(parentName));
  ScopeExit popDialect([&] { defaultDialects.pop_back(); });
  if (parseToken(Token::l_brace, "'{' to begin a region"))
    return failure();
  if (isIsolated)
    valueScopes.push_back(std::make_unique<ValueScope>());
  regionScopes.push_back(std::make_unique<RegionScope>());
  regionScopes.back()->ownsValueScope = isIsolated;

  auto body = [&]() -> ParseResult {
    Block *entry = nullptr;
    if (!arguments.empty()) {
      entry = new Block();
      region.push_back(entry);
      for (const Argument &arg : arguments) {
        BlockArgument value = entry->addArgument(arg.type, getArgumentLoc(arg));
        if (defineValues(arg.ssaName.name, arg.ssaName.location, Value(value), enableNameShadowing))
          return failure();
      }
      if (getToken().is(Token::caret_identifier))
        return emitError("invalid block name in region with named arguments");
    }
    if (getToken().is(Token::r_brace))
      return success();
    if (!entry && getToken().isNot(Token::caret_identifier)) {
      entry = new Block();
      region.push_back(entry);
    }
    if (entry && parseBlockBody(entry))
      return failure();
    while (getToken().is(Token::caret_identifier)) {
      Block *block = new Block();
      region.push_back(block);
      if (parseBlockLabel(block) || parseBlockBody(block))
        return failure();
    }
    return success();
  };
  if (body() || parseToken(Token::r_brace, "'}' to close the region"))
    return failure();

  popRegionScope();
  if (isIsolated) {
    if (finalizeValueScope(*valueScopes.back()))
      return failure();
    valueScopes.pop_back();
  }
  return success();
}

ParseResult OperationParser::parseBlockLabel(Block *block) {
  StringRef name = getTokenSpelling();
  SMLoc loc = getToken().getLoc();
  consumeToken();
  // The label is entered before the block's arguments and body are read, and a second block with
  // the same name in this region is refused.
  auto [it, inserted] = regionScopes.back()->blocks.try_emplace(name, block);
  if (!inserted)
    return emitError(loc, "redefinition of block '") << name << "'";
  // `^bb0:` and `^bb0():` both give a block without arguments; the second condition consumes the
  // empty pair of parentheses.
  if (consumeIf(Token::l_paren) && !consumeIf(Token::r_paren)) {
    do {
      UnresolvedOperand argName;
      Type type;
      std::optional<Location> argLoc;
      if (parseSSAUse(argName, /*allowResultNumber=*/false) ||
          parseToken(Token::colon, "':' and the type of the block argument"))
        return failure();
      type = parseType();
      if (!type || parseOptionalTrailingLocation(argLoc))
        return failure();
      Location valueLoc = argLoc ? *argLoc : getEncodedSourceLocation(argName.location);
      BlockArgument value = block->addArgument(type, valueLoc);
      // Shadowing stays off, so an argument may not reuse a name already visible in this
      // namespace, even one from an enclosing region.
      if (defineValues(argName.name, argName.location, Value(value)))
        return failure();
    } while (consumeIf(Token::comma));
    if (parseToken(Token::r_paren, "')' to end the argument list"))
      return failure();
  }
  return parseToken(Token::colon, "':' after block name");
}

// Stops at `}` or at the next label without consuming it; parseRegion decides what follows. The
// test for the end of the text gives an unclosed region its own message.
ParseResult OperationParser::parseBlockBody(Block *block) {
  while (getToken().isNot(Token::r_brace) && getToken().isNot(Token::caret_identifier)) {
    if (getToken().is(Token::eof))
      return emitError("expected '}' to close the region");
    if (parseOperation(block))
      return failure();
  }
  return success();
}

//===----------------------------------------------------------------------===//
// Operations
//===----------------------------------------------------------------------===//

std::optional<OperationName> OperationParser::lookupOperationName(StringRef name, SMLoc loc,
                                                                  bool generic, bool &cacheable) {
  VextalContext *ctx = getContext();
  cacheable = true;
  if (std::optional<RegisteredOperationName> registered =
          RegisteredOperationName::lookup(name, ctx))
    return OperationName(*registered);
  // A full name that is registered has already won above. Next comes the dialect of the innermost
  // region, then `builtin.`; with a default dialect `foo`, the op `bar` is tried as `foo.bar`
  // before `builtin.bar`.
  StringRef defaultDialect = defaultDialects.back();
  if (!generic && !defaultDialect.empty()) {
    // From here the answer depends on which region the name stands in, even if the default dialect
    // turns out not to have the op, so the caller must not store it under the bare spelling.
    cacheable = false;
    std::string qualified = defaultDialect.str() + "." + name.str();
    if (std::optional<RegisteredOperationName> registered =
            RegisteredOperationName::lookup(qualified, ctx))
      return OperationName(*registered);
  }
  // The builtin dialect's ops may be written without their prefix
  // (`module`).
  if (!generic && !name.contains('.')) {
    std::string builtinName = "builtin." + name;
    if (std::optional<RegisteredOperationName> registered =
            RegisteredOperationName::lookup(builtinName, ctx))
      return OperationName(*registered);
  }
  // The dialect is whatever precedes the first dot: `a` for `a.b.c`, nothing for a name without a
  // dot.
  StringRef dialectName = name.contains('.') ? name.split('.').first : StringRef();
  Dialect *dialect = dialectName.empty() ? nullptr : ctx->getLoadedDialect(dialectName);
  bool allowed =
      ctx->allowsUnregisteredDialects() || (dialect && dialect->allowsUnknownOperations());
  // An unregistered op has no parser for its own syntax, so only the quoted generic form can
  // create one. The cases below only choose the message that fits best.
  if (allowed && generic)
    return OperationName(name, ctx);
  if (allowed)
    emitError(loc, "unregistered operation '")
        << name << "' has no custom assembly form; write it in the generic form";
  else if (dialect)
    emitError(loc, "unregistered operation '") << name << "' found in dialect ('" << dialectName
                                               << "') that does not allow unknown operations";
  else if (!dialectName.empty())
    emitError(loc, "unregistered dialect '") << dialectName << "' of operation '" << name << "'";
  else
    emitError(loc, "unregistered operation '") << name << "'";
  return std::nullopt;
}

ParseResult OperationParser::parseOperation(Block *block) {
  SMLoc opLoc = getToken().getLoc();
  SmallVector<ResultGroup, 1> groups;
  uint64_t numResults = 0;
  if (getToken().is(Token::percent_identifier)) {
    do {
      if (getToken().isNot(Token::percent_identifier))
        return emitWrongTokenError("SSA value name");
      ResultGroup group{getTokenSpelling(), 1, getToken().getLoc()};
      const char *mark = state.lex.getResultNumberMark();
      if (mark && mark >= group.name.begin() && mark < group.name.end())
        return emitError("expected a result name without '#'");
      consumeToken();
      if (consumeIf(Token::colon)) {
        std::optional<uint64_t> count = getToken().getUInt64IntegerValue();
        if (!count || *count == 0 || *count > (1u << 24))
          return emitError("expected a positive number of results");
        group.count = static_cast<unsigned>(*count);
        consumeToken();
      }
      numResults += group.count;
      if (numResults > (1u << 24))
        return emitError(group.loc, "too many results");
      groups.push_back(group);
    } while (consumeIf(Token::comma));
    if (parseToken(Token::equal, "'=' after the result names"))
      return failure();
  }

  Operation *op = nullptr;
  bool custom = getToken().is(Token::bare_identifier);
  if (getToken().is(Token::string))
    op = parseGenericOperation(opLoc);
  else if (custom)
    op = parseCustomOperation(opLoc, groups);
  else
    return emitWrongTokenError("operation name");
  if (!op)
    return failure();
  block->push_back(op);
  // Custom syntax builds what the grammar never counted (a function type
  // from a signature, an operand type spelled elsewhere).
  if (custom && checkNestingLevels(opLoc, std::max(state.meter.getOperationLevels(op),
                                                   state.meter.getBlockArgumentLevels(op))))
    return failure();

  OpLocation trailing;
  if (parseOptionalTrailingLocation(trailing))
    return failure();
  if (trailing)
    op->setLoc(trailing);

  if (groups.empty())
    return success();
  if (numResults != op->getNumResults())
    return emitError(opLoc, "operation defines ")
           << op->getNumResults() << " results but was provided " << numResults << " to bind";
  unsigned next = 0;
  for (const ResultGroup &group : groups) {
    SmallVector<Value, 1> values;
    values.reserve(group.count);
    for (unsigned i = 0; i < group.count; ++i)
      values.push_back(op->getResult(next + i));
    next += group.count;
    if (defineValues(group.name, group.loc, values))
      return failure();
  }
  return success();
}

std::optional<OperationName> OperationParser::parseOperationName(bool generic) {
  const Token &tok = getToken();
  StringRef spelling = tok.getSpelling();
  if (OperationName::Impl *const *recent = recentOpNames.lookup(spelling))
    return OperationName(*recent);
  if (auto it = opNameCache.find(spelling); it != opNameCache.end()) {
    recentOpNames.insert(spelling, it->second);
    return OperationName(it->second);
  }
  std::string unquoted;
  StringRef name = spelling;
  if (generic) {
    unquoted = tok.getStringValue();
    if (unquoted.empty()) {
      emitError(tok.getLoc(), "empty operation name");
      return std::nullopt;
    }
    name = unquoted;
  }
  bool cacheable;
  std::optional<OperationName> found = lookupOperationName(name, tok.getLoc(), generic, cacheable);
  if (found && cacheable) {
    opNameCache.try_emplace(spelling, found->getImpl());
    recentOpNames.insert(spelling, found->getImpl());
  }
  return found;
}

ParseResult OperationParser::parseGenericOperands(SmallVectorImpl<UnresolvedOperand> &operands) {
  if (parseToken(Token::l_paren, "'(' to start the operand list"))
    return failure();
  if (consumeIf(Token::r_paren))
    return success();
  do {
    operands.emplace_back();
    if (parseSSAUse(operands.back(), /*allowResultNumber=*/true))
      return failure();
  } while (consumeIf(Token::comma));
  return parseToken(Token::r_paren, "')' to end the operand list");
}

ParseResult OperationParser::parseGenericProperties(Attribute &properties, SMLoc &propertiesLoc) {
  if (!consumeIf(Token::less))
    return success();
  propertiesLoc = getToken().getLoc();
  if (getToken().isNot(Token::l_brace))
    return emitWrongTokenError("'{' to start the properties dictionary");
  properties = parseAttribute();
  if (!properties)
    return failure();
  return parseToken(Token::greater, "'>' to close the properties");
}

ParseResult
OperationParser::parseGenericRegions(OperationName name,
                                     SmallVectorImpl<std::unique_ptr<Region>> &regions) {
  if (!consumeIf(Token::l_paren))
    return success();
  bool isolated = name.hasTrait<OpTrait::IsIsolatedFromAbove>();
  do {
    regions.push_back(std::make_unique<Region>());
    if (parseRegion(*regions.back(), {}, false, isolated, name))
      return failure();
  } while (consumeIf(Token::comma));
  return parseToken(Token::r_paren, "')' to end the region list");
}

ParseResult OperationParser::parseGenericOperationType(SMLoc typeLoc) {
  if (getToken().isNot(Token::l_paren))
    return emitWrongTokenError("function type");
  if (reuseFunctionType(typeLoc.getPointer()))
    return success();
  // Parsed in place: the remembered text no longer spells what the lists hold.
  lastFunctionType.text = StringRef();
  lastFunctionType.inputs.clear();
  lastFunctionType.results.clear();
  if (parseTypeListParens(lastFunctionType.inputs) ||
      parseToken(Token::arrow, "'->' in the operation's type") ||
      parseFunctionResultTypes(lastFunctionType.results))
    return failure();
  rememberFunctionTypeText(typeLoc.getPointer());
  return success();
}

ParseResult OperationParser::resolveGenericOperands(ArrayRef<UnresolvedOperand> operands,
                                                    ArrayRef<Type> types, SMLoc typeLoc,
                                                    SmallVectorImpl<Value> &values) {
  if (operands.size() != types.size())
    return emitError(typeLoc, "number of operands and types do not match: got ")
           << static_cast<uint64_t>(operands.size()) << " operands and "
           << static_cast<uint64_t>(types.size()) << " types";
  values.reserve(operands.size());
  for (size_t i = 0, e = operands.size(); i < e; ++i) {
    Value value = resolveSSAUse(operands[i], types[i]);
    if (!value)
      return failure();
    values.push_back(value);
  }
  return success();
}

ParseResult OperationParser::verifyInherentAttrs(OperationName name, NamedAttrList &attributes,
                                                 SMLoc loc) {
  auto emitAtDictionary = [&] { return emitError(loc) << "'" << name << "' op "; };
  return name.verifyInherentAttrs(attributes, emitAtDictionary);
}

Operation *OperationParser::createGenericOperation(OperationName name, SMLoc opLoc,
                                                   ArrayRef<Type> results, ArrayRef<Value> operands,
                                                   NamedAttrList &&attributes, Attribute properties,
                                                   SMLoc propertiesLoc, unsigned numRegions) {
  OpLocation loc = getPackedSourceLocation(opLoc);
  if (!properties)
    return Operation::create(loc, name, results, operands, std::move(attributes),
                             OpaqueProperties(nullptr), numRegions);
  int byteSize = name.getOpPropertyByteSize();
  size_t words = byteSize > 0
                     ? (size_t(byteSize) + sizeof(std::max_align_t) - 1) / sizeof(std::max_align_t)
                     : 0;
  std::unique_ptr<std::max_align_t[]> storage(words ? new std::max_align_t[words] : nullptr);
  OpaqueProperties record(storage.get());
  if (words)
    name.initOpProperties(record, OpaqueProperties(nullptr));
  ScopeExit destroyRecord([&] {
    if (words)
      name.destroyOpProperties(record);
  });
  auto emitAtProperties = [&] { return emitError(propertiesLoc); };
  if (failed(name.setOpPropertiesFromAttribute(record, properties, emitAtProperties))) {
    if (!hadError())
      emitError(propertiesLoc, "invalid properties ") << properties << " for '" << name << "'";
    return nullptr;
  }
  // The conversion checked only the kind of each entry.
  NamedAttrList entries(cast<DictionaryAttr>(properties));
  if (verifyInherentAttrs(name, entries, propertiesLoc))
    return nullptr;
  return Operation::create(loc, name, results, operands, std::move(attributes), record, numRegions);
}

Operation *OperationParser::parseGenericOperation(SMLoc opLoc) {
  std::optional<OperationName> name = parseOperationName(/*generic=*/true);
  if (!name)
    return nullptr;
  consumeToken();

  SmallVector<UnresolvedOperand, 4> operands;
  if (parseGenericOperands(operands))
    return nullptr;
  if (getToken().is(Token::l_square)) {
    emitError("successor lists are not supported");
    return nullptr;
  }
  Attribute properties;
  SMLoc propertiesLoc;
  if (parseGenericProperties(properties, propertiesLoc))
    return nullptr;

  SmallVector<std::unique_ptr<Region>, 1> regions;
  ScopeExit dropRegions([&] {
    for (std::unique_ptr<Region> &region : regions)
      region->dropAllReferences();
  });
  if (parseGenericRegions(*name, regions))
    return nullptr;
  NamedAttrList attributes;
  if (getToken().is(Token::l_brace)) {
    SMLoc attributesLoc = getToken().getLoc();
    if (parseAttributeDict(attributes) || verifyInherentAttrs(*name, attributes, attributesLoc))
      return nullptr;
  }
  if (parseToken(Token::colon, "':' followed by the operation's type"))
    return nullptr;
  SMLoc typeLoc = getToken().getLoc();
  if (parseGenericOperationType(typeLoc))
    return nullptr;
  // Nothing parses a type between here and the op's creation, so the
  // remembered types may be used in place.
  ArrayRef<Type> inputs = lastFunctionType.inputs, results = lastFunctionType.results;
  SmallVector<Value, 4> values;
  if (resolveGenericOperands(operands, inputs, typeLoc, values))
    return nullptr;

  Operation *op =
      createGenericOperation(*name, opLoc, results, values, std::move(attributes), properties,
                             propertiesLoc, static_cast<unsigned>(regions.size()));
  if (!op)
    return nullptr;
  dropRegions.release();
  for (size_t i = 0, e = regions.size(); i < e; ++i)
    op->getRegion(static_cast<unsigned>(i)).takeBody(*regions[i]);
  return op;
}

Operation *OperationParser::parseCustomOperation(SMLoc opLoc, ArrayRef<ResultGroup> groups) {
  SMLoc nameLoc = getToken().getLoc();
  std::optional<OperationName> name = parseOperationName(/*generic=*/false);
  if (!name)
    return nullptr;
  OperationName::ParseAssemblyFn parseFn = name->getParseAssemblyFn();
  if (!parseFn) {
    emitError(nameLoc, "operation '")
        << name->getStringRef() << "' has no custom assembly form; use the generic form";
    return nullptr;
  }
  consumeToken();

  OperationState state(DeferredLocation(getContext(), getPackedSourceLocation(opLoc)), *name);
  CustomOpAsmParser asmParser(*this, nameLoc, *name, groups);
  ScopeExit dropRegions([&] {
    for (std::unique_ptr<Region> &region : state.regions)
      region->dropAllReferences();
  });
  if (parseFn(asmParser, state) || hadError()) {
    if (!hadError())
      emitError(nameLoc, "failed to parse '") << name->getStringRef() << "'";
    return nullptr;
  }
  Operation *op = Operation::create(state);
  if (!op) {
    // Creation reported why.
    Parser::state.hadError = true;
    return nullptr;
  }
  dropRegions.release();
  return op;
}

bool OperationParser::reuseFunctionType(const char *start) {
  StringRef text = lastFunctionType.text;
  const char *end = state.lex.getBufferEnd();
  if (text.empty() || state.depth > lastFunctionType.depth || size_t(end - start) < text.size() ||
      std::memcmp(start, text.data(), text.size()) != 0)
    return false;
  // The same bytes lex the same only if the next one does not extend the
  // last token (`i3` against `i32`).
  const char *after = start + text.size();
  if (after < end) {
    char c = *after;
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' ||
        c == '$' || c == '.' || c == '-')
      return false;
  }
  resetToken(after);
  return true;
}

void OperationParser::rememberFunctionTypeText(const char *start) {
  // The type ends where the next token starts, less the blanks between.
  const char *end = getToken().getLoc().getPointer();
  if (!end || end < start || !state.buffer.contains(end))
    return;
  while (end > start && (end[-1] == ' ' || end[-1] == '\t' || end[-1] == '\n' || end[-1] == '\r'))
    --end;
  lastFunctionType.text = StringRef(start, static_cast<size_t>(end - start));
  lastFunctionType.depth = state.depth;
}

// Ops go directly into the caller's block. Names still pending can be judged only at the end of
// the text, since a later op might have defined them.
ParseResult OperationParser::parseTopLevel(Block *block) {
  while (getToken().isNot(Token::eof)) {
    if (parseOperation(block))
      return failure();
  }
  return finalizeValueScope(*valueScopes.front());
}

} // namespace

// On success the new ops follow those already in `block`; on failure the block is left with just
// the ops it had before.
LogicalResult parseOperations(ParserState &state, Block *block) {
  // Remember where this parse starts so a failure removes only its own ops.
  Operation *last = block->empty() ? nullptr : &block->back();
  LogicalResult result = success();
  {
    // Declared in an inner scope that also covers the cleanup: ops of a failed parse can still use
    // placeholders, so the parser that owns these must outlive the dropping of references.
    OperationParser parser(state);
    if (parser.parseTopLevel(block)) {
      result = failure();
      // Drop every use first (of placeholders too), then erase.
      auto first = last ? std::next(Block::iterator(last)) : block->begin();
      // With an empty block at the start `last` is null, so the walk begins at the first op and
      // the loop below empties the block.
      for (auto it = first; it != block->end(); ++it)
        it->dropAllReferences();
      while (!block->empty() && &block->back() != last)
        block->back().erase();
    }
  }
  return result;
}

} // namespace vextal::detail

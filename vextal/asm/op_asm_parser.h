//===- op_asm_parser.h - The parser interface of custom op syntax -*- C++ -*-===//
//
// AsmParser is what custom type, attribute and op parsers see of the text
// parser: punctuation, keywords, integers, strings, types and attributes.
// OpAsmParser adds SSA operands, regions and block arguments. Every `parse*`
// call reports a located diagnostic on failure and returns a failed
// ParseResult (which converts to true, so calls chain with `||`); every
// `parseOptional*` call fails without a diagnostic when the element is absent.
//
// Typed parses (`parseType<RankedTensorType>`, `parseAttribute<ArrayAttr>`)
// refuse an element of another kind at its own location:
//   "invalid kind of type specified: expected <kind>, but found <type>"
//   "invalid kind of attribute specified"
// Kind names, from getTypeKindName<T>():
//   IntegerType "builtin.integer", IndexType "builtin.index", FloatType
//   "builtin.float", ComplexType "builtin.complex", NoneType "builtin.none",
//   TokenType "builtin.token", FunctionType "builtin.function",
//   RankedTensorType "builtin.tensor", UnrankedTensorType
//   "builtin.unranked_tensor", TensorType "builtin.tensor or
//   builtin.unranked_tensor", MemRefType "builtin.memref", ShapedType
//   "builtin.shaped". Another class names itself with a static
//   `getTypeKindName()` returning StringRef.
//
//===----------------------------------------------------------------------===//

#ifndef VEXTAL_ASM_OP_ASM_PARSER_H
#define VEXTAL_ASM_OP_ASM_PARSER_H

#include "vextal/asm/source_buffer.h"
#include "vextal/ir/builder.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/diagnostics.h"
#include "vextal/ir/location.h"
#include "vextal/ir/value_range.h"
#include "vextal/support/imports.h"

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <type_traits>

namespace vextal {
class Region;
class Value;

/// The result of an optional parse: empty when the element was absent,
/// else success or failure of parsing it.
class OptionalParseResult {
public:
  OptionalParseResult() = default;
  OptionalParseResult(std::nullopt_t) {}
  OptionalParseResult(LogicalResult result) : result(ParseResult(result)) {}
  OptionalParseResult(ParseResult result) : result(result) {}
  OptionalParseResult(const InFlightDiagnostic &) : result(ParseResult(failure())) {}

  bool has_value() const { return result.has_value(); }
  ParseResult value() const { return *result; }
  ParseResult operator*() const { return *result; }

private:
  std::optional<ParseResult> result;
};

namespace detail {
template <typename T> constexpr StringRef builtinTypeKindName() {
  if constexpr (std::is_same_v<T, IntegerType>)
    return "builtin.integer";
  else if constexpr (std::is_same_v<T, IndexType>)
    return "builtin.index";
  else if constexpr (std::is_same_v<T, FloatType>)
    return "builtin.float";
  else if constexpr (std::is_same_v<T, Float16Type>)
    return "builtin.f16";
  else if constexpr (std::is_same_v<T, BFloat16Type>)
    return "builtin.bf16";
  else if constexpr (std::is_same_v<T, Float32Type>)
    return "builtin.f32";
  else if constexpr (std::is_same_v<T, Float64Type>)
    return "builtin.f64";
  else if constexpr (std::is_same_v<T, ComplexType>)
    return "builtin.complex";
  else if constexpr (std::is_same_v<T, NoneType>)
    return "builtin.none";
  else if constexpr (std::is_same_v<T, TokenType>)
    return "builtin.token";
  else if constexpr (std::is_same_v<T, FunctionType>)
    return "builtin.function";
  else if constexpr (std::is_same_v<T, RankedTensorType>)
    return "builtin.tensor";
  else if constexpr (std::is_same_v<T, UnrankedTensorType>)
    return "builtin.unranked_tensor";
  else if constexpr (std::is_same_v<T, TensorType>)
    return "builtin.tensor or builtin.unranked_tensor";
  else if constexpr (std::is_same_v<T, MemRefType>)
    return "builtin.memref";
  else if constexpr (std::is_same_v<T, ShapedType>)
    return "builtin.shaped";
  else
    return "";
}
} // namespace detail

/// The kind name used in "invalid kind of type specified" messages.
template <typename T> StringRef getTypeKindName() {
  if constexpr (requires { StringRef(T::getTypeKindName()); })
    return T::getTypeKindName();
  else if constexpr (!detail::builtinTypeKindName<T>().empty())
    return detail::builtinTypeKindName<T>();
  else
    return "another type kind";
}

//===----------------------------------------------------------------------===//
// AsmParser
//===----------------------------------------------------------------------===//

class AsmParser {
public:
  /// The brackets around a list. The optional forms accept a missing list
  /// (then it is empty); None means a possibly empty list without brackets.
  enum class Delimiter {
    None,
    Paren,
    Square,
    LessGreater,
    Braces,
    OptionalParen,
    OptionalSquare,
    OptionalLessGreater,
    OptionalBraces,
  };

  AsmParser() = default;
  virtual ~AsmParser();
  AsmParser(const AsmParser &) = delete;
  AsmParser &operator=(const AsmParser &) = delete;

  virtual VextalContext *getContext() const = 0;
  virtual Builder &getBuilder() const = 0;

  //===--- Positions and diagnostics --------------------------------------===//

  /// The position of the operation name (or of the construct being parsed).
  virtual SMLoc getNameLoc() const = 0;
  /// The position of the next token.
  virtual SMLoc getCurrentLocation() = 0;
  /// The FileLineColLoc of a position.
  virtual Location getEncodedSourceLoc(SMLoc loc) = 0;
  /// An error at `loc`; further text may be streamed in.
  virtual InFlightDiagnostic emitError(SMLoc loc, StringRef message = {}) = 0;

  //===--- Punctuation ----------------------------------------------------===//

  virtual ParseResult parseComma() = 0;
  virtual ParseResult parseOptionalComma() = 0;
  virtual ParseResult parseColon() = 0;
  virtual ParseResult parseOptionalColon() = 0;
  virtual ParseResult parseEqual() = 0;
  virtual ParseResult parseOptionalEqual() = 0;
  virtual ParseResult parseArrow() = 0;
  virtual ParseResult parseOptionalArrow() = 0;
  virtual ParseResult parseLParen() = 0;
  virtual ParseResult parseOptionalLParen() = 0;
  virtual ParseResult parseRParen() = 0;
  virtual ParseResult parseOptionalRParen() = 0;
  virtual ParseResult parseLSquare() = 0;
  virtual ParseResult parseOptionalLSquare() = 0;
  virtual ParseResult parseRSquare() = 0;
  virtual ParseResult parseOptionalRSquare() = 0;
  virtual ParseResult parseLBrace() = 0;
  virtual ParseResult parseOptionalLBrace() = 0;
  virtual ParseResult parseRBrace() = 0;
  virtual ParseResult parseOptionalRBrace() = 0;
  virtual ParseResult parseLess() = 0;
  virtual ParseResult parseOptionalLess() = 0;
  virtual ParseResult parseGreater() = 0;
  virtual ParseResult parseOptionalGreater() = 0;
  virtual ParseResult parseQuestion() = 0;
  virtual ParseResult parseOptionalQuestion() = 0;
  virtual ParseResult parseStar() = 0;
  virtual ParseResult parseOptionalStar() = 0;
  virtual ParseResult parsePlus() = 0;
  virtual ParseResult parseOptionalPlus() = 0;
  virtual ParseResult parseMinus() = 0;
  virtual ParseResult parseOptionalMinus() = 0;
  virtual ParseResult parseVerticalBar() = 0;
  virtual ParseResult parseOptionalVerticalBar() = 0;

  /// Runs `elementFn` once per element of a comma separated list inside
  /// `delimiter`. Within brackets the list may be empty; with
  /// Delimiter::None it has at least one element. `contextMessage` is
  /// appended to the "expected ..." errors of the brackets.
  virtual ParseResult parseCommaSeparatedList(Delimiter delimiter,
                                              function_ref<ParseResult()> elementFn,
                                              StringRef contextMessage = {}) = 0;
  ParseResult parseCommaSeparatedList(function_ref<ParseResult()> elementFn) {
    return parseCommaSeparatedList(Delimiter::None, elementFn);
  }

  //===--- Keywords -------------------------------------------------------===//

  /// Parses the keyword `keyword`; `message` is appended to the error.
  ParseResult parseKeyword(StringRef keyword, StringRef message = {}) {
    SMLoc loc = getCurrentLocation();
    if (failed(parseOptionalKeyword(keyword)))
      return emitError(loc, "expected '") << keyword << "'" << message;
    return success();
  }
  /// Parses any keyword into `keyword` (a slice of the source text).
  ParseResult parseKeyword(StringRef *keyword) {
    SMLoc loc = getCurrentLocation();
    if (failed(parseOptionalKeyword(keyword)))
      return emitError(loc, "expected valid keyword");
    return success();
  }
  /// Succeeds (consuming it) when the next token is `keyword`.
  virtual ParseResult parseOptionalKeyword(StringRef keyword) = 0;
  /// Succeeds when the next token is a keyword (a bare identifier).
  virtual ParseResult parseOptionalKeyword(StringRef *keyword) = 0;
  /// Succeeds when the next token is one of `allowedValues`.
  virtual ParseResult parseOptionalKeyword(StringRef *keyword,
                                           ArrayRef<StringRef> allowedValues) = 0;
  /// A keyword or a string literal.
  virtual ParseResult parseOptionalKeywordOrString(std::string *result) = 0;
  ParseResult parseKeywordOrString(std::string *result) {
    SMLoc loc = getCurrentLocation();
    if (failed(parseOptionalKeywordOrString(result)))
      return emitError(loc, "expected valid keyword or string");
    return success();
  }

  //===--- Literals -------------------------------------------------------===//

  /// A string literal, decoded.
  virtual ParseResult parseOptionalString(std::string *string) = 0;
  ParseResult parseString(std::string *string) {
    SMLoc loc = getCurrentLocation();
    if (failed(parseOptionalString(string)))
      return emitError(loc, "expected string");
    return success();
  }

  /// An optionally negative integer literal, as an APInt wide enough to hold
  /// it as a signed value.
  virtual OptionalParseResult parseOptionalInteger(APInt &result) = 0;
  /// An integer that must fit IntT; reports "integer value too large" at the
  /// literal otherwise.
  template <typename IntT> OptionalParseResult parseOptionalInteger(IntT &result) {
    static_assert(std::is_integral_v<IntT>, "integer type expected");
    SMLoc loc = getCurrentLocation();
    APInt value;
    OptionalParseResult parsed = parseOptionalInteger(value);
    if (!parsed.has_value() || failed(*parsed))
      return parsed;
    constexpr unsigned bits = sizeof(IntT) * 8;
    if constexpr (std::is_signed_v<IntT>) {
      if (!value.isSignedIntN(bits))
        return emitError(loc, "integer value too large");
      result = static_cast<IntT>(value.getSExtValue());
    } else {
      if (value.isNegative() || !value.isIntN(bits))
        return emitError(loc, "integer value too large");
      result = static_cast<IntT>(value.getZExtValue());
    }
    return success();
  }
  template <typename IntT> ParseResult parseInteger(IntT &result) {
    SMLoc loc = getCurrentLocation();
    OptionalParseResult parsed = parseOptionalInteger(result);
    if (!parsed.has_value())
      return emitError(loc, "expected integer value");
    return *parsed;
  }
  /// A floating point literal (or an integer), as a double.
  virtual ParseResult parseFloat(double &result) = 0;

  //===--- Types ----------------------------------------------------------===//

  virtual ParseResult parseType(Type &result) = 0;
  virtual OptionalParseResult parseOptionalType(Type &result) = 0;
  template <typename TypeT> ParseResult parseType(TypeT &result) {
    SMLoc loc = getCurrentLocation();
    Type type;
    if (parseType(type))
      return failure();
    return castType(loc, type, result);
  }
  ParseResult parseColonType(Type &result) { return failure(parseColon() || parseType(result)); }
  template <typename TypeT> ParseResult parseColonType(TypeT &result) {
    return failure(parseColon() || parseType(result));
  }
  /// A non-empty comma separated list of types.
  ParseResult parseTypeList(SmallVectorImpl<Type> &result) {
    return parseCommaSeparatedList([&]() -> ParseResult {
      Type type;
      if (parseType(type))
        return failure();
      result.push_back(type);
      return success();
    });
  }
  /// `: type, type...`.
  ParseResult parseColonTypeList(SmallVectorImpl<Type> &result) {
    return failure(parseColon() || parseTypeList(result));
  }
  /// `: type, type...` when a colon comes next; nothing otherwise.
  ParseResult parseOptionalColonTypeList(SmallVectorImpl<Type> &result) {
    if (failed(parseOptionalColon()))
      return success();
    return parseTypeList(result);
  }
  /// Function results: one type, or a parenthesized (possibly empty) list.
  virtual ParseResult parseFunctionResultTypes(SmallVectorImpl<Type> &result) = 0;
  /// `-> results`.
  ParseResult parseArrowTypeList(SmallVectorImpl<Type> &result) {
    return failure(parseArrow() || parseFunctionResultTypes(result));
  }
  ParseResult parseOptionalArrowTypeList(SmallVectorImpl<Type> &result) {
    if (failed(parseOptionalArrow()))
      return success();
    return parseFunctionResultTypes(result);
  }
  /// `(inputs) -> results` without building a FunctionType.
  ParseResult parseFunctionalTypeLists(SmallVectorImpl<Type> &inputs,
                                       SmallVectorImpl<Type> &results) {
    if (parseCommaSeparatedList(Delimiter::Paren, [&]() -> ParseResult {
          Type type;
          if (parseType(type))
            return failure();
          inputs.push_back(type);
          return success();
        }))
      return failure();
    return parseArrowTypeList(results);
  }
  /// The extents of a shape up to its element type: `4x?x` in `4x?xf32`.
  /// `?` gives ShapedType::kDynamic.
  virtual ParseResult parseDimensionList(SmallVectorImpl<int64_t> &dimensions,
                                         bool allowDynamic = true, bool withTrailingX = true) = 0;

  //===--- Attributes -----------------------------------------------------===//

  /// Any attribute. A given `type` is the type of a bare integer or float
  /// literal (which otherwise is i64 or f64).
  virtual ParseResult parseAttribute(Attribute &result, Type type = {}) = 0;
  virtual OptionalParseResult parseOptionalAttribute(Attribute &result, Type type = {}) = 0;
  template <typename AttrT> ParseResult parseAttribute(AttrT &result, Type type = {}) {
    SMLoc loc = getCurrentLocation();
    Attribute attr;
    if (parseAttribute(attr, type))
      return failure();
    return castAttr(loc, attr, result);
  }
  /// Parses an attribute and appends it to `attrs` under `attrName`.
  template <typename AttrT = Attribute>
  ParseResult parseAttribute(AttrT &result, StringRef attrName, NamedAttrList &attrs) {
    return parseAttribute(result, Type(), attrName, attrs);
  }
  template <typename AttrT = Attribute>
  ParseResult parseAttribute(AttrT &result, Type type, StringRef attrName, NamedAttrList &attrs) {
    if (parseAttribute(result, type))
      return failure();
    attrs.append(attrName, result);
    return success();
  }
  template <typename AttrT>
  OptionalParseResult parseOptionalAttribute(AttrT &result, Type type = {}) {
    SMLoc loc = getCurrentLocation();
    Attribute attr;
    OptionalParseResult parsed = parseOptionalAttribute(attr, type);
    if (!parsed.has_value() || failed(*parsed))
      return parsed;
    return castAttr(loc, attr, result);
  }

  /// The attribute in its stripped form when AttrT has one (a dense array's
  /// `[1, 2]`; a class with `static AttrT parse(AsmParser &, Type)`), or
  /// else its full form (`array<i64: 1, 2>`).
  template <typename AttrT>
  ParseResult parseCustomAttributeWithFallback(AttrT &result, Type type = {}) {
    SMLoc loc = getCurrentLocation();
    if constexpr (requires(AsmParser & p) { AttrT::parse(p, Type()); }) {
      if (!isFullAttributeFormNext()) {
        Attribute attr = AttrT::parse(*this, type);
        if (!attr)
          return failure();
        return castAttr(loc, attr, result);
      }
    } else if constexpr (std::is_base_of_v<DenseArrayAttr, AttrT> &&
                         !std::is_same_v<DenseArrayAttr, AttrT>) {
      if (!isFullAttributeFormNext()) {
        Attribute attr;
        if (parseStrippedDenseArray(AttrT::getElementType(getContext()), attr))
          return failure();
        return castAttr(loc, attr, result);
      }
    }
    return parseAttribute(result, type);
  }
  template <typename AttrT>
  ParseResult parseCustomAttributeWithFallback(AttrT &result, Type type, StringRef attrName,
                                               NamedAttrList &attrs) {
    if (parseCustomAttributeWithFallback(result, type))
      return failure();
    attrs.append(attrName, result);
    return success();
  }
  /// The elements of a dense array without the `array<type:` prefix:
  /// `[1, 2]` (possibly empty).
  virtual ParseResult parseStrippedDenseArray(Type elementType, Attribute &result) = 0;

  /// `{name = value, flag}` when a `{` comes next; appends to `result`. A name
  /// given twice is refused.
  virtual ParseResult parseOptionalAttrDict(NamedAttrList &result) = 0;
  /// `attributes {...}` when the keyword comes next.
  virtual ParseResult parseOptionalAttrDictWithKeyword(NamedAttrList &result) = 0;

  /// `@name` into a string attribute.
  virtual ParseResult parseOptionalSymbolName(StringAttr &result) = 0;
  ParseResult parseSymbolName(StringAttr &result) {
    SMLoc loc = getCurrentLocation();
    if (failed(parseOptionalSymbolName(result)))
      return emitError(loc, "expected valid '@'-identifier for symbol name");
    return success();
  }
  ParseResult parseSymbolName(StringAttr &result, StringRef attrName, NamedAttrList &attrs) {
    if (parseSymbolName(result))
      return failure();
    attrs.append(attrName, result);
    return success();
  }

  /// A trailing `loc(...)` when one comes next.
  virtual ParseResult parseOptionalLocationSpecifier(std::optional<Location> &result) = 0;

protected:
  /// Whether the next token starts the full, prefixed form of an attribute
  /// (so a custom parser falls back to the generic one).
  virtual bool isFullAttributeFormNext() = 0;

  template <typename TypeT> ParseResult castType(SMLoc loc, Type type, TypeT &result) {
    if constexpr (std::is_same_v<TypeT, Type>) {
      result = type;
    } else {
      result = dyn_cast<TypeT>(type);
      if (!result)
        return emitError(loc, "invalid kind of type specified: expected ")
               << getTypeKindName<TypeT>() << ", but found " << type;
    }
    return success();
  }
  template <typename AttrT> ParseResult castAttr(SMLoc loc, Attribute attr, AttrT &result) {
    if constexpr (std::is_same_v<AttrT, Attribute>) {
      result = attr;
    } else {
      result = dyn_cast<AttrT>(attr);
      if (!result)
        return emitError(loc, "invalid kind of attribute specified");
    }
    return success();
  }
};

//===----------------------------------------------------------------------===//
// OpAsmParser
//===----------------------------------------------------------------------===//

class OpAsmParser : public AsmParser {
public:
  /// An SSA use not yet bound to a value: `%name` or `%name#number`.
  struct UnresolvedOperand {
    SMLoc location;
    StringRef name;
    unsigned number = 0;
  };

  /// A block argument being declared: `%name: type {attrs} loc(...)`.
  struct Argument {
    UnresolvedOperand ssaName;
    Type type;
    DictionaryAttr attrs;
    std::optional<Location> sourceLoc;
  };

  ~OpAsmParser() override;

  /// The number of results the op being parsed declares (`%r:2 = ` gives 2).
  virtual size_t getNumResults() const = 0;
  /// For result `resultNo`: the name of its group (`%r` of `%r:2`, without
  /// `%`) and its position in the group; an empty name when out of range.
  virtual std::pair<StringRef, unsigned> getResultName(unsigned resultNo) const = 0;

  //===--- Operands -------------------------------------------------------===//

  virtual ParseResult parseOperand(UnresolvedOperand &result, bool allowResultNumber = true) = 0;
  virtual OptionalParseResult parseOptionalOperand(UnresolvedOperand &result,
                                                   bool allowResultNumber = true) = 0;
  /// A comma separated operand list in `delimiter`. With Delimiter::None the
  /// list may be empty (it ends before the first token that is not `%`).
  /// `requiredOperandCount` >= 0 checks the count.
  virtual ParseResult parseOperandList(SmallVectorImpl<UnresolvedOperand> &result,
                                       Delimiter delimiter = Delimiter::None,
                                       bool allowResultNumber = true,
                                       int requiredOperandCount = -1) = 0;
  ParseResult parseOperandList(SmallVectorImpl<UnresolvedOperand> &result, int requiredOperandCount,
                               Delimiter delimiter = Delimiter::None) {
    return parseOperandList(result, delimiter, true, requiredOperandCount);
  }

  /// Binds `operand` to its value, which must have type `type`; appends it to
  /// `result`. A value not defined yet becomes a forward reference resolved
  /// when its definition is parsed.
  virtual ParseResult resolveOperand(const UnresolvedOperand &operand, Type type,
                                     SmallVectorImpl<Value> &result) = 0;
  /// Resolves every operand with the same type.
  ParseResult resolveOperands(ArrayRef<UnresolvedOperand> operands, Type type,
                              SmallVectorImpl<Value> &result) {
    for (const UnresolvedOperand &operand : operands)
      if (resolveOperand(operand, type, result))
        return failure();
    return success();
  }
  /// Resolves operand i with type i; the counts must match.
  ParseResult resolveOperands(ArrayRef<UnresolvedOperand> operands, TypeRange types, SMLoc loc,
                              SmallVectorImpl<Value> &result) {
    if (operands.size() != types.size())
      return emitError(loc, "number of operands and types do not match: got ")
             << operands.size() << " operands and " << types.size() << " types";
    for (size_t i = 0, e = operands.size(); i < e; ++i)
      if (resolveOperand(operands[i], types[i], result))
        return failure();
    return success();
  }
  ParseResult resolveOperands(ArrayRef<UnresolvedOperand> operands, TypeRange types,
                              SmallVectorImpl<Value> &result) {
    return resolveOperands(operands, types, getNameLoc(), result);
  }

  //===--- Regions and block arguments ------------------------------------===//

  /// `{ blocks }`. With `arguments`, the entry block gets them as its
  /// arguments and must not declare a label; without, it may declare
  /// `^bb0(%a: T):`. An unlabelled entry block has no arguments. With
  /// `enableNameShadowing`, the arguments may reuse names visible outside.
  virtual ParseResult parseRegion(Region &region, ArrayRef<Argument> arguments = {},
                                  bool enableNameShadowing = false) = 0;
  virtual OptionalParseResult parseOptionalRegion(Region &region, ArrayRef<Argument> arguments = {},
                                                  bool enableNameShadowing = false) = 0;

  /// `%name`, with `: type` when `allowType`, then `{attrs}` when
  /// `allowAttrs` and a trailing `loc(...)`.
  virtual ParseResult parseArgument(Argument &result, bool allowType = false,
                                    bool allowAttrs = false) = 0;
  virtual OptionalParseResult parseOptionalArgument(Argument &result, bool allowType = false,
                                                    bool allowAttrs = false) = 0;
  /// A comma separated argument list; with Delimiter::None it may be empty.
  virtual ParseResult parseArgumentList(SmallVectorImpl<Argument> &result,
                                        Delimiter delimiter = Delimiter::None,
                                        bool allowType = false, bool allowAttrs = false) = 0;
};

} // namespace vextal

#endif // VEXTAL_ASM_OP_ASM_PARSER_H

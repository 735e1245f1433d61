//===- dynamic_index_list.cpp - Mixed static/dynamic index lists -----------===//

#include "vextal/asm/dynamic_index_list.h"

#include "vextal/ir/builtin_types.h"

namespace vextal {

// `integers` gets one entry per list element, with kDynamic marking where the next operand of
// `values` belongs. With `scalable` given, `[%a, 4, [8]]` yields values [%a], integers [kDynamic,
// 4, 8] and scalable [false, false, true]. On failure `integers` and `*scalable` are left unset,
// but operands may already have been appended.
ParseResult parseDynamicIndexList(OpAsmParser &parser,
                                  SmallVectorImpl<OpAsmParser::UnresolvedOperand> &values,
                                  DenseI64ArrayAttr &integers, DenseBoolArrayAttr *scalable,
                                  SmallVectorImpl<Type> *valueTypes,
                                  AsmParser::Delimiter delimiter) {
  SmallVector<int64_t, 8> integerValues;
  SmallVector<bool, 8> scalableValues;
  auto parseEntry = [&]() -> ParseResult {
    // An inner bracket is tried only when the caller wants the flags; otherwise '[' is reported as
    // neither operand nor integer.
    bool isScalable = scalable && succeeded(parser.parseOptionalLSquare());
    OpAsmParser::UnresolvedOperand operand;
    OptionalParseResult parsedOperand = parser.parseOptionalOperand(operand);
    if (parsedOperand.has_value()) {
      if (failed(*parsedOperand))
        return failure();
      values.push_back(operand);
      integerValues.push_back(ShapedType::kDynamic);
      // Types belong to operands alone, so `valueTypes` stays parallel to `values`, not to
      // `integers`.
      if (valueTypes) {
        Type type;
        if (parser.parseColonType(type))
          return failure();
        valueTypes->push_back(type);
      }
    } else {
      SMLoc loc = parser.getCurrentLocation();
      int64_t integer = 0;
      OptionalParseResult parsedInteger = parser.parseOptionalInteger(integer);
      if (!parsedInteger.has_value())
        return parser.emitError(loc, "expected SSA value or integer");
      if (failed(*parsedInteger))
        return failure();
      // The marker stands for an operand; as a literal it would have none.
      if (integer == ShapedType::kDynamic)
        return parser.emitError(loc, "expected an integer other than the dynamic marker");
      integerValues.push_back(integer);
    }
    scalableValues.push_back(isScalable);
    // The closing bracket comes after the type, as in `[%a : index]`.
    if (isScalable && parser.parseRSquare())
      return failure();
    return success();
  };
  if (parser.parseCommaSeparatedList(delimiter, parseEntry, " in dynamic index list"))
    return failure();
  integers = DenseI64ArrayAttr::get(parser.getContext(), integerValues);
  if (scalable)
    *scalable = DenseBoolArrayAttr::get(parser.getContext(), scalableValues);
  return success();
}

namespace {
// Optional variants share the text of the plain ones, so an empty list is still printed with its
// delimiters.
std::pair<StringRef, StringRef> getDelimiters(AsmParser::Delimiter delimiter) {
  switch (delimiter) {
  case AsmParser::Delimiter::None:
    return {"", ""};
  case AsmParser::Delimiter::Paren:
  case AsmParser::Delimiter::OptionalParen:
    return {"(", ")"};
  case AsmParser::Delimiter::Square:
  case AsmParser::Delimiter::OptionalSquare:
    return {"[", "]"};
  case AsmParser::Delimiter::LessGreater:
  case AsmParser::Delimiter::OptionalLessGreater:
    return {"<", ">"};
  case AsmParser::Delimiter::Braces:
  case AsmParser::Delimiter::OptionalBraces:
    return {"{", "}"};
  }
  return {"[", "]"};
}
} // namespace

// Prints the form that parseDynamicIndexList reads. `nextValue` advances at markers alone:
// integers [kDynamic, 4, kDynamic] with values [%a, %b] print as `[%a, 4, %b]` with square
// delimiters.
void printDynamicIndexList(OpAsmPrinter &printer, Operation *op, ValueRange values,
                           ArrayRef<int64_t> integers, ArrayRef<bool> scalables,
                           TypeRange valueTypes, AsmParser::Delimiter delimiter) {
  (void)op;
  auto [open, close] = getDelimiters(delimiter);
  raw_ostream &os = printer.getStream();
  os << open;
  size_t nextValue = 0;
  for (size_t i = 0; i < integers.size(); ++i) {
    if (i)
      os << ", ";
    // `scalables` may be empty or shorter than `integers`; missing entries count as not scalable.
    bool isScalable = i < scalables.size() && scalables[i];
    if (isScalable)
      os << '[';
    if (ShapedType::isDynamic(integers[i])) {
      if (nextValue < values.size()) {
        printer.printOperand(values[nextValue]);
        // An empty `valueTypes` prints operands without types.
        if (nextValue < valueTypes.size()) {
          os << " : ";
          printer.printType(valueTypes[nextValue]);
        }
      } else {
        // More markers than operands: invalid IR, which the verifier reports.
        os << "<<MISSING OPERAND>>";
      }
      ++nextValue;
    } else {
      os << integers[i];
    }
    if (isScalable)
      os << ']';
  }
  os << close;
}

} // namespace vextal

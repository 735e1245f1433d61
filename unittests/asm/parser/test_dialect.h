//===- test_dialect.h - Ops with custom syntax for the parser tests -*- C++ -*-===//
//
// "ptest" ops exercise the OpAsmParser calls dialect parsers make:
//   ptest.cast %a : T to tensor<...>        typed type parse, keyword, resolve
//   ptest.list [%a, %b] sizes [1, 2] : T    operand list, stripped dense array
//   ptest.small 300                         checked integer parse into int8_t
//   ptest.loop (%i: index) { ... }          region with given arguments
//   ptest.isolated { ... }                  isolated from above, own namespace
//   "ptest.empty"() with no properties, "ptest.props" with one property
//
//===----------------------------------------------------------------------===//

#ifndef UNITTESTS_ASM_PARSER_TEST_DIALECT_H
#define UNITTESTS_ASM_PARSER_TEST_DIALECT_H

#include "vextal/asm/op_asm_parser.h"
#include "vextal/ir/dialect.h"
#include "vextal/ir/op_definition.h"

namespace ptest {
using namespace vextal;

// Defines the "ptest" dialect, whose ops supply hand-written parse methods for the parser tests to
// drive. Such a method reads its syntax through OpAsmParser and fills an OperationState with
// operands, result types, attributes and regions. Parser calls convert to true on failure, so a
// chain joined with `||` stops at the first one that fails. PropsOp has no parse method and
// instead supplies the hooks that move its one property between a record and attributes. The
// dialect's constructor registers the ops with the context.
class CastOp : public Op<CastOp, OpTrait::OneResult, OpTrait::OneOperand> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "ptest.cast"; }
  static ParseResult parse(OpAsmParser &parser, OperationState &result) {
    OpAsmParser::UnresolvedOperand source;
    Type sourceType;
    RankedTensorType resultType;
    // The operand's type comes after its name, so the operand is first kept unresolved and is
    // turned into a value at the end of the chain, once `sourceType` is known.
    if (parser.parseOperand(source) || parser.parseColonType(sourceType) ||
        parser.parseKeyword("to") || parser.parseType(resultType) ||
        parser.resolveOperand(source, sourceType, result.operands))
      return failure();
    result.addTypes(resultType);
    return parser.parseOptionalAttrDict(result.attributes);
  }
};

class ListOp : public Op<ListOp, OpTrait::ZeroResults> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "ptest.list"; }
  static ParseResult parse(OpAsmParser &parser, OperationState &result) {
    SmallVector<OpAsmParser::UnresolvedOperand, 4> operands;
    DenseI64ArrayAttr sizes;
    Type type;
    // Taken before the list is consumed, so the position given to `resolveOperands` is that of the
    // opening bracket rather than of the type.
    SMLoc loc = parser.getCurrentLocation();
    // One type is written for the whole list and repeated to make exactly two entries, so the
    // syntax is meant for two operands, as in `[%b, %b] ... : index`.
    if (parser.parseOperandList(operands, AsmParser::Delimiter::Square) ||
        parser.parseKeyword("sizes") || parser.parseCustomAttributeWithFallback(sizes) ||
        parser.parseColonType(type) ||
        parser.resolveOperands(operands, SmallVector<Type, 2>(2, type), loc, result.operands))
      return failure();
    result.addAttribute("sizes", sizes);
    return success();
  }
};

class SmallOp : public Op<SmallOp, OpTrait::ZeroResults> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "ptest.small"; }
  static ParseResult parse(OpAsmParser &parser, OperationState &result) {
    // The width of this variable sets the accepted range: -128 fits, while 300 does not.
    int8_t value = 0;
    Attribute dim;
    // Passing i64 as the expected type lets the text say `(-1)` with no type suffix.
    if (parser.parseInteger(value) || parser.parseLParen() ||
        parser.parseAttribute(dim, parser.getBuilder().getI64Type()) || parser.parseRParen())
      return failure();
    result.addAttribute("value", parser.getBuilder().getI8IntegerAttr(value));
    result.addAttribute("dim", dim);
    return success();
  }
};

class LoopOp : public Op<LoopOp, OpTrait::ZeroResults> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "ptest.loop"; }
  static ParseResult parse(OpAsmParser &parser, OperationState &result) {
    SmallVector<OpAsmParser::Argument, 2> args;
    if (parser.parseArgumentList(args, AsmParser::Delimiter::Paren, /*allowType=*/true))
      return failure();
    // The parsed arguments become those of the entry block, so the body can use `%i` without a
    // block header of its own.
    return parser.parseRegion(*result.addRegion(), args);
  }
};

class IsolatedOp : public Op<IsolatedOp, OpTrait::ZeroResults, OpTrait::IsIsolatedFromAbove> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "ptest.isolated"; }
  static ParseResult parse(OpAsmParser &parser, OperationState &result) {
    // Nothing in this call asks for a separate name scope; that comes from the IsIsolatedFromAbove
    // trait on the class.
    return parser.parseRegion(*result.addRegion());
  }
};

class EmptyOp : public Op<EmptyOp, OpTrait::ZeroResults> {
public:
  using Op::Op;
  static StringRef getOperationName() { return "ptest.empty"; }
};

// A null `value` means that the property is not set.
struct PropsRecord {
  IntegerAttr value;
  friend bool operator==(const PropsRecord &a, const PropsRecord &b) { return a.value == b.value; }
};

class PropsOp : public Op<PropsOp, OpTrait::ZeroResults> {
public:
  using Op::Op;
  using Properties = PropsRecord;
  static StringRef getOperationName() { return "ptest.props"; }
  static ArrayRef<StringRef> getAttributeNames() {
    // Static because the returned ArrayRef only points at the array and would dangle if it were a
    // local.
    static StringRef names[] = {"value"};
    return names;
  }
  // A dictionary without `value` succeeds and leaves the record as it was, and other keys are
  // ignored. `emitError` may be null, so it is tested before each use.
  static LogicalResult setPropertiesFromAttr(Properties &props, Attribute attr,
                                             EmitErrorFn emitError) {
    auto dict = dyn_cast<DictionaryAttr>(attr);
    if (!dict) {
      if (emitError)
        emitError() << "expected DictionaryAttr to set properties";
      return failure();
    }
    if (Attribute value = dict.get("value")) {
      // The cast yields null for a non-integer attribute, so the check below catches a wrong kind.
      // The field has already been overwritten by then.
      props.value = dyn_cast<IntegerAttr>(value);
      if (!props.value) {
        if (emitError)
          emitError() << "'value' must be an integer attribute";
        return failure();
      }
    }
    return success();
  }
  static Attribute getPropertiesAsAttr(VextalContext *ctx, const Properties &props) {
    NamedAttrList attrs;
    if (props.value)
      attrs.append("value", props.value);
    return attrs.getDictionary(ctx);
  }
  // Hashes the same single field that `operator==` compares, so equal records get equal hashes.
  static hash_code computePropertiesHash(const Properties &props) {
    return hash_value(Attribute(props.value));
  }
  // `nullopt` says that the name is not an inherent attribute at all, whereas an unset `value`
  // comes back as an engaged optional holding a null attribute.
  static std::optional<Attribute> getInherentAttr(VextalContext *, const Properties &props,
                                                  StringRef name) {
    if (name == "value")
      return Attribute(props.value);
    return std::nullopt;
  }
  // A null attribute clears the property, and so does one that is not an integer.
  static void setInherentAttr(Properties &props, StringRef name, Attribute value) {
    if (name == "value")
      props.value = dyn_cast_or_null<IntegerAttr>(value);
  }
  static void populateInherentAttrs(VextalContext *, const Properties &props,
                                    NamedAttrList &attrs) {
    // An unset property is left out, so that no entry with a null value enters the list.
    if (props.value)
      attrs.append("value", props.value);
  }
  static LogicalResult verifyInherentAttrs(OperationName, NamedAttrList &, EmitErrorFn) {
    return success();
  }
};

class PTestDialect : public Dialect {
public:
  explicit PTestDialect(VextalContext *ctx) : Dialect("ptest", ctx, TypeID::get<PTestDialect>()) {
    // A new op class has to be added to this list to be registered, and its name must start with
    // the "ptest" namespace given above.
    addOperations<CastOp, EmptyOp, IsolatedOp, ListOp, LoopOp, PropsOp, SmallOp>();
  }
  static StringRef getDialectNamespace() { return "ptest"; }
};

} // namespace ptest

#endif // UNITTESTS_ASM_PARSER_TEST_DIALECT_H

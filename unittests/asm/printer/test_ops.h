//===- test_ops.h - Small ops exercising the printer ------------*- C++ -*-===//
//
// A `ptest` dialect with one op per printer feature.
//
//===----------------------------------------------------------------------===//

#ifndef UNITTESTS_ASM_PRINTER_TEST_OPS_H
#define UNITTESTS_ASM_PRINTER_TEST_OPS_H

#include "vextal/asm/dynamic_index_list.h"
#include "vextal/asm/op_asm_interface.h"
#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"
#include "vextal/dialects/builtin/builtin_dialect.h"
#include "vextal/ir/builder.h"
#include "vextal/ir/builtin_attributes.h"
#include "vextal/ir/builtin_types.h"
#include "vextal/ir/context.h"
#include "vextal/ir/dialect.h"
#include "vextal/ir/op_definition.h"
#include "vextal/ir/op_traits.h"
#include "vextal/ir/operation.h"
#include "vextal/ir/operation_state.h"

#include <functional>
#include <optional>

namespace vextal::printer_test {

/// None of these ops folds; clang needs the adaptor name to exist anyway.
struct NoFoldAdaptor {};

/// Hints from attributes: "hints" (an array of strings, "" for none) names
/// the results, "arg_hints" the entry arguments of each region, "block_hints"
/// the blocks of region 0.
class NamedOp : public Op<NamedOp, OpAsmOpInterface::Trait> {
public:
  using Op::Op;
  using FoldAdaptor = NoFoldAdaptor;
  static StringRef getOperationName() { return "ptest.named"; }

  // Gives result i the string at position i of "hints". The shorter of the two lists sets the end,
  // so surplus hints or results are skipped, and an entry that is not a string leaves its result
  // to the printer's own naming.
  void getAsmResultNames(OpAsmSetValueNameFn setNameFn) {
    Operation *op = OpState::getOperation();
    auto hints = op->getAttrOfType<ArrayAttr>("hints");
    if (!hints)
      return;
    for (unsigned i = 0; i < hints.size() && i < op->getNumResults(); ++i)
      if (auto hint = dyn_cast<StringAttr>(hints[i]))
        setNameFn(op->getResult(i), hint.getValue());
  }
  // The same "arg_hints" serve each region that is passed in. A region without blocks is turned
  // away first, as it has no front block to read.
  void getAsmBlockArgumentNames(Region &region, OpAsmSetValueNameFn setNameFn) {
    auto hints = OpState::getOperation()->getAttrOfType<ArrayAttr>("arg_hints");
    if (!hints || region.empty())
      return;
    Block &entry = region.front();
    for (unsigned i = 0; i < hints.size() && i < entry.getNumArguments(); ++i)
      if (auto hint = dyn_cast<StringAttr>(hints[i]))
        setNameFn(entry.getArgument(i), hint.getValue());
  }
  void getAsmBlockNames(OpAsmSetBlockNameFn setNameFn) {
    Operation *op = OpState::getOperation();
    auto hints = op->getAttrOfType<ArrayAttr>("block_hints");
    // The region count is tested here because region 0 is fetched below.
    if (!hints || op->getNumRegions() == 0)
      return;
    unsigned i = 0;
    for (Block &block : op->getRegion(0)) {
      if (i >= hints.size())
        break;
      // The index moves on even when the entry is no string, so later hints keep their block: with
      // ["x", 1, "y"], blocks 0 and 2 are named.
      if (auto hint = dyn_cast<StringAttr>(hints[i++]))
        setNameFn(&block, hint.getValue());
    }
  }
};

/// `ptest.custom %a, %b {attrs} : (A, B) -> R`; the attribute "skip" is
/// never printed.
class CustomOp : public Op<CustomOp, OpTrait::VariadicOperands> {
public:
  using Op::Op;
  using FoldAdaptor = NoFoldAdaptor;
  static StringRef getOperationName() { return "ptest.custom"; }

  // Writes what follows the op name. Without operands their leading space is dropped too, and the
  // text goes on with the attributes or the colon.
  void print(OpAsmPrinter &p) {
    Operation *op = OpState::getOperation();
    if (op->getNumOperands()) {
      p << ' ';
      p.printOperands(op->getOperands());
    }
    // "skip" is lost in the text, so an op parsed back from it does not carry the attribute.
    p.printOptionalAttrDict(op->getAttrs(), {"skip"});
    p << " : ";
    p.printFunctionalType(op);
  }
  // Reads in the order print writes. The operands are only names at first, because their types
  // come last in the text; they turn into values once the function type is known.
  static ParseResult parse(OpAsmParser &parser, OperationState &result) {
    SmallVector<OpAsmParser::UnresolvedOperand, 4> operands;
    FunctionType type;
    // Taken before the operands are read, so that an error from resolving them can point there and
    // not at the end.
    SMLoc loc = parser.getCurrentLocation();
    // A failed step converts to true, so the chain stops at the first failure and the later steps
    // do not run.
    if (parser.parseOperandList(operands) || parser.parseOptionalAttrDict(result.attributes) ||
        parser.parseColon() || parser.parseType(type))
      return failure();
    result.addTypes(type.getResults());
    return parser.resolveOperands(operands, type.getInputs(), loc, result.operands);
  }
};

/// `ptest.region attributes {attrs} { ... }`: its region printed with the flags "no_entry_args"
/// and "no_terminators"; nested ops may drop the `ptest.` prefix.
class RegionOp : public Op<RegionOp, OpTrait::OneRegion, OpAsmOpInterface::Trait> {
public:
  using Op::Op;
  using FoldAdaptor = NoFoldAdaptor;
  static StringRef getOperationName() { return "ptest.region"; }
  static StringRef getDefaultDialect() { return "ptest"; }

  void print(OpAsmPrinter &p) {
    Operation *op = OpState::getOperation();
    // The two flag attributes belong to this dictionary, so they show up in the text as well.
    p.printOptionalAttrDictWithKeyword(op->getAttrs());
    p << ' ';
    // The attributes switch parts off: with "no_terminators" present, the last argument is false.
    p.printRegion(op->getRegion(0), !op->hasAttr("no_entry_args"), !op->hasAttr("no_terminators"));
  }
  static ParseResult parse(OpAsmParser &parser, OperationState &result) {
    if (parser.parseOptionalAttrDictWithKeyword(result.attributes))
      return failure();
    // The state keeps the new region, and the parser fills it in place.
    return parser.parseRegion(*result.addRegion());
  }
};

/// `ptest.yield` or `ptest.yield %a, %b : A, B`.
class YieldOp : public Op<YieldOp, OpTrait::IsTerminator> {
public:
  using Op::Op;
  using FoldAdaptor = NoFoldAdaptor;
  static StringRef getOperationName() { return "ptest.yield"; }

  void print(OpAsmPrinter &p) {
    Operation *op = OpState::getOperation();
    if (op->getNumOperands() == 0)
      return;
    p << ' ';
    p.printOperands(op->getOperands());
    p << " : ";
    p << op->getOperandTypes();
  }
  static ParseResult parse(OpAsmParser &parser, OperationState &result) {
    SmallVector<OpAsmParser::UnresolvedOperand, 4> operands;
    SmallVector<Type, 4> types;
    SMLoc loc = parser.getCurrentLocation();
    if (parser.parseOperandList(operands))
      return failure();
    // The colon and the types are required only after operands, matching the early return in
    // print; a bare yield resolves two empty lists.
    if (!operands.empty() && (parser.parseColon() || parser.parseTypeList(types)))
      return failure();
    return parser.resolveOperands(operands, types, loc, result.operands);
  }
};

/// A generic-form op whose regions start a fresh naming scope.
class IsolatedOp : public Op<IsolatedOp, OpTrait::IsIsolatedFromAbove> {
public:
  using Op::Op;
  using FoldAdaptor = NoFoldAdaptor;
  static StringRef getOperationName() { return "ptest.isolated"; }
};

/// `ptest.slice %src[0, %a, 4] : T`: a dynamic index list.
class SliceOp : public Op<SliceOp, OpTrait::VariadicOperands> {
public:
  using Op::Op;
  using FoldAdaptor = NoFoldAdaptor;
  static StringRef getOperationName() { return "ptest.slice"; }

  // Operand 0 is the source and has to exist; the others fill the dynamic places of the list in
  // order. For %src[0, %a, 4] the operands are %src and %a, while 0 and 4 come from
  // "static_indices".
  void print(OpAsmPrinter &p) {
    Operation *op = OpState::getOperation();
    p << ' ' << op->getOperand(0);
    auto indices = op->getAttrOfType<DenseI64ArrayAttr>("static_indices");
    printDynamicIndexList(p, op, op->getOperands().drop_front(),
                          indices ? indices.asArrayRef() : ArrayRef<int64_t>());
    // "static_indices" is held back because the brackets already show it.
    p.printOptionalAttrDict(op->getAttrs(), {"static_indices"});
    p << " : " << op->getOperand(0).getType();
  }
  static ParseResult parse(OpAsmParser &parser, OperationState &result) {
    OpAsmParser::UnresolvedOperand source;
    SmallVector<OpAsmParser::UnresolvedOperand, 4> dynamic;
    DenseI64ArrayAttr indices;
    Type type;
    if (parser.parseOperand(source) || parseDynamicIndexList(parser, dynamic, indices) ||
        parser.parseOptionalAttrDict(result.attributes) || parser.parseColonType(type))
      return failure();
    result.addAttribute("static_indices", indices);
    // The text gives only the source's type, so the dynamic operands are taken to be of type
    // index.
    Type index = parser.getBuilder().getIndexType();
    // The source is resolved first to become operand 0, where print looks for it.
    return failure(parser.resolveOperand(source, type, result.operands) ||
                   parser.resolveOperands(dynamic, index, result.operands));
  }
};

/// An op with a properties record holding one attribute, "value".
class PropsOp : public Op<PropsOp, OpTrait::ZeroRegions> {
public:
  using Op::Op;
  using FoldAdaptor = NoFoldAdaptor;
  static StringRef getOperationName() { return "ptest.props"; }

  // A null value means the property is unset; the methods below rely on that.
  struct Properties {
    Attribute value;
    friend bool operator==(const Properties &, const Properties &) = default;
  };
  // The array is static because the returned ArrayRef only points at it.
  static ArrayRef<StringRef> getAttributeNames() {
    static const StringRef names[] = {"value"};
    return names;
  }
  // Reads back what getPropertiesAsAttr makes. A null or non-dictionary attribute fails, with a
  // message only if a callback was given. A dictionary without "value" succeeds and leaves the
  // property null.
  static LogicalResult setPropertiesFromAttr(Properties &props, Attribute attr,
                                             EmitErrorFn emitError) {
    auto dict = dyn_cast_or_null<DictionaryAttr>(attr);
    if (!dict) {
      if (emitError)
        emitError() << "expected DictionaryAttr to set properties";
      return failure();
    }
    props.value = dict.get("value");
    return success();
  }
  // Unset gives an empty dictionary rather than a null attribute, which setPropertiesFromAttr
  // would refuse.
  static Attribute getPropertiesAsAttr(VextalContext *ctx, const Properties &props) {
    if (!props.value)
      return DictionaryAttr::get(ctx, {});
    return DictionaryAttr::get(ctx, {NamedAttribute(StringAttr::get(ctx, "value"), props.value)});
  }
  // Depends on the same field as operator==, so equal records hash alike.
  static hash_code computePropertiesHash(const Properties &props) {
    return hash_value(props.value);
  }
  // nullopt means the name is no property of this op; a null attribute inside the optional means
  // it is one but unset.
  static std::optional<Attribute> getInherentAttr(VextalContext *, const Properties &props,
                                                  StringRef name) {
    if (name == "value")
      return props.value;
    return std::nullopt;
  }
  // Other names are ignored without notice, and a null value clears the property.
  static void setInherentAttr(Properties &props, StringRef name, Attribute value) {
    if (name == "value")
      props.value = value;
  }
  static void populateInherentAttrs(VextalContext *ctx, const Properties &props,
                                    NamedAttrList &attrs) {
    if (props.value)
      attrs.append(StringAttr::get(ctx, "value"), props.value);
  }
  // Accepts an attribute of any kind as "value", so tests can store an integer or a string there.
  static LogicalResult verifyInherentAttrs(OperationName, NamedAttrList &, EmitErrorFn) {
    return success();
  }
};

/// `ptest.hook` followed by whatever the test's hook prints: a way to call
/// the printer API directly.
class HookOp : public Op<HookOp, OpTrait::VariadicOperands> {
public:
  using Op::Op;
  using FoldAdaptor = NoFoldAdaptor;
  static StringRef getOperationName() { return "ptest.hook"; }
  // Shared by all HookOps and kept until the next assignment, so whatever a lambda captures by
  // reference has to live as long as printing may call it.
  static inline std::function<void(OpAsmPrinter &, Operation *)> hook;

  // Calling an empty std::function throws, so without a hook nothing is printed here.
  void print(OpAsmPrinter &p) {
    if (hook)
      hook(p, OpState::getOperation());
  }
};

class PrinterTestDialect : public Dialect {
public:
  explicit PrinterTestDialect(VextalContext *ctx)
      : Dialect(getDialectNamespace(), ctx, TypeID::get<PrinterTestDialect>()) {
    // An op class missing from this list is not registered, so its own print, parse and name hints
    // would not be used.
    addOperations<CustomOp, HookOp, IsolatedOp, NamedOp, PropsOp, RegionOp, SliceOp, YieldOp>();
  }
  // Static, as the constructor calls it before the base class exists; it must equal the prefix in
  // the op names.
  static StringRef getDialectNamespace() { return "ptest"; }
};

/// Loads `ptest` and the builtin dialect, whose `builtin.module` holds the
/// printed ops.
inline void loadTestDialects(VextalContext &ctx) {
  ctx.getOrLoadDialect<PrinterTestDialect>();
  ctx.getOrLoadDialect<BuiltinDialect>();
  // Lets tests create ops of dialects that are not loaded, such as "u.op".
  ctx.allowUnregisteredDialects(true);
}

} // namespace vextal::printer_test

#endif // UNITTESTS_ASM_PRINTER_TEST_OPS_H

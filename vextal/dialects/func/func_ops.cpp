//===- func_ops.cpp - func.func and func.return ---------------------------===//

#include "vextal/dialects/func/func_ops.h"

#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"

#include "vextal/dialects/func/func_ops.cpp.inc"

namespace vextal::func {

//===----------------------------------------------------------------------===//
// FuncOp
//===----------------------------------------------------------------------===//

ParseResult FuncOp::parse(OpAsmParser &parser, OperationState &result) {
  // Each parse call reports its own error and converts to true on failure, so a plain `return
  // failure()` is enough after one.
  StringAttr name;
  if (parser.parseSymbolName(name))
    return failure();

  // The arguments are either all named (`%a: T`, a definition) or all bare
  // types (a declaration); the first one decides.
  SmallVector<OpAsmParser::Argument, 4> arguments;
  // Filled by both argument forms, whereas `arguments` gets only named ones; a non-empty list here
  // with `named` still false therefore means a bare type came first.
  SmallVector<Type, 4> argumentTypes;
  // Kept so that errors about the body, found much later, point back at the opening parenthesis.
  SMLoc signatureLoc = parser.getCurrentLocation();
  if (parser.parseLParen())
    return failure();
  // An immediate `)` skips the loop, whose body runs at least once and demands an argument.
  if (failed(parser.parseOptionalRParen())) {
    bool named = false;
    do {
      SMLoc loc = parser.getCurrentLocation();
      OpAsmParser::Argument argument;
      // Three outcomes: no value means no `%name` stands here and a bare type is tried; a failed
      // value is a broken argument; otherwise `argument` is filled in.
      OptionalParseResult parsed =
          parser.parseOptionalArgument(argument, /*allowType=*/true, /*allowAttrs=*/false);
      if (parsed.has_value()) {
        if (failed(*parsed))
          return failure();
        // `(i32, %a: i32)` stops here at `%a`; the opposite mix, `(%a: i32, i32)`, is caught by
        // the `named` test below.
        if (!argumentTypes.empty() && !named)
          return parser.emitError(loc, "expected type");
        named = true;
        arguments.push_back(argument);
        argumentTypes.push_back(argument.type);
        // In a do-while, `continue` jumps to the condition, so the comma after a named argument is
        // still consumed.
        continue;
      }
      if (named)
        return parser.emitError(loc, "expected SSA identifier");
      Type type;
      if (parser.parseType(type))
        return failure();
      argumentTypes.push_back(type);
    } while (succeeded(parser.parseOptionalComma()));
    if (parser.parseRParen())
      return failure();
  }

  SmallVector<Type, 4> resultTypes;
  if (parser.parseOptionalArrowTypeList(resultTypes))
    return failure();
  if (parser.parseOptionalAttrDictWithKeyword(result.attributes))
    return failure();

  Builder &builder = parser.getBuilder();
  result.addAttribute(getSymNameAttrName(), name);
  result.addAttribute(getFunctionTypeAttrName(),
                      TypeAttr::get(builder.getFunctionType(argumentTypes, resultTypes)));

  // The region is added before it is known whether a body follows, so a declaration also owns one
  // region, left empty. The printer recognises a declaration by that.
  Region *body = result.addRegion();
  // Named arguments are handed over to become the entry block's arguments. With bare types the
  // list is empty, and verify() later compares the entry block with the signature.
  OptionalParseResult parsedBody =
      parser.parseOptionalRegion(*body, arguments, /*enableNameShadowing=*/false);
  // `@f(i32)` and `@f()` are complete without a body; `@f(%a: i32)` is not, since `%a` would have
  // no block to belong to.
  if (!parsedBody.has_value()) {
    if (!arguments.empty())
      return parser.emitError(signatureLoc,
                              "expected a function body after a signature with named arguments");
    return success();
  }
  if (failed(*parsedBody))
    return failure();
  // A body without blocks would be indistinguishable from a declaration once parsed.
  if (body->empty())
    return parser.emitError(signatureLoc, "expected a non-empty function body");
  return success();
}

void FuncOp::print(OpAsmPrinter &p) {
  p << ' ';
  p.printSymbolName(getSymNameAttr() ? getSymNameAttr().getValue() : StringRef());
  // Printing must not trust the IR (it may be printed before verification):
  // fall back to the types when the entry block does not match the signature.
  TypeAttr typeAttr = getFunctionTypeAttr();
  // A missing or non-function type leaves `type` null, and both lists below become empty instead
  // of being read through it.
  FunctionType type = typeAttr ? dyn_cast<FunctionType>(typeAttr.getValue()) : FunctionType();
  ArrayRef<Type> inputs = type ? type.getInputs() : ArrayRef<Type>();
  ArrayRef<Type> results = type ? type.getResults() : ArrayRef<Type>();
  Region &body = getBody();
  Block *entry = body.empty() ? nullptr : &body.front();
  // Only the counts are compared. With two inputs and one block argument, the signature prints
  // bare types and the block label shows the argument instead.
  bool namedArguments = entry && entry->getNumArguments() == inputs.size();
  p << '(';
  for (size_t i = 0; i < inputs.size(); ++i) {
    if (i)
      p << ", ";
    if (namedArguments)
      p.printRegionArgument(entry->getArgument(static_cast<unsigned>(i)));
    else
      p.printType(inputs[i]);
  }
  p << ')';
  if (!results.empty()) {
    p << " -> ";
    p.printArrowTypeList(results);
  }
  // The name and the signature are already printed, so both are left out of the dictionary.
  p.printOptionalAttrDictWithKeyword((*this)->getAttrs(),
                                     {getSymNameAttrName(), getFunctionTypeAttrName()});
  if (entry) {
    p << ' ';
    // `{ }` reads as a declaration's empty body, so a lone empty entry block
    // keeps its label.
    bool loneEmptyEntry = entry->empty() && entry->args_empty() && body.getNumBlocks() == 1;
    // The entry block's label is needed whenever the signature did not name its arguments, as
    // their names would otherwise appear nowhere.
    p.printRegion(body, /*printEntryBlockArgs=*/!namedArguments || loneEmptyEntry,
                  /*printBlockTerminators=*/true, /*printEmptyBlock=*/loneEmptyEntry);
  }
}

LogicalResult FuncOp::verify() {
  if (isExternal())
    return success();
  ArrayRef<Type> inputs = getFunctionType().getInputs();
  Block &entry = getBody().front();
  // This check must precede the loop, which indexes `inputs` by block argument number. For a
  // signature `(i32, f32)` and an entry block with one argument, the message asks for 2.
  if (entry.getNumArguments() != inputs.size())
    return emitOpError("entry block must have ")
           << inputs.size() << " arguments to match function signature";
  for (unsigned i = 0, e = entry.getNumArguments(); i < e; ++i) {
    Type argType = entry.getArgument(i).getType();
    if (argType != inputs[i])
      return emitOpError("type of entry block argument #")
             << i << " (" << argType
             << ") must match the type of the corresponding argument in function signature ("
             << inputs[i] << ")";
  }
  return success();
}

//===----------------------------------------------------------------------===//
// ReturnOp
//===----------------------------------------------------------------------===//

ParseResult ReturnOp::parse(OpAsmParser &parser, OperationState &result) {
  SmallVector<OpAsmParser::UnresolvedOperand, 4> operands;
  SmallVector<Type, 4> types;
  // Operands, attributes, then types: the same order in which print() writes them.
  if (parser.parseOperandList(operands) || parser.parseOptionalAttrDict(result.attributes))
    return failure();
  // A bare `func.return` takes no colon, and `types` stays empty to match `operands`.
  if (!operands.empty() && parser.parseColonTypeList(types))
    return failure();
  return parser.resolveOperands(operands, types, parser.getNameLoc(), result.operands);
}

void ReturnOp::print(OpAsmPrinter &p) {
  if ((*this)->getNumOperands() != 0)
    p << ' ' << getOperands();
  p.printOptionalAttrDict((*this)->getAttrs());
  if ((*this)->getNumOperands() != 0)
    p << " : " << getOperands().getTypes();
}

LogicalResult ReturnOp::verify() {
  // The direct parent has to be a FuncOp: `cast` does not give null for another op, and nothing
  // here tests for it.
  auto function = cast<FuncOp>((*this)->getParentOp());
  // A function without a valid signature has reported that already.
  TypeAttr typeAttr = function.getFunctionTypeAttr();
  if (!typeAttr || !isa<FunctionType>(typeAttr.getValue()))
    return success();
  ArrayRef<Type> results = function.getFunctionType().getResults();
  StringRef name = function.getSymNameAttr() ? function.getSymNameAttr().getValue() : "";
  unsigned numOperands = (*this)->getNumOperands();
  // Equal counts make `results[i]` valid below. Returning one value from a function typed `->
  // (i32, f32)` is reported as 1 operand against 2.
  if (numOperands != results.size())
    return emitOpError("has ") << numOperands << " operands, but enclosing function (@" << name
                               << ") returns " << results.size();
  for (unsigned i = 0; i < numOperands; ++i) {
    Type type = (*this)->getOperand(i).getType();
    if (type != results[i])
      return emitOpError("type of return operand ")
             << i << " (" << type << ") doesn't match function result type (" << results[i]
             << ") in function @" << name;
  }
  return success();
}

} // namespace vextal::func

//===- builtin_ops.cpp - builtin.module -----------------------------------===//

#include "vextal/dialects/builtin/builtin_ops.h"

#include "vextal/asm/op_asm_parser.h"
#include "vextal/asm/op_asm_printer.h"

#include "vextal/dialects/builtin/builtin_ops.cpp.inc"

namespace vextal {

// Builds, parses, prints and verifies the module op, whose body is one region holding a single
// block without arguments. Both creation and parsing supply that block when there is nothing to
// put in it, so later code can rely on a body being present.
ModuleOp ModuleOp::create(Location loc) {
  // The dialect registers its ops when constructed, so it is loaded before an op of that name is
  // created.
  loc.getContext()->getOrLoadDialect<BuiltinDialect>();
  OperationState state(loc, getOperationName());
  state.addRegion()->emplaceBlock();
  return cast<ModuleOp>(Operation::create(state));
}

// module @name attributes {...} { ... }, the name as the printer writes it.
ParseResult ModuleOp::parse(OpAsmParser &parser, OperationState &result) {
  SMLoc nameLoc = parser.getCurrentLocation();
  StringAttr name;
  bool named = succeeded(parser.parseOptionalSymbolName(name));
  if (parser.parseOptionalAttrDictWithKeyword(result.attributes))
    return failure();
  if (named) {
    // This test has to wait until the dictionary is parsed, but the error points back at the name.
    if (result.attributes.contains("sym_name"))
      return parser.emitError(nameLoc, "module name given both before and in the attributes");
    result.addAttribute("sym_name", name);
  }
  Region *body = result.addRegion();
  if (parser.parseRegion(*body))
    return failure();
  // An empty body may parse to a region with no blocks.
  if (body->empty())
    body->emplaceBlock();
  return success();
}

void ModuleOp::printAssembly(Operation *op, OpAsmPrinter &printer, StringRef) {
  printer << "module";
  cast<ModuleOp>(op).print(printer);
}

void ModuleOp::print(OpAsmPrinter &printer) {
  printer.printOptionalAttrDictWithKeyword((*this)->getAttrs());
  printer << ' ';
  printer.printRegion(getBodyRegion(), /*printEntryBlockArgs=*/false,
                      /*printBlockTerminators=*/true);
}

LogicalResult ModuleOp::verify() {
  // The region constraint made sure there is exactly one block.
  if (!getBody()->args_empty())
    return emitOpError("expects a body block without arguments");
  return success();
}

} // namespace vextal

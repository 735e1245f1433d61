// Uses the installed headers and libraries the way a client project would:
// loads the tensor dialect, parses a function and prints it back.

#include "tensor/tensor_dialect.h"
#include "vextal/asm/parser.h"
#include "vextal/asm/printer.h"
#include "vextal/dialects/func/func_dialect.h"
#include "vextal/ir/context.h"
#include "vextal/ir/dialect_registry.h"
#include "vextal/ir/operation.h"
#include "vextal/support/raw_ostream.h"

#include <cstdio>
#include <string>

// Parses a small function that uses func, arith and tensor operations, prints it into a string and
// looks for the tensor.dim line; exit status 1 means that parsing failed or that the line is
// missing.
int main() {
  vextal::DialectRegistry registry;
  registry.insert<vextal::func::FuncDialect, vextal::tensor::TensorDialect>();
  vextal::VextalContext context(registry);
  context.loadAllAvailableDialects();

  const char *text = "func.func @f(%t: tensor<?xf32>) -> index {\n"
                     "  %c0 = arith.constant 0 : index\n"
                     "  %d = tensor.dim %t, %c0 : tensor<?xf32>\n"
                     "  func.return %d : index\n"
                     "}\n";
  // The module is declared after the context, so it is destroyed first, while the context its
  // operations refer to still exists.
  vextal::OwningOpRef<vextal::Operation *> module =
      vextal::parseSourceString(text, vextal::ParserConfig(&context), "client.vx");
  if (!module) {
    std::fprintf(stderr, "parse failed\n");
    return 1;
  }
  std::string printed;
  rimbor::raw_string_ostream os(printed);
  vextal::printOperation(module.get(), os, vextal::OpPrintingFlags());
  os.flush();
  // The input names the argument %t and the expected text has %arg0, so merely echoing the input
  // would not pass.
  if (printed.find("tensor.dim %arg0, %c0 : tensor<?xf32>") == std::string::npos) {
    std::fprintf(stderr, "unexpected output:\n%s", printed.c_str());
    return 1;
  }
  std::printf("vextal client ok\n");
  return 0;
}

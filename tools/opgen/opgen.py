#!/usr/bin/env python3
"""opgen: generates op classes from a declarative description.

For authors of descriptions
---------------------------
A description is a TOML file, one per dialect (or group of ops):

  import = ["common_constraints.toml"]   # shared constraints (beside the file
                                         # or beside this generator)
  [dialect]
  name = "test"                          # op names are "test.<op name>"
  namespace = "vextal::test"             # C++ namespace of the classes
  cpp_class = "TestDialect"              # optional: defines
                                         #   void TestDialect::registerOperations()
  checker_prefix = "TestOps"             # checker names end in TestOps<N>
  header_includes = ["..."]              # included by the .h.inc
  source_includes = ["..."]              # included by the .cpp.inc

  [type_constraints.Name]   predicate = "C++ over $_self (Type)", summary = "..."
  [attr_constraints.Name]   storage = "DenseI64ArrayAttr", predicate, summary,
                            return_type/convert/build (value form), unit = true
  [region_constraints.Name] predicate = "C++ over $_self (Region &)", summary

  [[ops]]
  name = "foo"                           # class FooOp unless cpp_class is given
  traits = ["ZeroRegions", "OneResult", "OpInvariants", "CastOpInterface::Trait"]
                # in order; names without a scope get OpTrait:: (interface
                # traits and qualified names are kept as written)
  operands = [{ name = "source", type = "AnyTensor" },
              { name = "sizes", type = "Index", variadic = true }]  # or optional = true
  results = [{ name = "result", type = "AnyTensor" }]
  attributes = [{ name = "static_sizes", type = "DenseI64ArrayAttr" },
                { name = "nofold", type = "UnitAttr", optional = true }]
                # listed in checking order; the properties record keeps them
                # in alphabetical order (then operandSegmentSizes when the
                # traits hold AttrSizedOperandSegments)
  regions = [{ name = "body", type = "SizedRegion1" }]
  predicates = [{ cpp = "C++ over $_op (the op)", description = "..." }]
  builders = ["Type resultType, Value source"]   # the op's own build overloads
  verifier / region_verifier / folder / canonicalizer / assembly /
  asm_result_names / infer_result_types = true   # declare the op's own hooks
  default_builders = false               # no typed builders
  extra_declarations = '''...'''          # more members, written by hand

Every op with properties also gets BytecodeOpInterface (appended to its
traits) with generated writeProperties / readProperties. The wire order is
the record order: a required attribute through writeAttribute and the typed
readAttribute, an optional one through writeOptionalAttribute /
readOptionalAttribute. Segment sizes: before bytecode version 6 a dense i32
array attribute at the alphabetical place of "operandSegmentSizes" among the
attribute names (a longer array is refused on read, a shorter one fills the
first groups); from version 6 on a sparse array after the last attribute.

Usage: opgen.py DESCRIPTION --header OUT.h.inc --source OUT.cpp.inc [--root DIR]
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emit_header  # noqa: E402
import emit_source  # noqa: E402
from model import DescriptionError, load  # noqa: E402


def write_if_changed(path: str, text: str) -> None:
    try:
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    except OSError:
        pass
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def main(argv: list[str]) -> int:
    parser = argparse.ArgumentParser(description="Generate op classes from a description.")
    parser.add_argument("description")
    parser.add_argument("--header", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--root", help="path the generated comments are relative to")
    args = parser.parse_args(argv)
    try:
        desc = load(args.description)
    except DescriptionError as e:
        print(f"opgen: error: {e}", file=sys.stderr)
        return 1
    root = args.root or os.getcwd()
    desc.source_rel = os.path.relpath(os.path.abspath(args.description), os.path.abspath(root))
    write_if_changed(args.header, emit_header.emit(desc))
    write_if_changed(args.source, emit_source.emit(desc))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

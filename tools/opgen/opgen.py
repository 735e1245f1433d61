#!/usr/bin/env python3
"""opgen: generates a dialect's op classes from its declaration files.

For authors of declarations
---------------------------
One run takes every declaration file (TOML) of a dialect and writes one
header and one source for all of its ops. Exactly one file holds the
[dialect] table; the others are op groups (ops/<group>/<group>_ops.toml of
the tensor dialect) and add ops, constraints, bundles and includes.

The dialect's file:

  [dialect]
  name = "test"                          # op names are "test.<op name>"
  namespace = "vextal::test"             # C++ namespace of the classes
  cpp_class = "TestDialect"              # optional: defines
                                         #   void TestDialect::registerOperations()
  register_function = "addFooOps"       # optional: defines
                                         #   void addFooOps(Dialect &) that
                                         # registers the ops (for op sets that
                                         # an extension adds to a dialect)
  registration_order = "class_name"      # or "declaration" (the default): the
                                         # order registerOperations adds the ops
  checker_prefix = "TestOps"             # checker names: see below
  unit_attributes_as_bits = true         # optional: a UnitAttr attribute is one
                                         # bit of the record (`bool name : 1`)
                                         # instead of a handle; its accessors,
                                         # dictionary form, hash and bytecode
                                         # stay those of the attribute (the
                                         # adaptor gives the bool getter only)
  header_includes = ["..."]              # included by the header
  source_includes = ["..."]              # included by the source
  [dialect.imported_checkers]            # numbers of checkers of constraints
  Index = { checker = 6, variadic_checker = 7 }   # declared in another file

A group file has no [dialect] table; it may give `header_includes` and
`source_includes` at its top, added to the dialect's.

Both kinds of file may hold:

  import = ["more_constraints.toml"]     # looked up beside the file, then here
  [type_constraints.Name]   predicate = "C++ over $_self (Type)", summary = "...",
                            checker = 3, variadic_checker = 7
  [attr_constraints.Name]   storage = "DenseI64ArrayAttr", predicate, summary,
                            return_type/convert/build (value form), unit = true,
                            checker = 3
  [region_constraints.Name] predicate = "C++ over $_self (Region &)", summary,
                            checker = 1
  [bundles.Name]            traits = [...], extra_declarations = '''...'''
  [[ops]]                   (below)

The constraints and bundles of common.toml (beside this file) are known to
every run. A constraint or bundle is declared once per run.

Each constraint used by an op gets one checker function (a type constraint
used by a variadic group a second one, whose message says "variadic of"):
__vextal_zqd_local_<kind>_constraint_<checker_prefix><N>, N being the
declaration's `checker` (`variadic_checker`) number; without a number the
constraint's name stands for N ("Variadic" + name for the variadic one).
Only checkers that some op uses are generated.

An op:

  [[ops]]
  name = "foo"                           # class FooOp unless cpp_class is given
  traits = ["ZeroRegions", "OneResult", "OpInvariants", "CastOpInterface::Trait", "Pure"]
                # in order; names without a scope get OpTrait:: (interface
                # traits and qualified names are kept as written). A bundle's
                # name stands for its traits, in place; its extra_declarations
                # follow the op's own ($_operand_index(<group>) in them is the
                # position of that operand group's first operand).
                # The structural traits (numbers of operands, results,
                # regions and successors, AttrSizedOperandSegments,
                # OneTypedResult, SingleBlock, ...) must agree with the
                # declaration below; opgen refuses one that contradicts it.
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

Usage: opgen.py DECLARATION... --header OUT.h.inc --source OUT.cpp.inc [--root DIR]
"""

import argparse
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

import emit_header  # noqa: E402
import emit_source  # noqa: E402
from loader import load  # noqa: E402
from model import DescriptionError  # noqa: E402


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
    parser = argparse.ArgumentParser(description="Generate a dialect's op classes from its declarations.")
    parser.add_argument("declarations", nargs="+")
    parser.add_argument("--header", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--root", help="path the generated comments are relative to")
    args = parser.parse_args(argv)
    try:
        desc = load(args.declarations)
    except DescriptionError as e:
        print(f"opgen: error: {e}", file=sys.stderr)
        return 1
    root = os.path.abspath(args.root or os.getcwd())
    desc.sources = [os.path.relpath(os.path.abspath(p), root) for p in args.declarations]
    write_if_changed(args.header, emit_header.emit(desc))
    write_if_changed(args.source, emit_source.emit(desc))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))

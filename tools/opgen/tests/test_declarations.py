"""opgen on small declarations: the refusals, each with its exact message,
and the names and orders it derives."""

import os
import sys
import tempfile
import textwrap
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))

import emit_header  # noqa: E402
from loader import load  # noqa: E402
from model import DescriptionError  # noqa: E402

DIALECT = """
[dialect]
name = "x"
namespace = "vextal::x"
cpp_class = "XDialect"
checker_prefix = "XOps"
"""


def op(traits: str, body: str = "", name: str = "foo") -> str:
    return f'[[ops]]\nname = "{name}"\ntraits = [{traits}]\n{body}\n'


ONE_IN_ONE_OUT = ('operands = [{ name = "a", type = "AnyType" }]\n'
                  'results = [{ name = "r", type = "AnyType" }]')
COUNTS = '"ZeroRegions", "OneResult", "ZeroSuccessors", "OneOperand"'

# (case, {file: text}, message); "d.toml" holds the [dialect] table.
REFUSED = [
    ("zero operands with an operand",
     {"d.toml": DIALECT + op('"ZeroOperands"', 'operands = [{ name = "a", type = "AnyType" }]')},
     "d.toml: op 'x.foo': trait 'ZeroOperands' contradicts the operands (a), which need 'OneOperand'"),
    ("one result with two results",
     {"d.toml": DIALECT + op('"OneResult"', 'results = [{ name = "r0", type = "AnyType" }, '
                                            '{ name = "r1", type = "AnyType" }]')},
     "d.toml: op 'x.foo': trait 'OneResult' contradicts the results (r0, r1), which need "
     "'NResults<2>::Impl'"),
    ("zero regions with a region",
     {"d.toml": DIALECT + op('"ZeroRegions"', 'regions = [{ name = "body" }]')},
     "d.toml: op 'x.foo': trait 'ZeroRegions' contradicts the regions (body), which need 'OneRegion'"),
    ("a successor",
     {"d.toml": DIALECT + op('"OneSuccessor"')},
     "d.toml: op 'x.foo': trait 'OneSuccessor' contradicts the successors (none), which need "
     "'ZeroSuccessors'"),
    ("at least n operands with another count of single operands",
     {"d.toml": DIALECT + op('"AtLeastNOperands<1>::Impl"',
                             'operands = [{ name = "a", type = "AnyType" }, { name = "b", type = "AnyType" }, '
                             '{ name = "c", type = "AnyType", variadic = true }]')},
     "d.toml: op 'x.foo': trait 'AtLeastNOperands<1>::Impl' contradicts the operands (a, b, c), "
     "which need 'AtLeastNOperands<2>::Impl'"),
    ("a fixed count with an optional operand",
     {"d.toml": DIALECT + op('"NOperands<2>::Impl"',
                             'operands = [{ name = "a", type = "AnyType" }, '
                             '{ name = "b", type = "AnyType", optional = true }]')},
     "d.toml: op 'x.foo': trait 'NOperands<2>::Impl' contradicts the operands (a, b), which need "
     "'AtLeastNOperands<1>::Impl'"),
    ("two traits giving the number of operands",
     {"d.toml": DIALECT + op('"OneOperand", "NOperands<1>::Impl"', ONE_IN_ONE_OUT)},
     "d.toml: op 'x.foo': traits 'OneOperand' and 'NOperands<1>::Impl' both give the number of operands"),
    ("segments with one variadic group",
     {"d.toml": DIALECT + op('"AttrSizedOperandSegments"',
                             'operands = [{ name = "xs", type = "Index", variadic = true }]')},
     "d.toml: op 'x.foo': trait 'AttrSizedOperandSegments' needs two or more variadic or optional "
     "operand groups, but has (xs)"),
    ("two variadic groups without segments",
     {"d.toml": DIALECT + op('"VariadicOperands"',
                             'operands = [{ name = "xs", type = "Index", variadic = true }, '
                             '{ name = "ys", type = "Index", variadic = true }]')},
     "d.toml: op 'x.foo': the variadic or optional operand groups (xs, ys) need trait "
     "'AttrSizedOperandSegments'"),
    ("one typed result without a result",
     {"d.toml": DIALECT + op('"OneTypedResult<IndexType>::Impl"')},
     "d.toml: op 'x.foo': trait 'OneTypedResult<IndexType>::Impl' needs exactly one result, but the "
     "results are (none)"),
    ("single block without a region",
     {"d.toml": DIALECT + op('"SingleBlock"')},
     "d.toml: op 'x.foo': trait 'SingleBlock' needs a region, but the regions are (none)"),
    ("a bundle's traits are checked where they expand",
     {"d.toml": DIALECT + '[bundles.Leaf]\ntraits = ["ZeroOperands"]\n'
      + op('"Leaf"', ONE_IN_ONE_OUT)},
     "d.toml: op 'x.foo': trait 'ZeroOperands' contradicts the operands (a), which need 'OneOperand'"),
    ("a bundle that contains itself",
     {"d.toml": DIALECT + '[bundles.A]\ntraits = ["B"]\n[bundles.B]\ntraits = ["A"]\n' + op('"A"')},
     "d.toml: op 'x.foo': bundle 'A' contains itself"),
    ("a constraint declared in two files",
     {"d.toml": DIALECT + '[type_constraints.T]\npredicate = "true"\nsummary = "t"\n',
      "g.toml": '[type_constraints.T]\npredicate = "false"\nsummary = "t"\n'},
     "g.toml: type constraint 'T' is declared twice (also in d.toml)"),
    ("a common constraint declared again",
     {"d.toml": DIALECT + '[type_constraints.Index]\npredicate = "true"\nsummary = "index"\n'},
     "d.toml: type constraint 'Index' is declared twice (also in common.toml)"),
    ("one checker number for two constraints",
     {"d.toml": DIALECT + '[type_constraints.A]\npredicate = "true"\nsummary = "a"\nchecker = 3\n'
                          '[type_constraints.B]\npredicate = "true"\nsummary = "b"\nvariadic_checker = 3\n'},
     "d.toml: type checker XOps3 is given to both 'A' and 'B'"),
    ("a checker number that is not a positive integer",
     {"d.toml": DIALECT + '[region_constraints.R]\npredicate = "true"\nsummary = "r"\nchecker = 0\n'},
     "d.toml: 'R': 'checker' must be a positive integer"),
    ("numbering an imported constraint that does not exist",
     {"d.toml": DIALECT + '[dialect.imported_checkers]\nIndx = { checker = 1 }\n'},
     "d.toml: imported_checkers: no constraint named 'Indx'"),
    ("numbering a constraint in its declaration and as imported",
     {"d.toml": DIALECT + '[dialect.imported_checkers]\nT = { checker = 2 }\n'
                          '[type_constraints.T]\npredicate = "true"\nsummary = "t"\nchecker = 1\n'},
     "d.toml: imported_checkers: 'T' already has a checker"),
    ("an unknown type constraint",
     {"d.toml": DIALECT + op('"OneOperand"', 'operands = [{ name = "a", type = "Nope" }]')},
     "d.toml: op 'x.foo': operand 'a': unknown type constraint 'Nope'"),
    ("a group file with a second dialect table",
     {"d.toml": DIALECT, "g.toml": DIALECT},
     "g.toml: a second [dialect] table (the first is in d.toml)"),
    ("no dialect table",
     {"g.toml": op('"ZeroOperands"')},
     "g.toml: no declaration file has a [dialect] table"),
    ("a dialect key in a group file",
     {"d.toml": DIALECT, "g.toml": 'checker_prefix = "GOps"\n'},
     "g.toml: unknown keys ['checker_prefix']"),
    ("an op declared in two files",
     {"d.toml": DIALECT + op('"ZeroOperands"'), "g.toml": op('"ZeroOperands"')},
     "g.toml: op 'x.foo': 'x.foo' (FooOp) is declared twice"),
    ("an operand index of a group after a variadic one",
     {"d.toml": DIALECT + '[bundles.B]\nextra_declarations = "int f() { return $_operand_index(b); }"\n'
      + op('"AtLeastNOperands<1>::Impl", "B"', 'operands = [{ name = "a", type = "Index", variadic = true }, '
                                               '{ name = "b", type = "Index" }]')},
     "d.toml: op 'x.foo': $_operand_index(b): 'b' follows the variadic or optional group 'a', so its "
     "position is not fixed"),
    ("an operand index of an unknown group",
     {"d.toml": DIALECT + '[bundles.B]\nextra_declarations = "int f() { return $_operand_index(z); }"\n'
      + op('"OneOperand", "B"', 'operands = [{ name = "a", type = "Index" }]')},
     "d.toml: op 'x.foo': $_operand_index(z): no operand group 'z'"),
    ("unit attributes as bits given as a string",
     {"d.toml": DIALECT + 'unit_attributes_as_bits = "yes"\n'},
     "d.toml: unit_attributes_as_bits must be true or false"),
    ("an unknown registration order",
     {"d.toml": DIALECT.replace('cpp_class = "XDialect"', 'registration_order = "alphabetical"')},
     "d.toml: registration_order must be one of ['class_name', 'declaration']"),
]


class DeclarationTest(unittest.TestCase):
    def setUp(self) -> None:
        self.old_dir = os.getcwd()
        self.tmp = tempfile.TemporaryDirectory()
        os.chdir(self.tmp.name)

    def tearDown(self) -> None:
        os.chdir(self.old_dir)
        self.tmp.cleanup()

    def load(self, files: dict[str, str]):
        for name, text in files.items():
            with open(name, "w", encoding="utf-8") as f:
                f.write(textwrap.dedent(text))
        return load(list(files))

    def test_refusals(self) -> None:
        for case, files, message in REFUSED:
            with self.subTest(case):
                with self.assertRaises(DescriptionError) as caught:
                    self.load(files)
                text = str(caught.exception).replace(os.path.join(os.path.dirname(
                    os.path.dirname(os.path.abspath(__file__))), ""), "")
                self.assertEqual(text, message)

    def test_checker_names_come_from_the_declarations(self) -> None:
        desc = self.load({
            "d.toml": DIALECT + textwrap.dedent("""
                [dialect.imported_checkers]
                Index = { checker = 6, variadic_checker = 7 }
                [type_constraints.T]
                predicate = "true"
                summary = "t"
                checker = 2
                """) + op('"ZeroRegions", "OneResult", "ZeroSuccessors", "AtLeastNOperands<1>::Impl"',
                          'operands = [{ name = "a", type = "T" }, { name = "i", type = "Index", variadic = true }]\n'
                          'results = [{ name = "r", type = "AnyType" }]'),
        })
        self.assertEqual([c.function for c in desc.checkers], [
            "__vextal_zqd_local_type_constraint_XOps2",
            "__vextal_zqd_local_type_constraint_XOps7",
            "__vextal_zqd_local_type_constraint_XOpsAnyType",
        ])

    def test_registration_order_and_bundles(self) -> None:
        dialect = DIALECT.replace('cpp_class = "XDialect"',
                                  'cpp_class = "XDialect"\nregistration_order = "class_name"')
        desc = self.load({
            "d.toml": dialect + op(f'{COUNTS}, "Pure", "OpInvariants"', ONE_IN_ONE_OUT, name="zeta"),
            "g.toml": op('"ZeroOperands", "NoMemoryEffect"', 'extra_declarations = "int own();"', name="alpha"),
        })
        self.assertEqual([o.cpp_class for o in desc.ops], ["ZetaOp", "AlphaOp"])
        self.assertEqual([o.cpp_class for o in desc.registered_ops], ["AlphaOp", "ZetaOp"])
        self.assertEqual(desc.ops[0].traits, [
            "OpTrait::ZeroRegions", "OpTrait::OneResult", "OpTrait::ZeroSuccessors", "OpTrait::OneOperand",
            "::vextal::ConditionallySpeculatable::Trait", "OpTrait::AlwaysSpeculatableImplTrait",
            "MemoryEffectOpInterface::Trait", "OpTrait::OpInvariants"])
        self.assertEqual(desc.ops[1].extra_declarations,
                         ["int own();", "void getEffects(SmallVectorImpl<EffectInstance> &) {}"])

    def test_unit_attributes_as_bits(self) -> None:
        attrs = ('attributes = [{ name = "z", type = "UnitAttr", optional = true }, '
                 '{ name = "count", type = "I64Attr" }, { name = "a", type = "UnitAttr", optional = true }]')
        for as_bits in (False, True):
            with self.subTest(as_bits=as_bits):
                dialect = DIALECT + ("unit_attributes_as_bits = true\n" if as_bits else "")
                desc = self.load({"d.toml": dialect + op('"ZeroOperands"', attrs)})
                foo = desc.ops[0]
                # The wire and dictionary order stays the names' order either way.
                self.assertEqual(foo.attribute_names, ["a", "count", "z"])
                self.assertEqual([a.name for a in foo.record_bits], ["a", "z"] if as_bits else [])
                header = emit_header.emit(desc)
                record = header[header.index("struct FooOpProperties {"):].splitlines()
                if as_bits:
                    expected = ["  IntegerAttr count;", "  // Unit attributes, one bit each: set when present.",
                                "  bool a : 1 = false;", "  bool z : 1 = false;"]
                else:
                    expected = ["  UnitAttr a;", "  IntegerAttr count;", "  UnitAttr z;"]
                self.assertEqual(record[1:1 + len(expected)], expected)
                # The op keeps the attribute's accessors either way.
                self.assertIn("UnitAttr getZAttr()", header)
                self.assertIn("UnitAttr removeZAttr()", header)

if __name__ == "__main__":
    unittest.main()

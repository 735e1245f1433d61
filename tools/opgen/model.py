"""Reads an op description file into the objects the emitters walk.

Everything that is a rule of the scheme (record order, segment handling,
checker numbering) is decided here once, so that the emitters only print.
"""

from __future__ import annotations

import os
import re
import tomllib
from dataclasses import dataclass, field


class DescriptionError(Exception):
    pass


def camel(name: str) -> str:
    """static_offsets -> StaticOffsets, source -> Source."""
    return "".join(part[:1].upper() + part[1:] for part in name.split("_") if part)


@dataclass
class TypeConstraint:
    name: str
    predicate: str
    summary: str


@dataclass
class AttrConstraint:
    name: str
    storage: str
    predicate: str
    summary: str
    return_type: str | None = None
    convert: str | None = None
    build: str | None = None
    unit: bool = False

    @property
    def checks_beyond_storage(self) -> bool:
        """Whether the predicate says more than the field's kind."""
        simple = f"isa<{self.storage}>($_self)"
        return self.predicate.replace(" ", "") not in (simple, "true")


@dataclass
class RegionConstraint:
    name: str
    predicate: str
    summary: str


@dataclass
class Checker:
    """One generated checker function: a constraint, and for types whether it
    checks the values of a variadic group (which changes the message)."""

    kind: str  # "type", "attr" or "region"
    constraint: object
    variadic: bool
    function: str

    @property
    def summary(self) -> str:
        text = self.constraint.summary
        return f"variadic of {text}" if self.variadic else text


@dataclass
class ValueGroup:
    name: str
    constraint: TypeConstraint
    kind: str  # "single", "optional" or "variadic"
    checker: Checker | None = None

    @property
    def is_variadic_like(self) -> bool:
        return self.kind != "single"


@dataclass
class OpAttribute:
    name: str
    constraint: AttrConstraint
    optional: bool
    checker: Checker | None = None

    @property
    def storage(self) -> str:
        return self.constraint.storage

    @property
    def camel(self) -> str:
        return camel(self.name)


@dataclass
class OpRegion:
    name: str
    constraint: RegionConstraint
    checker: Checker | None = None


@dataclass
class Predicate:
    cpp: str
    description: str


@dataclass
class OpDef:
    name: str
    full_name: str
    cpp_class: str
    traits: list[str]
    operands: list[ValueGroup]
    results: list[ValueGroup]
    attributes: list[OpAttribute]  # declared (check) order
    regions: list[OpRegion]
    predicates: list[Predicate]
    builders: list[str]
    segmented: bool
    infer_result_types: bool
    verifier: bool
    region_verifier: bool
    folder: bool
    canonicalizer: bool
    assembly: bool
    asm_result_names: bool
    default_builders: bool
    extra_declarations: str
    summary: str

    @property
    def record_attributes(self) -> list[OpAttribute]:
        """The properties fields: alphabetical order of attribute names."""
        return sorted(self.attributes, key=lambda a: a.name)

    @property
    def has_properties(self) -> bool:
        return bool(self.attributes) or self.segmented

    @property
    def properties_type(self) -> str:
        return f"detail::{self.cpp_class}Properties" if self.has_properties else "EmptyProperties"

    @property
    def legacy_segments_position(self) -> int:
        """Where bytecode before the sparse form puts the segment sizes: the
        alphabetical place of "operandSegmentSizes" among the record's
        attribute names (an index into record_attributes)."""
        return sum(1 for a in self.record_attributes if a.name < "operandSegmentSizes")

    @property
    def attribute_names(self) -> list[str]:
        names = [a.name for a in self.record_attributes]
        if self.segmented:
            names.append("operandSegmentSizes")
        return names


@dataclass
class Description:
    dialect: str
    namespace: str
    dialect_class: str | None
    checker_prefix: str
    header_includes: list[str]
    source_includes: list[str]
    ops: list[OpDef]
    checkers: list[Checker]
    source: str
    dependencies: list[str] = field(default_factory=list)
    source_rel: str = ""


TRAIT_PREFIX_EXEMPT = re.compile(r"^(::|OpTrait::|[A-Za-z_][A-Za-z0-9_]*Interface\b)")


def qualify_trait(trait: str) -> str:
    """Framework traits may be written without `OpTrait::`; interface traits
    (`FooOpInterface::Trait`) and qualified names are kept as written."""
    trait = trait.strip()
    if TRAIT_PREFIX_EXEMPT.match(trait):
        return trait
    return "OpTrait::" + trait


def _load_toml(path: str) -> dict:
    try:
        with open(path, "rb") as f:
            return tomllib.load(f)
    except OSError as e:
        raise DescriptionError(f"{path}: cannot read: {e.strerror}") from e
    except tomllib.TOMLDecodeError as e:
        raise DescriptionError(f"{path}: {e}") from e


def _resolve_import(name: str, description_path: str) -> str:
    here = os.path.dirname(os.path.abspath(description_path))
    generator_dir = os.path.dirname(os.path.abspath(__file__))
    for base in (here, generator_dir):
        candidate = os.path.join(base, name)
        if os.path.exists(candidate):
            return candidate
    raise DescriptionError(f"{description_path}: import '{name}' not found")


class _Constraints:
    def __init__(self) -> None:
        self.types: dict[str, TypeConstraint] = {}
        self.attrs: dict[str, AttrConstraint] = {}
        self.regions: dict[str, RegionConstraint] = {}

    def add_from(self, data: dict, where: str) -> None:
        for name, spec in data.get("type_constraints", {}).items():
            self.types[name] = TypeConstraint(
                name, _req(spec, "predicate", where, name), _req(spec, "summary", where, name))
        for name, spec in data.get("attr_constraints", {}).items():
            unit = bool(spec.get("unit", False))
            self.attrs[name] = AttrConstraint(
                name=name,
                storage=_req(spec, "storage", where, name),
                predicate=_req(spec, "predicate", where, name),
                summary=_req(spec, "summary", where, name),
                return_type="bool" if unit else spec.get("return_type"),
                convert=spec.get("convert"),
                build=spec.get("build"),
                unit=unit,
            )
        for name, spec in data.get("region_constraints", {}).items():
            self.regions[name] = RegionConstraint(
                name, _req(spec, "predicate", where, name), _req(spec, "summary", where, name))


def _req(spec: dict, key: str, where: str, name: str):
    if key not in spec:
        raise DescriptionError(f"{where}: '{name}' needs '{key}'")
    return spec[key]


def load(path: str) -> Description:
    data = _load_toml(path)
    dialect = data.get("dialect")
    if not isinstance(dialect, dict) or "name" not in dialect or "namespace" not in dialect:
        raise DescriptionError(f"{path}: needs a [dialect] table with 'name' and 'namespace'")

    constraints = _Constraints()
    dependencies = []
    for name in data.get("import", []):
        imported = _resolve_import(name, path)
        dependencies.append(imported)
        constraints.add_from(_load_toml(imported), imported)
    constraints.add_from(data, path)

    prefix = dialect.get("checker_prefix", camel(dialect["name"]) + "Ops")
    checkers: list[Checker] = []
    checker_index: dict[tuple, Checker] = {}

    def checker_for(kind: str, constraint, variadic: bool = False) -> Checker:
        key = (kind, constraint.name, variadic)
        if key not in checker_index:
            number = 1 + sum(1 for c in checkers if c.kind == kind)
            function = f"__vextal_zqd_local_{kind}_constraint_{prefix}{number}"
            checker_index[key] = Checker(kind, constraint, variadic, function)
            checkers.append(checker_index[key])
        return checker_index[key]

    ops = []
    seen_names = set()
    for index, spec in enumerate(data.get("ops", [])):
        where = f"{path}: op #{index}"
        if "name" not in spec:
            raise DescriptionError(f"{where}: needs 'name'")
        op = _load_op(spec, dialect["name"], constraints, where)
        if op.full_name in seen_names:
            raise DescriptionError(f"{where}: '{op.full_name}' declared twice")
        seen_names.add(op.full_name)
        # Checkers are numbered in order of first use, ops in file order.
        for group in op.operands + op.results:
            group.checker = checker_for("type", group.constraint, group.kind == "variadic")
        for attr in op.attributes:
            attr.checker = checker_for("attr", attr.constraint)
        for region in op.regions:
            region.checker = checker_for("region", region.constraint)
        ops.append(op)

    return Description(
        dialect=dialect["name"],
        namespace=dialect["namespace"],
        dialect_class=dialect.get("cpp_class"),
        checker_prefix=prefix,
        header_includes=list(dialect.get("header_includes", [])),
        source_includes=list(dialect.get("source_includes", [])),
        ops=ops,
        checkers=checkers,
        source=path,
        dependencies=dependencies,
    )


KNOWN_OP_KEYS = {
    "name", "cpp_class", "summary", "traits", "operands", "results", "attributes", "regions",
    "predicates", "builders", "infer_result_types", "verifier", "region_verifier", "folder",
    "canonicalizer", "assembly", "asm_result_names", "default_builders", "extra_declarations",
}


def _load_groups(specs: list, table: dict, where: str, what: str) -> list[ValueGroup]:
    groups = []
    for spec in specs:
        name = _req(spec, "name", where, what)
        ctype = _req(spec, "type", where, name)
        if ctype not in table:
            raise DescriptionError(f"{where}: {what} '{name}': unknown type constraint '{ctype}'")
        if spec.get("variadic") and spec.get("optional"):
            raise DescriptionError(f"{where}: {what} '{name}' is both variadic and optional")
        kind = "variadic" if spec.get("variadic") else "optional" if spec.get("optional") else "single"
        groups.append(ValueGroup(name, table[ctype], kind))
    return groups


def _load_op(spec: dict, dialect: str, constraints: _Constraints, where: str) -> OpDef:
    unknown = set(spec) - KNOWN_OP_KEYS
    if unknown:
        raise DescriptionError(f"{where}: unknown keys {sorted(unknown)}")
    name = spec["name"]
    where = f"{where} ({dialect}.{name})"
    traits = [qualify_trait(t) for t in spec.get("traits", [])]
    operands = _load_groups(spec.get("operands", []), constraints.types, where, "operand")
    results = _load_groups(spec.get("results", []), constraints.types, where, "result")

    attributes = []
    for a in spec.get("attributes", []):
        aname = _req(a, "name", where, "attribute")
        ctype = _req(a, "type", where, aname)
        if ctype not in constraints.attrs:
            raise DescriptionError(f"{where}: attribute '{aname}': unknown constraint '{ctype}'")
        attributes.append(OpAttribute(aname, constraints.attrs[ctype], bool(a.get("optional"))))
    names = [a.name for a in attributes]
    if len(set(names)) != len(names):
        raise DescriptionError(f"{where}: an attribute is declared twice")

    regions = []
    for r in spec.get("regions", []):
        rname = _req(r, "name", where, "region")
        ctype = r.get("type", "AnyRegion")
        if ctype not in constraints.regions:
            raise DescriptionError(f"{where}: region '{rname}': unknown constraint '{ctype}'")
        regions.append(OpRegion(rname, constraints.regions[ctype]))

    segmented = "OpTrait::AttrSizedOperandSegments" in traits
    if not segmented and sum(g.is_variadic_like for g in operands) > 1:
        raise DescriptionError(
            f"{where}: several variadic or optional operand groups need AttrSizedOperandSegments")
    if sum(g.is_variadic_like for g in results) > 1:
        raise DescriptionError(f"{where}: at most one variadic or optional result group")
    all_names = [g.name for g in operands + results] + names + [r.name for r in regions]
    if len(set(all_names)) != len(all_names):
        raise DescriptionError(f"{where}: operand, result, attribute and region names must differ")

    predicates = [Predicate(_req(p, "cpp", where, "predicate"), _req(p, "description", where, "predicate"))
                  for p in spec.get("predicates", [])]

    return OpDef(
        name=name,
        full_name=f"{dialect}.{name}",
        cpp_class=spec.get("cpp_class", camel(name) + "Op"),
        traits=traits,
        operands=operands,
        results=results,
        attributes=attributes,
        regions=regions,
        predicates=predicates,
        builders=list(spec.get("builders", [])),
        segmented=segmented,
        infer_result_types=bool(spec.get("infer_result_types", False)),
        verifier=bool(spec.get("verifier", False)),
        region_verifier=bool(spec.get("region_verifier", False)),
        folder=bool(spec.get("folder", False)),
        canonicalizer=bool(spec.get("canonicalizer", False)),
        assembly=bool(spec.get("assembly", False)),
        asm_result_names=bool(spec.get("asm_result_names", False)),
        default_builders=bool(spec.get("default_builders", True)),
        extra_declarations=spec.get("extra_declarations", ""),
        summary=spec.get("summary", ""),
    )

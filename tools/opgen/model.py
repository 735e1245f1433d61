"""The objects the emitters walk: a dialect's ops, constraints and checkers.

Everything that is a rule of the scheme (record order, segment handling,
checker names) is decided by the loader (loader.py) once, so that the
emitters only print.
"""

from __future__ import annotations

from dataclasses import dataclass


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
    # The numbers of its checkers (single value, each value of a variadic
    # group); None names the checker after the constraint.
    checker: int | None = None
    variadic_checker: int | None = None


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
    checker: int | None = None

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
    checker: int | None = None


@dataclass
class Checker:
    """One generated checker function: a constraint, and for types whether it
    checks the values of a variadic group (which changes the message)."""

    kind: str  # "type", "attr" or "region"
    constraint: TypeConstraint | AttrConstraint | RegionConstraint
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
    # A unit attribute kept as one bit of the record (dialects that ask for
    # it); the accessors still hand out the attribute.
    as_bit: bool = False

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
    # Members written by hand: the op's own, then those of its bundles, one
    # block each.
    extra_declarations: list[str]
    summary: str

    @property
    def record_attributes(self) -> list[OpAttribute]:
        """The properties fields: alphabetical order of attribute names."""
        return sorted(self.attributes, key=lambda a: a.name)

    @property
    def record_handles(self) -> list[OpAttribute]:
        """The fields holding attribute handles, in record order."""
        return [a for a in self.record_attributes if not a.as_bit]

    @property
    def record_bits(self) -> list[OpAttribute]:
        """The unit attributes kept as bits, in record order; they follow
        the handles in the struct."""
        return [a for a in self.record_attributes if a.as_bit]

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
    """One dialect's run: the ops of all its declaration files."""

    namespace: str
    dialect_class: str | None
    register_function: str | None  # a free function that registers the ops into a dialect
    registered_ops: list[OpDef]  # in the order the dialect registers them
    header_includes: list[str]
    source_includes: list[str]
    ops: list[OpDef]  # in declaration order
    checkers: list[Checker]
    sources: list[str]  # the declaration files, as the generated comments name them

"""Reads a dialect's declaration files into a Description.

One run takes every declaration file of a dialect: exactly one of them holds
the [dialect] table, the others (op groups) add ops, constraints, bundles
and includes. The constraints and bundles of common.toml (beside this file)
are known to every run.
"""

from __future__ import annotations

import os
import re
import tomllib

from model import (AttrConstraint, Checker, Description, DescriptionError, OpAttribute, OpDef,
                   OpRegion, Predicate, RegionConstraint, TypeConstraint, ValueGroup, camel)
from traits import check_structural_traits, qualify_trait

GENERATOR_DIR = os.path.dirname(os.path.abspath(__file__))
COMMON = os.path.join(GENERATOR_DIR, "common.toml")

CONSTRAINT_TABLES = {"type": "type_constraints", "attr": "attr_constraints", "region": "region_constraints"}
SHARED_KEYS = {"import", "bundles", *CONSTRAINT_TABLES.values()}
DIALECT_FILE_KEYS = SHARED_KEYS | {"dialect", "ops"}
GROUP_FILE_KEYS = SHARED_KEYS | {"ops", "header_includes", "source_includes"}
DIALECT_KEYS = {"name", "namespace", "cpp_class", "checker_prefix", "header_includes",
                "source_includes", "registration_order", "imported_checkers",
                "register_function", "unit_attributes_as_bits"}
REGISTRATION_ORDERS = {"declaration", "class_name"}
OP_KEYS = {
    "name", "cpp_class", "summary", "traits", "operands", "results", "attributes", "regions",
    "predicates", "builders", "infer_result_types", "verifier", "region_verifier", "folder",
    "canonicalizer", "assembly", "asm_result_names", "default_builders", "extra_declarations",
}
FLAG_KEYS = ["infer_result_types", "verifier", "region_verifier", "folder", "canonicalizer",
             "assembly", "asm_result_names"]
OPERAND_INDEX = re.compile(r"\$_operand_index\((\w+)\)")


def _read_toml(path: str) -> dict:
    try:
        with open(path, "rb") as f:
            return tomllib.load(f)
    except OSError as e:
        raise DescriptionError(f"{path}: cannot read: {e.strerror}") from e
    except tomllib.TOMLDecodeError as e:
        raise DescriptionError(f"{path}: {e}") from e


def _req(spec: dict, key: str, where: str, name: str):
    if key not in spec:
        raise DescriptionError(f"{where}: '{name}' needs '{key}'")
    return spec[key]


def _check_keys(table: dict, known: set[str], where: str) -> None:
    unknown = set(table) - known
    if unknown:
        raise DescriptionError(f"{where}: unknown keys {sorted(unknown)}")


def _checker_number(spec: dict, key: str, where: str, name: str) -> int | None:
    number = spec.get(key)
    if number is not None and (not isinstance(number, int) or isinstance(number, bool) or number < 1):
        raise DescriptionError(f"{where}: '{name}': '{key}' must be a positive integer")
    return number


# --- Constraints and bundles ----------------------------------------------------


class _Scope:
    """Every constraint and bundle a run knows, with the file that declared it."""

    def __init__(self) -> None:
        self.constraints: dict[str, dict[str, object]] = {kind: {} for kind in CONSTRAINT_TABLES}
        self.origin: dict[tuple[str, str], str] = {}
        self.bundles: dict[str, dict] = {}
        self.bundle_origin: dict[str, str] = {}
        self.loaded: set[str] = set()

    def add_file(self, path: str, data: dict) -> None:
        self.loaded.add(os.path.abspath(path))
        for kind, table in CONSTRAINT_TABLES.items():
            for name, spec in data.get(table, {}).items():
                if name in self.constraints[kind]:
                    raise DescriptionError(f"{path}: {kind} constraint '{name}' is declared twice "
                                           f"(also in {self.origin[kind, name]})")
                self.constraints[kind][name] = _make_constraint(kind, name, spec, path)
                self.origin[kind, name] = path
        for name, spec in data.get("bundles", {}).items():
            if name in self.bundles:
                raise DescriptionError(
                    f"{path}: bundle '{name}' is declared twice (also in {self.bundle_origin[name]})")
            _check_keys(spec, {"traits", "extra_declarations"}, f"{path}: bundle '{name}'")
            self.bundles[name] = spec
            self.bundle_origin[name] = path

    def add_imports(self, path: str, data: dict) -> None:
        for name in data.get("import", []):
            imported = _resolve_import(name, path)
            if os.path.abspath(imported) not in self.loaded:
                self.add_file(imported, _read_toml(imported))

    def lookup(self, kind: str, name: str, where: str):
        if name not in self.constraints[kind]:
            raise DescriptionError(f"{where}: unknown {kind} constraint '{name}'")
        return self.constraints[kind][name]


def _resolve_import(name: str, path: str) -> str:
    for base in (os.path.dirname(os.path.abspath(path)), GENERATOR_DIR):
        candidate = os.path.join(base, name)
        if os.path.exists(candidate):
            return candidate
    raise DescriptionError(f"{path}: import '{name}' not found")


def _make_constraint(kind: str, name: str, spec: dict, where: str):
    predicate = _req(spec, "predicate", where, name)
    summary = _req(spec, "summary", where, name)
    checker = _checker_number(spec, "checker", where, name)
    if kind == "type":
        _check_keys(spec, {"predicate", "summary", "checker", "variadic_checker"}, f"{where}: '{name}'")
        return TypeConstraint(name, predicate, summary, checker,
                              _checker_number(spec, "variadic_checker", where, name))
    if kind == "region":
        _check_keys(spec, {"predicate", "summary", "checker"}, f"{where}: '{name}'")
        return RegionConstraint(name, predicate, summary, checker)
    _check_keys(spec, {"storage", "predicate", "summary", "return_type", "convert", "build", "unit",
                       "checker"}, f"{where}: '{name}'")
    unit = bool(spec.get("unit", False))
    return AttrConstraint(
        name=name,
        storage=_req(spec, "storage", where, name),
        predicate=predicate,
        summary=summary,
        return_type="bool" if unit else spec.get("return_type"),
        convert=spec.get("convert"),
        build=spec.get("build"),
        unit=unit,
        checker=checker,
    )


def _number_imported(scope: _Scope, numbers: dict, where: str) -> None:
    """Checker numbers the dialect gives constraints declared elsewhere."""
    for name, spec in numbers.items():
        kinds = [k for k in CONSTRAINT_TABLES if name in scope.constraints[k]]
        if len(kinds) != 1:
            found = "no" if not kinds else "more than one"
            raise DescriptionError(f"{where}: imported_checkers: {found} constraint named '{name}'")
        constraint = scope.constraints[kinds[0]][name]
        keys = {"checker", "variadic_checker"} if kinds[0] == "type" else {"checker"}
        _check_keys(spec, keys, f"{where}: imported_checkers: '{name}'")
        for key in keys:
            number = _checker_number(spec, key, f"{where}: imported_checkers", name)
            if number is None:
                continue
            if getattr(constraint, key) is not None:
                raise DescriptionError(f"{where}: imported_checkers: '{name}' already has a {key}")
            setattr(constraint, key, number)


def _check_unique_numbers(scope: _Scope, prefix: str) -> None:
    for kind, constraints in scope.constraints.items():
        owner: dict[int, str] = {}
        for c in constraints.values():
            for key in ("checker", "variadic_checker"):
                number = getattr(c, key, None)
                if number is None:
                    continue
                if number in owner:
                    raise DescriptionError(
                        f"{scope.origin[kind, c.name]}: {kind} checker {prefix}{number} is given to both "
                        f"'{owner[number]}' and '{c.name}'")
                owner[number] = c.name


# --- Bundles ----------------------------------------------------------------------


def _expand_traits(names: list[str], scope: _Scope, where: str,
                   stack: tuple[str, ...] = ()) -> tuple[list[str], list[str]]:
    """The traits with every bundle expanded in place, and the bundles'
    member declarations in the same order."""
    traits: list[str] = []
    declarations: list[str] = []
    for name in names:
        if name not in scope.bundles:
            traits.append(name)
            continue
        if name in stack:
            raise DescriptionError(f"{where}: bundle '{name}' contains itself")
        bundle = scope.bundles[name]
        inner_traits, inner_declarations = _expand_traits(bundle.get("traits", []), scope, where,
                                                          stack + (name,))
        traits += inner_traits
        own = bundle.get("extra_declarations", "").strip("\n")
        if own:
            declarations.append(own)
        declarations += inner_declarations
    return traits, declarations


def _substitute_operand_indices(text: str, operands: list[ValueGroup], where: str) -> str:
    """$_operand_index(<group>): the position of the group's first operand."""

    def index_of(match: re.Match) -> str:
        name = match.group(1)
        names = [g.name for g in operands]
        if name not in names:
            raise DescriptionError(f"{where}: $_operand_index({name}): no operand group '{name}'")
        before = operands[:names.index(name)]
        for group in before:
            if group.is_variadic_like:
                raise DescriptionError(f"{where}: $_operand_index({name}): '{name}' follows the variadic "
                                       f"or optional group '{group.name}', so its position is not fixed")
        return str(len(before))

    return OPERAND_INDEX.sub(index_of, text)


# --- Ops ----------------------------------------------------------------------------


def _load_groups(specs: list, scope: _Scope, where: str, what: str) -> list[ValueGroup]:
    groups = []
    for spec in specs:
        name = _req(spec, "name", where, what)
        constraint = scope.lookup("type", _req(spec, "type", where, name), f"{where}: {what} '{name}'")
        if spec.get("variadic") and spec.get("optional"):
            raise DescriptionError(f"{where}: {what} '{name}' is both variadic and optional")
        kind = "variadic" if spec.get("variadic") else "optional" if spec.get("optional") else "single"
        groups.append(ValueGroup(name, constraint, kind))
    return groups


def _load_attributes(specs: list, scope: _Scope, where: str) -> list[OpAttribute]:
    attributes = []
    for spec in specs:
        name = _req(spec, "name", where, "attribute")
        constraint = scope.lookup("attr", _req(spec, "type", where, name), f"{where}: attribute '{name}'")
        attributes.append(OpAttribute(name, constraint, bool(spec.get("optional"))))
    return attributes


def _load_regions(specs: list, scope: _Scope, where: str) -> list[OpRegion]:
    regions = []
    for spec in specs:
        name = _req(spec, "name", where, "region")
        constraint = scope.lookup("region", spec.get("type", "AnyRegion"), f"{where}: region '{name}'")
        regions.append(OpRegion(name, constraint))
    return regions


def _check_names(op_parts: list[list], where: str) -> None:
    names = [item.name for part in op_parts for item in part]
    if len(set(names)) != len(names):
        raise DescriptionError(f"{where}: operand, result, attribute and region names must differ")


def _load_op(spec: dict, dialect: str, scope: _Scope, where: str, unit_bits: bool) -> OpDef:
    _check_keys(spec, OP_KEYS, where)
    operands = _load_groups(spec.get("operands", []), scope, where, "operand")
    results = _load_groups(spec.get("results", []), scope, where, "result")
    attributes = _load_attributes(spec.get("attributes", []), scope, where)
    for attr in attributes:
        attr.as_bit = unit_bits and attr.constraint.unit and attr.storage == "UnitAttr"
    regions = _load_regions(spec.get("regions", []), scope, where)
    if len({a.name for a in attributes}) != len(attributes):
        raise DescriptionError(f"{where}: an attribute is declared twice")
    if sum(g.is_variadic_like for g in results) > 1:
        raise DescriptionError(f"{where}: at most one variadic or optional result group")
    _check_names([operands, results, attributes, regions], where)

    written, bundle_declarations = _expand_traits(spec.get("traits", []), scope, where)
    traits = [qualify_trait(t) for t in written]
    check_structural_traits(list(zip(written, traits)), operands, results, regions, where)

    own = spec.get("extra_declarations", "").strip("\n")
    declarations = ([own] if own.strip() else []) + [
        _substitute_operand_indices(d, operands, where) for d in bundle_declarations]
    predicates = [Predicate(_req(p, "cpp", where, "predicate"), _req(p, "description", where, "predicate"))
                  for p in spec.get("predicates", [])]
    return OpDef(
        full_name=f"{dialect}.{spec['name']}",
        cpp_class=spec.get("cpp_class", camel(spec["name"]) + "Op"),
        traits=traits,
        operands=operands,
        results=results,
        attributes=attributes,
        regions=regions,
        predicates=predicates,
        builders=list(spec.get("builders", [])),
        segmented="OpTrait::AttrSizedOperandSegments" in traits,
        default_builders=bool(spec.get("default_builders", True)),
        extra_declarations=declarations,
        summary=spec.get("summary", ""),
        **{key: bool(spec.get(key, False)) for key in FLAG_KEYS},
    )


# --- Checkers -------------------------------------------------------------------------


def _assign_checkers(ops: list[OpDef], prefix: str) -> list[Checker]:
    """One checker per constraint (and per variadic use of a type
    constraint), named by its number or else by the constraint's name."""
    checkers: dict[tuple, Checker] = {}

    def checker_for(kind: str, constraint, variadic: bool = False) -> Checker:
        key = (kind, constraint.name, variadic)
        if key not in checkers:
            number = constraint.variadic_checker if variadic else constraint.checker
            suffix = str(number) if number is not None else ("Variadic" if variadic else "") + constraint.name
            function = f"__vextal_zqd_local_{kind}_constraint_{prefix}{suffix}"
            checkers[key] = Checker(kind, constraint, variadic, function)
        return checkers[key]

    for op in ops:
        for group in op.operands + op.results:
            group.checker = checker_for("type", group.constraint, group.kind == "variadic")
        for attr in op.attributes:
            attr.checker = checker_for("attr", attr.constraint)
        for region in op.regions:
            region.checker = checker_for("region", region.constraint)

    kinds = list(CONSTRAINT_TABLES)

    def order(c: Checker):
        number = c.constraint.variadic_checker if c.variadic else c.constraint.checker
        return (kinds.index(c.kind), number is None, number or 0, c.function)

    return sorted(checkers.values(), key=order)


# --- Files ------------------------------------------------------------------------------


def _read_files(paths: list[str]) -> tuple[str, dict, list[tuple[str, dict]]]:
    """The dialect file's path and table, and every file with its contents."""
    files = [(path, _read_toml(path)) for path in paths]
    dialect_files = [(path, data) for path, data in files if "dialect" in data]
    if not dialect_files:
        raise DescriptionError(f"{paths[0]}: no declaration file has a [dialect] table")
    if len(dialect_files) > 1:
        raise DescriptionError(f"{dialect_files[1][0]}: a second [dialect] table "
                               f"(the first is in {dialect_files[0][0]})")
    path, data = dialect_files[0]
    dialect = data["dialect"]
    if not isinstance(dialect, dict) or "name" not in dialect or "namespace" not in dialect:
        raise DescriptionError(f"{path}: needs a [dialect] table with 'name' and 'namespace'")
    _check_keys(dialect, DIALECT_KEYS, f"{path}: [dialect]")
    for file_path, file_data in files:
        known = DIALECT_FILE_KEYS if "dialect" in file_data else GROUP_FILE_KEYS
        _check_keys(file_data, known, file_path)
    return path, dialect, files


def _merged_includes(dialect: dict, files: list[tuple[str, dict]], key: str) -> list[str]:
    """The dialect's includes, then those a group adds, each once."""
    includes = list(dialect.get(key, []))
    for _, data in files:
        includes += [inc for inc in data.get(key, []) if inc not in includes]
    return includes


def load(paths: list[str]) -> Description:
    dialect_path, dialect, files = _read_files(paths)
    order = dialect.get("registration_order", "declaration")
    if order not in REGISTRATION_ORDERS:
        raise DescriptionError(f"{dialect_path}: registration_order must be one of "
                               f"{sorted(REGISTRATION_ORDERS)}")
    prefix = dialect.get("checker_prefix", camel(dialect["name"]) + "Ops")
    unit_bits = dialect.get("unit_attributes_as_bits", False)
    if not isinstance(unit_bits, bool):
        raise DescriptionError(f"{dialect_path}: unit_attributes_as_bits must be true or false")

    scope = _Scope()
    scope.add_file(COMMON, _read_toml(COMMON))
    for path, data in files:
        scope.add_imports(path, data)
    for path, data in files:
        scope.add_file(path, data)
    _number_imported(scope, dialect.get("imported_checkers", {}), dialect_path)
    _check_unique_numbers(scope, prefix)

    ops: list[OpDef] = []
    for path, data in files:
        for index, spec in enumerate(data.get("ops", [])):
            if "name" not in spec:
                raise DescriptionError(f"{path}: op #{index}: needs 'name'")
            where = f"{path}: op '{dialect['name']}.{spec['name']}'"
            op = _load_op(spec, dialect["name"], scope, where, unit_bits)
            for other in ops:
                if op.full_name == other.full_name or op.cpp_class == other.cpp_class:
                    raise DescriptionError(f"{where}: '{op.full_name}' ({op.cpp_class}) is declared twice")
            ops.append(op)

    return Description(
        namespace=dialect["namespace"],
        dialect_class=dialect.get("cpp_class"),
        register_function=dialect.get("register_function"),
        registered_ops=sorted(ops, key=lambda op: op.cpp_class) if order == "class_name" else ops,
        header_includes=_merged_includes(dialect, files, "header_includes"),
        source_includes=_merged_includes(dialect, files, "source_includes"),
        ops=ops,
        checkers=_assign_checkers(ops, prefix),
        sources=list(paths),
    )

"""The typed builders every op gets, shared by the header and source emitters.

Forms, each only where it differs from the others:
  each   - one result type parameter per result group, then the operand
           groups, then the attributes in declared order (stored as given);
  range  - the same with all result types as one TypeRange;
  infer  - without result types (ops that infer them);
and each of those again with attribute values (`ArrayRef<int64_t>`, `bool`)
instead of attribute handles when an attribute has a value form.
"""

from __future__ import annotations

from dataclasses import dataclass

from model import OpAttribute, OpDef

RESERVED = {"builder", "state", "props", "inferredTypes", "context"}


def param_name(name: str) -> str:
    return name + "_" if name in RESERVED else name


@dataclass
class Param:
    type: str
    name: str
    default: str | None = None

    def decl(self) -> str:
        return f"{self.type} {self.name}" + (f" = {self.default}" if self.default else "")

    def defn(self) -> str:
        return f"{self.type} {self.name}"


@dataclass
class TypedBuilder:
    results: str  # "each", "range" or "infer"
    values: bool  # attribute values instead of handles
    params: list[Param]


def has_value_form(attr: OpAttribute) -> bool:
    c = attr.constraint
    if c.unit:
        return True
    return bool(c.return_type and c.build) and not attr.optional


def _attr_params(op: OpDef, values: bool) -> list[Param]:
    params = []
    for attr in op.attributes:
        if values and has_value_form(attr):
            params.append(Param(attr.constraint.return_type, param_name(attr.name)))
        else:
            params.append(Param(attr.storage, param_name(attr.name)))
    # Trailing optional attributes may be left out.
    for attr, param in reversed(list(zip(op.attributes, params))):
        if not attr.optional:
            break
        param.default = "false" if param.type == "bool" else "{}"
    return params


def typed_builders(op: OpDef) -> list[TypedBuilder]:
    if not op.default_builders:
        return []
    operand_params = [
        Param("ValueRange" if g.kind == "variadic" else "Value", param_name(g.name))
        for g in op.operands
    ]
    result_modes = ["each"]
    if op.results and not (len(op.results) == 1 and op.results[0].kind == "variadic"):
        result_modes.append("range")
    if op.infer_result_types and op.results:
        result_modes.append("infer")
    value_modes = [False]
    if any(has_value_form(a) for a in op.attributes):
        value_modes.append(True)

    forms = []
    for values in value_modes:
        for mode in result_modes:
            if mode == "each":
                rparams = [Param("TypeRange" if g.kind == "variadic" else "Type", param_name(g.name))
                           for g in op.results]
            elif mode == "range":
                rparams = [Param("TypeRange", "resultTypes")]
            else:
                rparams = []
            forms.append(TypedBuilder(mode, values, rparams + operand_params + _attr_params(op, values)))
    return forms

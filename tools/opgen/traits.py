"""Trait lists: qualified names, and the structural traits checked against
the op's operands, results, regions and successors.

The structural traits stay written out in each declaration, since their
order is the order of the framework's checks; opgen only refuses those that
contradict what the declaration says.
"""

from __future__ import annotations

import re
from dataclasses import dataclass

from model import DescriptionError, OpRegion, ValueGroup

TRAIT_PREFIX_EXEMPT = re.compile(r"^(::|OpTrait::|[A-Za-z_][A-Za-z0-9_]*Interface\b)")


def qualify_trait(trait: str) -> str:
    """Framework traits may be written without `OpTrait::`; interface traits
    (`FooOpInterface::Trait`) and qualified names are kept as written."""
    trait = trait.strip()
    if TRAIT_PREFIX_EXEMPT.match(trait):
        return trait
    return "OpTrait::" + trait


def _count_trait_name(singles: int, variadic: bool, word: str) -> str:
    """The trait for `singles` values plus, when `variadic`, any number more."""
    if variadic:
        return f"Variadic{word}s" if singles == 0 else f"AtLeastN{word}s<{singles}>::Impl"
    return {0: f"Zero{word}s", 1: f"One{word}"}.get(singles, f"N{word}s<{singles}>::Impl")


def _is_count_trait(trait: str, word: str) -> bool:
    return bool(re.fullmatch(
        rf"(Zero{word}s|One{word}|Variadic{word}s|(N|AtLeastN){word}s<\s*\d+\s*>::Impl)", trait))


def _names(items: list) -> str:
    return "(" + ", ".join(i.name for i in items) + ")" if items else "(none)"


@dataclass
class _Counted:
    """Operands, results, regions or successors, and the count trait they imply."""

    word: str
    items: list
    implied: str
    seen: str | None = None

    @property
    def plural(self) -> str:
        return self.word.lower() + "s"


def _value_groups(word: str, groups: list[ValueGroup]) -> _Counted:
    singles = sum(1 for g in groups if not g.is_variadic_like)
    return _Counted(word, groups, _count_trait_name(singles, singles != len(groups), word))


def check_structural_traits(traits: list[tuple[str, str]], operands: list[ValueGroup],
                            results: list[ValueGroup], regions: list[OpRegion],
                            where: str) -> None:
    """Refuses a trait that contradicts the declaration. `traits` pairs each
    trait as written with its qualified name."""
    counted = [
        _value_groups("Operand", operands),
        _value_groups("Result", results),
        _Counted("Region", regions, _count_trait_name(len(regions), False, "Region")),
        # A declaration has no successors.
        _Counted("Successor", [], "ZeroSuccessors"),
    ]
    for written, qualified in traits:
        trait = qualified.removeprefix("OpTrait::")
        for c in counted:
            if not _is_count_trait(trait, c.word):
                continue
            if c.seen is not None:
                raise DescriptionError(
                    f"{where}: traits '{c.seen}' and '{written}' both give the number of {c.plural}")
            c.seen = written
            if trait != c.implied:
                raise DescriptionError(
                    f"{where}: trait '{written}' contradicts the {c.plural} {_names(c.items)}, "
                    f"which need '{c.implied}'")
        _check_shape_trait(written, trait, results, regions, where)
    _check_segments(any(q == "OpTrait::AttrSizedOperandSegments" for _, q in traits), operands, where)


def _check_shape_trait(written: str, trait: str, results: list[ValueGroup], regions: list[OpRegion],
                       where: str) -> None:
    """Traits beyond the counts that still need a certain shape."""
    if re.fullmatch(r"OneTypedResult<.*>::Impl", trait):
        if len(results) != 1 or results[0].is_variadic_like:
            raise DescriptionError(
                f"{where}: trait '{written}' needs exactly one result, but the results are {_names(results)}")
    elif trait in ("SingleBlock", "NoTerminator") or trait.startswith("SingleBlockImplicitTerminator<"):
        if not regions:
            raise DescriptionError(f"{where}: trait '{written}' needs a region, but the regions are (none)")
    elif trait == "AttrSizedResultSegments":
        raise DescriptionError(f"{where}: trait '{written}' needs several variadic result groups, "
                               "which a declaration cannot have")


def _check_segments(segmented: bool, operands: list[ValueGroup], where: str) -> None:
    variadic = [g for g in operands if g.is_variadic_like]
    if segmented and len(variadic) < 2:
        raise DescriptionError(
            f"{where}: trait 'AttrSizedOperandSegments' needs two or more variadic or optional "
            f"operand groups, but has {_names(variadic)}")
    if not segmented and len(variadic) > 1:
        raise DescriptionError(
            f"{where}: the variadic or optional operand groups {_names(variadic)} need "
            "trait 'AttrSizedOperandSegments'")
